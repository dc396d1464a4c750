// Control instructions over assembled programs: branches and the message
// drain, calls of builtins, scripts and callable values, and with-loops over
// structs, instances and the instances of objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "instances/instance.h"
#include "script/extensions.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/method.h"
#include "script/object.h"
#include "script/object_table.h"
#include "script/script.h"
#include "script/variable_access.h"
#include "script/vm_control.h"
#include "script/vm_exec.h"
#include "script/builtin_variables.h"
#include "script/vm_unwind.h"
#include "script/gc.h"
#include "support/script_runtime.h"
#include "vm_program.h"

namespace {

using namespace vm_test;

int32_t g_drains = 0;
void CountDrain() { ++g_drains; }

class VMControl : public VMProgramTest {
protected:
    // with (target) record(); then record() once more after the loop.
    Asm WithLoop(int16_t target)
    {
        Asm a;
        const auto body = a.NewLabel(), next = a.NewLabel();
        a.PushImmediate(target).Branch(OP_PUSHENV, next);
        a.Bind(body).Call(record, 0).PopZ(BT_VARIABLE);
        a.Bind(next).Branch(OP_POPENV, body);
        a.Call(record, 0).PopZ(BT_VARIABLE).Exit();
        return a;
    }
};

// ---- Branches ----------------------------------------------------------------------

TEST_F(VMControl, ConditionalBranchesPopTheirIntegerAndBranchByIt)
{
    struct Case {
        uint32_t opcode;
        int16_t value;
        double expect; // 1 fell through, 2 branched
    } cases[] = {{OP_BRANCH_FALSE, 0, 2}, {OP_BRANCH_FALSE, 1, 1}, {OP_BRANCH_TRUE, 0, 1}, {OP_BRANCH_TRUE, -7, 2}};
    for (const Case& c : cases) {
        Asm a;
        const auto taken = a.NewLabel();
        PushValue(a, 9); // must still be below after the pop
        a.PushImmediate(c.value).Branch(c.opcode, taken);
        PushValue(a, 1).Ret();
        a.Bind(taken);
        PushValue(a, 2).Ret();
        RValue r = Run(a);
        EXPECT_EQ(r.real, c.expect) << c.opcode << " " << c.value;
    }
}

TEST_F(VMControl, EveryFourThousandNinetySixthBranchDrainsMessagesAcrossCode)
{
    auto saved = g_VMMessageDrain;
    g_VMMessageDrain = CountDrain;
    g_VMBranchCount = 0;
    g_drains = 0;
    Asm a;
    for (int i = 0; i < 3000; ++i) {
        const auto next = a.NewLabel();
        a.Branch(OP_BRANCH, next).Bind(next);
    }
    a.Exit();
    Run(a);
    EXPECT_EQ(g_drains, 0);
    Run(a); // 6000 branches over both runs
    EXPECT_EQ(g_drains, 1);
    Run(a);
    EXPECT_EQ(g_drains, 2);
    EXPECT_EQ(g_VMBranchCount, 9000u);
    g_VMMessageDrain = saved;
}

// ---- call.i ---------------------------------------------------------------------------

TEST_F(VMControl, BuiltinCallsReplaceTheirArgumentsOrPushOneResult)
{
    Asm a;
    a.Call(record, 0); // pushes 100
    PushValue(a, 3);
    PushValue(a, 2);
    PushValue(a, 1); // argument 0 on top
    a.Call(record, 3).PopZ(BT_VARIABLE).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.real, 100); // the three arguments became one result, popped
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].argc, 0);
    EXPECT_EQ(g_seen[1].argc, 3);
    EXPECT_EQ(g_seen[1].first, 1);
    EXPECT_EQ(g_seen[1].self, me);
    EXPECT_EQ(g_seen[1].other, them);
    EXPECT_EQ(g_seen[1].frame, "vm_test_record/-1");
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(g_RunningBuiltin, nullptr);
}

