#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "instances/instance.h"
#include "instances/instance_ids.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/method.h"
#include "script/object.h"
#include "script/script.h"
#include "script/string.h"
#include "script/type_builtins.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

std::vector<double> g_Recorded;

void RecordArgs(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_Recorded.clear();
    for (int32_t i = 0; i < argc; ++i) g_Recorded.push_back(args[i].real);
    RValue_AssignReal(&result, argc);
}

void TypeRegisterAll()
{
    TypeBuiltins_RegisterTypes();
    TypeBuiltins_RegisterWeakRefs();
    Function_Add("chr", F_Chr, 1, true);
    Function_Add("ansi_char", F_AnsiChar, 1, true);
    Function_Add("ord", F_Ord, 1, true);
    Function_Add("real", F_Real, 1, true);
    Function_Add("handle_parse", F_HandleParse, 1, true);
    Function_Add("test_record_args", RecordArgs, -1, true);
}

RValue Call(const char* name, std::vector<RValue> args)
{
    return TestBuiltins_CallTakingStrings(TypeRegisterAll, name, std::move(args));
}

bool Bool(const char* name, RValue arg)
{
    RValue r = Call(name, {arg});
    EXPECT_EQ(r.kind, VALUE_BOOL) << name;
    return r.real != 0;
}

bool Bool2(const char* name, RValue a, RValue b)
{
    RValue r = Call(name, {a, b});
    EXPECT_EQ(r.kind, VALUE_BOOL) << name;
    return r.real != 0;
}

std::string Text(RValue r)
{
    std::string s = r.Kind() == VALUE_STRING ? r.str->Text() : "<not a string>";
    RValue_FreeIfOwned(&r);
    return s;
}

RValue TypeStr(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text);
    return v;
}

RValue TypeNewStruct()
{
    RValue v;
    RValue_InitNewStruct(&v);
    return v;
}

TEST(TypeBuiltins, KindTests)
{
    RValue i32, ref;
    RValue_InitInt32(&i32, 4);
    RValue_InitRef(&ref, REFTYPE_SPRITE, 3);
    RValue method;
    Method_InitEmpty(&method);
    RValue object = TypeNewStruct();
    const struct {
        const char* name;
        RValue arg;
        bool expected;
    } cases[] = {
        {"is_numeric", ref, true},
        {"is_handle", ref, true},
        {"is_real", i32, false},
        {"is_int32", i32, true},
        {"is_numeric", TypeStr("1"), false},
        {"is_struct", method, true},
        {"is_struct", object, true},
        {"is_method", object, false},
        {"is_method", method, true},
        {"is_nan", TypeStr("abc"), true},
        {"is_nan", TestValue_Kind(VALUE_UNDEFINED), true},
        {"is_nan", TypeStr("12"), false},
        {"is_nan", TestValue_Real(NAN), true},
        {"is_nan", TestValue_Real(1), false},
        {"is_infinity", TestValue_Real(-INFINITY), true},
        {"is_infinity", TypeStr("abc"), false},
        {"is_undefined", TestValue_Kind(VALUE_UNDEFINED), true},
    };
    for (const auto& c : cases) EXPECT_EQ(Bool(c.name, c.arg), c.expected) << c.name << " of kind " << c.arg.Kind();
}

