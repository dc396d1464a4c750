#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "script/calls.h"
#include "script/code.h"
#include "script/vm_exec.h"
#include "script/internal_builtins.h"
#include "script/js_convert.h"
#include "script/method.h"
#include "script/object.h"
#include "script/script.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

RValue InternalCall(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    return TestBuiltins_Call(InternalBuiltins_Register, name, std::move(args), self);
}

CInstance* g_ConstructedSelf = nullptr;
std::vector<double> g_ConstructorArgs;

RValue* RecordingConstructor(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** argv)
{
    g_ConstructedSelf = self;
    g_ConstructorArgs.clear();
    for (int32_t i = 0; i < argc; ++i) g_ConstructorArgs.push_back(argv[i]->real);
    RValue_AssignReal(result, 42); // dropped by new
    return result;
}

int32_t AddScript(const char* name, uint32_t flags)
{
    auto* script = new CScript();
    script->owned = true; // the table deletes it
    script->name = name;
    script->function = RecordingConstructor;
    script->flags = flags;
    return FUNCTION_ID_SCRIPT_BASE + Script_Add(script);
}

TEST(InternalBuiltins, NewRunsTheConstructorOnAStructWithTheStaticPrototype)
{
    Script_FreeTable();
    int32_t id = AddScript("krs_Script_NewTestFoo", SCRIPT_FLAG_CONSTRUCTOR);
    g_ConstructedSelf = nullptr;
    RValue made;
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  made = InternalCall("@@NewKRSObject@@", {TestValue_Real(id), TestValue_Real(5), TestValue_Real(6)});
              }),
              "");
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    ASSERT_NE(made.obj->prototype, nullptr);
    EXPECT_EQ(made.obj->prototype, Script_GetStaticObjectOf(Script_Get(id - FUNCTION_ID_SCRIPT_BASE)));
    EXPECT_EQ(reinterpret_cast<DVObjectBase*>(g_ConstructedSelf), made.obj);
    EXPECT_EQ(g_ConstructorArgs, (std::vector<double>{5, 6}));

    int32_t plain = AddScript("krs_Script_NewTestPlain", 0);
    g_ConstructedSelf = nullptr;
    EXPECT_EQ(ScriptTest_RaisedBy([&] { InternalCall("@@NewKRSObject@@", {TestValue_Real(plain)}); }),
              "target function for 'new' must be a constructor");
    EXPECT_EQ(g_ConstructedSelf, nullptr);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { InternalCall("@@NewKRSObject@@", {TestValue_Real(3.5e6)}); }),
              "Trying to construct something that isn't a function");

    Script_FreeTable(); // other tests expect no scripts

    RValue literal = InternalCall("@@NewKRSObject@@", {});
    ASSERT_EQ(literal.Kind(), VALUE_OBJECT);
    EXPECT_EQ(literal.obj->members ? literal.obj->members->count : 0, 0);
}

TEST(InternalBuiltins, NewByScriptIdStoresTheConstructorAsAGlobal)
{
    ScriptTest_StartGlobalObject();
    Script_FreeTable();
    int32_t id = AddScript("krs_Script_NewTestGlobalCtor", SCRIPT_FLAG_CONSTRUCTOR);
    RValue first = InternalCall("@@NewKRSObject@@", {TestValue_Real(id)});
    RValue* global = DVObjectBase_FindMemberByName(g_GlobalObject, "NewTestGlobalCtor");
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(global->Kind(), VALUE_OBJECT);
    DVObjectBase* stored = global->obj;
    EXPECT_EQ(stored->kind, OBJECT_KIND_METHOD);
    EXPECT_EQ(first.obj->prototype, static_cast<CScriptRef*>(stored)->staticObject);

    // A second new uses the global: replacing it replaces the constructor.
    RValue second = InternalCall("@@NewKRSObject@@", {TestValue_Real(id)});
    EXPECT_EQ(DVObjectBase_FindMemberByName(g_GlobalObject, "NewTestGlobalCtor")->obj, stored);
    EXPECT_EQ(second.obj->prototype, first.obj->prototype);
    g_GlobalObject->AddRealByName("NewTestGlobalCtor", 3);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { InternalCall("@@NewKRSObject@@", {TestValue_Real(id)}); }),
              "Trying to construct something that isn't a function");
    Script_FreeTable();
}

