// What the runtime takes from the running bytecode: member lookups that fall
// back to the code's static object, failure texts naming the running self,
// error texts naming the script and source line, calls of extension functions
// backed by scripts, and nested runs limited by the native stack only.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "script/event_context.h"
#include "script/extensions.h"
#include "platform/threads.h"
#include "script/builtin_variables.h"
#include "script/errors.h"
#include "script/line_table.h"
#include "script/memory.h"
#include "script/resource_builtins.h"
#include "script/vm_unwind.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "support/builtin_call.h"
#include "vm_program.h"

namespace {

using namespace vm_test;

int32_t Argument0() { return g_BuiltinVariableGlobalBoundary + 2; }

// The message and the long text of the script error body raised.
struct Raised {
    std::string message;
    std::string longMessage;
    std::string script;
    double line = -1;
};

template <typename F> Raised RaisedBy(F&& body)
{
    Raised raised;
    ScriptTest_ThrowErrors();
    try {
        body();
    } catch (DVKRSException& e) {
        const RValue* v = e.GetThrownValue();
        raised.message = e.Message();
        auto text = [&](const char* name) {
            const RValue* m = DVObjectBase_FindMemberByName(v->obj, name);
            const char* s = m ? RValue_StringText(m) : nullptr;
            return std::string(s ? s : "");
        };
        raised.longMessage = text("longMessage");
        raised.script = text("script");
        if (const RValue* line = DVObjectBase_FindMemberByName(v->obj, "line")) raised.line = line->real;
    }
    return raised;
}

// Runs body on a thread of its own with a stack of the given size, tagged as
// the main thread while it runs.
void RunOnStack(size_t stackBytes, const std::function<void()>& body)
{
    struct Call {
        const std::function<void()>* body;
        static void* Run(void* self)
        {
            Thread_TagAsMain();
            (*static_cast<Call*>(self)->body)();
            Thread_ClearTag();
            return nullptr;
        }
    } call{&body};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &Call::Run, &call), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

class VMRunningCode : public VMProgramTest {
protected:
    // A script of the given name over the program; answers its function id.
    int32_t AddNamedScript(const Asm& a, const char* name, int32_t arguments = 0)
    {
        codes.push_back(std::make_unique<AssembledCode>(a, name, 0, arguments));
        auto* s = new CScript;
        s->name = name;
        s->code = codes.back()->code;
        scripts.push_back(s);
        return FUNCTION_ID_SCRIPT_BASE + Script_Add(s);
    }
};

// ---- Members and failures of the running code -------------------------------------------

TEST_F(VMRunningCode, ObjectWithoutPrototypeReadsMissingMembersFromTheRunningCodesStatics)
{
    const int32_t slot = Variable_FindSlotByName(nullptr, "vm_running_static");
    DVObjectBase* self = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    self->prototype = nullptr;
    Asm a;
    a.PushVar(INSTANCE_SELF, Asm::VarRef(slot)).Ret();
    AssembledCode code(a, "with_statics");
    code.code->staticObject = Prototype_Create();
    code.code->staticObject->AddRealByName("vm_running_static", 7);

    RValue result;
    RValue_InitUnset(&result);
    VM_Exec(code.code, self, self, &result, nullptr, 0, nullptr);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.real, 7);

    // An own member still comes first.
    self->AddRealByName("vm_running_static", 3);
    VM_Exec(code.code, self, self, &result, nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 3);
}

int32_t g_missingSlot = -1;
void ReadMissingOfSelf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Variable_GetFromInstances(TARGET_SELF, g_missingSlot, ARRAY_INDEX_NONE, &result, false, false);
}

TEST_F(VMRunningCode, FailedReadOfSelfNamesTheRunningSelfsId)
{
    g_missingSlot = Variable_FindSlotByName(nullptr, "vm_running_missing");
    if (BuiltinId("vm_test_read_missing") < 0) Function_Add("vm_test_read_missing", ReadMissingOfSelf, 0, false);
    const int32_t reader = BuiltinId("vm_test_read_missing");
    CInstance* instance = Spawn(Object(3));
    me = instance;
    Asm a;
    a.Call(reader, 0).Ret();
    const std::string expected = "Variable Get " + std::to_string(instance->id) + " (" + std::to_string(g_missingSlot) +
                                 ", " + std::to_string(ARRAY_INDEX_NONE) + ")";
    EXPECT_EQ(Error(a), expected);
}

