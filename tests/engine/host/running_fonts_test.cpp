// Fonts as a running game sees them: a data file written by the tools with a
// FONT chunk, started with Runner_StartUp, whose Create event asks the font
// builtins; then the builtins called as script calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/fonts.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "running_game.h"
#include "script/errors.h"
#include "script/object.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

class RunningFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    ::testing::AssertionResult Start(RunningGame& game)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

// A builtin's string result, called with numbers.
std::string RunningFontText(const char* name, double argument)
{
    RValue arg, result;
    RValue_InitReal(&arg, argument);
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, 1, &arg);
    std::string text = result.Kind() == VALUE_STRING ? result.str->Text() : "<not a string>";
    RValue_Free(&result);
    return text;
}

// The message of the error a call raises, empty when it raises none.
std::string RunningFontError(const char* name, double argument)
{
    try {
        RunningCall(name, {argument});
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

TEST_F(RunningFonts, TheFontBuiltinsAnswerForChunkFontsAndDeletedOnes)
{
    RunningGame game;
    FontDesc absent;
    absent.present = false;
    FontDesc main;
    main.name = "fnt_main";
    main.faceName = "Body Face";
    main.size = 18.5f;
    main.bold = true;
    main.first = 48, main.last = 57;
    main.glyphs = FontBoxGlyphs(48, 57, 6, 10);
    FontDesc small = main;
    small.name = "fnt_small";
    small.italic = true, small.bold = false;
    small.size = 9;
    small.first = 65, small.last = 90;
    game.fonts = {main, absent, small};
    const int32_t create = game.Code(RunningCode{}
                                         .Call("font_get_first", {0}, "first")
                                         .Call("font_get_last", {0}, "last")
                                         .Call("font_get_size", {0}, "size")
                                         .Call("font_get_bold", {0}, "bold")
                                         .Call("font_get_italic", {2}, "italic")
                                         .Call("font_exists", {1}, "exists1")
                                         .Call("font_get_first", {1}, "first1")
                                         .Call("font_delete", {2}, "deleted")
                                         .Call("font_exists", {2}, "exists2")
                                         .Call("font_get_size", {2}, "size2")
                                         .Call("font_set_cache_size", {0, 64}, "cache"));
    game.objects = {RunningObject("obj_fonts", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_fonts", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    CInstance* self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(RunningMember(self, "first"), 48);
    EXPECT_EQ(RunningMember(self, "last"), 57);
    EXPECT_DOUBLE_EQ(RunningMember(self, "size"), 18.5);
    EXPECT_EQ(RunningMember(self, "bold"), 1);
    EXPECT_EQ(RunningMember(self, "italic"), 1);
    EXPECT_EQ(RunningMember(self, "exists1"), 0);
    EXPECT_EQ(RunningMember(self, "first1"), -1);
    EXPECT_EQ(RunningMember(self, "deleted"), 1);
    EXPECT_EQ(RunningMember(self, "exists2"), 0);
    EXPECT_EQ(RunningMember(self, "size2"), 0);
    EXPECT_EQ(RunningMember(self, "cache"), 0);

    // The slot of the deleted font stays empty; the others keep their indices.
    EXPECT_EQ(Font_Count(), 3);
    EXPECT_EQ(RunningFontText("font_get_name", 0), "fnt_main");
    EXPECT_EQ(RunningFontText("font_get_fontname", 0), "Body Face");
    EXPECT_EQ(RunningFontText("font_get_name", 2), "<undefined>");
    EXPECT_EQ(RunningFontText("font_get_fontname", 2), "");
    EXPECT_EQ(RunningFontText("font_get_name", 99), "<undefined>");
    EXPECT_EQ(RunningCall("font_exists", {99}), 0);

    // A second delete of the same font reports it and changes nothing.
    EXPECT_EQ(RunningFontError("font_delete", 2), "Trying to delete non-existing font.");
    EXPECT_EQ(RunningFontError("font_delete", 0), "");
    EXPECT_EQ(RunningCall("font_exists", {0}), 0);
    EXPECT_EQ(Font_Count(), 3);

    EXPECT_EQ(RunningCall("font_add_get_enable_aa"), 1);
    RunningCall("font_add_enable_aa", {0});
    EXPECT_EQ(RunningCall("font_add_get_enable_aa"), 0);
    RunningCall("font_add_enable_aa", {1});
}

// Fonts made at run time take new slots named after their index; deleted slots stay empty.
TEST_F(RunningFonts, FontsAddedAfterADeletionTakeNewSlots)
{
    RunningGame game;
    FontDesc f;
    f.name = "fnt_a";
    f.glyphs = FontBoxGlyphs(32, 40, 4, 4);
    FontDesc g = f;
    g.name = "fnt_b";
    game.fonts = {f, g, f, g};
    game.fonts[2].name = "fnt_c";
    game.fonts[3].name = "fnt_d";
    const int32_t create = game.Code(RunningCode{}.Call("font_delete", {2}, "deleted"));
    game.objects = {RunningObject("obj_fonts", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_fonts", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    EXPECT_EQ(Font_Count(), 4);
    EXPECT_FALSE(Font_IsValid(2));
    EXPECT_EQ(Font_FindByName("fnt_c"), -1);
    EXPECT_EQ(Font_Add(new CFontKV()), 4);
    EXPECT_STREQ(Font_GetName(4), "__newfont4");
    EXPECT_EQ(Font_Count(), 5);
    // The deleted chunk font can be put back in its slot.
    Font_RestoreChunkFont(2);
    EXPECT_TRUE(Font_IsValid(2));
}

} // namespace
