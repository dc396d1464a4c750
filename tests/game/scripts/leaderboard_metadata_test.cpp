// Leaderboard metadata back to its character: both forms, and every damaged
// text logged and turned into undefined without reaching the caller.
#include <gtest/gtest.h>

#include "game_boot.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "support/capture_stdout.h"

namespace {

using krs::Value;

// Stands in for the character table's finder: the template whose pid matches, else its error.
void FindCharacter(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const Value templates = Game_Global("characterTemplates");
    const char* pid = argc > 0 ? RValue_StringText(&args[0]) : nullptr;
    for (int32_t i = 0; pid && i < Game_Builtin("array_length", {templates}).Int(); ++i) {
        Value character = krs::At(templates, i);
        const Value own = Game_Builtin("variable_struct_get", {character, "pid"});
        if (RValue_StringText(&own.raw) == std::string(pid)) {
            RValue_CopyConstruct(&result, &character.raw);
            return;
        }
    }
    Code_RaiseError("could not find character template with pid %s", pid ? pid : "");
}

TEST(LeaderboardMetadata, DecodesBothFormsAndSwallowsEveryDamage)
{
    ASSERT_TRUE(Game_RunBooted([] {
        Value templates = krs::ArrayOf();
        for (const char* pid : {"knight", "rogue", "mage"}) {
            Value character = krs::NewStruct();
            Game_Builtin("variable_struct_set", {character, "pid", pid});
            Game_Builtin("array_push", {templates, character});
        }
        Game_SetGlobal("characterTemplates", templates);
        Game_SetGlobal("CharacterFind", Game_NativeMethod(FindCharacter));

        struct Case {
            const char* metadata;
            int character;   // index in the table, -1 for undefined
            const char* log; // a text the console must show; null: nothing is logged
        } cases[] = {
            {R"([1,"rogue",[["Sword",2],["Fly",0]]])", 1, nullptr}, // the items are not read
            {R"([2,"rogue",[]])", -1, "Metadata version isn't 1"},
            {R"([1,"ghost",[]])", -1, "could not find character template with pid ghost"},
            {R"([1])", -1, "Failed to decode"},     // no pid
            {R"([1,"rog)", -1, "Failed to decode"}, // no valid JSON
            {"1", 0, nullptr},                      //
            {"513", 2, nullptr},                    // index 2, version 1
            {"2", -1, "Metadata version isn't 1"},  //
            {"769", -1, nullptr},                   // index 3: past the table, silently
            {"-255", -1, nullptr},                  // version 1 under a negative index
            {"knight", -1, "Failed to decode"},     // not a number
            {"", -1, nullptr},                      //
        };
        for (const Case& c : cases) {
            CapturedStdOut out;
            Value decoded;
            EXPECT_NO_THROW(decoded = Game_Call("DecodeLeaderboardCharacterTemplate", {c.metadata})) << c.metadata;
            if (c.character < 0)
                EXPECT_TRUE(decoded.IsUndefined()) << c.metadata;
            else
                EXPECT_TRUE(decoded == krs::At(templates, c.character)) << c.metadata;
            const std::string console = out.Text();
            if (c.log) {
                EXPECT_NE(console.find(c.log), std::string::npos) << c.metadata << "\n" << console;
                EXPECT_NE(console.find("Failed to decode leaderboard metadata\n"), std::string::npos) << c.metadata;
            } else {
                EXPECT_EQ(console.find("Failed to decode"), std::string::npos) << c.metadata << "\n" << console;
            }
        }
    }));
}

} // namespace
