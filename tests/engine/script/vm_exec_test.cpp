// The bytecode executor over assembled programs: values round-trip through
// locals, globals and instance variables, calls nest and return, try blocks
// catch errors raised further down, and malformed code gives errors.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "script/debugger_link.h"
#include "script/builtin_variables.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/script.h"
#include "script/string.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "script/vm_control.h"
#include "script/vm_exec.h"
#include "script/vm_stack.h"
#include "script/vm_unwind.h"
#include "host/gamedata.h"
#include "script/array.h"
#include "support/script_runtime.h"

namespace {

using Asm = BytecodeAssembler;

// Native ids the test call handler understands (scripts are 100000 + index).
constexpr int32_t kTryHook = -100;
constexpr int32_t kFinishCatch = -102;
constexpr int32_t kRaise = -103;
constexpr int32_t kRecurse = -105;
constexpr int32_t kUnset = -106;

std::vector<CScript*> g_scripts;
int32_t g_recurseLeft = 0;
int32_t g_deepestDepth = 0;

// Stands in for the call instruction of the call family: scripts by id, and a
// few natives that reach the try machinery.
uint8_t* TestCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm)
{
    const int32_t id = VM_ReadI32(operand);
    const int32_t argc = Instr::Value16(word);
    if (id >= 100000) return VM_CallScript(g_scripts.at(size_t(id - 100000)), argc, sp, vm, nullptr);
    if (id == kRecurse) {
        if (vm->callDepth > g_deepestDepth) g_deepestDepth = vm->callDepth;
        if (g_recurseLeft-- > 0) return VM_CallScript(g_scripts.at(0), argc, sp, vm, nullptr);
    }
    auto* args = reinterpret_cast<RValue*>(sp);
    RValue result;
    RValue_InitUndefined(&result);
    if (id == kTryHook) F_TryHook(result, nullptr, nullptr, argc, args);
    if (id == kFinishCatch) F_FinishCatch(result, nullptr, nullptr, argc, args);
    if (id == kRaise) Code_RaiseError("boom");
    if (id == kUnset) RValue_InitUnset(&result);
    for (int32_t i = 0; i < argc; ++i) RValue_FreeIfOwned(&args[i]);
    sp += 16 * argc - 16;
    *reinterpret_cast<RValue*>(sp) = result;
    return sp;
}

// A value constant: push.i then conv.i.v.
Asm& PushValue(Asm& a, int16_t v) { return a.PushImmediate(v).Conv(BT_INT, BT_VARIABLE); }

class VMExecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        if (g_VariableNames.memberSlotHint == 0) g_VariableNames.memberSlotHint = 8;
        savedCall = g_VMOpcodeTable[OP_CALL];
        savedSpecialised = g_VMSpecialised;
        g_VMOpcodeTable[OP_CALL] = TestCall;
        g_VMSpecialised.callScript = nullptr;
        g_VMSpecialised.callBuiltin = nullptr;
        slotA = Variable_FindSlotByName(nullptr, "vm_a");
        slotB = Variable_FindSlotByName(nullptr, "vm_b");
    }
    void TearDown() override
    {
        g_VMOpcodeTable[OP_CALL] = savedCall;
        g_VMSpecialised = savedSpecialised;
        for (CScript* s : g_scripts) delete s;
        g_scripts.clear();
        codes.clear();
    }
    // Adds a script over the program; its id is 100000 + its place.
    int32_t AddScript(const Asm& a, int32_t locals = 0, int32_t arguments = 0)
    {
        codes.push_back(std::make_unique<AssembledCode>(a, "script", locals, arguments));
        auto* s = new CScript;
        s->name = "script";
        s->code = codes.back()->code;
        g_scripts.push_back(s);
        return 100000 + int32_t(g_scripts.size() - 1);
    }
    RValue Run(const Asm& a, int32_t locals = 0, DVObjectBase* self = nullptr, std::vector<RValue> args = {})
    {
        AssembledCode code(a, "main", locals);
        RValue result;
        RValue_InitUnset(&result);
        VM_Exec(code.code, self, self, &result, nullptr, int32_t(args.size()), args.data());
        return result;
    }
    std::string Error(const Asm& a, int32_t locals = 0)
    {
        return ScriptTest_RaisedBy([&] {
            RValue r = Run(a, locals);
            RValue_FreeIfOwned(&r);
        });
    }

    VMHandler savedCall = nullptr;
    VMSpecialisedHandlers savedSpecialised{};
    int32_t slotA = 0, slotB = 0;
    std::vector<std::unique_ptr<AssembledCode>> codes;
};

