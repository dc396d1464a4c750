// The string table loaders: JSON texts, files and folders, INI texts and
// tables (grids and CSV files) turned into languages, read back group by group.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/scripts/temp_save_area.h"
#include "loc_test_support.h"
#include "support/capture_stdout.h"

namespace {
using namespace loctest;

Value Ds(const char* name, const std::vector<Value>& args) { return Game_Builtin(name, args); }

// A language as text: groups (in list order, or sorted) as name{key=text,...} with keys sorted.
std::string Show(const Value& lang, bool sortGroups = true)
{
    const Value list = Member(lang, "group_list");
    std::vector<std::string> groups;
    for (int i = 0; i < Ds("ds_list_size", {list}).Int(); ++i) {
        const Value group = Ds("ds_list_find_value", {list, i});
        const Value map = Member(group, "map");
        const Value keys = Ds("ds_map_keys_to_array", {map});
        std::map<std::string, std::string> texts;
        for (int k = 0; k < Length(keys); ++k) {
            const Value key = Element(keys, k);
            const Value text = Ds("ds_map_find_value", {map, key});
            texts[Text(key)] = text.Kind() == VALUE_STRING ? Text(text) : Describe(text);
        }
        std::string out = Text(Member(group, "name")) + "{";
        bool first = true;
        for (const auto& [key, text] : texts) {
            out += (first ? "" : ",") + key + "=" + text;
            first = false;
        }
        groups.push_back(out + "}");
    }
    if (sortGroups) std::sort(groups.begin(), groups.end());
    std::string out;
    for (const std::string& g : groups) out += (out.empty() ? "" : " ") + g;
    return out;
}

bool LoadersMapExists(const Value& map) { return bool(Ds("ds_exists", {map, 1})); }

TEST(LocLoadJson, ObjectsLoadAndEverythingElseIsRefused)
{
    ASSERT_TRUE(RunBooted([] {
        // Not a JSON object: no language.
        for (const char* text : {"[1, 2]", "\"text\"", "3", "null", "true", "{\"a\": ", "", "  ", "nonsense"}) {
            EXPECT_TRUE(Game_Call("cmn_loc_load_json_string", {text}).IsUndefined()) << text;
        }

        const Value lang = Game_Call("cmn_loc_load_json_string",
                                     {"{\"Common\": {\"locked\": \"GESPERRT\", \"n\": 3, \"locked\": \"ZU\"},"
                                      " \"Quests\": {}}"});
        ASSERT_EQ(lang.Kind(), VALUE_OBJECT);
        EXPECT_EQ(Show(lang), "Common{locked=ZU,n=3} Quests{}"); // a repeated key keeps the later text
        EXPECT_TRUE(Member(lang, "name").IsUndefined());
        // A group is reachable by name, and built over the decoded map (owned by the language).
        const Value group = Ds("ds_map_find_value", {Member(lang, "group_map"), "Common"});
        EXPECT_FALSE(bool(Member(group, "owns_map")));
        EXPECT_EQ(Ds("ds_list_size", {Member(lang, "owned_maps")}).Int(), 1);

        // An empty object: a language with no groups. A member that holds no object is passed over.
        EXPECT_EQ(Show(Game_Call("cmn_loc_load_json_string", {"{}"})), "");
        CapturedStdOut out;
        EXPECT_EQ(Show(Game_Call("cmn_loc_load_json_string", {"{\"A\": \"x\", \"B\": {\"k\": \"v\"}}"})), "B{k=v}");
        EXPECT_NE(out.Text().find("[CmnLoc][WARN] Group \"A\""), std::string::npos) << out.Text();
        // An object whose only member is named "default" is still an object.
        EXPECT_EQ(Show(Game_Call("cmn_loc_load_json_string", {"{\"default\": {\"k\": \"v\"}}"})), "default{k=v}");
    }));
}

TEST(LocLoadJson, FilesWithAndWithoutAByteOrderMark)
{
    TempSaveArea area;
    ASSERT_TRUE(RunBooted([&] {
        area.Write("lang/plain.json", "{\"Common\": {\"locked\": \"Zu\"}}");
        area.Write("lang/bom.json", "\xEF\xBB\xBF{\"Common\": {\"locked\": \"Zu\"}}");
        area.Write("lang/array.json", "[{\"Common\": {}}]");
        EXPECT_EQ(Show(Game_Call("cmn_loc_load_json_file", {"lang/plain.json"})), "Common{locked=Zu}");
        EXPECT_EQ(Show(Game_Call("cmn_loc_load_json_file", {"lang/bom.json"})), "Common{locked=Zu}");
        EXPECT_TRUE(Game_Call("cmn_loc_load_json_file", {"lang/array.json"}).IsUndefined());
        EXPECT_TRUE(Game_Call("cmn_loc_load_json_file", {"lang/missing.json"}).IsUndefined());
    }));
}

TEST(LocLoadJson, MapOwnershipDecidesWhatTheLanguageFrees)
{
    ASSERT_TRUE(RunBooted([] {
        auto makeSource = [] { return Ds("json_decode", {"{\"G\": {\"k\": \"v\"}}"}); };
        // Not owned (owns omitted): copies; the caller's maps survive the language.
        const Value source = makeSource();
        const Value inner = Ds("ds_map_find_value", {source, "G"});
        Value lang = Game_Call("cmn_loc_load_map", {source});
        EXPECT_EQ(Show(lang), "G{k=v}");
        CallMethod(lang, "destroy");
        EXPECT_TRUE(LoadersMapExists(source));
        EXPECT_TRUE(LoadersMapExists(inner));
        EXPECT_EQ(Text(Ds("ds_map_find_value", {inner, "k"})), "v");

        // Owned: destroying the language frees the map and its inner maps.
        const Value owned = makeSource();
        const Value ownedInner = Ds("ds_map_find_value", {owned, "G"});
        lang = Game_Call("cmn_loc_load_map", {owned, true});
        EXPECT_EQ(Show(lang), "G{k=v}");
        CallMethod(lang, "destroy");
        EXPECT_FALSE(LoadersMapExists(owned));
        EXPECT_FALSE(LoadersMapExists(ownedInner));
    }));
}

TEST(LocLoadJson, FolderGivesOneGroupPerDecodableFile)
{
    TempSaveArea area;
    ASSERT_TRUE(RunBooted([&] {
        area.Write("tables/Common.json", "{\"locked\": \"Zu\"}");
        area.Write("tables/UI.strings.json", "{\"ok\": \"Gut\"}");
        area.Write("tables/Broken.json", "{\"ok\": ");
        area.Write("tables/notes.txt", "{\"ok\": \"x\"}");
        area.Write("empty/readme.txt", "nothing");
        CapturedStdOut out;
        EXPECT_EQ(Show(Game_Call("cmn_loc_load_json_folder", {"tables"})), "Common{locked=Zu} UI.strings{ok=Gut}");
        EXPECT_NE(out.Text().find("[CmnLoc][WARN] Failed to load \"Broken.json\" - invalid JSON"), std::string::npos)
            << out.Text();
        EXPECT_EQ(Show(Game_Call("cmn_loc_load_json_folder", {"empty"})), "");
    }));
}

TEST(LocLoadIni, LinesSectionsQuotesAndRepeats)
{
    ASSERT_TRUE(RunBooted([] {
        struct Case {
            const char* text;
            const char* language; // groups in registration order
        };
        const Case cases[] = {
            {"", "{}"},
            {"top = 1\n[A]\nk=v", "{top=1} A{k=v}"},
            {"[A]\nempty =\n= nokey\n  \t indented = yes \r\nno equals sign\n", "{} A{=nokey,empty=,indented=yes}"},
            {"[A]\nk = one\nk = two\n[B]\nx=1\n[A]\nk=three", "{} A{k=one\ntwo\nthree} B{x=1}"},
            {"[A\nk=v\n[B] trailing\nj=w", "{k=v} B{j=w}"}, // no "]": the group stays
            {"[ spaced ]\nk=v", "{}  spaced {k=v}"},        // the name is taken as written
            {"# comment\n; other\n[A]\nk=v", "{} A{k=v}"},
            {"[A]\nq=\"quoted\"\nr=\"open\ns='single'\nt=\"a\"b\"\nu='x\"",
             "{} A{q=quoted,r=\"open,s=single,t=a\"b,u='x\"}"},
            {"; cmnLoc:json\n[A]\nq=\"line\\nnext \\u00e9\"\ns='kept'\nb=\"broken",
             "{} A{b=\"broken,q=line\nnext é,s='kept'}"},
            {"[A]\n; cmnLoc:json\nq=\"a\\nb\"", "{} A{q=a\\nb}"}, // the marker after a section changes nothing
        };
        for (const Case& c : cases)
            EXPECT_EQ(Show(Game_Call("cmn_loc_load_ini_string", {c.text}), false), c.language) << c.text;
        // The line buffer is made once and kept.
        const Value buffer = Game_Global("cmn_loc_ini_buffer");
        EXPECT_NE(buffer.Real(), -1);
        Game_Call("cmn_loc_load_ini_string", {"k=v"});
        EXPECT_EQ(Game_Global("cmn_loc_ini_buffer").Real(), buffer.Real());
    }));
}

TEST(LocLoadIni, FilesMissingGiveUndefined)
{
    TempSaveArea area;
    ASSERT_TRUE(RunBooted([&] {
        area.Write("strings.ini", "[Common]\nlocked=Zu\n");
        EXPECT_EQ(Show(Game_Call("cmn_loc_load_ini_file", {"strings.ini"}), false), "{} Common{locked=Zu}");
        EXPECT_TRUE(Game_Call("cmn_loc_load_ini_file", {"missing.ini"}).IsUndefined());
    }));
}

// A grid of text cells, rows as given (short rows padded with empty text).
Value Grid(const std::vector<std::vector<const char*>>& rows)
{
    size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.size());
    const Value grid = Ds("ds_grid_create", {int(width), int(rows.size())});
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < width; ++x)
            Ds("ds_grid_set", {grid, int(x), int(y), x < rows[y].size() ? rows[y][x] : ""});
    return grid;
}

