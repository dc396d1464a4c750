#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "data/ds_map.h"
#include "data/sandbox.h"
#include "host/dialogs.h"
#include "host/interaction_builtins.h"
#include "host/window_builtins.h"
#include "net/network.h"
#include "platform/dialog.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/value.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialog_SetBackend(nullptr);
        Dialog_Headless().ClearDialogs();
        DialogQueue_Clear();
        Async_DispatchEvents(); // drop events other tests left
        Async_SetDeliveryHooks(
            [](int32_t) {
                CDS_Map* map = DS_GetMap(AsyncLoadMap);
                ASSERT_NE(map, nullptr);
                s_Delivered.push_back(Snapshot(map));
            },
            [](int32_t map) { DestroyDsMap(map, true); });
        s_Delivered.clear();
    }
    void TearDown() override
    {
        Async_SetDeliveryHooks(nullptr, [](int32_t map) { DestroyDsMap(map, true); });
        Dialog_Headless().ClearDialogs();
        DialogQueue_Clear();
    }

    struct Entry {
        std::string key;
        bool isString;
        double number;
        std::string text;
    };
    using Map = std::vector<Entry>;
    static inline std::vector<Map> s_Delivered;

    static Map Snapshot(CDS_Map* map)
    {
        Map out;
        for (const char* key : {"id", "result", "value", "status", "username", "password"}) {
            RValue k;
            RValue_InitStringCopy(&k, key);
            if (const auto* node = map->Find(&k)) {
                const bool isString = node->value.Kind() == VALUE_STRING;
                out.push_back(
                    {key, isString, isString ? 0 : node->value.real, isString ? RValue_StringText(&node->value) : ""});
            }
            RValue_Free(&k);
        }
        EXPECT_EQ(int(out.size()), map->Size()) << "no other keys";
        return out;
    }
    static const Entry* Get(const Map& map, const char* key)
    {
        for (const Entry& e : map)
            if (e.key == key) return &e;
        return nullptr;
    }
    static void Answer(bool accepted, std::string text = "", std::string password = "", bool dismissed = false)
    {
        DialogAnswer a;
        a.accepted = accepted;
        a.text = std::move(text);
        a.password = std::move(password);
        a.dismissed = dismissed;
        Dialog_Headless().QueueDialogAnswer(std::move(a));
    }
    static void Frame()
    {
        DialogAsync_Poll();
        Async_DispatchEvents();
    }
};

RValue DialogsCall(const char* name, std::vector<RValue> args)
{
    return TestBuiltins_CallTakingStrings(Interaction_AddFunctions, name, std::move(args));
}

TEST_F(Dialogs, TheDialogBuiltinsOpenTheTableInOrder)
{
    Function_FreeTable();
    Function_ClearNames();
    Interaction_AddFunctions();
    const char* names[] = {
        "show_message",         "show_question",   "show_error",         "show_info",           "load_info",
        "get_integer",          "get_string",      "show_message_async", "show_question_async", "get_integer_async",
        "get_string_async",     "get_login_async", "highscore_clear",    "highscore_add",       "highscore_value",
        "highscore_name",       "draw_highscore",  "get_open_filename",  "get_save_filename",   "get_open_filename_ext",
        "get_save_filename_ext"};
    const int32_t counts[] = {1, 1, 2, 0, 1, 2, 2, 1, 1, 2, 2, 2, 0, 2, 1, 1, 4, 2, 2, 4, 4};
    for (int32_t i = 0; i < 21; ++i) {
        EXPECT_EQ(Function_FindBuiltin(names[i]), i) << names[i];
        EXPECT_EQ(g_BuiltinTable[i].argumentCount, counts[i]) << names[i];
    }
    EXPECT_EQ(Function_FindBuiltin("keyboard_get_numlock"), 21);
}

// The window's caption set by script is the title of the message boxes that follow.
TEST_F(Dialogs, WindowSetCaptionRetitlesTheMessageBox)
{
    TestBuiltins_Native(Interaction_AddFunctions, "show_message"); // registering sets the caption
    RValue caption = TestValue_String("Marrow Keep");
    TestBuiltins_Call(WindowOps_AddFunctions, "window_set_caption", {caption});
    RValue_Free(&caption);
    DialogsCall("show_message", {TestValue_Real(1)});
    ASSERT_EQ(Dialog_Headless().shown.size(), 1u);
    EXPECT_EQ(Dialog_Headless().shown[0].title, "Marrow Keep");
}

