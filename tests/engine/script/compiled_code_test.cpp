// A small link shaped like the game's compiled code: variable and builtin
// records, compiled functions as C++ lambdas, resolved the way the loader
// resolves them, then run against fake instances.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "instances/instance.h"
#include "script/builtin_variables.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/object_table.h"
#include "script/script.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

// ---- The link ----------------------------------------------------------------

VariableRef v_hp{"hp", -1}, v_bonus{"bonus", -1}, v_count{"count", -1}, v_tag{"tag", -1};
VariableRef v_px{"px", -1}, v_py{"py", -1}, v_x{"x", -1}, v_late{"late_name", -1};
VariableRef* g_variableRefs[] = {&v_hp, &v_bonus, &v_count, &v_tag, &v_px, &v_py, &v_x, &v_late, nullptr};
constexpr int32_t kDeclared = 6;

BuiltinRef b_twice{"test_twice", 0}, b_sum{"test_sum", 0}, b_missing{"test_missing", 0};
BuiltinRef* g_builtinRefs[] = {&b_twice, &b_sum, &b_missing, nullptr};

double CompiledCodeReal(const RValue& v) { return v.real; }
RValue Num(double d) { return TestValue_Real(d); }

// Builtins see a bitwise copy of their arguments.
void TestTwice(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, args[0].real * 2);
}
void TestSum(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    double sum = 0;
    for (int32_t i = 0; i < argc; ++i) sum += args[i].real;
    RValue_InitReal(&result, sum);
}

// function add_bonus(a) { return a + global.bonus; }
RValue* krs_Script_add_bonus(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** argv)
{
    StackTraceScope trace("krs_Script_add_bonus");
    RValue_InitUndefined(result);
    RValue bonus;
    RValue_InitUndefined(&bonus);
    Variable_GetGlobal(v_bonus.id, ARRAY_INDEX_NONE, &bonus, false, false);
    RValue_InitReal(result, Arg_OrUndefined(argc, argv, 0)->real + bonus.real);
    return result;
}

// function report_self() { return self.hp * 100 + other.hp; }
RValue* krs_Script_report_self(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    StackTraceScope trace("krs_Script_report_self");
    RValue_InitUndefined(result);
    const double mine = Variable_SlotForRead(AsObject(self), v_hp.id)->real;
    const double theirs = Variable_SlotForRead(AsObject(other), v_hp.id)->real;
    RValue_InitReal(result, mine * 100 + theirs);
    return result;
}

// function Vec2(x, y) constructor { px = x; py = y; }
RValue* krs_Script_Vec2(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** argv)
{
    StackTraceScope trace("krs_Script_Vec2");
    static DVObjectBase* statics = Script_GetStaticObject(100002);
    RValue_InitUndefined(result);
    Constructor_SetPrototype(AsObject(self), statics);
    RValue_Assign(Variable_SlotForWrite(AsObject(self), v_px.id), Arg_OrUndefined(argc, argv, 0));
    RValue_Assign(Variable_SlotForWrite(AsObject(self), v_py.id), Arg_OrUndefined(argc, argv, 1));
    return result;
}

// function Vec3(x, y, z) : Vec2(x, y) constructor { tag = z; }
RValue* krs_Script_Vec3(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv)
{
    StackTraceScope trace("krs_Script_Vec3");
    static DVObjectBase* statics = Script_GetStaticObject(100003);
    static bool linked = false;
    RValue_InitUndefined(result);
    Constructor_CountNew();
    RValue ignored;
    krs_Script_Vec2(self, other, &ignored, argc, argv);
    if (!linked) {
        DVObjectBase::LinkStaticChain(AsObject(self), statics, Script_GetStaticObject(100002));
        DVObjectBase::SetClassNameOnce(statics, "Vec3");
        linked = true;
    }
    DVObjectBase::SetClassNameOnce(AsObject(self), "Vec3");
    Constructor_SetPrototype(AsObject(self), statics);
    RValue_Assign(Variable_SlotForWrite(AsObject(self), v_tag.id), Arg_OrUndefined(argc, argv, 2));
    return result;
}