TEST(TypeBuiltins, TypeofAndInstanceof)
{
    EXPECT_EQ(Text(Call("typeof", {TestValue_Real(1)})), "number");
    EXPECT_EQ(Text(Call("typeof", {TypeStr("x")})), "string");
    EXPECT_EQ(Text(Call("typeof", {TypeNewStruct()})), "struct");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("typeof", {TestValue_Kind(VALUE_UNSET)}); }), "typeof : argument is unset");

    EXPECT_EQ(Call("instanceof", {TestValue_Real(1)}).Kind(), VALUE_UNDEFINED);
    RValue plain = TypeNewStruct();
    EXPECT_EQ(Text(Call("instanceof", {plain})), "struct");
    DVObjectBase proto;
    proto.className = "krs_Script_Foo";
    plain.obj->prototype = &proto;
    EXPECT_EQ(Text(Call("instanceof", {plain})), "Foo");
    proto.className = "krs_Script____struct___12";
    EXPECT_EQ(Text(Call("instanceof", {plain})), "struct");
    plain.obj->prototype = nullptr;
    RValue method;
    Method_InitEmpty(&method);
    EXPECT_EQ(Text(Call("instanceof", {method})), "function");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("instanceof", {}); }), "too many arguments to instanceof");

    // Bar inherits from Foo: the chain is walked from the prototype up.
    Script_FreeTable();
    auto* foo = new CScript();
    foo->owned = true; // the table deletes it
    foo->name = "krs_Script_Foo";
    int32_t fooId = FUNCTION_ID_SCRIPT_BASE + Script_Add(foo);
    DVObjectBase fooStatic, barStatic;
    fooStatic.className = "krs_Script_Foo";
    barStatic.className = "krs_Script_Bar";
    barStatic.prototype = &fooStatic;
    plain.obj->prototype = &barStatic;
    EXPECT_TRUE(Bool2("is_instanceof", plain, TestValue_Real(fooId)));
    plain.obj->prototype = nullptr;
    EXPECT_FALSE(Bool2("is_instanceof", plain, TestValue_Real(fooId)));
    Script_FreeTable();
}

TEST(TypeBuiltins, Characters)
{
    EXPECT_EQ(Text(Call("chr", {TestValue_Real(0x20AC)})), "\xE2\x82\xAC");
    EXPECT_EQ(Text(Call("chr", {TestValue_Real(0x1F600)})), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Text(Call("chr", {TestValue_Real(0xE9)})), "\xC3\xA9");
    EXPECT_EQ(Text(Call("chr", {TestValue_Real(0)})), "");
    EXPECT_EQ(Text(Call("ansi_char", {TestValue_Real(321)})), "A");
    EXPECT_EQ(Call("ord", {TypeStr("\xE2\x82\xAC!")}).real, 0x20AC);
    EXPECT_EQ(Call("ord", {TypeStr("")}).real, 0);
    EXPECT_EQ(Call("real", {TypeStr("2.5")}).real, 2.5);
}

TEST(TypeBuiltins, WeakReferences)
{
    RValue liveTarget = TypeNewStruct();
    RValue deadTarget = TypeNewStruct();
    RValue live = Call("weak_ref_create", {liveTarget});
    RValue dead = Call("weak_ref_create", {deadTarget});
    ASSERT_EQ(dead.Kind(), VALUE_OBJECT);
    deadTarget.obj->ClearWeakRefs(); // what the collector does when it frees the target

    EXPECT_TRUE(Bool("weak_ref_alive", live));
    EXPECT_FALSE(Bool("weak_ref_alive", dead));
    EXPECT_EQ(Call("weak_ref_alive", {TestValue_Real(1)}).Kind(), VALUE_UNDEFINED);

    auto anyAlive = [](std::vector<RValue> elements, std::vector<RValue> more = {}) {
        std::vector<RValue*> pointers;
        for (RValue& e : elements) pointers.push_back(&e);
        RValue array;
        Array_FromValues(&array, nullptr, int32_t(pointers.size()), pointers.data());
        more.insert(more.begin(), array);
        return Call("weak_ref_any_alive", more);
    };
    EXPECT_EQ(anyAlive({dead, TestValue_Real(5)}).Kind(), VALUE_UNDEFINED);
    RValue both = anyAlive({dead, live});
    EXPECT_EQ(both.kind, VALUE_BOOL);
    EXPECT_EQ(both.real, 1.0);
    EXPECT_EQ(anyAlive({dead, live}, {TestValue_Real(0), TestValue_Real(1)}).real, 0.0);
    EXPECT_EQ(anyAlive({dead, live}, {TestValue_Real(1), TestValue_Real(99)}).real, 1.0);
    EXPECT_EQ(anyAlive({dead, live}, {TestValue_Real(2)}).Kind(), VALUE_UNDEFINED);

    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("weak_ref_any_alive", {TestValue_Real(1)}); }),
              "first argument to weak_ref_any_alive is not an array");
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("weak_ref_create", {}); }),
              "incorrect number of arguments to weak_ref_create");
}

