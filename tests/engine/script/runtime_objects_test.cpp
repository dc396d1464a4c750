#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <string>

#include "bytecode_assembler.h"
#include "script/builtin_variables.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/script.h"
#include "script/internal_builtins.h"
#include "script/js_convert.h"
#include "script/method.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/type_builtins.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"
#include "script/vm_stack.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

RValue RuntimeObjectsCall(const char* name, std::vector<RValue> args)
{
    return TestBuiltins_Call(InternalBuiltins_Register, name, std::move(args));
}

RValue NewStruct()
{
    RValue v;
    Struct_Create(&v);
    return v;
}

std::string RuntimeObjectsTextOf(const RValue& v)
{
    TextBuffer text{};
    TextBuffer_AppendValue(&text, &v);
    std::string s = text.data ? text.data : "";
    TextBuffer_Free(&text);
    return s;
}

std::string RuntimeObjectsTake(RValue v)
{
    std::string s = v.Kind() == VALUE_STRING ? RValue_StringText(&v) : "<not a string>";
    RValue_FreeIfOwned(&v);
    return s;
}

RValue* Member(DVObjectBase* object, const char* name) { return DVObjectBase_FindMemberByName(object, name); }

// The message of the reference error a body threw (uncaught, it also raises).
template <typename F> std::string ReferenceErrorOf(F&& body)
{
    ScriptTest_RaisedBy(std::forward<F>(body));
    if (g_VMPendingException.Kind() != VALUE_OBJECT || !g_VMPendingException.obj) return "";
    RValue* message = Member(g_VMPendingException.obj, "message");
    std::string text = message ? RValue_StringText(message) : "";
    RValue_FreeIfOwned(&g_VMPendingException);
    RValue_InitUndefined(&g_VMPendingException);
    g_VMUnwind = {};
    return text;
}

void Seven(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_AssignReal(&result, 7); }
void Words(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetStringCopy(&result, "seven"); }

DVObjectBase* g_SetterSelf = nullptr;
double g_SetterValue = 0;
void RecordSet(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    g_SetterSelf = reinterpret_cast<DVObjectBase*>(self);
    g_SetterValue = argc > 0 ? args[0].real : -1;
}

RValue FunctionValue(BuiltinFunction native, int32_t argc = 0, bool constructible = false)
{
    RValue v;
    RValue_InitObject(&v, Method_CreateForBuiltin(native, argc, constructible));
    return v;
}

TEST(RuntimeObjects, StructLiteralAndDefaultText)
{
    ScriptTest_ThrowErrors();
    RValue literal = RuntimeObjectsCall("@@NewKRSObject@@", {});
    ASSERT_EQ(literal.Kind(), VALUE_OBJECT);
    EXPECT_EQ(literal.obj->prototype, Struct_CreateRootPrototype());
    EXPECT_STREQ(literal.obj->className, "struct");
    EXPECT_EQ(RuntimeObjectsTextOf(literal), "{  }");

    // Members in the map's order: one at a time keeps the text fixed.
    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {TestValue_Real(1.5), "{ a : 1.50 }"},
        {TestValue_String("x"), "{ a : \"x\" }"},
        {TestValue_Kind(VALUE_UNDEFINED), "{ a : undefined }"},
        {literal, "{ a : {  } }"},
    };
    for (const auto& c : cases) {
        RValue s = NewStruct();
        s.obj->AddValueByName("a", &c.value);
        s.obj->AddRealByName("@@hidden", 1);
        EXPECT_EQ(RuntimeObjectsTextOf(s), c.text);
    }

    RValue self = NewStruct();
    self.obj->AddValueByName("me", &self);
    EXPECT_EQ(RuntimeObjectsTextOf(self), "{ me : \"Warning: recursive struct found\" }");
    RValue direct;
    RValue_InitUndefined(&direct);
    Struct_DefaultText(direct, reinterpret_cast<CInstance*>(self.obj), nullptr, 0, nullptr);
    EXPECT_EQ(RuntimeObjectsTake(direct), "{ me : \"Warning: recursive struct found\" }");
}

