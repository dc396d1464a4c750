// Language objects and string groups: `cmn_loc_lang` owns its groups, its
// decoded maps and its plural rules; `cmn_loc_group` owns its format cache and,
// when it made it, its map. Invariants: a group registered through add_group or
// the group resolution is in `group_list` once and in `group_map` under its
// name; `destroy` is the only release and runs once per object; a destroyed
// group's `format_cache` is -1 (the lookups rely on that to leave it alone).
#include "libs/loc/loc.h"
#include "libs/loc/rules.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(name, group_list, group_map, owned_maps, plural_rules, owns_map, map, format_cache, func, destroy, print,
         set_plural_rules, add_group, get_group, set, get)
KRS_VARS(get_ext, cmn_loc_current, cmn_loc_lang___print_buf)
KRS_BUILTINS(ds_map_create, ds_map_destroy, ds_map_exists, ds_map_find_value, ds_map_set, ds_list_create,
             ds_list_destroy, ds_list_add, ds_list_size, ds_list_find_value, buffer_create, buffer_seek, buffer_write,
             buffer_read, json_encode, show_debug_message)

// Group resolution: the language's group of that name, made (empty, owning
// its map) and registered when missing.
Value ResolveGroup(const Value& lang, const Value& groupName)
{
    Value group = ds_map_find_value(Of(lang)[var::group_map], groupName);
    if (!group.IsUndefined()) return group;
    group = New(cmn_loc_group, groupName);
    ds_list_add(Of(lang)[var::group_list], group);
    ds_map_set(Of(lang)[var::group_map], groupName, group);
    return group;
}

} // namespace KRS_FILE

namespace loc {
Value GroupOf(const Value& lang, const Value& groupName) { return KRS_FILE::ResolveGroup(lang, groupName); }
} // namespace loc

// ---- cmn_loc_lang --------------------------------------------------------------------

KRS_CONSTRUCTOR(cmn_loc_lang, name)
{
    KRS_LINE(1);
    InitStatic(var::name, undefined);
    InitStatic(var::group_list, undefined);
    InitStatic(var::group_map, undefined);
    InitStatic(var::owned_maps, undefined);
    InitStatic(var::plural_rules, undefined);
    InitStatic(var::destroy, MethodOf(cmn_loc_lang_destroy, nullptr));
    InitStatic(var::print, MethodOf(cmn_loc_lang_print, nullptr));
    InitStatic(var::set_plural_rules, MethodOf(cmn_loc_lang_set_plural_rules, nullptr));
    InitStatic(var::add_group, MethodOf(cmn_loc_lang_add_group, nullptr));
    InitStatic(var::get_group, MethodOf(cmn_loc_lang_get_group, nullptr));
    KRS_LINE(2);
    self[var::plural_rules] = ds_map_create();
    self[var::owned_maps] = ds_list_create();
    self[var::group_map] = ds_map_create();
    self[var::group_list] = ds_list_create();
    self[var::name] = name;
    return undefined;
}

KRS_FUNCTION(cmn_loc_lang_destroy)
{
    KRS_LINE(10);
    Value n = ds_list_size(self[var::group_list]);
    for (Value i = 0; i < n; i += 1) {
        Value group = ds_list_find_value(self[var::group_list], i);
        loc::CallOn(group, Of(group)[var::destroy]);
    }
    KRS_LINE(14);
    ds_list_destroy(self[var::group_list]);
    ds_map_destroy(self[var::group_map]);
    KRS_LINE(16);
    Value m = ds_list_size(self[var::owned_maps]);
    for (Value i = 0; i < m; i += 1) ds_map_destroy(ds_list_find_value(self[var::owned_maps], i));
    KRS_LINE(18);
    ds_list_destroy(self[var::owned_maps]);
    ds_map_destroy(self[var::plural_rules]);
    return undefined;
}

