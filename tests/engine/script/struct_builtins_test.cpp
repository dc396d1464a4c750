// Variable and struct builtins: members by name, global variables, the
// member walk and deep copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "script/date_settings.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/method.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/struct_builtins.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

RValue Str(const char* text) { return TestValue_String(text); }

RValue StructNewStruct() { return TestValue_NewStruct(); }

RValue StructCall(const char* name, std::vector<RValue> args)
{
    return TestBuiltins_CallTakingStrings(Struct_AddFunctions, name, std::move(args));
}

RValue StructMember(const RValue& object, const char* name) { return StructCall("struct_get", {object, Str(name)}); }

void SetMember(const RValue& object, const char* name, RValue value)
{
    StructCall("struct_set", {object, Str(name), value});
}

std::vector<std::string> Names(const RValue& object)
{
    RValue names = StructCall("struct_get_names", {object});
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.arr->length; ++i) out.emplace_back(names.arr->ElementAt(i)->str->text);
    return out;
}

class StructBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        if (g_VariableNames.memberSlotHint == 0) g_VariableNames.memberSlotHint = 8;
    }
};

TEST_F(StructBuiltins, CloneKeepsCyclesAndCopiesEachObjectOnce)
{
    RValue s = StructNewStruct();
    RValue list;
    RValue* inner[] = {&s, &s};
    Array_FromValues(&list, s.obj, 2, inner);
    SetMember(s, "list", list);

    RValue copy = StructCall("variable_clone", {s});
    ASSERT_EQ(copy.Kind(), VALUE_OBJECT);
    EXPECT_NE(copy.obj, s.obj);
    RValue copiedList = StructMember(copy, "list");
    ASSERT_EQ(copiedList.Kind(), VALUE_ARRAY);
    EXPECT_NE(copiedList.arr, list.arr);
    EXPECT_EQ(copiedList.arr->ElementAt(0)->obj, copy.obj);
    EXPECT_EQ(copiedList.arr->ElementAt(1)->obj, copy.obj);
}