TEST(RuntimeObjects, FunctionObjects)
{
    ScriptTest_ThrowErrors();
    RValue f = FunctionValue(Seven, 3, true);
    auto* method = static_cast<CScriptRef*>(f.obj);
    EXPECT_STREQ(method->className, "Function");
    EXPECT_EQ(method->kind, OBJECT_KIND_METHOD);
    ASSERT_NE(Member(method, "length"), nullptr);
    EXPECT_EQ(Member(method, "length")->real, 3);
    EXPECT_EQ(Member(method, "length")->flags, 0u);
    EXPECT_EQ(method->prototype, g_FunctionPrototype);

    RValue made = RuntimeObjectsCall("@@new@@", {f});
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(made.obj->prototype, Struct_CreateRootPrototype());

    EXPECT_EQ(ScriptTest_RaisedBy([] { RuntimeObjectsCall("@@new@@", {FunctionValue(Seven)}); }),
              "Trying to construct something that does not have a constructor");
    EXPECT_EQ(ScriptTest_RaisedBy([] { RuntimeObjectsCall("@@new@@", {NewStruct()}); }),
              "Trying to construct something that isn't a function");
    EXPECT_EQ(ScriptTest_RaisedBy([] { RuntimeObjectsCall("@@new@@", {TestValue_Real(1)}); }),
              "Trying to construct something which isn't an object");
    EXPECT_EQ(ReferenceErrorOf([] { RuntimeObjectsCall("@@new@@", {TestValue_Kind(VALUE_UNSET)}); }),
              "Trying to find a constructor which does not exist");
}

TEST(RuntimeObjects, InstanceofWalksThePrototypeChain)
{
    ScriptTest_ThrowErrors();
    RValue constructor = FunctionValue(Seven, 0, true);
    RValue proto = NewStruct();
    constructor.obj->AddObject(0, proto.obj);
    RValue middle = NewStruct();
    middle.obj->prototype = proto.obj;
    RValue instance = NewStruct();
    instance.obj->prototype = middle.obj;
    RValue stranger = NewStruct();

    auto instanceOf = [&](RValue lhs) {
        RValue r = RuntimeObjectsCall("@@instanceof@@", {constructor, lhs});
        EXPECT_EQ(r.kind, VALUE_BOOL);
        return r.real != 0;
    };
    EXPECT_TRUE(instanceOf(instance));
    EXPECT_TRUE(instanceOf(middle));
    EXPECT_FALSE(instanceOf(proto)); // the chain starts above the object itself
    EXPECT_FALSE(instanceOf(stranger));
    EXPECT_FALSE(instanceOf(TestValue_Real(1)));

    const struct {
        RValue rhs;
        const char* message;
    } errors[] = {
        {TestValue_Real(1), "Trying to look for instances of something which isn't an object"},
        {NewStruct(), "Trying to find instances of something which isn't a function (2)"},
        {FunctionValue(Seven), "Left-hand side of instanceof is not an object"}, // no prototype member
    };
    for (const auto& e : errors)
        EXPECT_EQ(ScriptTest_RaisedBy([&] { RuntimeObjectsCall("@@instanceof@@", {e.rhs, instance}); }), e.message);
    RValue bare;
    Method_InitEmpty(&bare);
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  RuntimeObjectsCall("@@instanceof@@", {bare, instance});
              }),
              "Trying to find instances of something which isn't a function (1)");
    EXPECT_EQ(ReferenceErrorOf([&] {
                  RuntimeObjectsCall("@@instanceof@@", {constructor, TestValue_Kind(VALUE_UNSET)});
              }),
              "lhs of instanceof does not exist");
    EXPECT_EQ(ReferenceErrorOf([&] {
                  RuntimeObjectsCall("@@instanceof@@", {TestValue_Kind(VALUE_UNSET), instance});
              }),
              "rhs of instanceof does not exist");
}