int32_t RecorderId()
{
    TestBuiltins_Native(TypeRegisterAll, "test_record_args");
    int32_t id = -1;
    Function_Find("test_record_args", &id);
    return id;
}

TEST(TypeBuiltins, MethodsFromIds)
{
    RValue id = TestValue_Real(RecorderId());
    RValue a = Call("method", {TestValue_Kind(VALUE_UNDEFINED), id});
    RValue b = Call("method", {TestValue_Kind(VALUE_UNDEFINED), id});
    ASSERT_EQ(a.Kind(), VALUE_OBJECT);
    EXPECT_EQ(a.obj, b.obj); // unbound methods are cached per id

    RValue unbound = Call("method", {TestValue_Real(-16), id});
    EXPECT_EQ(unbound.obj, a.obj);

    RValue context = TypeNewStruct();
    RValue bound1 = Call("method", {context, id});
    RValue bound2 = Call("method", {context, id});
    ASSERT_EQ(bound1.Kind(), VALUE_OBJECT);
    EXPECT_NE(bound1.obj, bound2.obj);
    RValue boundSelf = Call("method_get_self", {bound1});
    EXPECT_EQ(boundSelf.obj, context.obj);
    EXPECT_EQ(Call("method_get_self", {a}).Kind(), VALUE_UNDEFINED);

    RValue index = Call("method_get_index", {a});
    EXPECT_EQ(index.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(index.bits), REFTYPE_SCRIPT);
    EXPECT_EQ(RefPayload_Index(index.bits), int32_t(id.real));

    // An id that names nothing gives undefined, not an empty object value.
    EXPECT_EQ(Call("method", {TestValue_Kind(VALUE_UNDEFINED), TestValue_Real(99999)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("method", {TestValue_Kind(VALUE_UNDEFINED), TestValue_Real(-1)}).Kind(), VALUE_UNDEFINED);
}

TEST(TypeBuiltins, MethodCallWalksAndClipsTheArray)
{
    RValue f = Call("method", {TestValue_Kind(VALUE_UNDEFINED), TestValue_Real(RecorderId())});
    RValue elements[] = {TestValue_Real(1), TestValue_Real(2), TestValue_Real(3)};
    RValue* pointers[] = {&elements[0], &elements[1], &elements[2]};
    RValue array;
    Array_FromValues(&array, nullptr, 3, pointers);
    const struct {
        std::vector<double> offsetCount;
        std::vector<double> expected;
    } cases[] = {
        {{}, {1, 2, 3}}, {{-1, -2}, {3, 2}}, {{1}, {2, 3}}, {{1, 10}, {2, 3}},
        {{0, -5}, {1}},  {{-10, 2}, {}}, // still before the array after adding the length: nothing passed
        {{5, -2}, {3}},                  // backward from the end: only the element that exists
    };
    for (const auto& c : cases) {
        std::vector<RValue> args = {f, array};
        for (double d : c.offsetCount) args.push_back(TestValue_Real(d));
        g_Recorded = {-99};
        Call("method_call", args);
        EXPECT_EQ(g_Recorded, c.expected) << (c.offsetCount.empty() ? 0 : c.offsetCount[0]);
    }
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("method_call", {}); }), "method_call : wrong number of arguments");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("method_call", {f, TestValue_Real(1)});
              }),
              "method_call : argument 1 must be an array");
}