// ---- Error text of a running script ---------------------------------------------------

TEST_F(VMRunningCode, UncaughtErrorTextNamesTheScriptAndItsSourceLine)
{
    struct Case {
        const char* source; // null: no line information
        const char* tail;   // how the long text ends
        double line;
        const char* head; // how the long text begins
    } cases[] = {
        {"x = 1;\nmissing();\n", "\n at main (line 2) - missing();\n", 2, "ERROR in action number 1\n"},
        {"x = 1;\n#line krs_Object_obj_Step_7 20\nmissing();", "\n at main (line 21) - missing();\n", 21,
         "ERROR in action number 7\n"},
        {nullptr, "\nat main\n", 0, "ERROR in action number 1\n"},
    };
    struct ContextScope { // a Create event of no object, whatever earlier tests left
        EventContext saved = g_EventContext;
        ContextScope() { g_EventContext = EventContext{}; }
        ~ContextScope() { g_EventContext = saved; }
    } context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source ? c.source : "(no lines)");
        Asm a;
        PushValue(a, 1).PopZ(BT_VARIABLE);
        const int32_t callAt = a.Here();
        a.Call(FUNCTION_ID_SCRIPT_BASE + 4999, 0).Exit();
        AssembledCode code(a, "main");
        if (c.source) {
            const std::string text = c.source;
            const int32_t missingAt = int32_t(text.find("missing"));
            auto* pairs = static_cast<LineDataPair*>(MM_ALLOC_RAW(2 * sizeof(LineDataPair)));
            pairs[0] = {0, 0};
            pairs[1] = {callAt, missingAt};
            code.code->lineData = new VMBuffer;
            code.code->lineData->code = reinterpret_cast<uint8_t*>(pairs);
            code.code->lineData->length = int32_t(2 * sizeof(LineDataPair));
            code.code->lineData->ownsCode = true;
            code.code->source = c.source;
        }
        const Raised raised = RaisedBy([&] {
            RValue result;
            RValue_InitUnset(&result);
            VM_Exec(code.code, me, them, &result, nullptr, 0, nullptr);
        });
        EXPECT_EQ(raised.message, "call to non-existent script\n");
        const std::string& text = raised.longMessage;
        ASSERT_GE(text.size(), std::string(c.tail).size()) << text;
        EXPECT_EQ(text.substr(text.size() - std::string(c.tail).size()), c.tail) << text;
        EXPECT_EQ(text.rfind(c.head, 0), 0u) << text;
        EXPECT_EQ(raised.script, "main");
        EXPECT_EQ(raised.line, c.line);
    }
}

// ---- Extension functions of a script file --------------------------------------------

TEST_F(VMRunningCode, ScriptKindExtensionFunctionRunsTheScriptOfItsName)
{
    Asm body; // argument0 + 1
    body.PushVar(INSTANCE_ARGUMENT, Asm::VarRef(Argument0())).PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
    body.Ret();
    AddNamedScript(body, "ext_script_add", 1);
    static const ExtensionFunction table[] = {{"ext_library", 0, 7}, {"ext_script_add", 2, 0}};
    Extension_SetFunctionTable(table, 2);
    const int32_t id = FUNCTION_ID_EXTENSION_BASE + 1;

    // From compiled code, by function id.
    RValue four;
    RValue_InitReal(&four, 4);
    RValue* argv[1] = {&four};
    RValue result;
    RValue_InitUndefined(&result);
    Extension_CallByIndex(AsSelf(me), AsSelf(them), &result, 1, id, argv);
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.real, 5);

    // From bytecode, by call.i and through a value.
    Asm direct;
    PushValue(direct, 9).Call(id, 1).Ret();
    EXPECT_EQ(Run(direct).real, 10);
    Asm byValue;
    PushValue(byValue, 20);
    PushValue(byValue, 0).PushInt(id).Conv(BT_INT, BT_VARIABLE).CallValue(1).Ret(); // self value, callee
    EXPECT_EQ(Run(byValue).real, 21);

    // A script-kind function whose script is missing runs nothing.
    static const ExtensionFunction missing[] = {{"ext_no_such_script", 2, 0}};
    Extension_SetFunctionTable(missing, 1);
    RValue_InitReal(&result, -1);
    EXPECT_FALSE(Extension_CallFunction(AsSelf(me), AsSelf(them), 0, 1, &four, &result));
    EXPECT_EQ(result.real, -1);
    Extension_SetFunctionTable(nullptr, 0);
}