TEST(RuntimeObjects, DefineOwnPropertyRules)
{
    ScriptTest_ThrowErrors();
    const struct {
        uint32_t oldAttributes;
        double newValue;
        uint32_t newAttributes;
        bool strict;
        int32_t answer;
        double kept;
    } cases[] = {
        {7, 2, 7, false, 1, 2}, // a normal member takes anything
        {4, 2, 4, false, 1, 2}, // non-configurable but writable: new value allowed
        {4, 2, 6, false, 0, 1}, // non-configurable refuses becoming configurable
        {4, 2, 5, false, 0, 1}, // ... or a changed enumerable bit
        {0, 2, 0, false, 0, 1}, // non-writable refuses a new value
        {0, 2, 0, true, 2, 1},  // strict refusals answer 2
        {0, 1, 0, false, 1, 1}, // the same value and attributes is no change
        {0, 1, 4, false, 0, 1}, // nor may it become writable
    };
    for (const auto& c : cases) {
        RValue s = NewStruct();
        s.obj->AddRealByName("m", 1, c.oldAttributes);
        RValue value = TestValue_Real(c.newValue);
        EXPECT_EQ(DVObjectBase_DefineOwnPropertyHook(s.obj, "m", &value, c.newAttributes, c.strict), c.answer)
            << c.oldAttributes << " -> " << c.newAttributes;
        EXPECT_EQ(Member(s.obj, "m")->real, c.kept) << c.oldAttributes << " -> " << c.newAttributes;
    }

    // An inherited member is redefined as an own one; the prototype keeps its value.
    RValue base = NewStruct();
    base.obj->AddRealByName("m", 1);
    RValue derived = NewStruct();
    derived.obj->prototype = base.obj;
    RValue two = TestValue_Real(2);
    EXPECT_EQ(DVObjectBase_DefineOwnPropertyHook(derived.obj, "m", &two, 7, false), 1);
    EXPECT_EQ(Member(derived.obj, "m")->real, 2);
    EXPECT_EQ(Member(base.obj, "m")->real, 1);

    derived.obj->flags &= ~OBJFLAG_ACCEPTS_MEMBERS;
    EXPECT_EQ(DVObjectBase_DefineOwnPropertyHook(derived.obj, "fresh", &two, 7, true), 2);
}

TEST(RuntimeObjects, DeleteProperty)
{
    ScriptTest_ThrowErrors();
    RValue s = NewStruct();
    s.obj->AddRealByName("loose", 1, 7);
    s.obj->AddRealByName("fixed", 1, 4);
    bool deleted = false;
    DVObjectBase_DeletePropertyHook(s.obj, &deleted, "loose", false);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(DVObjectBase_HasProperty(s.obj, "loose"));
    DVObjectBase_DeletePropertyHook(s.obj, &deleted, "absent", false);
    EXPECT_TRUE(deleted);
    DVObjectBase_DeletePropertyHook(s.obj, &deleted, "fixed", false);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { DVObjectBase_DeletePropertyHook(s.obj, &deleted, "fixed", true); }),
              "Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_TRUE(DVObjectBase_HasProperty(s.obj, "fixed"));
}

TEST(RuntimeObjects, PutValueThroughAccessorsAndInheritedMembers)
{
    ScriptTest_ThrowErrors();
    RValue getter = FunctionValue(Seven);
    RValue setter = FunctionValue(RecordSet, 1);
    RValue pair = RuntimeObjectsCall("@@NewProperty@@", {setter, getter});
    ASSERT_EQ(pair.Kind(), VALUE_OBJECT);
    EXPECT_EQ(pair.obj->kind, OBJECT_KIND_ACCESSOR_PAIR);
    EXPECT_EQ(pair.obj->FindOwnSlot(0)->Kind(), VALUE_ACCESSOR);

    RValue base = NewStruct();
    EXPECT_EQ(DVObjectBase_DefineOwnPropertyHook(base.obj, "p", &pair, 7, false), 1);
    base.obj->AddRealByName("frozen", 1, 0);
    RValue object = NewStruct();
    object.obj->prototype = base.obj;

    RValue read;
    JS_GetValue(object.obj, &read, "p");
    EXPECT_EQ(read.real, 7);

    RValue five = TestValue_Real(5);
    g_SetterSelf = nullptr;
    JS_PutValue(object.obj, &five, "p", false);
    EXPECT_EQ(g_SetterSelf, object.obj);
    EXPECT_EQ(g_SetterValue, 5);
    EXPECT_EQ(Member(object.obj, "p"), nullptr); // the setter ran; no own member was made

    EXPECT_FALSE(JS_CanPut(object.obj, "frozen"));
    JS_PutValue(object.obj, &five, "frozen", false);
    EXPECT_EQ(Member(object.obj, "frozen"), nullptr);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { JS_PutValue(object.obj, &five, "frozen", true); }), "NoMessage");

    JS_PutValue(object.obj, &five, "plain", false);
    ASSERT_NE(Member(object.obj, "plain"), nullptr);
    EXPECT_EQ(Member(object.obj, "plain")->real, 5);
    EXPECT_EQ(Member(object.obj, "plain")->flags, 7u);

    RValue same = TestValue_Real(5);
    EXPECT_TRUE(JS_SameValue(&five, &same));
    RValue nan = TestValue_Real(NAN);
    EXPECT_FALSE(JS_SameValue(&nan, &nan));
    EXPECT_FALSE(JS_SameValue(&five, &object));
}

