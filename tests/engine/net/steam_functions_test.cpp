// The Steam functions of the platform's stand-in: where their names resolve,
// and what they answer with Steam off and on.
#include "net/steam_functions.h"

#include <gtest/gtest.h>

#include "script/extensions.h"
#include "platform/steam.h"
#include "script/calls.h"
#include "script/conversions.h"
#include "script/function_registry.h"
#include "script/script.h"
#include "script/string.h"
#include "script/value.h"
#include "support/script_runtime.h"

namespace {

void Builtin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, 7); }

class SteamFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        Function_FreeTable();
        Function_ClearNames();
        Steam_AddExtensionFunctions();
    }
    void TearDown() override
    {
        Steam_SetRunning(false);
        Extension_SetFunctionTable(nullptr, 0);
        Function_FreeTable();
        Function_ClearNames();
    }
    static RValue Call(const char* name)
    {
        const int32_t index = Extension_FindFunction(name);
        RValue result;
        RValue_InitUndefined(&result);
        EXPECT_TRUE(Extension_CallFunction(nullptr, nullptr, index, 0, nullptr, &result)) << name;
        return result;
    }
};

TEST_F(SteamFunctions, ResolveAsExtensionsAfterTheDeclaredOnesAndBeforeBuiltins)
{
    Function_Add("steam_initialised", Builtin, 0, false);
    static const ExtensionFunction declared[] = {{"some_native", 0, 0}, {"steam_current_game_language", 0, 1}};
    Extension_SetFunctionTable(declared, 2);
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("steam_initialised", &id));
    EXPECT_TRUE(FunctionId_IsExtension(id));
    EXPECT_GE(id - FUNCTION_ID_EXTENSION_BASE, 2); // after the declared ones, which keep their ids
    EXPECT_STREQ(Extension_GetFunctionName(id - FUNCTION_ID_EXTENSION_BASE), "steam_initialised");
    // A declared function of the same name is the one called.
    ASSERT_TRUE(Function_Find("steam_current_game_language", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE + 1);
    // Adding again does not add a second entry.
    const int32_t count = Extension_FunctionCount();
    Steam_AddExtensionFunctions();
    EXPECT_EQ(Extension_FunctionCount(), count);
}

TEST_F(SteamFunctions, AnswerAsAMachineWithoutSteamUntilTheSwitchIsTurned)
{
    RValue running = Call("steam_initialised");
    EXPECT_EQ(running.Kind(), VALUE_BOOL);
    EXPECT_FALSE(RValue_ToBool(&running));
    RValue language = Call("steam_current_game_language");
    EXPECT_STREQ(RValue_StringText(&language), "");
    RValue_Free(&language);

    Steam_SetRunning(true, "german");
    running = Call("steam_initialised");
    EXPECT_TRUE(RValue_ToBool(&running));
    language = Call("steam_current_game_language");
    EXPECT_STREQ(RValue_StringText(&language), "german");
    RValue_Free(&language);

    // Through a builtin record, as compiled code calls it.
    BuiltinRef ref{"steam_initialised", 0};
    Function_Find(ref.name, &ref.index);
    RValue viaRecord;
    RValue_InitUndefined(&viaRecord);
    Builtin_Call(nullptr, nullptr, &viaRecord, 0, &ref, nullptr);
    EXPECT_TRUE(RValue_ToBool(&viaRecord));
}

} // namespace
