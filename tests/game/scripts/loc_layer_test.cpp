// The game's localisation layer: the language table, switching languages by
// their "lang/<code>.json" files (fonts remapped, old language destroyed,
// templates re-localised, cached texts flushed), the starting language and the
// common texts. The text renderer's functions and MailIsUrl are stood in by
// recording natives.
#include <gtest/gtest.h>

#include <map>

#include "game/libs/loc/loc_test_support.h"
#include "game/scripts/temp_save_area.h"
#include "graphics/fonts.h"
#include "platform/steam.h"
#include "platform/system_info.h"

namespace {
using namespace loctest;

std::vector<std::string> g_log;
std::map<std::string, std::string> g_remaps;

std::string ArgText(int32_t argc, RValue* args, int i)
{
    if (i >= argc) return "<none>";
    const char* t = RValue_StringText(&args[i]);
    return t ? t : "<undefined>";
}
void SetRemap(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const std::string font = ArgText(argc, args, 0);
    if (argc > 1 && args[1].Kind() == VALUE_UNDEFINED)
        g_remaps.erase(font);
    else
        g_remaps[font] = ArgText(argc, args, 1);
    g_log.push_back("remap " + font);
}
void Flush(RValue&, CInstance*, CInstance*, int32_t, RValue*) { g_log.push_back("flush"); }
void GlyphCopy(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_log.push_back("glyphs " + ArgText(argc, args, 0) + "<-" + ArgText(argc, args, 1) +
                    (argc > 2 && RValue_ToBool(&args[2]) ? " overwrite" : ""));
}
void MailIsUrl(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const Value url = Game_Builtin("variable_struct_get", {Value::Copy(&args[0]), "url"});
    RValue_Free(&result);
    RValue_InitBool(&result, url.Kind() == VALUE_STRING && !Text(url).empty());
}
void QuestArgs(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    const Value args = Array({7});
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &args.raw);
}
void WeaponDescription(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_Free(&result);
    RValue_InitStringCopy(&result, ("built with " + Text(Member(Value::Copy(&args[0]), "dmg"))).c_str());
    (void)argc;
}

// Boots with the renderer's stand-ins, the game's nine fonts and a fresh save area.
bool RunLayer(const std::function<void()>& body)
{
    return RunBooted([&] {
        for (const char* font : {"fntDefault", "fntTiny", "fntBig", "fnt_asia_Default", "fnt_asia_Tiny", "fnt_asia_Big",
                                 "fnt_ko_Default", "fnt_ko_Tiny", "fnt_ko_Big"})
            if (Font_FindByName(font) < 0) Font_Add(new CFontKV(), font);
        Game_SetGlobal("divurari_font_set_remap", Game_NativeMethod(SetRemap));
        Game_SetGlobal("divurari_flush_everything", Game_NativeMethod(Flush));
        Game_SetGlobal("divurari_super_glyph_copy_all", Game_NativeMethod(GlyphCopy));
        Game_SetGlobal("MailIsUrl", Game_NativeMethod(MailIsUrl));
        g_log.clear();
        g_remaps.clear();
        body();
    });
}

const char* kGerman = R"({
  "Common": {"locked": "GESPERRT", "unlock_by_completing": "freischalten durch [c_yellow]{0}"},
  "Characters": {"char_gunman_name": "Schütze", "char_gunman_perk": "Trifft immer"},
  "Quests": {"freezer_desc": "Friere {0} Gegner ein"},
  "Weapons": {"perk_air_name": "Luft", "perk_air_desc": "[c_lime]{0}%[/c] mehr", "statname_dmg": "Schaden",
              "rarity_common": "Gewöhnlich", "Crab_name": "Krabbenkanone"},
  "Names": {"name_Crab": "Krabbe", "desc_Crab": "Zwickt"},
  "Mail": {"content_patch_1_subject": "Neu", "content_patch_1_body": "Text", "news_mail_subject": "Nachricht",
           "news_mail_body": "Lies", "news_mail_button": "Los"}
})";
const char* kFrench = R"({
  "Common": {"locked": "VERROUILLÉ"},
  "Characters": {"char_gunman_name": "Tireur"},
  "Quests": {"freezer_desc": "Gelez {0} ennemis"},
  "Names": {"name_Crab": "Crabe"}
})";

int Index(const char* code) { return Game_Call("locFindLanguageIndex", {code}).Int(); }