std::string ShowAll(const Value& languages)
{
    std::string out;
    for (int i = 0; i < Length(languages); ++i) {
        const Value lang = Element(languages, i);
        out += (i ? " | " : "") + Text(Member(lang, "name")) + ": " + Show(lang, false);
    }
    return out;
}

TEST(LocLoadGrid, GroupColumnLayouts)
{
    ASSERT_TRUE(RunBooted([] {
        // With a context column (the start-up layout).
        const Value grid = Grid({{"group", "key", "note", "en", "de"},
                                 {"", "", "", "skipped", "x"},
                                 {"", "top", "", "Top", "Oben"},
                                 {"Common", "locked", "", "Locked", ""},
                                 {"Common", "", "", "E", "L"},
                                 {"Common", "locked", "", "LOCKED", "ZU"}});
        EXPECT_EQ(ShowAll(Game_Call("cmn_loc_load_grid", {grid})),
                  "en: {top=Top} Common{=E,locked=LOCKED} | de: {top=Oben} Common{=L,locked=ZU}");
        // Selection by name and index, repeats allowed, unknown ones skipped.
        EXPECT_EQ(ShowAll(Game_Call("cmn_loc_load_grid", {grid, Array({"de", "fr", 3, 9, -1, "de"})})),
                  "de: {top=Oben} Common{=L,locked=ZU} | en: {top=Top} Common{=E,locked=LOCKED} | "
                  "de: {top=Oben} Common{=L,locked=ZU}");
        EXPECT_EQ(Length(Game_Call("cmn_loc_load_grid", {grid, Array({"fr"})})), 0);

        // Without a context column, with a group suffix.
        Game_Call("cmn_loc_csv_set_state", {Array({false, "_part", false})});
        const Value plain = Grid({{"group", "key", "en"},
                                  {"UI_part", "a", "A"},
                                  {"UI", "b", "B"},
                                  {"_part", "c", "C"},
                                  {"Menu_part", "d", "D"}});
        EXPECT_EQ(ShowAll(Game_Call("cmn_loc_load_grid", {plain})), "en: UI{a=A,b=B} {c=C} Menu{d=D}");
    }));
}

