#include "data/ini_builtins.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/ini_file.h"
#include "data/sandbox.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/value.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace fs = std::filesystem;

namespace {

class IniBuiltinsTest : public ::testing::Test {
protected:
    ~IniBuiltinsTest() override { Ini_DropCurrent(); }

    // Takes the arguments over (they are made for the call) and frees them,
    // also when the builtin raises an error.
    RValue Call(void (*f)(RValue&, CInstance*, CInstance*, int32_t, RValue*), std::initializer_list<RValue> in)
    {
        struct Args {
            RValue values[4];
            int32_t n = 0;
            ~Args()
            {
                for (int32_t i = 0; i < n; ++i) RValue_Free(&values[i]);
            }
        } args;
        for (const RValue& v : in) args.values[args.n++] = v;
        RValue result;
        RValue_InitUndefined(&result);
        f(result, nullptr, nullptr, args.n, args.values);
        return result;
    }
    static RValue Str(const char* text)
    {
        RValue v;
        RValue_InitStringCopy(&v, text);
        return v;
    }
    static RValue Num(double d) { return TestValue_Real(d); }
    std::string SaveFile(const char* name) const
    {
        std::ifstream in(box.dataHome + "/IniGame/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempSandbox box{"game", "IniGame"};
};

} // namespace

TEST_F(IniBuiltinsTest, WriteCloseReopenRead)
{
    Call(F_IniOpen, {Str("settings.ini")});
    Call(F_IniWriteString, {Str("a"), Str("b"), Num(1)});
    Call(F_IniWriteReal, {Str("a"), Str("r"), Num(2.5)});
    RValue text = Call(F_IniClose, {});
    EXPECT_STREQ(RValue_StringText(&text), "[a]\r\nb=\"1\"\r\nr=\"2.500000\"\r\n");
    RValue_Free(&text);
    EXPECT_EQ(SaveFile("settings.ini"), "[a]\r\nb=\"1\"\r\nr=\"2.500000\"\r\n");

    Call(F_IniOpen, {Str("settings.ini")});
    RValue s = Call(F_IniReadString, {Str("a"), Str("b"), Str("none")});
    EXPECT_STREQ(RValue_StringText(&s), "1");
    RValue_Free(&s);
    RValue fallback = Call(F_IniReadString, {Str("a"), Str("zz"), Num(3)});
    EXPECT_STREQ(RValue_StringText(&fallback), "3");
    RValue_Free(&fallback);
    EXPECT_EQ(Call(F_IniReadReal, {Str("a"), Str("r"), Num(0)}).real, 2.5);
    EXPECT_EQ(Call(F_IniReadReal, {Str("a"), Str("missing"), Num(7)}).real, 7.0);
    EXPECT_EQ(Call(F_IniKeyExists, {Str("a"), Str("b")}).real, 1.0);
    EXPECT_EQ(Call(F_IniSectionExists, {Str("A")}).real, 0.0);
    Call(F_IniKeyDelete, {Str("a"), Str("b")});
    EXPECT_EQ(Call(F_IniKeyExists, {Str("a"), Str("b")}).real, 0.0);
}

TEST_F(IniBuiltinsTest, AValueWithAQuoteOrALineBreakIsRefusedAndTheFileStaysAsItWas)
{
    Call(F_IniOpen, {Str("settings.ini")});
    Call(F_IniWriteString, {Str("a"), Str("b"), Str("1")});
    RValue closed = Call(F_IniClose, {});
    RValue_Free(&closed);
    const std::string saved = SaveFile("settings.ini");

    for (const char* bad : {"say \"hi\"", "line\nbreak", "cr\r"}) {
        Call(F_IniOpen, {Str("settings.ini")});
        EXPECT_EQ(ScriptTest_RaisedBy([&] {
                      Call(F_IniWriteString, {Str("a"), Str("b"), Str(bad)});
                  }),
                  "ini_write_string: the value for key \"b\" in section \"a\" holds a double quote or a line "
                  "break, which an INI file cannot hold; nothing was written")
            << bad;
        RValue kept = Call(F_IniReadString, {Str("a"), Str("b"), Str("")});
        EXPECT_STREQ(RValue_StringText(&kept), "1");
        RValue_Free(&kept);
        RValue text = Call(F_IniClose, {});
        RValue_Free(&text);
        EXPECT_EQ(SaveFile("settings.ini"), saved) << bad;
    }
}

TEST_F(IniBuiltinsTest, FromStringIsNeverWrittenAndMissingFileIsEmpty)
{
    Call(F_IniOpenFromString, {Str("[s]\nk = v ; c\n")});
    RValue v = Call(F_IniReadString, {Str("s"), Str("k"), Str("")});
    EXPECT_STREQ(RValue_StringText(&v), "v");
    RValue_Free(&v);
    Call(F_IniWriteString, {Str("s"), Str("k2"), Str("x")});
    RValue text = Call(F_IniClose, {});
    RValue_Free(&text);
    EXPECT_FALSE(fs::exists(box.dataHome + "/IniGame"));

    Call(F_IniOpen, {Str("nothing.ini")});
    ASSERT_NE(Ini_Current(), nullptr);
    EXPECT_TRUE(Ini_Current()->Sections().empty());
}

TEST_F(IniBuiltinsTest, WithoutAFileTheErrorsAreRaised)
{
    struct Case {
        void (*f)(RValue&, CInstance*, CInstance*, int32_t, RValue*);
        const char* message;
    };
    const Case cases[] = {
        {F_IniReadString, "Trying to read from undefined INI file"},
        {F_IniReadReal, "Trying to read from undefined INI file"},
        {F_IniKeyExists, "Trying to read from undefined INI file"},
        {F_IniSectionExists, "Trying to read from undefined INI file"},
        {F_IniWriteString, "Trying to write to undefined INI file"},
        {F_IniWriteReal, "Trying to write to undefined INI file"},
        {F_IniKeyDelete, "Trying to change undefined INI file"},
        {F_IniSectionDelete, "Trying to change undefined INI file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptTest_RaisedBy([&] { Call(c.f, {Str("a"), Str("b"), Num(4)}); }), c.message);
    {
        ErrorProbeScope probe;
        EXPECT_EQ(Call(F_IniReadReal, {Str("a"), Str("b"), Num(4)}).real, 4.0); // the default
    }
    RValue empty = Call(F_IniClose, {});
    EXPECT_STREQ(RValue_StringText(&empty), "");
    RValue_Free(&empty);
}