TEST(LocLanguages, TableOrderFontsAndLookup)
{
    ASSERT_TRUE(RunLayer([] {
        Game_Call("locInit");
        const Value languages = Game_Global("languages");
        ASSERT_EQ(Length(languages), 14);
        const char* codes[] = {"en",     "fr", "it", "de", "es-es", "zh-cn", "ru",
                               "es-419", "pt", "ja", "ko", "pl",    "zh-tw", "uk"};
        for (int i = 0; i < 14; ++i) EXPECT_EQ(Text(Member(Element(languages, i), "code")), codes[i]);
        EXPECT_EQ(Text(Member(Element(languages, 1), "name")), "Français");
        EXPECT_EQ(Text(Member(Element(languages, 10), "name")), "한국어");
        EXPECT_EQ(Game_Global("languageIndex").Int(), 0);
        // Glyphs merged into the Asian fonts only, then English applied with the game's own fonts.
        EXPECT_EQ(g_log, (std::vector<std::string>{"glyphs fnt_asia_Default<-fntDefault overwrite",
                                                   "glyphs fnt_asia_Tiny<-fntTiny overwrite",
                                                   "glyphs fnt_asia_Big<-fntBig overwrite", "remap fntDefault",
                                                   "remap fntTiny", "remap fntBig", "flush"}));
        EXPECT_TRUE(g_remaps.empty());
        EXPECT_EQ(Game_Global("locFont").Int(), Font_FindByName("fntDefault"));

        const std::pair<const char*, int> lookups[] = {{"uk", 13}, {"zh-tw", 12}, {"en", 0},
                                                       {"da", 0},  {"EN", 0},     {"", 0}};
        for (const auto& [code, index] : lookups) EXPECT_EQ(Index(code), index) << code;
        EXPECT_EQ(Game_Call("locFindLanguageIndex", {3}).Int(), 0);
    }));
}

TEST(LocLanguages, SwitchingLoadsTheFileRemapsFontsAndFallsBackToDefaults)
{
    TempSaveArea area;
    ASSERT_TRUE(RunLayer([&] {
        area.Write("lang/de.json", kGerman);
        area.Write("lang/ja.json", R"({"Common": {"locked": "ロック"}})");
        area.Write("lang/ru.json", "[\"not an object\"]");
        Game_Call("locInit");
        EXPECT_EQ(Text(Game_Call("locLocked")), "LOCKED");

        const Value english = Game_Global("cmn_loc_current");
        Game_Call("locApplyLanguage", {Index("de")});
        EXPECT_EQ(Game_Global("languageIndex").Int(), 3);
        EXPECT_EQ(Text(Game_Call("locLocked")), "GESPERRT");
        EXPECT_EQ(Text(Game_Call("locUnlockByCompleting", {"Eis"})), "freischalten durch [c_yellow]Eis");
        EXPECT_EQ(Text(Game_Call("locCompleteQuestsToUnlock")), "Complete quests to unlock");
        EXPECT_FALSE(bool(Game_Builtin("ds_exists", {Member(english, "group_map"), 1}))); // the old one destroyed
        EXPECT_EQ(g_log.back(), "flush");

        // Japanese remaps all three markup fonts; Chinese keeps the same remaps; English clears them.
        Game_Call("locApplyLanguage", {Index("ja")});
        EXPECT_EQ(Text(Game_Call("locLocked")), "ロック");
        const std::map<std::string, std::string> asia = {
            {"fntDefault", "fnt_asia_Default"}, {"fntTiny", "fnt_asia_Tiny"}, {"fntBig", "fnt_asia_Big"}};
        EXPECT_EQ(g_remaps, asia);
        EXPECT_EQ(Game_Global("locFontBig").Int(), Font_FindByName("fnt_asia_Big"));
        Game_Call("locApplyLanguage", {Index("zh-cn")});
        EXPECT_EQ(g_remaps, asia);
        EXPECT_EQ(Text(Game_Call("locLocked")), "LOCKED"); // no file for zh-cn
        Game_Call("locApplyLanguage", {Index("ko")});
        EXPECT_EQ(g_remaps.at("fntTiny"), "fnt_ko_Tiny");

        // No file, a broken file, an index out of range: the defaults with the game fonts.
        Game_Call("locApplyLanguage", {Index("pl")});
        EXPECT_EQ(Game_Global("languageIndex").Int(), 11);
        EXPECT_EQ(Text(Game_Call("locLocked")), "LOCKED");
        EXPECT_TRUE(g_remaps.empty());
        Game_Call("locApplyLanguage", {Index("de")});
        Game_Call("locApplyLanguage", {Index("ru")});
        EXPECT_EQ(Text(Game_Call("locLocked")), "LOCKED");
        EXPECT_EQ(Game_Global("cmn_loc_current").Kind(), VALUE_OBJECT);
        for (int outside : {14, -1}) {
            Game_Call("locApplyLanguage", {Index("de")});
            Game_Call("locApplyLanguage", {outside});
            EXPECT_EQ(Game_Global("languageIndex").Int(), 0) << outside;
            EXPECT_EQ(Text(Game_Call("locLocked")), "LOCKED") << outside;
        }
        // Applying a language again reloads it with the same texts.
        Game_Call("locApplyLanguage", {3});
        Game_Call("locApplyLanguage", {3});
        EXPECT_EQ(Text(Game_Call("locLocked")), "GESPERRT");
        EXPECT_EQ(Text(Game_Call("locUnlockUnknown")), "unlock with quest ???");
    }));
}

