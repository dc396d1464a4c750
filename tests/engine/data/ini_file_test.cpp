#include "data/ini_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<IniFile> Parse(const char* text) { return std::unique_ptr<IniFile>(IniFile::OpenFromString(text)); }

const char* Value(IniFile& ini, const char* section, const char* key)
{
    IniPair* pair = ini.FindKey(section, key);
    return pair != nullptr ? pair->value.c_str() : nullptr;
}

std::string Text(IniFile& ini)
{
    std::unique_ptr<char[]> text(ini.Serialise());
    return text.get();
}

} // namespace

TEST(IniFile, ValueQuirks)
{
    auto ini = Parse("\xEF\xBB\xBF[s]\r\n"
                     "plain =  spaced value \t\r\n"
                     "dq=\" kept \"\n"
                     "sq=' also ' trailing junk\n"
                     "hash=before#after\n"
                     "qhash=\"a;b#c\"\n"
                     "empty=\n"
                     "nothing=\"\"\n"
                     "comment= ; only a comment\n"
                     "; a comment line\n"
                     "# another\r\n"
                     "first=1\n"
                     "first=2\n");
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"plain", "spaced value"}, {"dq", " kept "}, {"sq", " also "},     {"hash", "before"}, {"qhash", "a;b#c"},
        {"empty", nullptr},        {"nothing", ""},  {"comment", nullptr}, {"first", "1"},
    };
    for (const Case& c : cases) {
        const char* v = Value(*ini, "s", c.key);
        if (c.value == nullptr)
            EXPECT_EQ(v, nullptr) << c.key;
        else
            EXPECT_STREQ(v, c.value) << c.key;
    }
}

TEST(IniFile, KeysAndSectionsQuirks)
{
    auto ini = Parse("lost=1\n"
                     "[a]\n"
                     "broken line\n"
                     "next=2\n"
                     "[A]\n"
                     "k=upper\n"
                     "[a]\n"
                     "dropped=3\n");
    EXPECT_EQ(Value(*ini, "a", "next"), nullptr);
    EXPECT_STREQ(Value(*ini, "a", "broken line\nnext"), "2"); // a line without '=' joins the next key
    EXPECT_EQ(ini->FindKey("a", "dropped"), nullptr);         // repeated header keeps the first section
    EXPECT_STREQ(Value(*ini, "A", "k"), "upper");
    EXPECT_EQ(ini->FindSection("lost"), nullptr);
    EXPECT_EQ(Parse("k=v\nno sections")->Sections().size(), 0u);
}

TEST(IniFile, WritesFixedLayoutInIdAndIndexOrder)
{
    auto ini = Parse("");
    EXPECT_TRUE(ini->WriteKey("a", "b", "1"));
    EXPECT_EQ(Text(*ini), "[a]\r\nb=\"1\"\r\n");

    ini->WriteKey("z", "x", "2");
    ini->WriteKey("a", "c", "3");
    ini->WriteKey("a", "b", "4"); // keeps its place
    EXPECT_EQ(Text(*ini), "[a]\r\nb=\"4\"\r\nc=\"3\"\r\n[z]\r\nx=\"2\"\r\n");
    EXPECT_TRUE(ini->DeleteKey("a", "b"));
    ini->WriteKey("a", "b", "5"); // a rewritten key moves to the end of its section
    EXPECT_EQ(Text(*ini), "[a]\r\nc=\"3\"\r\nb=\"5\"\r\n[z]\r\nx=\"2\"\r\n");
    EXPECT_TRUE(ini->DeleteSection("z"));
    EXPECT_FALSE(ini->DeleteSection("z"));
    EXPECT_FALSE(ini->DeleteKey("a", "nope"));
    EXPECT_FALSE(ini->WriteKey(nullptr, "k", "v"));
}

TEST(IniFile, ValuesThatCannotReadBackAreRefusedAndSystemCommandStoresNothing)
{
    auto ini = Parse("[s]\nold=kept\n");
    const std::string before = Text(*ini);
    for (const char* bad : {"say \"hi\"", "\"", "two\nlines", "cr\rhere", "a\r\nb=c"}) {
        EXPECT_FALSE(ini->WriteKey("s", "old", bad)) << bad;
        EXPECT_FALSE(ini->WriteKey("s", "new", bad)) << bad;
        EXPECT_FALSE(ini->WriteKey("t", "new", bad)) << bad;
    }
    EXPECT_FALSE(ini->Dirty());
    EXPECT_EQ(Text(*ini), before);

    for (const char* good : {"  x  ", "a#b;c", "'single'", "=", ""}) {
        EXPECT_TRUE(ini->WriteKey("s", "k", good)) << good;
        auto back = Parse(Text(*ini).c_str());
        EXPECT_STREQ(Value(*back, "s", "k"), good);
    }

    EXPECT_TRUE(ini->WriteKey("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_TRUE(ini->WriteKey("SYSTEM_COMMAND", "other", "1"));
    EXPECT_EQ(ini->FindSection("SYSTEM_COMMAND"), nullptr);
}