TEST_F(VMExecTest, ValuesRoundTripThroughLocalsGlobalsAndInstanceVariables)
{
    RValue s;
    RValue_InitNewStruct(&s);
    DVObjectBase* self = s.obj;
    Asm a;
    PushValue(a, 5).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, Asm::VarRef(slotA));
    a.PushLocal(slotA).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_GLOBAL, Asm::VarRef(slotA));
    a.PushGlobal(slotA).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(slotB));
    a.PushVar(INSTANCE_SELF, Asm::VarRef(slotB));
    a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotA)).PopZ(BT_VARIABLE);
    a.Ret();
    RValue r = Run(a, 4, self);
    ASSERT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.real, 5.0);
    RValue member;
    RValue_InitUnset(&member);
    ASSERT_TRUE(self->GetVariable(slotB, ARRAY_INDEX_NONE, &member, false, false));
    EXPECT_EQ(member.real, 5.0);
}

TEST_F(VMExecTest, VariablesKeepReferencesAcrossChangesOfKind)
{
    // Number over number, string over number, number over string, int64 in between,
    // in a local and in a member of self: the string's reference must be taken once
    // and given back once.
    for (const int16_t place : {int16_t(INSTANCE_LOCAL), int16_t(INSTANCE_SELF)}) {
        SCOPED_TRACE(place);
        RValue text;
        RValue_InitStringCopy(&text, "held");
        RValueString* holder = text.str;
        Variable_SetGlobal(slotB, ARRAY_INDEX_NONE, &text);
        RValue_FreeIfOwned(&text);
        ASSERT_EQ(holder->refCount, 1);
        RValue self;
        RValue_InitNewStruct(&self);
        const uint32_t ref = Asm::VarRef(slotA);
        Asm a;
        PushValue(a, 7).Pop(BT_VARIABLE, BT_VARIABLE, place, ref);
        PushValue(a, 8).Pop(BT_VARIABLE, BT_VARIABLE, place, ref);
        a.PushGlobal(slotB).Pop(BT_VARIABLE, BT_VARIABLE, place, ref);
        PushValue(a, 9).Pop(BT_VARIABLE, BT_VARIABLE, place, ref);
        a.PushLong(int64_t(1) << 40).Pop(BT_VARIABLE, BT_LONG, place, ref);
        a.PushVar(place, ref).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_GLOBAL, ref);
        a.PushGlobal(slotB).Pop(BT_VARIABLE, BT_VARIABLE, place, ref);
        PushValue(a, 10).Pop(BT_VARIABLE, BT_VARIABLE, place, ref);
        a.PushVar(place, ref).Ret();
        RValue r = Run(a, 4, self.obj);
        ASSERT_EQ(r.Kind(), VALUE_REAL);
        EXPECT_EQ(r.real, 10.0);
        EXPECT_EQ(holder->refCount, 1);
        RValue wide;
        RValue_InitUnset(&wide);
        ASSERT_TRUE(Variable_GetGlobal(slotA, ARRAY_INDEX_NONE, &wide, false, false));
        ASSERT_EQ(wide.Kind(), VALUE_INT64);
        EXPECT_EQ(wide.i64, int64_t(1) << 40);
    }
}

TEST_F(VMExecTest, LocalsWhoseIdsShareABucketStayApart)
{
    // Ids 8 apart meet in the member map's buckets; each must read back its own value.
    Asm a;
    for (int16_t k = 0; k < 6; ++k)
        PushValue(a, int16_t(1 << k)).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, Asm::VarRef(slotA + 200 + 8 * k));
    for (int16_t k = 0; k < 6; ++k)
        PushValue(a, int16_t(1 << (k + 6)))
            .Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, Asm::VarRef(slotA + 200 + 8 * k));
    a.PushLocal(slotA + 200);
    for (int16_t k = 1; k < 6; ++k) a.PushLocal(slotA + 200 + 8 * k).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
    a.Ret();
    RValue r = Run(a, 4);
    ASSERT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.real, double(63 << 6));
}