// Template tables as the game's start-up would leave them, English texts in the members.
void BuildTemplates(bool withCharacters = true)
{
    auto record = [](std::initializer_list<std::pair<const char*, Value>> members) {
        Value r;
        RValue_InitNewStruct(&r.raw);
        for (const auto& [name, value] : members) SetMember(r, name, value);
        return r;
    };
    const Value crab = Game_Builtin("asset_get_index", {"Crab"});
    if (withCharacters)
        Game_SetGlobal("characterTemplates",
                       Array({record({{"pid", "gunman"}, {"name", "Gunman"}, {"perkDescription", "Never misses"}})}));
    Game_SetGlobal("arenaTemplates", Array({}));
    Game_SetGlobal("quests", Array({record({{"pid", "freezer"},
                                            {"description", "Freeze {0} enemies"},
                                            {"descArgsFn", Game_NativeMethod(QuestArgs)}}),
                                    record({{"pid", "plain"}, {"description", "Plain quest"}})}));
    Game_SetGlobal("boneshop_templates", 0); // not an array: no entries
    Value perks = record(
        {{"air",
          record({{"name", "Airbound"}, {"description", "{0}% more damage"}, {"descriptionArgs", Array({25})}})}});
    Game_SetGlobal("perkDefinitions", perks);
    Game_SetGlobal("weaponTemplates", Array({record({{"object", crab},
                                                     {"name", "Crab cannon"},
                                                     {"stats", record({{"dmg", "9"}})},
                                                     {"descriptionTemplate", Game_NativeMethod(WeaponDescription)}})}));
    Game_SetGlobal("singleUseOptionTemplates", Array({}));
    Game_SetGlobal("names",
                   Array({record({{"index", "dmg"}, {"name", "Damage"}}), record({{"index", 2}, {"name", "Common"}}),
                          record({{"index", Array({crab})}, {"name", "Crab"}})}));
    Game_SetGlobal("enemyTemplates",
                   Array({record({{"index", Array({crab, 0})}, {"name", "Crab"}, {"description", "Pinches"}})}));
    Game_SetGlobal("mail", Array({record({{"pid", "Content_Patch_1"}, {"subject", "New"}, {"body", "Body"}}),
                                  record({{"pid", "news"},
                                          {"url", "https://example.org"},
                                          {"subject", "News"},
                                          {"body", "Read"},
                                          {"buttonLabel", "Go"}})}));
}

// Every localised text of the templates, in one line.
std::string TemplateTexts()
{
    auto at = [](const char* table, int i) { return Element(Game_Global(table), i); };
    const Value perk = Member(Game_Global("perkDefinitions"), "air");
    std::string out;
    for (const Value& v :
         {Member(at("characterTemplates", 0), "name"), Member(at("characterTemplates", 0), "perkDescription"),
          Member(at("quests", 0), "description"), Member(at("quests", 1), "description"), Member(perk, "name"),
          Member(perk, "description"), Member(at("weaponTemplates", 0), "name"),
          Member(at("weaponTemplates", 0), "description"), Member(at("names", 0), "name"),
          Member(at("names", 1), "name"), Member(at("names", 2), "name"), Member(at("enemyTemplates", 0), "name"),
          Member(at("enemyTemplates", 0), "description"), Member(at("mail", 0), "subject"),
          Member(at("mail", 0), "body"), Member(at("mail", 1), "subject"), Member(at("mail", 1), "body"),
          Member(at("mail", 1), "buttonLabel")})
        out += (out.empty() ? "" : "|") + Text(v);
    return out;
}

