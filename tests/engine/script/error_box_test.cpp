#include "script/error_box.h"

#include <gtest/gtest.h>

#include <string>

#include "host/command_line.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "script/event_context.h"
#include "instances/instance.h"
#include "platform/dialog.h"
#include "script/errors.h"
#include "script/object_table.h"
#include "script/string.h"

namespace {

const std::string kRule = "\r\n" + std::string(43, '_') + "\r\n";

// Fresh show state for each test; the headless box prints and answers from its queue.
class ErrorShowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ErrorShow = ErrorShowState{};
        g_RunnerOptions.headless = false;
        g_RunnerOptions.noErrors = false;
        g_EventContext = EventContext{};
        g_PendingRoomSwitch = -1;
        g_ErrorOccurred = false;
        Dialog_Headless().ClearAnswers();
    }
    void TearDown() override
    {
        g_ErrorShow = ErrorShowState{};
        g_RunnerOptions.noErrors = false;
        g_GameOptions.flags &= ~(1ull << kOptErrorsEndGame);
        Dialog_Headless().ClearAnswers();
    }
};

} // namespace

TEST(ErrorBox, LayoutOfLines)
{
    struct Case {
        const char* text;
        std::string box;
    } cases[] = {
        {"", kRule},
        {"abc", kRule + "abc"},
        {"a\n\nb", kRule + "a\r\nb"}, // the empty line is lost
        {"a\r\nb\n", kRule + "a\r\nb\r\n"},
        {"a\n\rb", kRule + "a\r\nb"},
        {"a\n\n\nb", kRule + "a\r\n\r\nb"}, // a third line end starts a new pair
        {"\tx", kRule + "       x"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorBox_FormatText(c.text), c.box) << c.text;
}

TEST(ErrorBox, LongTabTextIsCutAtTheBufferSize)
{
    // 100 tabs want 700 spaces; the buffers hold 2 * 100 + 256 bytes.
    std::string tabs(100, '\t');
    std::string box = ErrorBox_FormatText(tabs.c_str());
    EXPECT_EQ(box.size(), size_t(2 * 100 + 255));
}

TEST_F(ErrorShowTest, StepEventHeadNamesEventAndObject)
{
    static CObjectDef player("Player", 7);
    if (!g_ObjectTable) ObjectTable_Create();
    if (!ObjectTable_Find(g_ObjectTable, 7)) ObjectTable_Insert(g_ObjectTable, 7, &player);
    g_EventContext.objectIndex = 7;
    g_EventContext.type = 3;
    g_EventContext.subtype = 0;
    g_EventContext.actionNumber = 0;
    TErrStreamConsole text;
    Error_BuildText(text, "boom");
    EXPECT_STREQ(text.GetText(), "ERROR in action number 1\nof  Step Event0 for object Player:\nboom\n");
}

TEST_F(ErrorShowTest, RoomCreationAndTimelineHeads)
{
    g_EventContext.type = EVENT_CONTEXT_ROOM_CREATION;
    TErrStreamConsole room;
    Error_BuildText(room, "bad");
    EXPECT_STREQ(room.GetText(), "FATAL ERROR in Room Creation Code for room <undefined>\n\n\nbad\n\n");

    g_EventContext.type = EVENT_CONTEXT_TIMELINE;
    g_EventContext.subtype = 30;
    g_EventContext.actionNumber = 2;
    TErrStreamConsole timeline;
    Error_BuildText(timeline, nullptr);
    EXPECT_STREQ(timeline.GetText(), "ERROR in action number 3\nat time step30 of time line <undefined>:\n\n");

    g_EventContext.type = EVENT_CONTEXT_SHADER_COMPILE;
    g_ShaderErrorContext = {"shd_glow", true};
    TErrStreamConsole shader;
    Error_BuildText(shader, "line 3");
    EXPECT_STREQ(shader.GetText(),
                 "FATAL ERROR in Fragment Shader compilation\n\nShaderName: shd_glow\n\n\nline 3\n\n");
    g_ShaderErrorContext = {};
}

TEST_F(ErrorShowTest, FatalErrorShowsRecordsAndEndsTheGame)
{
    testing::internal::CaptureStdout();
    Error_ShowText("it broke", true);
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("___\nit broke"), std::string::npos) << out; // the box
    EXPECT_NE(out.find("ERROR!!! :: it broke\n"), std::string::npos) << out;
    EXPECT_STREQ(RValue_StringText(&g_ErrorLast), "it broke");
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_TRUE(g_ErrorShow.gameEnding);
    EXPECT_EQ(g_PendingRoomSwitch, -400);

    // After the first fatal error nothing more is shown or recorded.
    testing::internal::CaptureStdout();
    Error_ShowText("second", true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(RValue_StringText(&g_ErrorLast), "it broke");
}

TEST_F(ErrorShowTest, NoErrorsHidesTheBoxOnly)
{
    g_RunnerOptions.noErrors = true;
    testing::internal::CaptureStdout();
    Error_ShowText("quiet", true);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ERROR!!! :: quiet\n");
    EXPECT_STREQ(RValue_StringText(&g_ErrorLast), "quiet");
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_TRUE(g_ErrorShow.gameEnding);
}

TEST_F(ErrorShowTest, IgnoreKeepsTheGameUnlessEveryErrorAborts)
{
    testing::internal::CaptureStdout();
    Dialog_Headless().QueueAnswer(kErrorDialogIgnore);
    Error_ShowText("once", false);
    EXPECT_FALSE(g_ErrorShow.gameEnding);

    g_GameOptions.flags |= 1ull << kOptErrorsEndGame;
    Dialog_Headless().QueueAnswer(kErrorDialogIgnore);
    Error_ShowText("twice", false);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_ErrorShow.gameEnding);
}