TEST(TypeBuiltins, ScriptMethodsAreBuiltByMethod)
{
    Script_FreeTable();
    auto* compiled = new CScript();
    compiled->owned = true; // the table deletes it
    compiled->name = "krs_Script_Vec";
    compiled->function = [](CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; };
    compiled->flags = SCRIPT_FLAG_CONSTRUCTOR;
    const int32_t vecId = FUNCTION_ID_SCRIPT_BASE + Script_Add(compiled);
    TestBuiltins_Native(TypeRegisterAll, "method");
    const int32_t codeIndex = g_BuiltinCount + 7; // ids below the builtin count name builtins
    auto* code = new CCode();
    code->index = codeIndex;
    auto* bytecode = new CScript();
    bytecode->name = "krs_Script_Bag";
    bytecode->code = code;
    Script_Add(bytecode);

    RValue context = TypeNewStruct();
    RValue vec = Call("method", {context, TestValue_Real(vecId)});
    ASSERT_EQ(vec.Kind(), VALUE_OBJECT);
    auto* method = static_cast<CScriptRef*>(vec.obj);
    EXPECT_STREQ(method->className, "method");
    EXPECT_EQ(method->prototype, Method_GetPrototype());
    EXPECT_TRUE(method->flags & OBJFLAG_CONSTRUCTOR);
    EXPECT_EQ(method->compiledFunction, compiled->function);
    EXPECT_EQ(method->BoundSelf(), context.obj);
    ASSERT_NE(method->staticObject, nullptr);
    EXPECT_STREQ(method->staticObject->className, "krs_Script_Vec");
    EXPECT_EQ(compiled->staticObject, method->staticObject); // written back to the record

    // A code-index id names the script whose code object has that index; the
    // code object's static object is the one used and stored in the record.
    DVObjectBase* codeStatic = Prototype_Create();
    code->staticObject = codeStatic;
    RValue bag = Call("method", {TestValue_Kind(VALUE_UNDEFINED), TestValue_Real(codeIndex)});
    ASSERT_EQ(bag.Kind(), VALUE_OBJECT);
    auto* bagMethod = static_cast<CScriptRef*>(bag.obj);
    EXPECT_EQ(bagMethod->scriptRecord, bytecode);
    EXPECT_EQ(bagMethod->staticObject, codeStatic);
    EXPECT_EQ(bytecode->staticObject, codeStatic);
    EXPECT_FALSE(bagMethod->flags & OBJFLAG_CONSTRUCTOR);

    // Rebinding a script method builds a new one for the new context.
    RValue rebound = Call("method", {TypeNewStruct(), vec});
    EXPECT_NE(rebound.obj, vec.obj);
    EXPECT_EQ(static_cast<CScriptRef*>(rebound.obj)->compiledFunction, compiled->function);

    RValue bagged = TypeNewStruct();
    DVObjectBase bagProto;
    bagProto.className = "krs_Script_Bag";
    bagged.obj->prototype = &bagProto;
    EXPECT_TRUE(Bool2("is_instanceof", bagged, TestValue_Real(codeIndex)));
    EXPECT_FALSE(Bool2("is_instanceof", bagged, TestValue_Real(vecId)));
    bagged.obj->prototype = nullptr;
    code->staticObject = nullptr;
    Script_FreeTable();
    delete code;
}

TEST(TypeBuiltins, HandleParse)
{
    const int32_t savedHighest = Instance_NextId;
    Instance_NextId = 100010;
    const struct {
        const char* text;
        int32_t type; // -1: undefined
        int32_t index;
    } cases[] = {
        {"ref sprite 3", REFTYPE_SPRITE, -1}, // no such sprite
        {"sprite 3", -1, 0},
        {"ref sprite", -1, 0},
        {"ref nosuchtype 3", -1, 0},
        {"ref instance 5", REFTYPE_INSTANCE, -4},
        {"ref instance 100003 trailing", REFTYPE_INSTANCE, 100003},
        {"ref instance 100011", REFTYPE_INSTANCE, -4},
        {"ref sprite spr_missing", REFTYPE_SPRITE, -1},
    };
    for (const auto& c : cases) {
        RValue r = Call("handle_parse", {TypeStr(c.text)});
        if (c.type < 0) {
            EXPECT_EQ(r.Kind(), VALUE_UNDEFINED) << c.text;
            continue;
        }
        ASSERT_EQ(r.Kind(), VALUE_REF) << c.text;
        EXPECT_EQ(RefPayload_Type(r.bits), c.type) << c.text;
        EXPECT_EQ(RefPayload_Index(r.bits), c.index) << c.text;
    }
    EXPECT_EQ(Call("handle_parse", {TestValue_Real(3)}).Kind(), VALUE_UNDEFINED);
    Instance_NextId = savedHighest;
}

} // namespace
