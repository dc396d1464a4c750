// The game's localisation layer (the loc functions of Loc_Stuff): the table of
// supported languages with their fonts, switching the current language (fonts
// remapped in the text renderer, "lang/<code>.json" loaded, template tables
// re-localised, cached texts flushed), the starting language from Steam or the
// system, and the texts several screens share. Invariants: `languages` keeps
// its fourteen records once built; `cmn_loc_current` always holds a language
// (a missing or broken file gives an empty one); every template member that is
// localised keeps its first text under "_default_" + member, and every refresh
// translates from that text.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "libs/loc/loc.h"
#include "script/string.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(locApplyLanguage, locRefreshTemplates)
namespace KRS_FILE {
KRS_VARS(languages, languageIndex, locFont, locFontTiny, locFontBig, cmn_loc_current, code, name, font, fontTiny,
         fontBig, destroy, get_ext, divurari_super_glyph_copy_all, divurari_font_set_remap, divurari_flush_everything)
KRS_VARS(characterTemplates, arenaTemplates, quests, boneshop_templates, perkDefinitions, weaponTemplates,
         singleUseOptionTemplates, names, enemyTemplates, mail, pid, descArgsFn, descriptionArgs, descriptionTemplate,
         stats, index)
KRS_VARS(object, MailIsUrl)
KRS_ASSETS(fntDefault, fntTiny, fntBig, fnt_asia_Default, fnt_asia_Tiny, fnt_asia_Big, fnt_ko_Default, fnt_ko_Tiny,
           fnt_ko_Big)
KRS_BUILTINS(array_length, array_push, font_get_name, file_exists, is_struct, is_array, is_string, string_lower,
             variable_global_exists, variable_struct_exists, variable_struct_get, variable_struct_set,
             variable_struct_get_names, object_get_name)
KRS_BUILTINS(ds_map_create, ds_map_set, ds_map_exists, ds_map_find_value, ds_map_destroy, steam_initialised,
             steam_current_game_language, os_get_language)

Value LanguageRecord(const char* langCode, const char* langName, const Value& regular, const Value& tiny,
                     const Value& big)
{
    Value record = NewStruct();
    Of(record)[var::code] = langCode;
    Of(record)[var::name] = langName;
    Of(record)[var::font] = regular;
    Of(record)[var::fontTiny] = tiny;
    Of(record)[var::fontBig] = big;
    return record;
}

// Font families: the game's own, the one Japanese and Chinese share, Korean's.
enum Family { Game, Asia, Korean };
struct LanguageRow {
    const char* code;
    const char* name;
    Family family;
};
constexpr LanguageRow kLanguageRows[] = {
    {"en", "English", Game},     {"fr", "Français", Game},         {"it", "Italiano", Game},
    {"de", "Deutsch", Game},     {"es-es", "Español (ES)", Game},  {"zh-cn", "简体中文", Asia},
    {"ru", "Русский", Game},     {"es-419", "Español (LA)", Game}, {"pt", "Português", Game},
    {"ja", "日本語", Asia},      {"ko", "한국어", Korean},         {"pl", "Polski", Game},
    {"zh-tw", "繁體中文", Asia}, {"uk", "Українська", Game},
};
// The menu order, independent of the order the records are written in.
constexpr const char* kMenuOrder[] = {"en",     "fr", "it", "de", "es-es", "zh-cn", "ru",
                                      "es-419", "pt", "ja", "ko", "pl",    "zh-tw", "uk"};

Value NewLanguageRecord(const LanguageRow& row)
{
    switch (row.family) {
    case Asia: return LanguageRecord(row.code, row.name, fnt_asia_Default, fnt_asia_Tiny, fnt_asia_Big);
    case Korean: return LanguageRecord(row.code, row.name, fnt_ko_Default, fnt_ko_Tiny, fnt_ko_Big);
    case Game: break;
    }
    return LanguageRecord(row.code, row.name, fntDefault, fntTiny, fntBig);
}

// Points the markup font at the current one; no remap when they are the same.
void RemapFont(const Value& base, const Value& current)
{
    const Value remap = current == base ? undefined : font_get_name(current);
    CallGlobal(var::divurari_font_set_remap, font_get_name(base), remap);
}

// Replaces the current language (the old one destroyed), then re-localises and flushes.
void MakeCurrent(const Value& lang)
{
    global[var::cmn_loc_current] = lang;
    locRefreshTemplates();
    CallGlobal(var::divurari_flush_everything);
}

void DestroyCurrent()
{
    Value current = global[var::cmn_loc_current];
    if (is_struct(current)) loc::CallOn(current, Of(current)[var::destroy]);
}

// ---- template re-localisation --------------------------------------------------------

// The member's first text, kept under "_default_" + member, looked up by key.
Value LocaliseMember(const Value& record, const Value& member, const Value& lookup, const Value& key)
{
    const Value defaultKey = KRS_TEXT("_default_") + member;
    if (!variable_struct_exists(record, defaultKey))
        variable_struct_set(record, defaultKey, variable_struct_get(record, member));
    return Call(lookup, key, variable_struct_get(record, defaultKey));
}

// The same, formatted with the values of args through the group.
Value LocaliseMemberWithArgs(const Value& record, const Value& member, const Value& group, const Value& key,
                             const Value& args)
{
    const Value defaultKey = KRS_TEXT("_default_") + member;
    if (!variable_struct_exists(record, defaultKey))
        variable_struct_set(record, defaultKey, variable_struct_get(record, member));
    return loc::CallOn(group, Of(group)[var::get_ext], key, variable_struct_get(record, defaultKey), args, undefined);
}

void Localise(const Value& record, const Value& member, const Value& lookup, const Value& key)
{
    variable_struct_set(record, member, LocaliseMember(record, member, lookup, key));
}

// Each record of an array table; a table that is no array has none.
template <class F> void ForEachRecord(const Value& table, F&& body)
{
    if (!is_array(table)) return;
    const Value n = array_length(table);
    for (Value i = 0; i < n; i += 1) body(Value(At(table, i)));
}

bool HasMember(const Value& record, const Name& member) { return bool(variable_struct_exists(record, member.Text())); }

// ---- the starting language -----------------------------------------------------------

struct LanguageAlias {
    const char* result;
    std::initializer_list<std::string_view> texts;
    std::initializer_list<int> numbers;
};
const LanguageAlias kLanguageAliases[] = {
    {"da", {"da", "danish"}, {}},
    {"de", {"de", "de-de", "deu", "german"}, {3}},
    {"en", {"en", "en-au", "en-gb", "en-in", "en-us", "eng", "english"}, {1, 12}},
    {"es-es", {"es", "es-es", "es-gq", "es-ph", "es-ad", "spa", "spanish"}, {5}},
    {"es-419", {"es-419", "es-mx", "es-la", "latam"}, {14}},
    {"fr", {"fr", "fr-fr", "fr-ca", "fra", "fre", "french"}, {13}},
    {"it", {"it", "it-ch", "it-it", "italian"}, {4}},
    {"ja", {"ja", "ja-jp", "jpn", "japanese"}, {0}},
    {"ko", {"ko", "kor", "korean", "koreana"}, {7}},
    {"no", {"nb", "norwegian"}, {}},
    {"nl", {"nl", "nl-de", "nl-nl", "dutch"}, {8}},
    {"pl", {"pl", "pl-pl", "pol", "polish"}, {}},
    {"pt", {"pt-br", "br", "bra", "brazilian"}, {}},
    {"pt", {"pt", "pt-pt", "pt-ao", "pt-cv", "pt-gw", "pt-mo", "pt-mz", "pt-st", "pt-tl", "por", "portuguese"}, {9}},
    {"ru", {"ru", "rus", "russian"}, {10}},
    {"uk", {"uk", "uk-ua", "ukrainian"}, {}},
    {"zh-cn", {"zh", "zho", "zh-cn", "zh-cns", "zh-sg", "zh-hans", "chinese", "schinese"}, {6, 15}},
    {"zh-tw",
     {"zh-cnt", "zh-tw", "zh-us", "zh-vn", "zh-id", "zh-mo", "zh-hk", "zh-bn", "zh-au", "zh-gb", "zh-ph", "zh-th",
      "zh-hant", "tchinese"},
     {11, 16}},
};

// The number a whole text spells, if it spells one.
bool TextAsNumber(const char* text, double& out)
{
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

const char* AliasResult(const char* text)
{
    double number = 0;
    const bool numeric = TextAsNumber(text, number);
    for (const LanguageAlias& alias : kLanguageAliases) {
        for (std::string_view t : alias.texts)
            if (text != nullptr && t == text) return alias.result;
        for (int n : alias.numbers)
            if (numeric && number == n) return alias.result;
    }
    return "en";
}

} // namespace KRS_FILE

KRS_FUNCTION(locInit)
{
    KRS_LINE(1);
    global[var::languages] = ArrayOf();
    global[var::languageIndex] = 0;
    KRS_LINE(3);
    Value byCode = NewStruct();
    for (const LanguageRow& row : kLanguageRows) variable_struct_set(byCode, row.code, NewLanguageRecord(row));
    KRS_LINE(6);
    for (const char* langCode : kMenuOrder) {
        if (variable_struct_exists(byCode, langCode))
            array_push(global[var::languages], variable_struct_get(byCode, langCode));
        else
            array_push(global[var::languages], LanguageRecord(langCode, langCode, fntDefault, fntTiny, fntBig));
    }
    KRS_LINE(12);
    CallGlobal(var::divurari_super_glyph_copy_all, KRS_TEXT("fnt_asia_Default"), KRS_TEXT("fntDefault"), true);
    CallGlobal(var::divurari_super_glyph_copy_all, KRS_TEXT("fnt_asia_Tiny"), KRS_TEXT("fntTiny"), true);
    CallGlobal(var::divurari_super_glyph_copy_all, KRS_TEXT("fnt_asia_Big"), KRS_TEXT("fntBig"), true);
    KRS_LINE(15);
    locApplyLanguage(0);
    return undefined;
}

KRS_FUNCTION(locApplyLanguage, langIndex)
{
    KRS_LINE(20);
    if (langIndex < 0 || !(langIndex < array_length(global[var::languages]))) langIndex = 0;
    global[var::languageIndex] = langIndex;
    KRS_LINE(23);
    Value lang = At(global[var::languages], langIndex);
    global[var::locFont] = Of(lang)[var::font];
    global[var::locFontTiny] = Of(lang)[var::fontTiny];
    global[var::locFontBig] = Of(lang)[var::fontBig];
    KRS_LINE(27);
    RemapFont(fntDefault, global[var::locFont]);
    RemapFont(fntTiny, global[var::locFontTiny]);
    RemapFont(fntBig, global[var::locFontBig]);
    KRS_LINE(30);
    Value path = KRS_TEXT("lang/") + Of(lang)[var::code] + KRS_TEXT(".json");
    if (file_exists(path)) {
        Value loaded = cmn_loc_load_json_file(path);
        if (!loaded.IsUndefined()) {
            // The new language is in hand before the old one goes.
            DestroyCurrent();
            MakeCurrent(loaded);
            return undefined;
        }
    }
    KRS_LINE(40);
    DestroyCurrent();
    MakeCurrent(New(cmn_loc_lang));
    return undefined;
}

KRS_FUNCTION(locFindLanguageIndex, langCode)
{
    KRS_LINE(45);
    Value table = global[var::languages];
    Value n = array_length(table);
    for (Value i = 0; i < n; i += 1) {
        // Exact, case-sensitive text comparison.
        const Value recordCode = Of(At(table, i))[var::code];
        if (is_string(langCode) && recordCode == langCode) return i;
    }
    return 0;
}

KRS_FUNCTION(locInitialLanguageCode)
{
    KRS_LINE(55);
    Value source = steam_initialised() ? steam_current_game_language() : os_get_language();
    Value lowered = string_lower(source);
    return AliasResult(RValue_StringText(&lowered.raw));
}

KRS_FUNCTION(locRefreshTemplates)
{
    KRS_LINE(60);
    if (!variable_global_exists(KRS_TEXT("characterTemplates"))) return undefined;
    KRS_LINE(62);
    Value lookup = cmn_loc_get_func(KRS_TEXT("Characters"));
    ForEachRecord(global[var::characterTemplates], [&](const Value& t) {
        const Value p = Of(t)[var::pid];
        Localise(t, KRS_TEXT("name"), lookup, KRS_TEXT("char_") + p + KRS_TEXT("_name"));
        Localise(t, KRS_TEXT("perkDescription"), lookup, KRS_TEXT("char_") + p + KRS_TEXT("_perk"));
    });
    KRS_LINE(68);
    lookup = cmn_loc_get_func(KRS_TEXT("Arenas"));
    ForEachRecord(global[var::arenaTemplates], [&](const Value& t) {
        const Value p = Of(t)[var::pid];
        Localise(t, KRS_TEXT("title"), lookup, KRS_TEXT("arena_") + p + KRS_TEXT("_title"));
        Localise(t, KRS_TEXT("description"), lookup, KRS_TEXT("arena_") + p + KRS_TEXT("_desc"));
    });
    KRS_LINE(74);
    lookup = cmn_loc_get_func(KRS_TEXT("Quests"));
    Value group = cmn_loc_get_group(KRS_TEXT("Quests"));
    ForEachRecord(global[var::quests], [&](const Value& q) {
        const Value key = Of(q)[var::pid] + KRS_TEXT("_desc");
        if (HasMember(q, var::descArgsFn)) {
            const Value args = loc::CallOn(q, Of(q)[var::descArgsFn]);
            variable_struct_set(q, KRS_TEXT("description"),
                                LocaliseMemberWithArgs(q, KRS_TEXT("description"), group, key, args));
        } else {
            Localise(q, KRS_TEXT("description"), lookup, key);
        }
    });
    KRS_LINE(86);
    lookup = cmn_loc_get_func(KRS_TEXT("Powerups"));
    ForEachRecord(global[var::boneshop_templates], [&](const Value& t) {
        const Value p = Of(t)[var::pid];
        Localise(t, KRS_TEXT("name"), lookup, KRS_TEXT("powerup_") + p + KRS_TEXT("_name"));
        Localise(t, KRS_TEXT("description"), lookup, KRS_TEXT("powerup_") + p + KRS_TEXT("_desc"));
    });
    KRS_LINE(92);
    lookup = cmn_loc_get_func(KRS_TEXT("Weapons"));
    group = cmn_loc_get_group(KRS_TEXT("Weapons"));
    const Value perks = global[var::perkDefinitions];
    if (is_struct(perks)) {
        const Value keys = variable_struct_get_names(perks);
        const Value n = array_length(keys);
        for (Value i = 0; i < n; i += 1) {
            KRS_LINE(99);
            const Value k = At(keys, i);
            const Value p = variable_struct_get(perks, k);
            Localise(p, KRS_TEXT("name"), lookup, KRS_TEXT("perk_") + k + KRS_TEXT("_name"));
            const Value key = KRS_TEXT("perk_") + k + KRS_TEXT("_desc");
            if (HasMember(p, var::descriptionArgs))
                variable_struct_set(
                    p, KRS_TEXT("description"),
                    LocaliseMemberWithArgs(p, KRS_TEXT("description"), group, key, Of(p)[var::descriptionArgs]));
            else
                Localise(p, KRS_TEXT("description"), lookup, key);
        }
    }
    KRS_LINE(111);
    ForEachRecord(global[var::weaponTemplates], [&](const Value& w) {
        Localise(w, KRS_TEXT("name"), lookup, object_get_name(Of(w)[var::object]) + KRS_TEXT("_name"));
        if (HasMember(w, var::descriptionTemplate))
            variable_struct_set(w, KRS_TEXT("description"),
                                loc::CallOn(w, Of(w)[var::descriptionTemplate], Of(w)[var::stats]));
    });
    KRS_LINE(118);
    ForEachRecord(global[var::singleUseOptionTemplates], [&](const Value& o) {
        Localise(o, KRS_TEXT("name"), lookup, object_get_name(Of(o)[var::object]) + KRS_TEXT("_name"));
        if (HasMember(o, var::descriptionTemplate)) {
            const Value optionStats = HasMember(o, var::stats) ? Value(Of(o)[var::stats]) : NewStruct();
            variable_struct_set(o, KRS_TEXT("description"),
                                loc::CallOn(o, Of(o)[var::descriptionTemplate], optionStats));
        }
    });
    KRS_LINE(127);
    const Value namesLookup = cmn_loc_get_func(KRS_TEXT("Names"));
    Value rarity = ds_map_create();
    ds_map_set(rarity, 2, KRS_TEXT("common"));
    ds_map_set(rarity, 1, KRS_TEXT("uncommon"));
    ds_map_set(rarity, 0, KRS_TEXT("rare"));
    ds_map_set(rarity, 3, KRS_TEXT("error"));
    ForEachRecord(global[var::names], [&](const Value& r) {
        KRS_LINE(134);
        const Value idx = Of(r)[var::index];
        if (is_string(idx)) {
            Localise(r, KRS_TEXT("name"), lookup, KRS_TEXT("statname_") + idx);
        } else if (!is_array(idx) && ds_map_exists(rarity, idx)) {
            Localise(r, KRS_TEXT("name"), lookup, KRS_TEXT("rarity_") + ds_map_find_value(rarity, idx));
        } else {
            const Value obj = is_array(idx) ? Value(At(idx, 0)) : idx;
            Localise(r, KRS_TEXT("name"), namesLookup, KRS_TEXT("name_") + object_get_name(obj));
        }
    });
    ds_map_destroy(rarity);
    KRS_LINE(146);
    if (variable_global_exists(KRS_TEXT("enemyTemplates"))) {
        lookup = cmn_loc_get_func(KRS_TEXT("Names"));
        ForEachRecord(global[var::enemyTemplates], [&](const Value& e) {
            const Value idx = Of(e)[var::index];
            const Value objName = object_get_name(is_array(idx) ? Value(At(idx, 0)) : idx);
            Localise(e, KRS_TEXT("name"), lookup, KRS_TEXT("name_") + objName);
            Localise(e, KRS_TEXT("description"), lookup, KRS_TEXT("desc_") + objName);
        });
    }
    KRS_LINE(156);
    if (variable_global_exists(KRS_TEXT("mail"))) {
        lookup = cmn_loc_get_func(KRS_TEXT("Mail"));
        ForEachRecord(global[var::mail], [&](const Value& m) {
            const Value p = string_lower(Of(m)[var::pid]);
            if (CallGlobal(var::MailIsUrl, m)) {
                Localise(m, KRS_TEXT("subject"), lookup, p + KRS_TEXT("_mail_subject"));
                Localise(m, KRS_TEXT("body"), lookup, p + KRS_TEXT("_mail_body"));
                Localise(m, KRS_TEXT("buttonLabel"), lookup, p + KRS_TEXT("_mail_button"));
            } else {
                Localise(m, KRS_TEXT("subject"), lookup, p + KRS_TEXT("_subject"));
                Localise(m, KRS_TEXT("body"), lookup, p + KRS_TEXT("_body"));
            }
        });
    }
    return undefined;
}

// ---- common texts (looked up at each call, so always the current language) ----------

KRS_FUNCTION(locLocked)
{
    KRS_LINE(175);
    return Call(cmn_loc_get_func(KRS_TEXT("Common")), KRS_TEXT("locked"), KRS_TEXT("LOCKED"));
}

KRS_FUNCTION(locCompleteQuestsToUnlock)
{
    KRS_LINE(180);
    return Call(cmn_loc_get_func(KRS_TEXT("Common")), KRS_TEXT("complete_quests_to_unlock"),
                KRS_TEXT("Complete quests to unlock"));
}

KRS_FUNCTION(locUnlockByCompleting, questName)
{
    KRS_LINE(186);
    return Call(cmn_loc_get_func(KRS_TEXT("Common")), KRS_TEXT("unlock_by_completing"),
                KRS_TEXT("unlock by completing [c_yellow]{0}"), questName);
}

KRS_FUNCTION(locUnlockUnknown)
{
    KRS_LINE(192);
    return Call(cmn_loc_get_func(KRS_TEXT("Common")), KRS_TEXT("unlock_unknown"), KRS_TEXT("unlock with quest ???"));
}

} // namespace game