TEST_F(VMControl, ScriptCallsByIdAndByFirstArgument)
{
    Asm callee;
    callee.Call(record, 0).Ret();
    const int32_t id = AddScript(callee);
    Asm a;
    a.Call(id, 0).PopZ(BT_VARIABLE);
    PushValue(a, int16_t(id - 100000)).PushInt(id).Conv(BT_INT, BT_VARIABLE); // 499999: [id, x]
    a.Call(FUNCTION_ID_SCRIPT_BY_ARGUMENT, 2).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.real, 100);
    EXPECT_EQ(g_seen.size(), 2u);

    Asm missing;
    missing.Call(id + 50, 0).Exit();
    EXPECT_EQ(Error(missing), "call to non-existent script\n");
    Asm badType;
    badType.Emit(OP_CALL, BT_DOUBLE).Exit();
    EXPECT_EQ(Error(badType), "DoCall :: Execution Engine type error");
}

TEST_F(VMControl, ScriptCallsFollowTheScriptsCurrentCode)
{
    // Scripts 0 and 256 share a slot of the interpreter's last resolutions.
    auto returning = [](int16_t v) {
        Asm a;
        PushValue(a, v).Ret();
        return a;
    };
    const int32_t first = AddScript(returning(10));
    for (int32_t i = 1; i < 256; ++i) AddScript(returning(0));
    const int32_t last = AddScript(returning(20));
    ASSERT_EQ(last - first, 256);
    codes.push_back(std::make_unique<AssembledCode>(returning(30), "other"));
    codes.push_back(std::make_unique<AssembledCode>(returning(40), "another"));
    CCode* other = codes[codes.size() - 2]->code;
    CCode* another = codes.back()->code;
    for (const auto& c : codes) c->code->bytecode->BuildHandlerTable();

    // first + last + first + last, each call made twice over.
    Asm a;
    a.Call(first, 0).Call(last, 0).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
    a.Call(first, 0).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Call(last, 0).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
    a.Ret();
    EXPECT_EQ(Run(a).real, 60);

    CScript* script = scripts.front();
    CCode* own = script->code;
    script->code = other; // a new code object
    EXPECT_EQ(Run(a).real, 2 * 30 + 2 * 20);
    std::swap(other->bytecode, another->bytecode); // a new buffer in the same code object
    EXPECT_EQ(Run(a).real, 2 * 40 + 2 * 20);
    std::swap(other->bytecode, another->bytecode);
    other->flags |= CODE_FLAG_CONSTRUCTOR; // now refused
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Run(a); }),
              "calling a constructor directly - constructors should only be called using new");
    other->flags &= ~CODE_FLAG_CONSTRUCTOR;
    script->code = own;
    EXPECT_EQ(Run(a).real, 60);
}

// sum(n) = n < 1 ? 0 : n + sum(n - 1), declaring `declared` arguments and
// called with one; at the bottom it reads an unset global instead when asked.
Asm SumScript(int32_t id, int32_t bottomUnset = -1)
{
    const uint32_t n = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 2);
    Asm f;
    const auto recurse = f.NewLabel();
    f.PushVar(INSTANCE_ARGUMENT, n).PushImmediate(1).Emit(OP_SET, BT_INT, BT_VARIABLE, 1 << 8); // n < 1
    f.Branch(OP_BRANCH_FALSE, recurse);
    if (bottomUnset >= 0)
        f.PushVar(INSTANCE_GLOBAL, Asm::VarRef(bottomUnset)).Ret();
    else
        PushValue(f, 0).Ret();
    f.Bind(recurse);
    f.PushVar(INSTANCE_ARGUMENT, n);
    f.PushVar(INSTANCE_ARGUMENT, n).PushImmediate(1).Emit(OP_SUB, BT_INT, BT_VARIABLE).Call(id, 1);
    f.Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
    return f;
}