CScript s_add_bonus{"add_bonus", krs_Script_add_bonus};
CScript s_report_self{"report_self", krs_Script_report_self};
CScript s_Vec2{"Vec2", krs_Script_Vec2, nullptr, SCRIPT_FLAG_CONSTRUCTOR};
CScript s_Vec3{"Vec3", krs_Script_Vec3, nullptr, SCRIPT_FLAG_CONSTRUCTOR};

VariableRef f_add_bonus{"add_bonus", 100000}, f_report_self{"report_self", 100001};
VariableRef f_Vec2{"Vec2", 100002}, f_Vec3{"Vec3", 100003};
CompiledFunctionEntry g_functions[] = {
    {"krs_Script_add_bonus", reinterpret_cast<void*>(krs_Script_add_bonus), &f_add_bonus},
    {"krs_Script_report_self", reinterpret_cast<void*>(krs_Script_report_self), &f_report_self},
    {"krs_Script_Vec2", reinterpret_cast<void*>(krs_Script_Vec2), &f_Vec2},
    {"krs_Script_Vec3", reinterpret_cast<void*>(krs_Script_Vec3), &f_Vec3},
};

// The "new" of compiled code: a fresh struct, the depth counter at 1.
RValue New(ScriptFunction constructor, std::vector<RValue> args)
{
    RValue object, ignored;
    RValue_InitNewStruct(&object);
    std::vector<RValue*> argv;
    for (RValue& a : args) argv.push_back(&a);
    g_NewDepth = 1;
    constructor(AsSelf(object.obj), nullptr, &ignored, int32_t(argv.size()), argv.data());
    return object;
}

// ---- The world ----------------------------------------------------------------

bool GetX(CInstance* self, int32_t, RValue* out)
{
    RValue_InitReal(out, double(self->id) / 1000.0);
    return true;
}

class CompiledCode : public ::testing::Test {
protected:
    // The suite links like a game load: name tables, global object and
    // prototypes of its own, and the runtime's names back afterwards.
    static void SetUpTestSuite()
    {
        GC_ReleaseGlobalObject();
        s_names = new ScriptTest_NameTablesScope;
        ScriptTest_ThrowErrors();
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Add("x", GetX, nullptr);
        Variable_BuiltIn_BeginGlobals();
        Function_Add("test_twice", TestTwice, 1, false);
        Function_Add("test_sum", TestSum, -1, false);
        for (CScript* s : {&s_add_bonus, &s_report_self, &s_Vec2, &s_Vec3}) Script_Add(s);

        CompiledCodeLink link{};
        link.declaredVariableCount = kDeclared;
        link.variableTableSize = kDeclared;
        link.compiledFunctionCount = 4;
        link.variableRefs = g_variableRefs;
        link.builtinRefs = g_builtinRefs;
        link.compiledFunctions = g_functions;
        Variable_RegisterLinkNames(link.variableRefs, link.declaredVariableCount, link.variableTableSize);
        ScriptTest_MakeGlobalObject(uint32_t(kDeclared));
        CompiledCodeLink_ResolveBuiltins(&link);
        CompiledCodeLink_ResolveFunctions(&link);
        Variable_ResolveLinkNames(link.variableRefs, link.variableTableSize);
        if (!g_ObjectTable) ObjectTable_Create(); // another suite may have made it
    }

    static void TearDownTestSuite()
    {
        Script_FreeTable();
        GC_ReleaseGlobalObject();
        delete s_names;
        s_names = nullptr;
    }
    static inline ScriptTest_NameTablesScope* s_names = nullptr;

    void SetUp() override
    {
        base = new CObjectDef("obj_base", 0);
        enemy = new CObjectDef("obj_enemy", 1, base);
        ObjectTable_Insert(g_ObjectTable, 0, base);
        ObjectTable_Insert(g_ObjectTable, 1, enemy);
        ObjectTable_Insert(g_ObjectTable, 2, new CObjectDef("obj_empty", 2));
        RoomInstanceList = &room;
        for (int i = 0; i < 4; ++i) Spawn(i == 0 ? base : enemy);
    }
    void TearDown() override
    {
        for (CInstance* i : instances) delete i; // leaves every table, its object's list too
        instances.clear();
        PendingInstanceLists.changed.clear();
        PendingInstanceLists.created.clear();
        ObjectTable_Clear(g_ObjectTable, 1);
        RoomInstanceList = nullptr;
        g_NewDepth = 0;
    }