TEST(RuntimeObjects, ArgumentsObjects)
{
    ScriptTest_ThrowErrors();
    RValue callee = FunctionValue(Seven, 4);
    RValue values[] = {TestValue_Real(10), TestValue_String("b")};
    RValue args;
    Arguments_Create(&args, callee.obj, 2, values, false);
    ASSERT_EQ(args.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(args.obj->className, "Arguments");
    EXPECT_EQ(Member(args.obj, "length")->real, 2);

    RValue out;
    DVObjectBase_CallGetHook(args.obj, &out, "1");
    EXPECT_EQ(RuntimeObjectsTake(out), "b");
    DVObjectBase_CallGetHook(args.obj, &out, "3");
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED); // padded to the callee's declared count
    DVObjectBase_CallGetHook(args.obj, &out, "4");
    EXPECT_EQ(out.Kind(), VALUE_UNSET);
    DVObjectBase_CallGetHook(args.obj, &out, "callee");
    EXPECT_EQ(out.obj, callee.obj);

    RValue nine = TestValue_Real(9);
    JS_PutValue(args.obj, &nine, "0", false); // no own member "0": a new member
    DVObjectBase_CallGetHook(args.obj, &out, "0");
    EXPECT_EQ(out.real, 10); // numeric names still read the values

    RValue strict;
    Arguments_Create(&strict, callee.obj, 2, values, true);
    EXPECT_FALSE(DVObjectBase_HasProperty(strict.obj, "callee"));
}

TEST(RuntimeObjects, Conversions)
{
    ScriptTest_ThrowErrors();
    RValue valued = NewStruct();
    RValue number = FunctionValue(Seven);
    RValue text = FunctionValue(Words);
    valued.obj->AddValueByName("valueOf", &number);
    valued.obj->AddValueByName("toString", &text);

    const struct {
        RValue value;
        const char* text;
    } strings[] = {
        {TestValue_Real(0), "0"},
        {TestValue_Real(-0.0), "0"},
        {TestValue_Real(NAN), "NaN"},
        {TestValue_Real(-INFINITY), "-Infinity"},
        {TestValue_Real(1.5), "1.5"},
        {TestValue_Real(1e21), "1e+21"},
        {TestValue_Bool(true), "true"},
        {TestValue_Kind(VALUE_NULL), "null"},
        {TestValue_Kind(VALUE_UNDEFINED), "undefined"},
        {TestValue_Kind(VALUE_VEC3), "[[unknown]]"},
        {valued, "seven"},
    };
    for (const auto& c : strings) {
        RValue out;
        EXPECT_EQ(JS_ToString(&out, &c.value), JS_STATUS_DONE) << c.text;
        EXPECT_EQ(RuntimeObjectsTake(out), c.text);
    }

    RValue out;
    EXPECT_EQ(JS_ToNumber(&out, &valued, false), JS_STATUS_DONE);
    EXPECT_EQ(out.real, 7);
    EXPECT_EQ(JS_ToPrimitive(&out, &valued, JS_HINT_STRING), JS_STATUS_DONE);
    EXPECT_EQ(RuntimeObjectsTake(out), "seven");

    RValue empty = NewStruct();
    EXPECT_EQ(JS_ToPrimitive(&out, &empty, JS_HINT_NUMBER), JS_STATUS_DONE);
    EXPECT_TRUE(std::isnan(out.real));
    // The root prototype's toString gives the default text.
    EXPECT_EQ(JS_ToPrimitive(&out, &empty, JS_HINT_STRING), JS_STATUS_DONE);
    EXPECT_EQ(RuntimeObjectsTake(out), "{  }");

    RValue array = RuntimeObjectsCall("@@NewKRSArray@@", {});
    EXPECT_TRUE(JS_IsCallable(&number));
    EXPECT_FALSE(JS_IsCallable(&empty));
    EXPECT_EQ(ScriptTest_RaisedBy([&] { JS_IsCallable(&array); }), "unhandled type for JS_IsCallable 2");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { JS_ToPrimitive(&out, &array, JS_HINT_NUMBER); }),
              "unhandled type for F_JS_ToPrimitive (2)");
}