TEST_F(VMExecTest, ConstantsOfEveryWidthStoreAsValues)
{
    struct Case {
        const char* name;
        void (*emit)(Asm&);
        uint32_t type1, type2;
        uint32_t kind;
        double expect;
    };
    const Case cases[] = {
        {"double", [](Asm& a) { a.PushDouble(2.5); }, BT_VARIABLE, BT_DOUBLE, VALUE_REAL, 2.5},
        {"int", [](Asm& a) { a.PushInt(-7); }, BT_VARIABLE, BT_INT, VALUE_REAL, -7},
        {"long as value", [](Asm& a) { a.PushLong(1ll << 40); }, BT_VARIABLE, BT_LONG, VALUE_INT64, double(1ll << 40)},
        {"bool", [](Asm& a) { a.PushBool(true); }, BT_VARIABLE, BT_BOOL, VALUE_BOOL, 1},
        {"immediate", [](Asm& a) { a.PushImmediate(-3); }, BT_VARIABLE, BT_INT, VALUE_REAL, -3},
    };
    for (const Case& c : cases) {
        Asm a;
        c.emit(a);
        a.Pop(c.type1, c.type2, INSTANCE_GLOBAL, Asm::VarRef(slotA));
        a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotA)).Ret();
        RValue r = Run(a);
        EXPECT_EQ(r.Kind(), c.kind) << c.name;
        EXPECT_EQ(r.Kind() == VALUE_INT64 ? double(r.i64) : r.real, c.expect) << c.name;
    }
}

TEST_F(VMExecTest, CallsNestAndReturn)
{
    // inner(x) returns argument0; middle(x) returns inner(x); a function that
    // runs off its end gives 0 and one that exits gives undefined.
    const int32_t argument0 = g_BuiltinVariableGlobalBoundary + 2;
    Asm inner;
    inner.PushVar(INSTANCE_ARGUMENT, Asm::VarRef(argument0)).Ret();
    const int32_t innerId = AddScript(inner, 0, 1);
    Asm middle;
    middle.PushVar(INSTANCE_ARGUMENT, Asm::VarRef(argument0)).Call(innerId, 1).Ret();
    const int32_t middleId = AddScript(middle, 0, 1);
    Asm falls;
    PushValue(falls, 9).PopZ(BT_VARIABLE);
    const int32_t fallsId = AddScript(falls);
    Asm exits;
    exits.Exit();
    const int32_t exitsId = AddScript(exits);

    Asm a;
    PushValue(a, 11).Call(middleId, 1).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_GLOBAL, Asm::VarRef(slotA));
    a.Call(fallsId, 0).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_GLOBAL, Asm::VarRef(slotB));
    a.Call(exitsId, 0).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    RValue v;
    RValue_InitUndefined(&v);
    ASSERT_TRUE(Variable_GetGlobal(slotA, ARRAY_INDEX_NONE, &v, false, false));
    EXPECT_EQ(v.real, 11.0);
    ASSERT_TRUE(Variable_GetGlobal(slotB, ARRAY_INDEX_NONE, &v, false, false));
    EXPECT_EQ(v.Kind(), VALUE_REAL);
    EXPECT_EQ(v.real, 0.0);
}

TEST_F(VMExecTest, MissingArgumentsAreUndefinedAndExtraOnesKept)
{
    const int32_t argument = g_BuiltinVariableGlobalBoundary + 1;
    Asm a;
    a.PushVar(INSTANCE_ARGUMENT, Asm::VarRef(argument + 3)).Ret();
    AssembledCode code(a, "main", 0, 3);
    RValue args[2];
    RValue_InitReal(&args[0], 1);
    RValue_InitReal(&args[1], 2);
    RValue r;
    RValue_InitUnset(&r);
    VM_Exec(code.code, nullptr, nullptr, &r, nullptr, 2, args);
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    Asm b;
    b.PushVar(INSTANCE_ARGUMENT, Asm::VarRef(argument + 2)).Ret();
    AssembledCode one(b, "main", 0, 1);
    VM_Exec(one.code, nullptr, nullptr, &r, nullptr, 2, args);
    EXPECT_EQ(r.real, 2.0);
}