    CInstance* Spawn(CObjectDef* def, bool inRoom = true)
    {
        auto* i = new CInstance(100001 + int32_t(instances.size()), def);
        Instance_Register(i);
        if (inRoom) { // a pending instance is filed under its object later
            def->AddInstance(i);
            RoomInstanceList_Append(&room, i);
        }
        instances.push_back(i);
        return i;
    }

    CObjectDef* base = nullptr;
    CObjectDef* enemy = nullptr;
    RoomInstanceListState room;
    std::vector<CInstance*> instances;
};

TEST_F(CompiledCode, LinkResolvesNamesInDeclaredOrder)
{
    EXPECT_EQ(v_hp.id, 100000);
    EXPECT_EQ(v_bonus.id, 100001);
    EXPECT_EQ(v_py.id, 100005);
    EXPECT_EQ(v_x.id, 0); // the builtin variable's index
    EXPECT_GE(v_late.id, 100000 + kDeclared);
    EXPECT_STREQ(Variable_GetSlotName(nullptr, v_late.id), "late_name");
    EXPECT_EQ(b_missing.index, -1);
    EXPECT_GE(b_twice.index, 0);
    EXPECT_EQ(f_Vec3.id, 100003);
}

TEST_F(CompiledCode, ReadsAndWritesEveryScope)
{
    CInstance* self = instances[0];
    CInstance* other = instances[1];
    // self.hp = 7; other.hp = 3; global.bonus = 0.5
    RValue_InitReal(Variable_SlotForWrite(self, v_hp.id), 7);
    RValue_InitReal(Variable_SlotForWrite(other, v_hp.id), 3);
    RValue half = Num(0.5);
    ASSERT_TRUE(Variable_SetGlobal(v_bonus.id, ARRAY_INDEX_NONE, &half));

    RValue r;
    RValue_InitUndefined(&r);
    EXPECT_EQ(CompiledCodeReal(*krs_Script_report_self(self, other, &r, 0, nullptr)), 703);
    EXPECT_EQ(g_StackTraceHead, nullptr);

    // Through target numbers: an instance id, global, noone, an object index.
    ASSERT_TRUE(Variable_GetFromInstances(other->id, v_hp.id, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(CompiledCodeReal(r), 3);
    ASSERT_TRUE(Variable_GetFromInstances(TARGET_GLOBAL, v_bonus.id, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(CompiledCodeReal(r), 0.5);
    ASSERT_TRUE(Variable_GetFromInstances(TARGET_NOONE, v_hp.id, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    ASSERT_TRUE(Variable_GetFromInstances(1, v_x.id, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(CompiledCodeReal(r), 100.002); // first live obj_enemy, through the builtin getter

    // A write through an object index reaches every instance that descends from it.
    RValue nine = Num(9);
    RValue target = Num(0);
    ASSERT_TRUE(Variable_SetOnValue(&target, v_count.id, ARRAY_INDEX_NONE, &nine));
    for (CInstance* i : instances) EXPECT_EQ(Variable_SlotForRead(i, v_count.id)->real, 9) << i->id;

    // A deactivated instance is reached by its id but not by its object.
    other->instanceFlags |= INSTANCE_DEACTIVATED;
    RValue byId;
    RValue_InitReal(&byId, other->id);
    ASSERT_TRUE(Variable_GetFromValue(&byId, v_hp.id, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(CompiledCodeReal(r), 3);
    ASSERT_TRUE(Variable_GetFromInstances(1, v_x.id, ARRAY_INDEX_NONE, &r, false, false));
    EXPECT_EQ(CompiledCodeReal(r), 100.003);

    // Struct members through a value, and array elements with growth.
    RValue s;
    RValue_InitNewStruct(&s);
    ASSERT_TRUE(Variable_SetOnValue(&s, v_tag.id, 10, &nine));
    ASSERT_TRUE(Variable_GetFromValue(&s, v_tag.id, 10, &r, false, false));
    EXPECT_EQ(CompiledCodeReal(r), 9);
    ASSERT_TRUE(Variable_GetFromValue(&s, v_tag.id, 4, &r, false, false));
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(CompiledCodeReal(r), 0);
    RValue_FreeIfOwned(&r);
}

TEST_F(CompiledCode, UnsetGlobalNamedLikeAScriptReadsAsItsMethod)
{
    const int32_t id = Variable_FindSlotByName(nullptr, "add_bonus");
    RValue r;
    RValue_InitUndefined(&r);
    ASSERT_TRUE(Variable_GetGlobal(id, ARRAY_INDEX_NONE, &r, false, false));
    ASSERT_EQ(r.Kind(), VALUE_OBJECT);
    ASSERT_EQ(r.obj->kind, OBJECT_KIND_METHOD);
    EXPECT_EQ(static_cast<CScriptRef*>(r.obj)->compiledFunction, krs_Script_add_bonus);
    EXPECT_EQ(g_GlobalObject->FindOwnSlot(id)->Kind(), VALUE_UNSET); // the global itself stays unset
}

TEST_F(CompiledCode, CallsBuiltinsScriptsAndMethods)
{
    CInstance* self = instances[0];
    RValue r, a = Num(21), b = Num(4);
    RValue_InitUndefined(&r);
    RValue* args[] = {&a, &b};
    Builtin_CallByIndex(self, self, &r, 1, b_twice.index, args);
    EXPECT_EQ(CompiledCodeReal(r), 42);
    Builtin_Call(self, self, &r, 2, &b_sum, args);
    EXPECT_EQ(CompiledCodeReal(r), 25);
    EXPECT_THROW(Builtin_Call(self, self, &r, 0, &b_missing, args), DVKRSException);
    EXPECT_EQ(g_RunningBuiltin, nullptr);

    RValue half = Num(0.5);
    Variable_SetGlobal(v_bonus.id, ARRAY_INDEX_NONE, &half);
    EXPECT_EQ(CompiledCodeReal(*krs_Script_add_bonus(self, self, &r, 1, args)), 21.5);
    RValue scriptId = Num(f_add_bonus.id);
    Method_CallValue(self, self, &r, 1, &scriptId, args);
    EXPECT_EQ(CompiledCodeReal(r), 21.5);
    RValue builtinId = Num(b_twice.index);
    Method_CallValue(self, self, &r, 1, &builtinId, args);
    EXPECT_EQ(CompiledCodeReal(r), 42);

    // A method bound to a struct runs with self = the struct, other = the caller's self.
    RValue s, m;
    RValue_InitNewStruct(&s);
    RValue_InitReal(Variable_SlotForWrite(s.obj, v_hp.id), 2);
    RValue_InitReal(Variable_SlotForWrite(self, v_hp.id), 5);
    Method_Create(&m, krs_Script_report_self, s.obj);
    Method_CallValue(self, instances[3], &r, 0, &m, nullptr);
    EXPECT_EQ(CompiledCodeReal(r), 205);
    g_MethodOther = false;
    RValue_InitReal(Variable_SlotForWrite(instances[3], v_hp.id), 1);
    Method_CallValue(self, instances[3], &r, 0, &m, nullptr);
    EXPECT_EQ(CompiledCodeReal(r), 201);
    g_MethodOther = true;

    // Arguments past argc read undefined; an ArgArray pads to the declared count.
    ArgArray array;
    ArgArray_Init(&array, 1, 3, args);
    ASSERT_EQ(array.count, 3);
    EXPECT_EQ(array.items[0]->real, 21);
    EXPECT_EQ(array.items[2]->Kind(), VALUE_UNDEFINED);
    ArgArray_Free(&array);
}

TEST_F(CompiledCode, ConstructorsLinkTheirStatics)
{
    RValue v = New(krs_Script_Vec3, {Num(1), Num(2), Num(3)});
    EXPECT_EQ(g_NewDepth, 0);
    DVObjectBase* object = v.obj;
    EXPECT_EQ(Variable_SlotForRead(object, v_px.id)->real, 1);
    EXPECT_EQ(Variable_SlotForRead(object, v_tag.id)->real, 3);
    DVObjectBase* vec3 = Script_GetStaticObject(100003);
    DVObjectBase* vec2 = Script_GetStaticObject(100002);
    EXPECT_EQ(object->prototype, vec3);
    EXPECT_EQ(vec3->prototype, vec2);
    EXPECT_STREQ(object->className, "Vec3");
    EXPECT_EQ(Script_GetStaticObject(100002), vec2); // cached
    EXPECT_EQ(Script_GetStaticObject(7), nullptr);

    RValue m;
    Method_Create(&m, krs_Script_Vec2, nullptr);
    EXPECT_TRUE(m.obj->flags & OBJFLAG_CONSTRUCTOR);
    EXPECT_EQ(static_cast<CScriptRef*>(m.obj)->staticObject, vec2);
}

TEST_F(CompiledCode, StackTraceIsPoppedWhenAnErrorUnwinds)
{
    StackTraceScope outer("krs_Object_obj_base_Step_0");
    auto failing = [](CInstance* self) {
        StackTraceScope inner("krs_Script_fails");
        inner.Line(3);
        EXPECT_EQ(g_StackTraceHead->next->name, std::string("krs_Object_obj_base_Step_0"));
        RValue noone = Num(TARGET_NOONE - 3);
        RValue r;
        RValue_InitUndefined(&r);
        Variable_GetFromValue(&noone, v_hp.id, ARRAY_INDEX_NONE, &r, false, false);
    };
    EXPECT_THROW(failing(instances[0]), DVKRSException);
    EXPECT_EQ(g_StackTraceHead, &outer.Frame());
}

// ---- with ------------------------------------------------------------------------

std::vector<int32_t> Walk(CInstance* self, CInstance* other, const RValue& target, int32_t* count,
                          CInstance** otherSeen = nullptr)
{
    std::vector<int32_t> seen;
    WithIterator it;
    CInstance* selfSlot = self;
    CInstance* otherSlot = other;
    *count = WithIterator_Begin(&it, &selfSlot, &otherSlot, &target);
    if (*count > 0) {
        if (otherSeen) *otherSeen = otherSlot;
        do seen.push_back(AsInstance(AsObject(selfSlot)) ? selfSlot->id : -100);
        while (WithIterator_Next(&it, &selfSlot));
    }
    WithIterator_End(&it, &selfSlot, &otherSlot);
    EXPECT_EQ(selfSlot, self);
    EXPECT_EQ(otherSlot, other);
    return seen;
}

TEST_F(CompiledCode, WithVisitsInstancesNewestFirst)
{
    CInstance* self = instances[0];
    CInstance* other = instances[1];
    int32_t count = 0;
    CInstance* otherSeen = nullptr;
    RValue all = Num(TARGET_ALL);
    EXPECT_EQ(Walk(self, other, all, &count, &otherSeen), (std::vector<int32_t>{100004, 100003, 100002, 100001}));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(otherSeen, self);

    // An object index takes its descendants; a pending instance met again moves last.
    CInstance* pending = Spawn(enemy, false);
    PendingInstanceLists.created.push_back(pending);
    PendingInstanceLists.changed.push_back(instances[1]);
    instances[3]->instanceFlags |= INSTANCE_DEACTIVATED;
    RValue base = Num(0);
    EXPECT_EQ(Walk(self, other, base, &count), (std::vector<int32_t>{100005, 100002, 100003, 100001}));
    EXPECT_EQ(count, 4);

    RValue id = Num(100002);
    EXPECT_EQ(Walk(self, other, id, &count), (std::vector<int32_t>{100002}));
    RValue selfTarget = Num(TARGET_SELF), otherTarget = Num(TARGET_OTHER);
    EXPECT_EQ(Walk(self, other, selfTarget, &count, &otherSeen), (std::vector<int32_t>{100001}));
    EXPECT_EQ(otherSeen, self);
    EXPECT_EQ(Walk(self, other, otherTarget, &count, &otherSeen), (std::vector<int32_t>{100002}));
    EXPECT_EQ(otherSeen, self);

    // A struct runs once, deactivated instance or not.
    RValue deactivated;
    RValue_InitObject(&deactivated, instances[3]);
    EXPECT_EQ(Walk(self, other, deactivated, &count), (std::vector<int32_t>{100004}));

    struct Empty {
        RValue target;
        int32_t count;
    } empties[] = {
        {Num(TARGET_NOONE), -1}, {Num(-9), -1}, {Num(TARGET_GLOBAL), -1}, {Num(-8), 0}, {Num(2), 0}, {Num(77), 0},
        {Num(100099), 0}};
    for (Empty& e : empties) {
        EXPECT_TRUE(Walk(self, other, e.target, &count).empty());
        EXPECT_EQ(count, e.count) << e.target.real;
    }
    RValue undefined;
    RValue_InitUndefined(&undefined);
    Walk(self, other, undefined, &count);
    EXPECT_EQ(count, -1);
    RoomInstanceList = nullptr;
    Walk(self, other, all, &count);
    EXPECT_EQ(count, -1);
}

TEST_F(CompiledCode, WithListIsFixedAtBegin)
{
    CInstance* self = instances[0];
    CInstance* other = instances[1];
    RValue all = Num(TARGET_ALL);
    WithIterator it;
    CInstance* selfSlot = self;
    CInstance* otherSlot = other;
    std::vector<int32_t> seen;
    ASSERT_EQ(WithIterator_Begin(&it, &selfSlot, &otherSlot, &all), 4);
    do {
        seen.push_back(selfSlot->id);
        if (seen.size() == 1) Spawn(enemy);
    } while (WithIterator_Next(&it, &selfSlot));
    WithIterator_End(&it, &selfSlot, &otherSlot);
    EXPECT_EQ(seen, (std::vector<int32_t>{100004, 100003, 100002, 100001}));
}

// ---- Fixed messages -------------------------------------------------------------

TEST_F(CompiledCode, FixedMessages)
{
    CInstance* self = instances[0];
    RValue list;
    RValue* items[3];
    RValue one = Num(1), two = Num(2), three = Num(3);
    items[0] = &one, items[1] = &two, items[2] = &three;
    Array_FromValues(&list, self, 3, items);
    ASSERT_TRUE(self->SetVariable(v_tag.id, ARRAY_INDEX_NONE, &list));
    RValue r;
    RValue_InitUndefined(&r);
    RValue text;
    RValue_InitReal(&text, 0);
    RValue s;
    RValue_InitNewStruct(&s);

    struct Case {
        const char* expected;
        std::function<void()> run;
    } cases[] = {
        {"Variable Index [5] out of range [3] - 100001.100003(100003,5)",
         [&] { Variable_GetFromInstances(self->id, v_tag.id, 5, &r, false, false); }},
        {"Unable to find any instance for object index '2' name 'obj_empty'",
         [&] { Variable_GetFromInstances(2, v_hp.id, ARRAY_INDEX_NONE, &r, false, false); }},
        {"Variable Get -7 (100000, -2147483648)",
         [&] { Variable_GetFromInstances(-7, v_hp.id, ARRAY_INDEX_NONE, &r, false, false); }},
        {"Unable to get variable count from object ",
         [&] { Variable_GetFromValue(&s, v_count.id, ARRAY_INDEX_NONE, &r, false, false); }},
        {"Unable to find any instance for object index '100077'",
         [&] { Variable_TrySetOnInstances(100077, v_hp.id, ARRAY_INDEX_NONE, &one); }},
        {"Unable to find any instance for object index '2' name 'obj_empty'",
         [&] { Variable_TrySetOnInstances(2, v_hp.id, ARRAY_INDEX_NONE, &one); }},
        {"unable to set built in variable x\n", [&] { self->SetVariable(v_x.id, ARRAY_INDEX_NONE, &one); }},
        {"trying to index a variable which is not an array",
         [&] { Variable_ReadElement(&r, &text, self, 1, false, false); }},
        {"calling a constructor directly - constructors should only be called using new\n",
         [&] {
             RValue ignored;
             krs_Script_Vec2(AsSelf(s.obj), nullptr, &ignored, 0, nullptr);
         }},
        {"argument is not a method, unable to call", [&] { Method_CallValue(self, self, &r, 0, &s, nullptr); }},
        {"attempting to call invalid function with script index 500000",
         [&] {
             RValue id = Num(500000);
             Method_CallValue(self, self, &r, 0, &id, nullptr);
         }},
        {"invalid with reference",
         [&] {
             WithIterator it;
             CInstance* a = self;
             CInstance* b = self;
             RValue null;
             null.kind = VALUE_NULL;
             WithIterator_Begin(&it, &a, &b, &null);
         }},
    };
    for (Case& c : cases) {
        const std::string message = ScriptTest_RaisedBy(c.run);
        EXPECT_EQ(message.substr(0, std::string(c.expected).size()), c.expected);
        g_NewDepth = 0;
        g_ArrayIndexError.raised = false;
    }
    RValue_FreeIfOwned(&list);
}

} // namespace