TEST(InternalBuiltins, StaticsOfBytecodeConstructors)
{
    ScriptTest_ThrowErrors();
    Script_FreeTable();
    CCode parentCode, childCode;
    parentCode.name = "gml_Script_Parent";
    childCode.name = "gml_Script_Child";
    auto* parent = new CScript();
    parent->owned = true; // the table deletes it (its code is the test's, taken back before)
    parent->name = "Parent";
    parent->code = &parentCode;
    const int32_t parentId = FUNCTION_ID_SCRIPT_BASE + Script_Add(parent);
    auto* child = new CScript();
    child->owned = true;
    child->name = "Child";
    child->code = &childCode;
    Script_Add(child);

    VMExec vm{};
    VMExec* saved = g_VMCurrent;
    g_VMCurrent = &vm;
    vm.code = &parentCode;
    RValue parentSelf;
    RValue_InitNewStruct(&parentSelf);
    InternalCall("@@SetStatic@@", {}, reinterpret_cast<CInstance*>(parentSelf.obj));
    DVObjectBase* parentStatic = parentCode.staticObject;
    ASSERT_NE(parentStatic, nullptr);
    EXPECT_STREQ(parentStatic->className, "gml_Script_Parent");
    EXPECT_EQ(parent->staticObject, parentStatic);
    EXPECT_EQ(parentSelf.obj->prototype, parentStatic);

    vm.code = &childCode;
    InternalCall("@@CopyStatic@@", {TestValue_Real(parentId)});
    ASSERT_NE(childCode.staticObject, nullptr);
    EXPECT_EQ(childCode.staticObject->prototype, parentStatic);
    g_VMCurrent = saved;

    parentCode.staticObject = childCode.staticObject = nullptr;
    parent->code = child->code = nullptr;
    Script_FreeTable();
}

TEST(InternalBuiltins, TypeofNames)
{
    RValue method;
    Method_InitEmpty(&method);
    RValue array = InternalCall("@@NewKRSArray@@", {TestValue_Real(1)});
    EXPECT_EQ(array.Kind(), VALUE_ARRAY);
    const struct {
        RValue value;
        const char* name;
    } cases[] = {
        {TestValue_Real(1), "number"},
        {TestValue_Kind(VALUE_UNSET), "undefined"},
        {TestValue_Kind(VALUE_NULL), "object"},
        {TestValue_Bool(true), "boolean"},
        {method, "function"},
        {array, "[[unknown]]"},
    };
    for (const auto& c : cases) {
        RValue r = InternalCall("@@typeof@@", {c.value});
        EXPECT_STREQ(RValue_StringText(&r), c.name);
        RValue_FreeIfOwned(&r);
    }
}

TEST(InternalBuiltins, ObjectLiteralFromPairs)
{
    ScriptTest_ThrowErrors();
    RValue name;
    RValue_InitStringCopy(&name, "hp");
    RValue object = InternalCall("@@NewObject@@", {name, TestValue_Real(12)});
    ASSERT_EQ(object.Kind(), VALUE_OBJECT);
    RValue* member = Variable_SlotForRead(object.obj, Variable_FindSlotByName(object.obj, "hp"));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->real, 12);
    RValue_FreeIfOwned(&name);
}

TEST(JSConvert, ToNumberOfText)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {{"0x10", 16}, {" 12 ", 12}, {"12a", NAN}, {"-Infinity", -INFINITY}, {"", 0}, {"  ", 0}};
    for (const auto& c : cases) {
        RValue text, out;
        RValue_InitStringCopy(&text, c.text);
        EXPECT_EQ(JS_ToNumber(&out, &text, false), JS_STATUS_DONE);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(out.real)) << c.text;
        else
            EXPECT_EQ(out.real, c.expected) << c.text;
        RValue_FreeIfOwned(&text);
    }
}

} // namespace