TEST_F(VMControl, DeepScriptRecursionKeepsFramesAndArgumentsAcrossStackGrowth)
{
    // 3,000 levels outgrow the first stack block several times; a script that
    // declares a second argument takes the padding path at every level.
    for (int32_t declared : {1, 2}) {
        const int32_t id = FUNCTION_ID_SCRIPT_BASE + Script_Count();
        EXPECT_EQ(AddScript(SumScript(id), declared), id);
        Asm a;
        a.PushInt(3000).Conv(BT_INT, BT_VARIABLE).Call(id, 1).Ret();
        RValue* const arguments = g_VMArguments;
        const int32_t count = g_VMArgumentCount;
        RValue r = Run(a);
        EXPECT_EQ(r.real, 3000.0 * 3001 / 2) << declared;
        EXPECT_EQ(g_VMArguments, arguments);
        EXPECT_EQ(g_VMArgumentCount, count);
        EXPECT_EQ(g_VMCurrent, nullptr);
    }
}

TEST_F(VMControl, AScriptErrorUnwindsThroughRecursiveFramesToATry)
{
    if (BuiltinId("vm_test_try_hook") < 0) {
        Function_Add("vm_test_try_hook", F_TryHook, 2, true);
        Function_Add("vm_test_finish_catch", F_FinishCatch, 0, true);
    }
    const int32_t unset = Variable_FindSlotByName(nullptr, "vm_never_set");
    const int32_t id = FUNCTION_ID_SCRIPT_BASE + Script_Count();
    AddScript(SumScript(id, unset), 1);
    auto build = [&](int16_t catchAt, Asm& a) {
        const auto handler = a.NewLabel();
        PushValue(a, -1);
        PushValue(a, catchAt).Call(BuiltinId("vm_test_try_hook"), 2).PopZ(BT_VARIABLE);
        PushValue(a, 50).Call(id, 1).Ret();
        a.Bind(handler).PopZ(BT_VARIABLE);
        a.Call(BuiltinId("vm_test_finish_catch"), 0).PopZ(BT_VARIABLE);
        PushValue(a, 42).Ret();
        return a.OffsetOf(handler);
    };
    Asm probe;
    const int32_t handlerAt = build(0, probe);
    const int32_t depth = GC_GetWriteContextDepth();
    for (int round = 0; round < 2; ++round) { // the second run reuses the released stack
        Asm a;
        build(int16_t(handlerAt), a);
        RValue r = Run(a);
        EXPECT_EQ(r.real, 42.0);
        EXPECT_EQ(g_VMCurrent, nullptr);
        EXPECT_EQ(GC_GetWriteContextDepth(), depth);
    }
    const int32_t sum = FUNCTION_ID_SCRIPT_BASE + Script_Count();
    AddScript(SumScript(sum), 1);
    Asm after;
    PushValue(after, 50).Call(sum, 1).Ret();
    EXPECT_EQ(Run(after).real, 1275.0);
}

int32_t g_bridgeFunction = -1;
double g_bridgeArgument = -1;
void Bridge(CInstance*, CInstance*, int32_t dllFunction, int32_t argc, RValue* args, RValue* result)
{
    g_bridgeFunction = dllFunction;
    g_bridgeArgument = argc > 0 ? args[0].real : -1;
    RValue_InitReal(result, 55);
}

TEST_F(VMControl, IdsFrom500000CallExtensionFunctions)
{
    static const ExtensionFunction table[] = {{"ext_first", 0, 7}, {"ext_second", 0, 8}};
    Extension_SetFunctionTable(table, 2);
    Extension_SetDLLBridge(Bridge);
    for (int32_t id : {500000, 500001}) {
        g_bridgeFunction = -1;
        Asm a;
        PushValue(a, 4);
        a.Call(id, 1).Ret();
        EXPECT_EQ(Run(a).real, 55) << id;
        EXPECT_EQ(g_bridgeFunction, 7 + (id - 500000));
        EXPECT_EQ(g_bridgeArgument, 4);
    }
    // callv of the id makes an unbound method of the extension function.
    g_bridgeFunction = -1;
    Asm byValue;
    PushValue(byValue, 0);
    byValue.PushInt(500000).Conv(BT_INT, BT_VARIABLE).CallValue(0).Ret();
    EXPECT_EQ(Run(byValue).real, 55);
    EXPECT_EQ(g_bridgeFunction, 7);
    Extension_SetDLLBridge(nullptr);
    Extension_SetFunctionTable(nullptr, 0);
}