TEST_F(Dialogs, ModalMessageAndQuestionShowTheTextFormUnderTheCaption)
{
    TestBuiltins_Native(Interaction_AddFunctions, "show_message"); // registering sets the caption
    Dialog_SetCaption("Keep");
    struct Row {
        RValue value;
        const char* shown;
    } rows[] = {{TestValue_Real(3), "3"}, {TestValue_Real(2.5), "2.50"}};
    for (Row& row : rows) {
        Dialog_Headless().ClearDialogs();
        DialogsCall("show_message", {row.value});
        ASSERT_EQ(Dialog_Headless().shown.size(), 1u);
        EXPECT_EQ(Dialog_Headless().shown[0].text, row.shown);
        EXPECT_EQ(Dialog_Headless().shown[0].title, "Keep");
        EXPECT_FALSE(Dialog_Headless().shown[0].modeless);
    }
    Answer(true);
    EXPECT_EQ(DialogsCall("show_question", {TestValue_Real(1)}).real, 1.0);
    Answer(false);
    EXPECT_EQ(DialogsCall("show_question", {TestValue_Real(1)}).real, 0.0);
    // Escape does not close the question: it is asked again until Yes or No.
    Dialog_Headless().ClearDialogs();
    Answer(false, "", "", true);
    Answer(true);
    EXPECT_EQ(DialogsCall("show_question", {TestValue_Real(1)}).real, 1.0);
    EXPECT_EQ(Dialog_Headless().shown.size(), 2u);
}

TEST_F(Dialogs, ModalInputAnswersTextNumbersOrCancel)
{
    Answer(true, "edited");
    RValue s = DialogsCall("get_string", {TestValue_String("Name?"), TestValue_Real(5)});
    EXPECT_STREQ(RValue_StringText(&s), "edited");
    RValue_Free(&s);
    EXPECT_EQ(Dialog_Headless().shown[0].defaultText, "5");
    EXPECT_EQ(Dialog_Headless().shown[0].text, "Name?");
    Answer(false);
    s = DialogsCall("get_string", {TestValue_String("Name?"), TestValue_Real(5)});
    EXPECT_STREQ(RValue_StringText(&s), "");
    RValue_Free(&s);

    struct Row {
        const char* typed;
        double value;
    } rows[] = {{"12.5abc", 12.5}, {"abc", 0}, {"  -3e2x", -300}, {"0x10", 0}, {".5", 0.5}, {"inf", 0}, {"7e", 7}};
    for (const Row& row : rows) {
        Answer(true, row.typed);
        RValue n = DialogsCall("get_integer", {TestValue_String("n"), TestValue_Real(0)});
        ASSERT_EQ(n.Kind(), VALUE_REAL) << row.typed;
        EXPECT_EQ(n.real, row.value) << row.typed;
    }
    Answer(false);
    EXPECT_EQ(DialogsCall("get_integer", {TestValue_String("n"), TestValue_Real(0)}).Kind(), VALUE_UNDEFINED);
}

TEST_F(Dialogs, AsyncRequestsQueueAndAnswerInOrder)
{
    const double first = DialogsCall("get_string_async", {TestValue_String("a"), TestValue_String("x")}).real;
    const double second = DialogsCall("get_integer_async", {TestValue_String("b"), TestValue_Real(1)}).real;
    EXPECT_EQ(second, first + 1);
    ASSERT_EQ(Dialog_Headless().shown.size(), 1u) << "one dialog on screen";
    EXPECT_TRUE(Dialog_Headless().shown[0].modeless);

    Frame(); // no answer yet
    EXPECT_TRUE(s_Delivered.empty());
    Answer(false);
    Answer(true, "42");
    DialogAsync_Poll();
    EXPECT_EQ(Dialog_Headless().shown.size(), 2u) << "the next opens before the answer is dispatched";
    EXPECT_TRUE(s_Delivered.empty());
    Async_DispatchEvents();
    Frame();
    ASSERT_EQ(s_Delivered.size(), 2u);
    EXPECT_EQ(Get(s_Delivered[0], "id")->number, first);
    EXPECT_EQ(Get(s_Delivered[0], "result")->text, "");
    EXPECT_EQ(Get(s_Delivered[0], "value")->number, 0);
    EXPECT_EQ(Get(s_Delivered[0], "status")->number, 0);
    EXPECT_EQ(Get(s_Delivered[1], "id")->number, second);
    EXPECT_TRUE(Get(s_Delivered[1], "result")->isString);
    EXPECT_EQ(Get(s_Delivered[1], "result")->text, "42");
    EXPECT_EQ(Get(s_Delivered[1], "value")->number, 42);
    EXPECT_EQ(Get(s_Delivered[1], "status")->number, 1);
    EXPECT_EQ(DialogQueue_Count(), 0);
}

