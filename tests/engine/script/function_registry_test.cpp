#include "script/function_registry.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "script/extensions.h"
#include "script/errors.h"
#include "script/script.h"
#include "script/strintmap.h"
#include "script/value.h"
#include "support/script_runtime.h"

namespace {

// Names must outlive the table: the registry keeps the pointers.
const char* Keep(std::string name)
{
    static std::deque<std::string> names;
    return names.emplace_back(std::move(name)).c_str();
}

void Nop(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, 1); }
void Other(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, 2); }

TEST(FunctionRegistry, GrowsByFiveHundredKeepingEntries)
{
    Function_FreeTable();
    for (int i = 0; i < 501; ++i) Function_Add(Keep("grow_" + std::to_string(i)), Nop, i % 4 - 1, i & 1);
    EXPECT_EQ(g_BuiltinCount, 501);
    EXPECT_EQ(g_BuiltinCapacity, 1000);
    for (int i : {0, 250, 499, 500}) {
        const char* name = nullptr;
        BuiltinFunction fn = nullptr;
        int32_t argc = 99;
        Function_GetInfo(i, &name, &fn, &argc);
        EXPECT_EQ(std::string(name), "grow_" + std::to_string(i));
        EXPECT_EQ(fn, &Nop);
        EXPECT_EQ(argc, i % 4 - 1);
        int32_t id;
        EXPECT_TRUE(Function_Find(name, &id));
        EXPECT_EQ(id, i);
    }
    Function_FreeTable();
    EXPECT_EQ(g_BuiltinCount, 0);
    EXPECT_EQ(g_BuiltinCapacity, 0);
}

TEST(FunctionRegistry, DuplicateRaisesAndTheLaterEntryWins)
{
    ScriptTest_ThrowErrors();
    Function_FreeTable();
    Function_Add("dup_fn", Nop, 1, false);
    try {
        Function_Add("dup_fn", Other, 2, false);
        FAIL() << "expected an error";
    } catch (const DVKRSException& e) {
        EXPECT_STREQ(e.Message(), "Function_Add being called twice for the same function name dup_fn");
    }
    EXPECT_EQ(g_BuiltinCount, 2); // both entries stay
    int32_t id;
    ASSERT_TRUE(Function_Find("dup_fn", &id));
    EXPECT_EQ(id, 1);
    Function_FreeTable();
}

TEST(FunctionRegistry, InfoReplaceAndBadLookups)
{
    Function_FreeTable();
    Function_Add("info_fn", Nop, 3, true);
    const char* name = "untouched";
    BuiltinFunction fn = Other;
    int32_t argc = 42;
    for (int32_t bad : {-1, 1, 100000}) {
        Function_GetInfo(bad, &name, &fn, &argc);
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(fn, &Other);
        EXPECT_EQ(argc, 42);
    }
    Function_Replace("info_fn", Other);
    Function_Replace("no_such_fn", Nop); // ignored
    Function_GetInfo(0, &name, &fn, &argc);
    EXPECT_EQ(fn, &Other);
    int32_t id = 7;
    EXPECT_FALSE(Function_Find("", &id));
    EXPECT_EQ(id, -1);
    id = 7;
    EXPECT_FALSE(Function_Find(nullptr, &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Function_Find("Info_fn", &id)); // case-sensitive
    Function_FreeTable();
}

TEST(FunctionRegistry, ScriptsAndExtensionsHideBuiltins)
{
    Function_FreeTable();
    Function_Add("shadowed_by_script", Nop, 0, false);
    Function_Add("shadowed_by_ext", Nop, 0, false);
    Function_Add("ext_first", Nop, 0, false);
    Script_NameMap().Insert("shadowed_by_script", 3);
    static const ExtensionFunction extensions[] = {{"ext_first", 0, 0}, {"shadowed_by_ext", 2, 5}};
    Extension_SetFunctionTable(extensions, 2);
    int32_t id;
    ASSERT_TRUE(Function_Find("shadowed_by_script", &id));
    EXPECT_EQ(id, 100003);
    ASSERT_TRUE(Function_Find("ext_first", &id));
    EXPECT_EQ(id, 500000); // extension 0 is a real id
    EXPECT_TRUE(FunctionId_IsExtension(id));
    ASSERT_TRUE(Function_Find("shadowed_by_ext", &id));
    EXPECT_EQ(id, 500001);
    Extension_SetFunctionTable(nullptr, 0);
    ASSERT_TRUE(Function_Find("shadowed_by_ext", &id));
    EXPECT_EQ(id, 1);
    Function_FreeTable();
}

// A link as the compiled code would hand it over, with lambdas as natives.
TEST(CompiledCodeLink, ResolvesBuiltinsAndFunctionsAndRefusesUnresolvedCalls)
{
    Function_FreeTable();
    Function_Add(
        "link_double",
        [](RValue& r, CInstance*, CInstance*, int32_t, RValue* args) { RValue_InitReal(&r, args[0].real * 2); }, 1,
        false);
    Function_Add(
        "link_sum",
        [](RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) {
            double s = 0;
            for (int i = 0; i < argc; ++i) s += args[i].real;
            RValue_InitReal(&r, s);
        },
        -1, false);
    Script_NameMap().Insert("krs_Script_link_script", 0);

    static BuiltinRef refDouble{"link_double", 0}, refSum{"link_sum", 0}, refMissing{"link_missing", 0};
    static BuiltinRef* builtinRefs[] = {&refDouble, &refSum, &refMissing, nullptr};
    static VariableRef scriptId{"krs_Script_link_script", 100000}, missingId{"krs_Script_gone", 100001};
    static CompiledFunctionEntry functions[] = {
        {"krs_Script_link_script", nullptr, &scriptId},
        {"krs_Script_gone", nullptr, &missingId},
        {"krs_GlobalScript_0", nullptr, nullptr},
    };
    Code_SetCompiledCodeLinker([](CompiledCodeLink* link) {
        link->declaredVariableCount = 0;
        link->builtinRefs = builtinRefs;
        link->compiledFunctions = functions;
        link->compiledFunctionCount = 3;
    });
    CompiledCodeLink link{};
    Code_LinkCompiledCode(&link);
    Code_SetCompiledCodeLinker(nullptr);
    EXPECT_EQ(link.embeddedGameData, nullptr);

    EXPECT_EQ(CompiledCodeLink_ResolveBuiltins(&link), 3);
    EXPECT_EQ(CompiledCodeLink_ResolveFunctions(&link), 3);
    EXPECT_EQ(refDouble.index, 0);
    EXPECT_EQ(refSum.index, 1);
    EXPECT_EQ(refMissing.index, -1);
    EXPECT_EQ(scriptId.id, 100000);
    EXPECT_EQ(missingId.id, 100001); // not found: keeps its file value

    RValue args[2], result;
    RValue_InitReal(&args[0], 20);
    RValue_InitReal(&args[1], 1.5);
    const BuiltinEntry* e = Function_EntryForCall(refSum.index, refSum.name);
    ASSERT_NE(e, nullptr);
    e->function(result, nullptr, nullptr, 2, args);
    EXPECT_EQ(result.real, 21.5);
    Function_EntryForCall(refDouble.index, refDouble.name)->function(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(result.real, 40);
    ScriptTest_ThrowErrors();
    try {
        Function_EntryForCall(refMissing.index, refMissing.name);
        FAIL() << "expected an error";
    } catch (const DVKRSException& e) {
        EXPECT_NE(std::string(e.Message()).find("link_missing"), std::string::npos) << e.Message();
    }
    Function_FreeTable();
}

} // namespace