// ---- callv -----------------------------------------------------------------------------

TEST_F(VMControl, CallValueOfAFunctionIdIsAnUnboundMethod)
{
    Asm callee;
    callee.Call(record, 0).Ret();
    const int32_t id = AddScript(callee);
    Asm a;
    PushValue(a, 0); // self value: a number keeps the current self
    a.PushInt(id).Conv(BT_INT, BT_VARIABLE).CallValue(0).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.real, 100);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].self, me);
    EXPECT_EQ(g_seen[0].other, them); // made from an id: not a direct callee
}

TEST_F(VMControl, CallValueOfBoundAndNativeMethods)
{
    Asm callee;
    callee.Call(record, 0).Ret();
    const int32_t id = AddScript(callee);
    DVObjectBase* target = TestValue_NewStruct().obj;
    RValue bound;
    Method_InitForFunction(&bound, id);
    static_cast<CScriptRef*>(bound.obj)->Bind(target);

    RValue native;
    Method_InitForFunction(&native, record);
    RValue targetValue;
    RValue_InitObject(&targetValue, target);
    Asm a;
    PushValue(a, 0);
    Gift(a, bound).CallValue(0).PopZ(BT_VARIABLE);
    PushValue(a, 5);                    // argument 0
    Gift(Gift(a, targetValue), native); // self value, callee
    a.CallValue(1).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.real, 101);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].self, target); // the bound self
    EXPECT_EQ(g_seen[0].other, me);    // a direct callee with a number self value: the caller's self
    EXPECT_EQ(g_seen[1].self, target); // the struct self value
    EXPECT_EQ(g_seen[1].other, me);
    EXPECT_EQ(g_seen[1].first, 5);
}

TEST_F(VMControl, CallValueOfWhatCannotBeCalled)
{
    struct Case {
        RValue callee; // unset: handed over by a builtin (reading a variable would fail first)
        std::string error;
    } cases[] = {
        {TestValue_Kind(VALUE_UNSET), "Unable to find a handler for exception"}, // a ReferenceError
        {TestValue_NewStruct(), "Invalid callv target #2"},
        {TestValue_Real(7777), "attempting to call invalid function with script index 7777"},
    };
    for (const Case& c : cases) {
        Asm a;
        PushValue(a, 0);
        if (c.callee.Kind() == VALUE_UNSET)
            a.Call(give, 0);
        else
            Gift(a, c.callee);
        a.CallValue(0).Exit();
        const std::string got = Error(a);
        EXPECT_NE(got.find(c.error), std::string::npos) << c.error << " / " << got;
    }
}

// ---- with ---------------------------------------------------------------------------------

TEST_F(VMControl, WithOverAnObjectVisitsTwoInOrderAndMoreFromTheLast)
{
    CObjectDef* pair = Object(0);
    CObjectDef* three = Object(1);
    CInstance* a = Spawn(pair);
    CInstance* b = Spawn(pair);
    CInstance* c = Spawn(three);
    CInstance* d = Spawn(three);
    CInstance* e = Spawn(three);
    Run(WithLoop(0));
    EXPECT_EQ(Selves(), (std::vector<DVObjectBase*>{a, b, me}));
    EXPECT_EQ(g_seen[0].other, me);
    EXPECT_EQ(g_seen[2].other, them); // restored after the loop
    g_seen.clear();
    Run(WithLoop(1));
    EXPECT_EQ(Selves(), (std::vector<DVObjectBase*>{e, d, c, me}));
    EXPECT_EQ(g_WithList.first, nullptr);

    // Found again in a pending list, an instance moves to the end of the with-list.
    PendingInstanceLists.changed.push_back(c);
    g_seen.clear();
    Run(WithLoop(1));
    EXPECT_EQ(Selves(), (std::vector<DVObjectBase*>{c, e, d, me}));
}