TEST_F(StructBuiltins, CloneDepthDecidesWhatIsShared)
{
    RValue outer = StructNewStruct(), middle = StructNewStruct(), leaf = StructNewStruct();
    SetMember(middle, "leaf", leaf);
    SetMember(outer, "middle", middle);
    struct Case {
        double depth;
        bool middleCopied;
        bool leafCopied;
    };
    for (const Case& c : {Case{0, false, false}, Case{-3, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        RValue copy = StructCall("variable_clone", {outer, TestValue_Real(c.depth)});
        EXPECT_NE(copy.obj, outer.obj) << c.depth;
        RValue m = StructMember(copy, "middle");
        EXPECT_EQ(m.obj != middle.obj, c.middleCopied) << c.depth;
        EXPECT_EQ(StructMember(m, "leaf").obj != leaf.obj, c.leafCopied) << c.depth;
    }
}

RValue* NoopScript(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

TEST_F(StructBuiltins, ClonedMethodsFollowTheirClonedSelf)
{
    RValue s = StructNewStruct();
    RValue method;
    Method_Create(&method, NoopScript, s.obj);
    auto* source = static_cast<CScriptRef*>(method.obj);
    source->extensionIndex = 7;
    source->flags |= OBJFLAG_CONSTRUCTOR;
    SetMember(s, "act", method);

    RValue copy = StructCall("variable_clone", {s});
    RValue act = StructMember(copy, "act");
    ASSERT_EQ(act.obj->kind, OBJECT_KIND_METHOD);
    auto* cloned = static_cast<CScriptRef*>(act.obj);
    EXPECT_NE(cloned, source);
    EXPECT_EQ(cloned->BoundSelf(), copy.obj);
    EXPECT_EQ(source->BoundSelf(), s.obj);
    EXPECT_EQ(cloned->compiledFunction, NoopScript);
    EXPECT_EQ(cloned->extensionIndex, 7);
    EXPECT_TRUE(cloned->flags & OBJFLAG_CONSTRUCTOR);
}

TEST_F(StructBuiltins, SetPreAndPostReturnNewAndOldValues)
{
    RValue s = StructNewStruct();
    SetMember(s, "a", TestValue_Real(3));
    EXPECT_EQ(StructCall("variable_struct_set_post", {s, Str("a"), TestValue_Real(5)}).real, 3);
    EXPECT_EQ(StructMember(s, "a").real, 5);
    EXPECT_EQ(StructCall("variable_struct_set_pre", {s, Str("a"), TestValue_Real(8)}).real, 8);
    EXPECT_EQ(StructMember(s, "a").real, 8);
    EXPECT_EQ(StructCall("variable_struct_set_post", {s, Str("fresh"), TestValue_Real(1)}).Kind(), VALUE_UNDEFINED);
}

TEST_F(StructBuiltins, NamesCountsExistenceAndRemoval)
{
    RValue s = StructNewStruct();
    EXPECT_EQ(StructCall("struct_names_count", {s}).real, 0);
    EXPECT_TRUE(Names(s).empty());
    EXPECT_EQ(StructCall("struct_names_count", {TestValue_Real(-4)}).real, -1);
    EXPECT_TRUE(Names(TestValue_Real(-4)).empty());

    SetMember(s, "kept", TestValue_Real(1));
    SetMember(s, "gone", TestValue_Real(2));
    s.obj->FindOrAddOwnSlot(Variable_FindSlotByName(nullptr, "unset_member")); // created, never written
    EXPECT_EQ(StructCall("struct_names_count", {s}).real, 2);
    EXPECT_EQ(Names(s).size(), 2u);
    EXPECT_FALSE(StructCall("struct_exists", {s, Str("unset_member")}).real);
    EXPECT_TRUE(StructCall("variable_struct_exists", {s, Str("gone")}).real);

    StructCall("struct_remove", {s, Str("never_there")});
    StructCall("struct_remove", {s, Str("gone")});
    EXPECT_EQ(Names(s), std::vector<std::string>{"kept"});
    EXPECT_FALSE(StructCall("struct_exists", {s, Str("gone")}).real);
    EXPECT_EQ(StructMember(s, "gone").Kind(), VALUE_UNDEFINED);

    const double id = StructCall("variable_get_hash", {Str("kept")}).real;
    EXPECT_TRUE(StructCall("struct_exists_from_hash", {s, TestValue_Real(id)}).real);
    EXPECT_FALSE(StructCall("struct_exists_from_hash", {s, TestValue_Real(-1)}).real);
    StructCall("struct_remove_from_hash", {s, TestValue_Real(id)});
    EXPECT_TRUE(Names(s).empty());
}

TEST_F(StructBuiltins, ExistenceFollowsPrototypes)
{
    RValue base = StructNewStruct(), derived = StructNewStruct();
    SetMember(base, "inherited", TestValue_Real(1));
    derived.obj->prototype = base.obj;
    EXPECT_TRUE(StructCall("struct_exists", {derived, Str("inherited")}).real);
    EXPECT_FALSE(StructCall("struct_exists", {derived, Str("nowhere_at_all")}).real);
}

TEST_F(StructBuiltins, GlobalsByName)
{
    StructCall("variable_global_set", {Str("score_by_name"), TestValue_Real(42)});
    EXPECT_EQ(StructCall("variable_global_get", {Str("score_by_name")}).real, 42);
    EXPECT_TRUE(StructCall("variable_global_exists", {Str("score_by_name")}).real);
    EXPECT_EQ(StructCall("variable_global_get", {Str("no_such_global_name")}).Kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(StructCall("variable_global_exists", {Str("no_such_global_name")}).real);

    EXPECT_EQ(StructCall("variable_get_hash", {Str("@@Dispose@@")}).real, -1);
    EXPECT_EQ(Variable_MapFind("@@Dispose@@"), -1);
}

TEST_F(StructBuiltins, MemoryDumpEntriesAreInt64Members)
{
    RValue s = StructNewStruct();
    MemoryDump_AddEntry(s.obj, "dump_bytes", int64_t(1) << 40);
    MemoryDump_AddEntry(nullptr, "dump_bytes", 1);
    RValue bytes = StructMember(s, "dump_bytes");
    EXPECT_EQ(bytes.Kind(), VALUE_INT64);
    EXPECT_EQ(bytes.i64, int64_t(1) << 40);
}

const RValue* g_ForeachTarget = nullptr;
std::vector<std::string> g_ForeachSeen;

void RemoveEverythingCallback(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ASSERT_EQ(argc, 2);
    for (const std::string& name : Names(*g_ForeachTarget))
        StructCall("struct_remove", {*g_ForeachTarget, Str(name.c_str())});
    // The value handed over stays valid after its member is gone.
    g_ForeachSeen.push_back(std::string(args[0].str->text) + "=" + args[1].str->text);
}

TEST_F(StructBuiltins, ForeachSurvivesCallbacksThatRemoveMembers)
{
    RValue s = StructNewStruct();
    SetMember(s, "one", Str("first value"));
    SetMember(s, "two", Str("second value"));
    RValue callback;
    RValue_InitObject(&callback, Method_CreateForBuiltin(RemoveEverythingCallback, 2, false));
    g_ForeachTarget = &s;
    g_ForeachSeen.clear();
    StructCall("struct_foreach", {s, callback});
    ASSERT_EQ(g_ForeachSeen.size(), 1u);
    EXPECT_TRUE(g_ForeachSeen[0] == "one=first value" || g_ForeachSeen[0] == "two=second value") << g_ForeachSeen[0];
    EXPECT_EQ(StructCall("struct_names_count", {s}).real, 0);
}

TEST_F(StructBuiltins, ErrorMessages)
{
    RValue s = StructNewStruct();
    RValue prototype;
    RValue_InitObject(&prototype, Method_GetPrototype());
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        const char* message;
    };
    const Case cases[] = {
        {"struct_set",
         {s, Str("@@hidden"), TestValue_Real(1)},
         "illegal to use internal names (names that start with @@)"},
        {"struct_set", {s, Str(""), TestValue_Real(1)}, "variable_struct_set: illegal to use empty names"},
        {"variable_struct_set_post",
         {s, Str(""), TestValue_Real(1)},
         "variable_struct_set: illegal to use empty names"},
        {"variable_struct_set_pre", {s, Str(""), TestValue_Real(1)}, "illegal to use empty names"},
        {"variable_struct_set_pre",
         {s, Str("@@x"), TestValue_Real(1)},
         "illegal to use internal names (names that start with @@)"},
        {"struct_foreach",
         {TestValue_Real(3), TestValue_Real(0)},
         "struct_foreach :: argument 0 should be of type struct"},
        {"variable_clone", {TestValue_Kind(VALUE_UNSET)}, "variable_clone :: argument is unset"},
        {"variable_clone",
         {TestValue_Kind(VALUE_OBJECT)},
         "variable_clone(): Trying to clone variable of object type but object pointer is null"},
        {"variable_clone", {prototype}, "variable_clone(): Unable to clone a static structure"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptTest_RaisedBy([&] { StructCall(c.builtin, c.args); }), c.message) << c.builtin;
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  StructCall("struct_set_from_hash", {s, TestValue_Real(99998), TestValue_Real(1)});
              }),
              "");
}

} // namespace

TEST(DateNow, BrokenDownInTheCalendarTheSettingNames)
{
    // A zone five hours behind UTC, so that the two calendars differ.
    const char* savedZone = std::getenv("TZ");
    const std::string saved = savedZone ? savedZone : "";
    setenv("TZ", "XST5", 1);
    tzset();
    const struct {
        int32_t setting;
        std::tm* (*convert)(const std::time_t*, std::tm*);
    } cases[] = {{DATE_TIMEZONE_UTC, gmtime_r}, {DATE_TIMEZONE_LOCAL, localtime_r}};
    for (const auto& c : cases) {
        DateTimezone = c.setting;
        std::time_t before, after;
        std::tm got{}, want{};
        do { // taken again when the second changed meanwhile
            before = std::time(nullptr);
            got = Date_NowBrokenDown();
            after = std::time(nullptr);
        } while (before != after);
        c.convert(&before, &want);
        auto fields = [](const std::tm& t) {
            return std::vector<int>{t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday};
        };
        EXPECT_EQ(fields(got), fields(want)) << c.setting;
    }
    DateTimezone = DATE_TIMEZONE_LOCAL;
    if (savedZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