TEST(LocTemplates, SwitchesInAnyOrderGiveTheSameTexts)
{
    TempSaveArea area;
    ASSERT_TRUE(RunLayer([&] {
        area.Write("lang/de.json", kGerman);
        area.Write("lang/fr.json", kFrench);
        Game_Call("locInit");
        BuildTemplates();
        const std::string english = "Gunman|Never misses|Freeze 7 enemies|Plain quest|Airbound|25% more damage|"
                                    "Crab cannon|built with 9|Damage|Common|Crab|Crab|Pinches|New|Body|News|Read|Go";
        const std::string german = "Schütze|Trifft immer|Friere 7 Gegner ein|Plain quest|Luft|[c_lime]25%[/c] mehr|"
                                   "Krabbenkanone|built with 9|Schaden|Gewöhnlich|Krabbe|Krabbe|Zwickt|Neu|Text|"
                                   "Nachricht|Lies|Los";
        const std::string french = "Tireur|Never misses|Gelez 7 ennemis|Plain quest|Airbound|25% more damage|"
                                   "Crab cannon|built with 9|Damage|Common|Crabe|Crabe|Pinches|New|Body|News|Read|Go";
        Game_Call("locApplyLanguage", {Index("de")});
        EXPECT_EQ(TemplateTexts(), german);
        Game_Call("locRefreshTemplates");
        EXPECT_EQ(TemplateTexts(), german); // refreshing twice changes nothing
        Game_Call("locApplyLanguage", {Index("fr")});
        EXPECT_EQ(TemplateTexts(), french); // from the saved English, never from the German
        Game_Call("locApplyLanguage", {Index("en")});
        EXPECT_EQ(TemplateTexts(), english);
        Game_Call("locApplyLanguage", {Index("fr")});
        EXPECT_EQ(TemplateTexts(), french);
        Game_Call("locApplyLanguage", {Index("pl")}); // no file: the saved English texts again
        EXPECT_EQ(TemplateTexts(), english);
        EXPECT_EQ(Text(Member(Element(Game_Global("characterTemplates"), 0), "_default_name")), "Gunman");
        EXPECT_FALSE(bool(Game_Builtin("variable_struct_exists",
                                       {Element(Game_Global("weaponTemplates"), 0), "_default_description"})));
    }));
}

TEST(LocTemplates, NothingChangesBeforeTheCharacterTable)
{
    TempSaveArea area;
    ASSERT_TRUE(RunLayer([&] {
        area.Write("lang/de.json", kGerman);
        Game_Call("locInit");
        BuildTemplates(false); // every table but the characters'
        Game_Call("locApplyLanguage", {Index("de")});
        EXPECT_EQ(Text(Member(Element(Game_Global("names"), 0), "name")), "Damage");
        EXPECT_FALSE(bool(Game_Builtin("variable_struct_exists", {Element(Game_Global("names"), 0), "_default_name"})));
    }));
}

std::string g_locale;
std::string Locale() { return g_locale; }

TEST(LocInitialLanguage, SteamOrTheSystemPicksTheCode)
{
    ASSERT_TRUE(RunLayer([] {
        SystemInfoProvider provider = SystemInfo_Provider();
        provider.localeName = Locale;
        SystemInfo_SetProvider(&provider);
        const std::pair<const char*, const char*> steam[] = {{"schinese", "zh-cn"},
                                                             {"tchinese", "zh-tw"},
                                                             {"latam", "es-419"},
                                                             {"koreana", "ko"},
                                                             {"brazilian", "pt"},
                                                             {"EN-GB", "en"},
                                                             {"zh-hk", "zh-tw"},
                                                             {"zh-mo", "zh-tw"},
                                                             {"zh-sg", "zh-cn"},
                                                             {"es-mx", "es-419"},
                                                             {"es", "es-es"},
                                                             {"3", "de"},
                                                             {"12", "en"},
                                                             {"2", "en"},
                                                             {"17", "en"},
                                                             {"15", "zh-cn"},
                                                             {"", "en"},
                                                             {"klingon", "en"},
                                                             {"nb", "no"},
                                                             {"Dutch", "nl"}};
        for (const auto& [language, code] : steam) {
            Steam_SetRunning(true, language);
            g_locale = "fr_FR.UTF-8"; // not read while Steam runs
            EXPECT_EQ(Text(Game_Call("locInitialLanguageCode")), code) << language;
        }
        Steam_SetRunning(false);
        const std::pair<const char*, const char*> system[] = {
            {"de_DE.UTF-8", "de"}, {"nb_NO", "no"}, {"fi_FI", "en"}, {"C", "en"}, {"ja_JP.UTF-8", "ja"}};
        for (const auto& [locale, code] : system) {
            g_locale = locale;
            EXPECT_EQ(Text(Game_Call("locInitialLanguageCode")), code) << locale;
        }
        SystemInfo_SetProvider(nullptr);
    }));
}

} // namespace