TEST_F(VMExecTest, DebugLoopRunsWithoutTheHandlerList)
{
    struct Connected {
        Connected() { Debug_SetConnected(true); }
        ~Connected() { Debug_SetConnected(false); }
    } connected;
    Asm inner;
    inner.PushDouble(6).Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_LOCAL, Asm::VarRef(slotA));
    inner.PushLocal(slotA).Ret();
    const int32_t id = AddScript(inner, 2);
    Asm a;
    a.Call(id, 0).Call(kRaise, 0).Ret();
    EXPECT_EQ(Error(a), "boom");
    Asm b;
    b.Call(id, 0).Ret();
    RValue r = Run(b);
    EXPECT_EQ(r.real, 6.0);
}

TEST_F(VMExecTest, TopLevelRunThatLeavesNothingKeepsTheResult)
{
    Asm a;
    PushValue(a, 1).PopZ(BT_VARIABLE);
    RValue r;
    RValue_InitReal(&r, 77);
    AssembledCode code(a, "main");
    VM_Exec(code.code, nullptr, nullptr, &r, nullptr, 0, nullptr);
    EXPECT_EQ(r.real, 77.0);
}

TEST_F(VMExecTest, DeepCallChainsGrowTheStackAndKeepFrames)
{
    // Each level calls itself again through the native gate, 3000 deep.
    const int32_t argument0 = g_BuiltinVariableGlobalBoundary + 2;
    Asm f;
    f.PushVar(INSTANCE_ARGUMENT, Asm::VarRef(argument0)).Call(kRecurse, 1).PopZ(BT_VARIABLE);
    f.PushVar(INSTANCE_ARGUMENT, Asm::VarRef(argument0)).Ret();
    const int32_t id = AddScript(f, 0, 1);
    g_recurseLeft = 3000;
    g_deepestDepth = 0;
    Asm a;
    PushValue(a, 3).Call(id, 1).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.real, 3.0);
    EXPECT_EQ(g_deepestDepth, 3001);
}

TEST_F(VMExecTest, StackGrowsUnderALongRunOfNumberPushes)
{
    // 3,000 pushes of a local outgrow the first 32 KB block between two handler calls.
    constexpr int kCount = 3000;
    Asm a;
    PushValue(a, 1).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, Asm::VarRef(slotA));
    for (int i = 0; i < kCount; ++i) a.PushLocal(slotA);
    for (int i = 1; i < kCount; ++i) a.Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
    a.Ret();
    RValue r = Run(a, 4);
    ASSERT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.real, double(kCount));
}

TEST_F(VMExecTest, AnOperandPastTheEndIsReported)
{
    Asm a;
    PushValue(a, 1).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, Asm::VarRef(slotA));
    a.PushLocal(slotA).PopZ(BT_VARIABLE);
    a.Word(Instr::Make(OP_PUSH, BT_DOUBLE) | Instr::HAS_OPERAND);
    EXPECT_EQ(Error(a, 4), "Instruction at 28 runs past the end of the code (32)");
}

int g_vmExecDrains = 0;

TEST_F(VMExecTest, ConditionalBranchesCountTakenOrNotTowardsTheMessageDrain)
{
    auto saved = g_VMMessageDrain;
    g_VMMessageDrain = [] { ++g_vmExecDrains; };
    g_VMBranchCount = 0;
    g_vmExecDrains = 0;
    Asm a;
    for (int i = 0; i < 1000; ++i) {
        const auto next = a.NewLabel();
        a.PushImmediate(0).Branch(OP_BRANCH_TRUE, next);  // not taken
        a.PushImmediate(1).Branch(OP_BRANCH_FALSE, next); // not taken
        a.PushImmediate(1).Branch(OP_BRANCH_TRUE, next);  // taken
        a.Bind(next);
    }
    PushValue(a, 5).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.real, 5.0);
    EXPECT_EQ(g_vmExecDrains, 0);
    Run(a); // 6000 branches over both runs
    EXPECT_EQ(g_vmExecDrains, 1);
    EXPECT_EQ(g_VMBranchCount, 6000u);
    g_VMMessageDrain = saved;
}