// ---- Try records ----------------------------------------------------------------------

TEST_F(VMRunningCode, TryLeftHookedAtTheTopLevelIsFreedWithTheRun)
{
    if (BuiltinId("vm_test_try_hook") < 0) Function_Add("vm_test_try_hook", F_TryHook, 2, true);
    Asm a; // try { return 5; } with no unhook on the way out
    PushValue(a, -1);
    PushValue(a, -1).Call(BuiltinId("vm_test_try_hook"), 2).PopZ(BT_VARIABLE);
    PushValue(a, 5).Ret();
    Run(a); // the first run may fill caches
    const uint64_t before = MemoryManager::HeapBytes();
    EXPECT_EQ(Run(a).real, 5);
    EXPECT_EQ(MemoryManager::HeapBytes(), before);
}

// ---- Nested runs -----------------------------------------------------------------------

// n < 1 ? 0 : n + script_execute(self_id, n - 1)
Asm NestedSum(int32_t id, int32_t scriptExecute)
{
    const uint32_t n = Asm::VarRef(Argument0());
    Asm f;
    const auto recurse = f.NewLabel();
    f.PushVar(INSTANCE_ARGUMENT, n).PushImmediate(1).Emit(OP_SET, BT_INT, BT_VARIABLE, 1 << 8); // n < 1
    f.Branch(OP_BRANCH_FALSE, recurse);
    PushValue(f, 0).Ret();
    f.Bind(recurse);
    f.PushVar(INSTANCE_ARGUMENT, n);
    f.PushVar(INSTANCE_ARGUMENT, n).PushImmediate(1).Emit(OP_SUB, BT_INT, BT_VARIABLE);
    f.PushInt(id).Conv(BT_INT, BT_VARIABLE).Call(scriptExecute, 2);
    f.Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
    return f;
}

// script_execute(self_id) forever.
Asm Runaway(int32_t id, int32_t scriptExecute)
{
    Asm f;
    f.PushInt(id).Conv(BT_INT, BT_VARIABLE).Call(scriptExecute, 1).Ret();
    return f;
}

TEST_F(VMRunningCode, DeepNestingThroughBuiltinsRunsAndRunawayNestingIsAScriptError)
{
    ASSERT_NE(TestBuiltins_Native(Resource_RegisterBuiltins, "script_execute"), nullptr);
    const int32_t scriptExecute = BuiltinId("script_execute");
    const int32_t sum = FUNCTION_ID_SCRIPT_BASE + Script_Count();
    ASSERT_EQ(AddNamedScript(NestedSum(sum, scriptExecute), "nested_sum", 1), sum);
    const int32_t runaway = FUNCTION_ID_SCRIPT_BASE + Script_Count();
    ASSERT_EQ(AddNamedScript(Runaway(runaway, scriptExecute), "runaway", 0), runaway);

    // 2000 interpreter runs nested through script_execute, on a stack with room for them.
    RValue result;
    RValue_InitUnset(&result);
    std::string error = "not run";
    RunOnStack(size_t(256) << 20, [&] {
        error = ScriptTest_RaisedBy([&] {
            Asm a;
            a.PushInt(2000).Conv(BT_INT, BT_VARIABLE).Call(sum, 1).Ret();
            result = Run(a);
        });
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(result.real, 2000.0 * 2001 / 2);
    EXPECT_EQ(g_VMCurrent, nullptr);

    // Without end, on a small stack: the error comes before the stack runs out.
    Raised raised;
    RunOnStack(size_t(2) << 20, [&] {
        raised = RaisedBy([&] {
            Asm a;
            a.Call(runaway, 0).Ret();
            Run(a);
        });
    });
    EXPECT_EQ(raised.message, "Stack overflow detected - runaway");
    EXPECT_EQ(g_VMCurrent, nullptr);
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

} // namespace
