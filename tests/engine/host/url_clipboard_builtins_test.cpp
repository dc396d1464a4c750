// URL opening through a recording launcher (no browser ever starts), the
// refused forms, slash clean-up, and the headless clipboard.
#include "host/url_clipboard_builtins.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/misc_builtins.h"
#include "host/platform_builtins.h"
#include "platform/url_launcher.h"
#include "platform/window.h"
#include "script/errors.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

class RecordingLauncher final : public UrlLauncher {
public:
    bool Open(const std::string& url, const std::string& workingFolder, std::string& error) override
    {
        opened.push_back(url);
        folders.push_back(workingFolder);
        if (!succeed) error = "no handler";
        return succeed;
    }
    std::vector<std::string> opened;
    std::vector<std::string> folders;
    bool succeed = true;
};

class UrlTest : public ::testing::Test {
protected:
    UrlTest() { Url_SetLauncher(&launcher); }
    ~UrlTest() override { Url_SetLauncher(nullptr); }

    // The builtin's number and the error it raised ("" when none); a raised
    // error ends the builtin, so its number is then shown as 0.
    std::pair<double, std::string> Open(const char* builtin, std::vector<RValue> args)
    {
        double number = 0;
        const std::string error = ScriptTest_RaisedBy([&] {
            RValue result = TestBuiltins_CallTakingStrings(Url_AddFunctions, builtin, std::move(args));
            number = result.Kind() == VALUE_REAL ? result.real : -99;
            RValue_Free(&result);
        });
        return {number, error};
    }
    static RValue Str(const char* text)
    {
        RValue v;
        RValue_InitStringCopy(&v, text);
        return v;
    }

    RecordingLauncher launcher;
};

using Outcome = std::pair<double, std::string>;
const char* const kProtocolMissing = "Protocol missing from URL. Should start with http, https, mailto etc or "
                                     "reference a saved or included file.";

} // namespace

TEST_F(UrlTest, OpensWebAndMailUrlsThroughTheLauncher)
{
    EXPECT_EQ(Open("url_open", {Str("https://example.org/a")}), Outcome(0, ""));
    EXPECT_EQ(Open("url_open_ext", {Str("HTTP://example.org"), Str("_blank")}), Outcome(0, ""));
    EXPECT_EQ(Open("url_open_full", {Str("mailto:a@b.c"), Str("_self"), Str("")}), Outcome(0, ""));
    EXPECT_EQ(launcher.opened,
              (std::vector<std::string>{"https://example.org/a", "HTTP://example.org", "mailto:a@b.c"}));
    launcher.succeed = false;
    EXPECT_EQ(Open("url_open", {Str("http://x.y")}), Outcome(1, ""));
}

// The handler starts in the folder the process stands in, also one deeper than a first guess of its length.
TEST_F(UrlTest, TheHandlerStartsInTheProcesssCurrentFolder)
{
    const std::filesystem::path before = std::filesystem::current_path();
    char pattern[] = "/tmp/kelvrin-url-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::path deep = pattern;
    for (int level = 0; level < 12; ++level) deep /= std::string(40, char('a' + level));
    std::filesystem::create_directories(deep);
    const std::string expected = std::filesystem::canonical(deep).string();
    std::filesystem::current_path(deep);
    const auto outcome = Open("url_open", {Str("https://example.org/")});
    std::filesystem::current_path(before);
    std::filesystem::remove_all(pattern);
    EXPECT_EQ(outcome, Outcome(0, ""));
    ASSERT_EQ(launcher.folders.size(), 1u);
    EXPECT_GT(launcher.folders[0].size(), 480u);
    EXPECT_EQ(launcher.folders[0], expected);
}

TEST_F(UrlTest, RefusesOtherProtocolsQuotesAndControlCharacters)
{
    const char* const unsupported[] = {"FILE:/etc/passwd", "JavaScript:alert(1)", "file:/x", "ftp://host/x",
                                       "smb://share"};
    for (const char* url : unsupported)
        EXPECT_EQ(Open("url_open", {Str(url)}), Outcome(0, "Requested URI protocol is not supported.")) << url;
    // Refused by OpenURL: the result is 1 and nothing is launched.
    const char* const refused[] = {"https://a.b/\"x", "https://a.b/'x", "https://a.b/\nx", "https://a.b/`id`"};
    for (const char* url : refused) EXPECT_EQ(Open("url_open", {Str(url)}), Outcome(1, "")) << url;
    EXPECT_TRUE(launcher.opened.empty());

    RValue number;
    RValue_InitReal(&number, 3);
    EXPECT_EQ(Open("url_open", {number}), Outcome(0, "Illegal argument type"));
    EXPECT_EQ(Open("url_open", {}), Outcome(0, "Illegal argument count"));
    EXPECT_TRUE(launcher.opened.empty());
}