TEST_F(VMControl, WithOverSingleTargets)
{
    CObjectDef* def = Object(0);
    CInstance* live = Spawn(def);
    CInstance* off = Spawn(def);
    off->instanceFlags |= INSTANCE_DEACTIVATED;
    struct Case {
        int16_t target;
        std::vector<DVObjectBase*> selves;
    } cases[] = {
        {INSTANCE_SELF, {me, me}},
        {INSTANCE_OTHER, {them, me}},
        {INSTANCE_NOONE, {me}},
        {-12, {me}},
        {INSTANCE_ALL, {live, me}},
        {0, {live, me}},
        {7, {me}}, // no such object
    };
    for (const Case& c : cases) {
        g_seen.clear();
        Run(WithLoop(c.target));
        EXPECT_EQ(Selves(), c.selves) << c.target;
    }
    // Instance ids: a deactivated instance skips the body.
    for (auto [instance, expect] :
         {std::pair{live, std::vector<DVObjectBase*>{live, me}}, std::pair{off, std::vector<DVObjectBase*>{me}}}) {
        g_seen.clear();
        Asm a;
        const auto body = a.NewLabel(), next = a.NewLabel();
        a.PushInt(instance->id).Branch(OP_PUSHENV, next);
        a.Bind(body).Call(record, 0).PopZ(BT_VARIABLE);
        a.Bind(next).Branch(OP_POPENV, body).Call(record, 0).PopZ(BT_VARIABLE).Exit();
        Run(a);
        EXPECT_EQ(Selves(), expect);
    }
    EXPECT_EQ(Error(WithLoop(INSTANCE_GLOBAL)), "Cannot use global in with statement");
    EXPECT_EQ(Error(WithLoop(INSTANCE_LOCAL)), "Cannot use local in with statement");
    g_seen.clear();
    {
        ErrorProbeScope probe; // the error only stops the run
        Run(WithLoop(INSTANCE_GLOBAL));
        EXPECT_TRUE(probe.Failed());
    }
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(VMControl, WithOverAStructOnTheStack)
{
    RValue s = TestValue_NewStruct();
    for (bool structForm : {true, false}) {
        g_seen.clear();
        Asm a;
        const auto body = a.NewLabel(), next = a.NewLabel();
        Gift(a, s);
        if (structForm)
            a.Branch(OP_PUSHENV, next, VM_PUSHENV_STRUCT_FORM);
        else
            a.PushImmediate(INSTANCE_STACKTOP).Branch(OP_PUSHENV, next);
        a.Bind(body).Call(record, 0).PopZ(BT_VARIABLE);
        a.Bind(next).Branch(OP_POPENV, body).Call(record, 0).PopZ(BT_VARIABLE).Exit();
        Run(a);
        EXPECT_EQ(Selves(), (std::vector<DVObjectBase*>{s.obj, me}));
        EXPECT_EQ(g_seen[0].other, me);
    }
    Asm notStruct;
    PushValue(notStruct, 3);
    const auto next = notStruct.NewLabel();
    notStruct.Branch(OP_PUSHENV, next, VM_PUSHENV_STRUCT_FORM).Bind(next).Exit();
    EXPECT_EQ(Error(notStruct), "FOo");
}

TEST_F(VMControl, LeavingAListLoopEarlyFreesTheListAndRestoresSelfAndOther)
{
    CObjectDef* def = Object(0);
    Spawn(def);
    Spawn(def);
    CInstance* last = Spawn(def);
    Asm a;
    const auto body = a.NewLabel(), next = a.NewLabel(), done = a.NewLabel();
    a.PushImmediate(0).Branch(OP_PUSHENV, next);
    a.Bind(body).Call(record, 0).PopZ(BT_VARIABLE);
    a.Word(Instr::Make(OP_POPENV, 0, 0) | Instr::BRANCH_FORM | Instr::SINGLE_TYPE | (VM_POPENV_DROP_FORM << 16));
    a.Branch(OP_BRANCH, done);
    a.Bind(next).Branch(OP_POPENV, body);
    a.Bind(done).Call(record, 0).PopZ(BT_VARIABLE).Exit();
    Run(a);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].self, last);
    EXPECT_EQ(g_seen[1].self, me);
    EXPECT_EQ(g_seen[1].other, them);
}

} // namespace