TEST_F(Dialogs, AsyncQuestionAndMessageCloseOnlyThroughTheirButtons)
{
    DialogsCall("show_question_async", {TestValue_Real(1)});
    Answer(false, "", "", true); // Escape
    Frame();
    EXPECT_TRUE(s_Delivered.empty());
    EXPECT_EQ(Dialog_Headless().shown.size(), 2u) << "shown again";
    Answer(false);
    Frame();
    ASSERT_EQ(s_Delivered.size(), 1u);
    EXPECT_EQ(Get(s_Delivered[0], "result")->text, "");
    EXPECT_EQ(Get(s_Delivered[0], "value")->number, 0);
    EXPECT_EQ(Get(s_Delivered[0], "status")->number, 0);

    const double id = DialogsCall("show_message_async", {TestValue_String("hi")}).real;
    Answer(true);
    Frame();
    ASSERT_EQ(s_Delivered.size(), 2u);
    EXPECT_EQ(s_Delivered[1].size(), 2u);
    EXPECT_EQ(Get(s_Delivered[1], "id")->number, id);
    EXPECT_EQ(Get(s_Delivered[1], "status")->number, 1);
}

TEST_F(Dialogs, LoginAnswersSplitByTheUserNameLength)
{
    struct Row {
        bool ok;
        const char* user;
        const char* password;
        const char* wantUser;
        const char* wantPassword;
        double status;
    } rows[] = {{true, "abc", "xyz", "abc", "xyz", 4},
                {true, "", "xyz", "", "xyz", 0},
                {false, "abc", "xyz", "", "", 0},
                {true, "a#b", "p#q", "a#b", "p#q", 4}};
    for (const Row& row : rows) {
        s_Delivered.clear();
        Dialog_Headless().ClearDialogs();
        DialogsCall("get_login_async", {TestValue_String("me"), TestValue_String("secret")});
        ASSERT_EQ(Dialog_Headless().shown.size(), 1u);
        EXPECT_EQ(Dialog_Headless().shown[0].title, "Login");
        EXPECT_EQ(Dialog_Headless().shown[0].defaultText, "me");
        Answer(row.ok, row.user, row.password);
        Frame();
        ASSERT_EQ(s_Delivered.size(), 1u) << row.user;
        EXPECT_EQ(Get(s_Delivered[0], "username")->text, row.wantUser);
        EXPECT_EQ(Get(s_Delivered[0], "password")->text, row.wantPassword);
        EXPECT_EQ(Get(s_Delivered[0], "status")->number, row.status) << row.user;
    }
}

TEST_F(Dialogs, AModalDialogLeavesTheWaitingRequestAlone)
{
    DialogsCall("get_string_async", {TestValue_String("a"), TestValue_String("")});
    Answer(true, "modal");
    RValue s = DialogsCall("get_string", {TestValue_String("m"), TestValue_String("")});
    RValue_Free(&s);
    EXPECT_EQ(DialogQueue_Count(), 1);
    Frame();
    EXPECT_TRUE(s_Delivered.empty());
    Answer(true, "late");
    Frame();
    ASSERT_EQ(s_Delivered.size(), 1u);
    EXPECT_EQ(Get(s_Delivered[0], "result")->text, "late");
}