TEST(RuntimeObjects, StructJson)
{
    ScriptTest_ThrowErrors();
    RValue base = NewStruct();
    base.obj->AddRealByName("shared", 1);
    base.obj->AddRealByName("inherited", 2);
    RValue object = NewStruct();
    object.obj->prototype = base.obj;
    object.obj->AddRealByName("shared", 3);
    RValue f = FunctionValue(Seven);
    object.obj->AddValueByName("method", &f);
    RValue inner = NewStruct();
    inner.obj->AddStringByName("name", "x");
    object.obj->AddValueByName("inner", &inner);
    inner.obj->AddValueByName("loop", &object);

    json_object* json = Struct_ToJSONObject(object.obj);
    json_object* member = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(json, "shared", &member));
    EXPECT_EQ(json_object_get_double(member), 3); // own members first
    ASSERT_TRUE(json_object_object_get_ex(json, "inherited", &member));
    EXPECT_EQ(json_object_get_double(member), 2);
    EXPECT_FALSE(json_object_object_get_ex(json, "method", &member));
    EXPECT_FALSE(json_object_object_get_ex(json, "toString", &member));
    ASSERT_TRUE(json_object_object_get_ex(json, "inner", &member));
    json_object* name = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(member, "name", &name));
    EXPECT_STREQ(json_object_get_string(name), "x");
    json_object_put(json);
}

using RuntimeObjectsAsm = BytecodeAssembler;

// Interpreted code needs the global object.
void PrepareInterpreter() { ScriptTest_StartGlobalObject(); }

// self.<slot> := argument0
RuntimeObjectsAsm StoreFirstArgument(int32_t slot)
{
    RuntimeObjectsAsm a;
    a.PushVar(INSTANCE_ARGUMENT, RuntimeObjectsAsm::VarRef(g_BuiltinVariableGlobalBoundary + 2))
        .Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, RuntimeObjectsAsm::VarRef(slot));
    return a;
}