TEST(LocLoadGrid, GroupHeaderLayout)
{
    ASSERT_TRUE(RunBooted([] {
        Game_Call("cmn_loc_csv_set_state", {Array({true, "", true})});
        const Value grid = Grid({{"key", "context", "en", "de"},
                                 {"first", "", "First", "Erste"},
                                 {"", "Common", "", ""},
                                 {"locked", "note", "Locked", "Zu"},
                                 {"", "", "", ""},
                                 {"open", "", "Open", ""},
                                 {"", "UI", "", ""},
                                 {"ok", "", "OK", "Gut"}});
        EXPECT_EQ(ShowAll(Game_Call("cmn_loc_load_grid", {grid})),
                  "en: {first=First} Common{locked=Locked,open=Open} UI{ok=OK} | "
                  "de: {first=Erste} Common{locked=Zu,open=} UI{ok=Gut}");
        // Row 1 empty: text rows before the first header have no group and are passed over.
        const Value late =
            Grid({{"key", "context", "en"}, {"", "", ""}, {"stray", "", "S"}, {"", "G", ""}, {"k", "", "K"}});
        EXPECT_EQ(ShowAll(Game_Call("cmn_loc_load_grid", {late})), "en: G{k=K}");
    }));
}

TEST(LocLoadGrid, CsvFiles)
{
    TempSaveArea area;
    ASSERT_TRUE(RunBooted([&] {
        area.Write("strings.csv", "group,key,note,en,de\nCommon,locked,,Locked,Zu\nCommon,short,,Short\n"
                                  "Common,multi,,\"a, \"\"b\"\"\nc\",x\n");
        const Value result = Game_Call("cmn_loc_load_csv_file", {"strings.csv"});
        EXPECT_EQ(ShowAll(result), "en: Common{locked=Locked,multi=a, \"b\"\nc,short=Short} | "
                                   "de: Common{locked=Zu,multi=x,short=0}");
        const Value missing = Game_Call("cmn_loc_load_csv_file", {"missing.csv"});
        ASSERT_EQ(missing.Kind(), VALUE_ARRAY);
        EXPECT_EQ(Length(missing), 0);
    }));
}

} // namespace