TEST_F(VMExecTest, RunawayRecursionIsAScriptError)
{
    Asm f;
    f.Call(kRecurse, 0).Ret();
    AddScript(f);
    g_recurseLeft = 1 << 30;
    Asm a;
    a.Call(100000, 0).Ret();
    EXPECT_NE(Error(a).find("Stack overflow"), std::string::npos);
}

TEST_F(VMExecTest, TryBlockCatchesAnErrorRaisedThreeFramesDown)
{
    Asm f3;
    f3.Call(kRaise, 0).Ret();
    const int32_t id3 = AddScript(f3);
    Asm f2;
    f2.Call(id3, 0).Ret();
    const int32_t id2 = AddScript(f2);
    Asm f1;
    f1.Call(id2, 0).Ret();
    const int32_t id1 = AddScript(f1);

    auto build = [&](int16_t catchAt, Asm& a) {
        Asm::Label handler = a.NewLabel();
        PushValue(a, -1);
        PushValue(a, catchAt).Call(kTryHook, 2).PopZ(BT_VARIABLE);
        a.Call(id1, 0).PopZ(BT_VARIABLE);
        PushValue(a, 1).Ret();
        a.Bind(handler);
        a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_GLOBAL, Asm::VarRef(slotA));
        a.Call(kFinishCatch, 0).PopZ(BT_VARIABLE);
        PushValue(a, 42).Ret();
        return a.OffsetOf(handler);
    };
    Asm probe;
    const int32_t handlerAt = build(0, probe);
    Asm a;
    build(int16_t(handlerAt), a);
    RValue r = Run(a);
    EXPECT_EQ(r.real, 42.0);
    RValue caught;
    RValue_InitUndefined(&caught);
    ASSERT_TRUE(Variable_GetGlobal(slotA, ARRAY_INDEX_NONE, &caught, false, false));
    ASSERT_TRUE(DVKRSException_IsStruct(&caught));
    RValue* message = DVObjectBase_FindMemberByName(caught.obj, "message");
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(RValue_StringText(message), "boom");
    EXPECT_EQ(g_VMCurrent, nullptr);
}

TEST_F(VMExecTest, ErrorsWithoutTryLeaveTheExecutor)
{
    Asm a;
    a.Call(kRaise, 0).Ret();
    EXPECT_EQ(Error(a), "boom");
    EXPECT_EQ(g_VMCurrent, nullptr);
}

TEST_F(VMExecTest, AnErrorInsideAPushLeavesTheWriteContextAsItWas)
{
    // push.v of an unset global and push.s of a string the table lacks raise
    // while the push holds its write context; raised three frames down, at the
    // top, and under the debug loop, the stack must be back at its depth.
    const int32_t unset = Variable_FindSlotByName(nullptr, "vm_never_set");
    Asm variable;
    variable.PushVar(INSTANCE_GLOBAL, Asm::VarRef(unset)).Ret();
    Asm string;
    string.PushString(1 << 20).Ret();
    for (const Asm* body : {&variable, &string}) {
        const int32_t inner = AddScript(*body);
        Asm middle;
        middle.Call(inner, 0).Ret();
        const int32_t middleId = AddScript(middle);
        Asm nested;
        nested.Call(middleId, 0).Ret();
        for (bool debug : {false, true}) {
            Debug_SetConnected(debug);
            for (const Asm* program : {body, static_cast<const Asm*>(&nested)}) {
                GCWriteContextScope outer(nullptr); // a native caller's context
                const int32_t depth = GC_GetWriteContextDepth();
                EXPECT_NE(Error(*program), "");
                EXPECT_EQ(GC_GetWriteContextDepth(), depth) << "debug " << debug;
                EXPECT_EQ(g_VMCurrent, nullptr);
            }
            Debug_SetConnected(false);
        }
    }
}