TEST(RuntimeObjects, BytecodeAccessorsRunInTheInterpreter)
{
    PrepareInterpreter();
    const int32_t store = Variable_FindSlotByName(nullptr, "accessor_store");
    RuntimeObjectsAsm get;
    get.PushVar(INSTANCE_SELF, RuntimeObjectsAsm::VarRef(store)).Ret();
    RuntimeObjectsAsm set = StoreFirstArgument(store);
    AssembledCode getCode(get, "getter", 0, 0), setCode(set, "setter", 0, 1);
    CScript getScript, setScript;
    getScript.code = getCode.code;
    setScript.code = setCode.code;
    auto* getter = new CScriptRef();
    getter->scriptRecord = &getScript;
    auto* setter = new CScriptRef();
    setter->scriptRecord = &setScript;
    RValue getterValue, setterValue, pair;
    RValue_InitObject(&getterValue, getter);
    RValue_InitObject(&setterValue, setter);
    RValue_InitObject(&pair, AccessorPair_Create(&getterValue, &setterValue));

    RValue object = NewStruct();
    RValue five = TestValue_Real(5);
    Property_CallSetter(object.obj, &five, &pair);
    RValue out;
    RValue_InitUndefined(&out);
    Property_CallGetter(object.obj, &out, &pair);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.real, 5);

    // An empty pair: setting changes nothing and reading gives undefined.
    RValue getterOnly;
    RValue none = TestValue_Kind(VALUE_UNDEFINED);
    RValue_InitObject(&getterOnly, AccessorPair_Create(&none, &none));
    RValue nine = TestValue_Real(9);
    Property_CallSetter(object.obj, &nine, &getterOnly);
    Property_CallGetter(object.obj, &out, &getterOnly);
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
    Property_CallGetter(object.obj, &out, &pair);
    EXPECT_EQ(out.real, 5);
    getter->scriptRecord = setter->scriptRecord = nullptr;
}

TEST(RuntimeObjects, NewRunsABytecodeConstructor)
{
    PrepareInterpreter();
    const int32_t x = Variable_FindSlotByName(nullptr, "constructed_x");
    RuntimeObjectsAsm body = StoreFirstArgument(x);
    AssembledCode code(body, "gml_Script_Point", 0, 1);
    Script_FreeTable();
    auto* script = new CScript();
    script->name = "Point";
    script->code = code.code;
    script->flags = SCRIPT_FLAG_CONSTRUCTOR;
    const int32_t id = FUNCTION_ID_SCRIPT_BASE + Script_Add(script);

    RValue constructor;
    RValue_InitObject(&constructor, Method_FromFunctionId(id, nullptr));
    RValue made = RuntimeObjectsCall("@@NewKRSObject@@", {constructor, TestValue_Real(4)});
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(made.obj->className, "gml_Script_Point");
    ASSERT_NE(made.obj->prototype, nullptr);
    EXPECT_EQ(made.obj->prototype, code.code->staticObject);
    EXPECT_STREQ(made.obj->prototype->className, "gml_Script_Point");
    RValue* member = made.obj->FindOwnSlot(x);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->real, 4);

    code.code->staticObject = nullptr;
    script->code = nullptr;
    Script_FreeTable();
}

} // namespace

namespace {

// Resets that leave nothing pointing at what they let go.
TEST(RuntimeResets, FreeingTheScriptTableForgetsTheStaticObjectsOfItsScripts)
{
    ScriptTest_ThrowErrors();
    Script_FreeTable();
    CScript first, second;
    first.name = "first";
    second.name = "second";
    const int32_t id = FUNCTION_ID_SCRIPT_BASE + Script_Add(&first);
    DVObjectBase* statics = Script_GetStaticObject(id);
    ASSERT_NE(statics, nullptr);
    EXPECT_EQ(statics, first.staticObject);
    Script_FreeTable();

    ASSERT_EQ(FUNCTION_ID_SCRIPT_BASE + Script_Add(&second), id);
    EXPECT_EQ(Script_GetStaticObject(id), Script_GetStaticObjectOf(&second));
    EXPECT_NE(Script_GetStaticObject(id), statics);
    Script_FreeTable();
}

TEST(RuntimeResets, ReleasingTheGlobalObjectForgetsEveryPrototype)
{
    ScriptTest_StartGlobalObject();
    RValue generic = TestValue_NewStruct();
    Struct_InitGeneric(&generic);
    DVObjectBase* const before[] = {Struct_CreateRootPrototype(), Function_CreatePrototype(), Method_GetPrototype(),
                                    generic.obj->prototype};
    GC_ReleaseGlobalObject();

    RValue again = TestValue_NewStruct();
    Struct_InitGeneric(&again);
    DVObjectBase* const after[] = {Struct_CreateRootPrototype(), Function_CreatePrototype(), Method_GetPrototype(),
                                   again.obj->prototype};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(after[i], nullptr) << i;
        EXPECT_NE(after[i], before[i]) << i;
    }
    ScriptTest_StartGlobalObject();
}

} // namespace