TEST_F(Dialogs, SaveDefaultExtensionComesFromTheFirstPattern)
{
    struct Row {
        const char* filter;
        const char* extension;
    } rows[] = {{"Text files|*.txt|All|*.*", "txt"}, {"Text|*.txt;*.log", "txt"}, {"Any|*", ""}, {"", ""}, {"a.b", ""}};
    for (const Row& row : rows) EXPECT_EQ(FileDialog_DefaultExtension(row.filter), row.extension) << row.filter;
}

TEST_F(Dialogs, ChosenFilesJoinTheirAllowListAndTheFolderStays)
{
    AllowedPath* readBefore = g_pReadAllowedPaths;
    AllowedPath* writeBefore = g_pWriteAllowedPaths;
    char* cwd = getcwd(nullptr, 0);

    Answer(true, "/elsewhere/save1");
    RValue path = DialogsCall("get_save_filename", {TestValue_String("Text files|*.txt"), TestValue_String("save1")});
    EXPECT_STREQ(RValue_StringText(&path), "/elsewhere/save1.txt");
    RValue_Free(&path);
    EXPECT_EQ(Dialog_Headless().shown[0].defaultExtension, "txt");
    EXPECT_TRUE(LoadSave_MatchAllowedPrefix(g_pWriteAllowedPaths, "/elsewhere/save1.txt"));
    EXPECT_FALSE(LoadSave_MatchAllowedPrefix(g_pWriteAllowedPaths, "/elsewhere/save2.txt"));

    Answer(true, "/elsewhere/level.dat");
    path = DialogsCall("get_open_filename_ext",
                       {TestValue_String("Data|*.dat"), TestValue_String(std::string(300, 'n').c_str()),
                        TestValue_String("/start"), TestValue_String("Pick")});
    EXPECT_STREQ(RValue_StringText(&path), "/elsewhere/level.dat");
    RValue_Free(&path);
    EXPECT_EQ(Dialog_Headless().shown[1].defaultText.size(), 259u) << "initial name cut";
    EXPECT_EQ(Dialog_Headless().shown[1].folder, "/start");
    EXPECT_EQ(Dialog_Headless().shown[1].title, "Pick");
    EXPECT_TRUE(LoadSave_MatchAllowedPrefix(g_pReadAllowedPaths, "/elsewhere/level.dat"));
    EXPECT_FALSE(LoadSave_MatchAllowedPrefix(g_pReadAllowedPaths, "/elsewhere/other.dat"));

    AllowedPath* readAfter = g_pReadAllowedPaths;
    Answer(false);
    path = DialogsCall("get_open_filename", {TestValue_String(""), TestValue_String("")});
    EXPECT_STREQ(RValue_StringText(&path), "");
    RValue_Free(&path);
    EXPECT_EQ(g_pReadAllowedPaths, readAfter) << "a cancel adds nothing";

    char* after = getcwd(nullptr, 0);
    EXPECT_STREQ(after, cwd);
    free(after);
    free(cwd);
    // The entries the dialogs added go again (each holds its own text).
    for (auto [list, before] :
         {std::pair{&g_pReadAllowedPaths, readBefore}, std::pair{&g_pWriteAllowedPaths, writeBefore}})
        while (*list != before) {
            AllowedPath* added = *list;
            *list = added->next;
            MemoryManager::Free(added->text);
            delete added;
        }
}

TEST(DialogZenity, TextsTravelAsSingleArguments)
{
    DialogRequest request;
    request.kind = DialogKind::Input;
    request.title = "T";
    request.text = "a; rm -rf ~ $(x)";
    request.defaultText = "d";
    const auto args = Dialog_ZenityArguments(request);
    std::vector<std::string> want{"zenity", "--entry", "--text=a; rm -rf ~ $(x)", "--entry-text=d", "--title=T"};
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.end()), want);

    request = DialogRequest();
    request.kind = DialogKind::SaveFile;
    request.folder = "/home/p";
    request.defaultText = "save1";
    request.filter = "Text|*.txt;*.log|All|*";
    const auto save = Dialog_ZenityArguments(request);
    std::vector<std::string> wantSave{"zenity",
                                      "--file-selection",
                                      "--save",
                                      "--confirm-overwrite",
                                      "--filename=/home/p/save1",
                                      "--file-filter=Text | *.txt *.log",
                                      "--file-filter=All | *"};
    EXPECT_EQ(std::vector<std::string>(save.begin(), save.end()), wantSave);
}

} // namespace