TEST_F(VMExecTest, VariableErrorTexts)
{
    const int32_t unset = Variable_FindSlotByName(nullptr, "vm_never_set");
    struct Case {
        const char* name;
        void (*emit)(Asm&, int32_t);
        const char* expect;
    };
    const Case cases[] = {
        {"local", [](Asm& a, int32_t s) { a.PushLocal(s).Ret(); },
         "local variable vm_never_set(%d) not set before reading it."},
        {"global", [](Asm& a, int32_t s) { a.PushGlobal(s).Ret(); },
         "global variable name 'vm_never_set' index (%d) not set before reading it."},
        {"builtin", [](Asm& a, int32_t) { a.PushBuiltin(9000).Ret(); },
         "DoPushBuiltin :: variable index is out of range 9000 max is %d"},
        {"pop malformed", [](Asm& a, int32_t s) { a.Pop(BT_DOUBLE, BT_VARIABLE, INSTANCE_GLOBAL, Asm::VarRef(s)); },
         "Pop :: Execution Error - Instruction malformed"},
        {"pop invalid object",
         [](Asm& a, int32_t s) { PushValue(a, 1).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_NOONE, Asm::VarRef(s)); },
         "Pop :: Execution Error - Variable references invalid object (-4).vm_never_set"},
        {"popz unset", [](Asm& a, int32_t) { a.PushVar(INSTANCE_RESERVED, Asm::VarRef(0)); }, ""},
    };
    for (const Case& c : cases) {
        Asm a;
        c.emit(a, unset);
        char expect[256];
        std::snprintf(expect, sizeof expect, c.expect,
                      std::string(c.name) == "builtin" ? g_BuiltinVariableCount : unset);
        const std::string got = Error(a, 2);
        if (*c.expect)
            EXPECT_EQ(got, expect) << c.name;
        else
            EXPECT_NE(got.find("not set before reading it."), std::string::npos) << c.name << ": " << got;
    }
}

TEST_F(VMExecTest, MalformedCodeGivesErrors)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        const char* contains;
    };
    const Case cases[] = {
        {"truncated operand", {Instr::Make(OP_PUSH, BT_DOUBLE) | Instr::HAS_OPERAND, 0}, "past the end"},
        {"string index", {Instr::Make(OP_PUSH, BT_STRING) | Instr::HAS_OPERAND, 999999}, "String index 999999"},
        {"underflow", {Instr::Make(OP_POPZ, BT_VARIABLE)}, "Stack underflow"},
        {"operator on an empty stack", {Instr::Make(OP_MUL, BT_DOUBLE, BT_DOUBLE)}, "Stack underflow"},
        {"partial word", {}, "outside the code"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.words.size() * 4);
        if (c.words.empty())
            bytes = {0x00, 0x00};
        else
            std::memcpy(bytes.data(), c.words.data(), bytes.size());
        AssembledCode code(bytes);
        const std::string got =
            ScriptTest_RaisedBy([&] { VM_Exec(code.code, nullptr, nullptr, nullptr, nullptr, 0, nullptr); });
        EXPECT_NE(got.find(c.contains), std::string::npos) << c.name << ": " << got;
        EXPECT_EQ(g_VMCurrent, nullptr);
    }
}