TEST_F(UrlTest, NamesWithoutSchemeOpenTheSavedOrIncludedFile)
{
    TempSandbox box("game", "UrlTest");
    std::ofstream(box.bundle + "/manual.html") << "x";
    std::filesystem::create_directories(box.dataHome + "/UrlTest");
    std::ofstream(box.dataHome + "/UrlTest/manual.html") << "y";
    std::ofstream(box.bundle + "/only.html") << "z";

    EXPECT_EQ(Open("url_open", {Str("manual.html")}), Outcome(0, ""));
    EXPECT_EQ(Open("url_open", {Str("only.html")}), Outcome(0, ""));
    EXPECT_EQ(launcher.opened, (std::vector<std::string>{"file:" + box.dataHome + "/UrlTest/manual.html",
                                                         "file:" + box.bundle + "/only.html"}));
    EXPECT_EQ(Open("url_open", {Str("nowhere.html")}), Outcome(0, kProtocolMissing));
    EXPECT_EQ(launcher.opened.size(), 2u);
}

TEST(UrlNormalise, ReducesDoubledSlashesButKeepsTheSchemePair)
{
    EXPECT_EQ(Url_Normalise("http://host//a///b"), "http://host/a/b");
    EXPECT_EQ(Url_Normalise("http:\\\\host\\a\\\\b"), "http://host/a/b");
    EXPECT_EQ(Url_Normalise("//x"), "/x");
    EXPECT_EQ(Url_Normalise("mailto:a@b"), "mailto:a@b");
}

TEST(UrlGetDomain, IsAlwaysLocalhost)
{
    RValue arg;
    RValue_InitReal(&arg, 1);
    RValue result = TestBuiltins_Call(Url_AddFunctions, "url_get_domain", {arg});
    EXPECT_STREQ(RValue_StringText(&result), "localhost");
    RValue_Free(&result);
}

TEST(Clipboard, HeadlessClipboardHoldsTextAndEmptyTextClearsIt)
{
    ScriptTest_ThrowErrors();
    Window_SetBackend(nullptr);
    RValue text;
    RValue_InitStringCopy(&text, "h\xC3\xA9llo");
    RValue r = TestBuiltins_CallTakingStrings(Misc_AddFunctions, "clipboard_set_text", {text});
    RValue has = TestBuiltins_Call(Misc_AddFunctions, "clipboard_has_text", {});
    RValue got = TestBuiltins_Call(Misc_AddFunctions, "clipboard_get_text", {});
    EXPECT_EQ(has.real, 1);
    EXPECT_STREQ(RValue_StringText(&got), "h\xC3\xA9llo");
    RValue_Free(&got);

    RValue empty;
    RValue_InitStringCopy(&empty, "");
    r = TestBuiltins_CallTakingStrings(Misc_AddFunctions, "clipboard_set_text", {empty});
    has = TestBuiltins_Call(Misc_AddFunctions, "clipboard_has_text", {});
    got = TestBuiltins_Call(Misc_AddFunctions, "clipboard_get_text", {});
    EXPECT_EQ(has.real, 0);
    EXPECT_STREQ(RValue_StringText(&got), "");
    RValue_Free(&got);
}

TEST(WindowFocus, FollowsTheHeadlessWindowsActiveState)
{
    ScriptTest_ThrowErrors();
    HeadlessWindowBackend& window = Window_Headless();
    Window_SetBackend(nullptr);
    window.Reset();
    RValue r = TestBuiltins_Call(Platform_AddFunctions, "window_has_focus", {});
    EXPECT_EQ(r.real, 0); // no window yet
    WindowCreateInfo info;
    info.clientWidth = 64;
    info.clientHeight = 64;
    ASSERT_TRUE(window.Create(info));
    r = TestBuiltins_Call(Platform_AddFunctions, "window_has_focus", {});
    EXPECT_EQ(r.real, 1);
    window.SetActive(false);
    r = TestBuiltins_Call(Platform_AddFunctions, "window_has_focus", {});
    EXPECT_EQ(r.real, 0);
    window.Reset();
}