// One line per group: name, ": ", the map as JSON, a line feed.
KRS_FUNCTION(cmn_loc_lang_print)
{
    KRS_LINE(24);
    if (global[var::cmn_loc_lang___print_buf] == -1) global[var::cmn_loc_lang___print_buf] = buffer_create(1024, 1, 1);
    Value buf = global[var::cmn_loc_lang___print_buf];
    KRS_LINE(26);
    buffer_seek(buf, loc::kSeekStart, 0);
    for (Value i = 0; i < ds_list_size(self[var::group_list]); i += 1) {
        KRS_LINE(28);
        Value group = ds_list_find_value(self[var::group_list], i);
        buffer_write(buf, loc::kText, Of(group)[var::name]);
        buffer_write(buf, loc::kText, KRS_TEXT(": "));
        buffer_write(buf, loc::kText, json_encode(Of(group)[var::map]));
        buffer_write(buf, loc::kU8, 10);
    }
    KRS_LINE(34);
    buffer_write(buf, loc::kU8, 0);
    buffer_seek(buf, loc::kSeekStart, 0);
    return buffer_read(buf, loc::kString);
}

KRS_FUNCTION(cmn_loc_lang_set_plural_rules, text)
{
    KRS_LINE(40);
    cmn_loc_plural_parse_lines(text, self[var::plural_rules]);
    return undefined;
}

KRS_FUNCTION(cmn_loc_lang_add_group, group)
{
    KRS_LINE(45);
    Value groupName = Of(group)[var::name];
    if (ds_map_exists(self[var::group_map], groupName)) return false;
    KRS_LINE(47);
    ds_list_add(self[var::group_list], group);
    ds_map_set(self[var::group_map], groupName, group);
    return true;
}

KRS_FUNCTION(cmn_loc_lang_get_group, groupName)
{
    KRS_LINE(53);
    return ResolveGroup(loc::SelfValue(), groupName);
}

// ---- cmn_loc_group -------------------------------------------------------------------

KRS_CONSTRUCTOR(cmn_loc_group, groupName, givenMap)
{
    KRS_LINE(60);
    InitStatic(var::name, undefined);
    InitStatic(var::owns_map, undefined);
    InitStatic(var::map, undefined);
    InitStatic(var::format_cache, undefined);
    InitStatic(var::func, undefined);
    InitStatic(var::destroy, MethodOf(cmn_loc_group_destroy, nullptr));
    InitStatic(var::set, MethodOf(cmn_loc_group_set, nullptr));
    InitStatic(var::get, MethodOf(cmn_loc_group_get, nullptr));
    InitStatic(var::get_ext, MethodOf(cmn_loc_group_get_ext, nullptr));
    KRS_LINE(61);
    self[var::format_cache] = ds_map_create();
    self[var::name] = groupName;
    KRS_LINE(63);
    if (givenMap.IsUndefined()) {
        self[var::owns_map] = true;
        self[var::map] = ds_map_create();
    } else {
        self[var::owns_map] = false;
        self[var::map] = givenMap;
    }
    KRS_LINE(70);
    // Made once per group: every lookup through `func` reuses it.
    self[var::func] = MethodOf(cmn_loc_group_get, AsObject(krs_frame.self));
    return undefined;
}

KRS_FUNCTION(cmn_loc_group_destroy)
{
    KRS_LINE(75);
    if (self[var::owns_map]) {
        ds_map_destroy(self[var::map]);
        self[var::map] = -1;
    }
    KRS_LINE(79);
    ds_map_destroy(self[var::format_cache]);
    self[var::format_cache] = -1;
    return undefined;
}

KRS_FUNCTION(cmn_loc_group_set, key, text)
{
    KRS_LINE(85);
    ds_map_set(self[var::map], key, text);
    return undefined;
}

// ---- Entry points and the warning hook ------------------------------------------------

KRS_FUNCTION(cmn_loc_get_group, groupName)
{
    KRS_LINE(92);
    return ResolveGroup(global[var::cmn_loc_current], groupName);
}

KRS_FUNCTION(cmn_loc_get_func, groupName)
{
    KRS_LINE(97);
    Value group = ResolveGroup(global[var::cmn_loc_current], groupName);
    return Of(group)[var::func];
}

KRS_FUNCTION(cmn_loc_on_warn_default, text)
{
    KRS_LINE(102);
    show_debug_message(KRS_TEXT("[CmnLoc][WARN] ") + text);
    return undefined;
}

} // namespace game