TEST_F(VMExecTest, BranchTargetsAreChecked)
{
    // A branch into an operand or past the end: VM_Jump refuses it.
    Asm a;
    a.PushDouble(1).PopZ(BT_DOUBLE);
    AssembledCode code(a, "main");
    code.code->entryOffset = 4; // inside push.d's operand
    EXPECT_NE(ScriptTest_RaisedBy([&] {
                  VM_Exec(code.code, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
              }).find("Branch target 4"),
              std::string::npos);
    code.code->entryOffset = 64;
    EXPECT_NE(ScriptTest_RaisedBy([&] {
                  VM_Exec(code.code, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
              }).find("Branch target 64"),
              std::string::npos);
}

TEST_F(VMExecTest, ErrorProbeOnlyStopsTheRun)
{
    Asm a;
    a.PushGlobal(Variable_FindSlotByName(nullptr, "vm_never_set")).Ret();
    ErrorProbeScope probe;
    RValue r;
    RValue_InitReal(&r, 5);
    AssembledCode code(a, "main");
    VM_Exec(code.code, nullptr, nullptr, &r, nullptr, 0, nullptr);
    EXPECT_TRUE(probe.Failed());
    EXPECT_EQ(g_VMCurrent, nullptr);
}

TEST_F(VMExecTest, ContainerFormsReadAndWriteByKey)
{
    // global vm_a holds a struct; vm_b an array. s["k"] = 3; arr[1] = s["k"]; return arr[1].
    const int32_t key = int32_t(g_GameData.strings.size());
    g_GameData.strings.push_back("k");
    RValue st;
    RValue_InitNewStruct(&st);
    Variable_SetGlobal(slotA, ARRAY_INDEX_NONE, &st);
    RValue arr;
    arr.arr = Array_New();
    arr.flags = 0;
    arr.kind = VALUE_ARRAY;
    Variable_SetGlobal(slotB, ARRAY_INDEX_NONE, &arr);
    auto pushKey = [&](Asm& a) {
        // a string value: the holder of push.s stored into a local, read back as a value
        a.PushString(key).Pop(BT_VARIABLE, BT_STRING, INSTANCE_LOCAL, Asm::VarRef(slotA + 100));
        a.PushLocal(slotA + 100);
    };
    Asm a;
    PushValue(a, 3);
    pushKey(a);
    a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotA)).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_CONTAINER, Asm::VarRef(-1));
    pushKey(a);
    a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotA)).PushVar(INSTANCE_CONTAINER, Asm::VarRef(-1));
    PushValue(a, 1);
    a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotB)).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_CONTAINER, Asm::VarRef(-1));
    // stacktop: s.vm_b = arr[1]; return s.vm_b
    PushValue(a, 1);
    a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotB)).PushVar(INSTANCE_CONTAINER, Asm::VarRef(-1));
    a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotA)).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(slotB));
    a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotA)).PushVar(INSTANCE_STACKTOP, Asm::VarRef(slotB)).Ret();
    RValue r = Run(a, 200);
    ASSERT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.real, 3.0);
    RValue* member = DVObjectBase_FindMemberByName(st.obj, "k");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->real, 3.0);
}

TEST_F(VMExecTest, DupAndPopzKeepReferenceCounts)
{
    const int32_t key = int32_t(g_GameData.strings.size());
    g_GameData.strings.push_back("text");
    RValue text;
    RValue_InitStringCopy(&text, "shared");
    Variable_SetGlobal(slotA, ARRAY_INDEX_NONE, &text);
    RValueString* holder = text.str;
    const int32_t before = holder->refCount;
    Asm a;
    a.PushVar(INSTANCE_GLOBAL, Asm::VarRef(slotA)).Dup(BT_VARIABLE, 0).PopZ(BT_VARIABLE).PopZ(BT_VARIABLE);
    a.PushString(key).PushString(key).Dup(BT_STRING, 1).PopZ(BT_STRING).PopZ(BT_STRING).PopZ(BT_STRING).PopZ(BT_STRING);
    PushValue(a, 1).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.real, 1.0);
    EXPECT_EQ(holder->refCount, before);
    RValue_FreeIfOwned(&text);
}

TEST_F(VMExecTest, SwapFormsReorderTheTop)
{
    // pop.e.v swaps the two top values; dup.v swap mode moves the top one below the next.
    Asm a;
    PushValue(a, 1);
    PushValue(a, 2);
    a.Emit(OP_POP, BT_IMMEDIATE, BT_VARIABLE, 4);                         // d = 16: swap, e = 0
    a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_GLOBAL, Asm::VarRef(slotA)); // takes 1
    PushValue(a, 3);
    a.DupSwap(BT_VARIABLE, 1, 1); // 2 above 3 -> 3 above 2
    a.PopZ(BT_VARIABLE).Ret();
    RValue r = Run(a);
    EXPECT_EQ(r.real, 3.0);
    RValue v;
    RValue_InitUndefined(&v);
    ASSERT_TRUE(Variable_GetGlobal(slotA, ARRAY_INDEX_NONE, &v, false, false));
    EXPECT_EQ(v.real, 1.0);
}

TEST_F(VMExecTest, PopzOfUnsetThrowsAReferenceError)
{
    Asm a;
    a.Call(kUnset, 0).PopZ(BT_VARIABLE).Ret();
    const std::string got = Error(a);
    EXPECT_NE(got.find("Unable to find a handler for exception"), std::string::npos) << got;
}

} // namespace
