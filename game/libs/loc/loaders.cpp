// The string table loaders: JSON (one language per text or per folder), INI
// text and grids/CSV (one language per column) turned into new languages.
// Invariants: a loader never reads or changes the current language and sets
// no plural rules; what it builds belongs to the languages it returns (the
// JSON loaders' decoded maps through `owned_maps`); the INI line buffer is the
// one global buffer, made by the first INI load and kept for the run.
#include "libs/loc/loc.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(group_list, group_map, owned_maps, map, add_group, cmn_loc_on_warn, cmn_loc_ini_buffer,
         cmn_loc_csv_context_column, cmn_loc_csv_group_in_context, cmn_loc_csv_group_suffix)
KRS_BUILTINS(json_decode, json_parse, ds_map_destroy, ds_map_size, ds_map_exists, ds_map_is_map, ds_map_find_value,
             ds_map_set, ds_map_copy, ds_map_keys_to_array, ds_list_add, array_length, array_push, array_create)
KRS_BUILTINS(file_find_first, file_find_next, file_find_close, filename_change_ext, file_text_open_from_string,
             file_text_eof, file_text_read_string, file_text_readln, file_text_close, buffer_create, buffer_seek,
             buffer_write, buffer_tell, buffer_peek)
KRS_BUILTINS(buffer_read, string_ord_at, string_length, string_copy, string_char_at, is_string, load_csv, ds_grid_width,
             ds_grid_height, ds_grid_get, ds_grid_value_x, ds_grid_destroy)

void Warn(const Value& text) { Call(global[var::cmn_loc_on_warn], text); }

// json_decode answers a map for any text: another value, or text that does not
// parse, comes wrapped under the single key "default". A JSON object is text
// whose first non-blank character opens an object and that did not come back
// wrapped as the unparsed text itself.
Value DecodeObject(const Value& text)
{
    if (!is_string(text)) return undefined;
    const Value n = string_length(text);
    Value i = 1;
    while (i <= n) {
        const Value c = string_ord_at(text, i);
        if (c != 32 && c != 9 && c != 10 && c != 13) break;
        i += 1;
    }
    if (i > n || string_ord_at(text, i) != 123) return undefined;
    Value decoded = json_decode(text);
    if (ds_map_size(decoded) == 1 && ds_map_exists(decoded, KRS_TEXT("default"))) {
        const Value wrapped = ds_map_find_value(decoded, KRS_TEXT("default"));
        if (is_string(wrapped) && wrapped == text) {
            ds_map_destroy(decoded);
            return undefined;
        }
    }
    return decoded;
}

} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_load_json_file, path)
{
    KRS_LINE(1);
    Value content = cmn_loc_std_file_getContent(path);
    if (content.IsUndefined()) return undefined;
    return cmn_loc_load_json_string(content);
}

KRS_FUNCTION(cmn_loc_load_json_string, text)
{
    KRS_LINE(5);
    Value decoded = DecodeObject(text);
    if (decoded.IsUndefined()) return undefined;
    return cmn_loc_load_map(decoded, true);
}

KRS_FUNCTION(cmn_loc_load_map, source, owns)
{
    KRS_LINE(9);
    if (owns.IsUndefined()) owns = false;
    Value lang = New(cmn_loc_lang);
    if (owns) ds_list_add(Of(lang)[var::owned_maps], source);
    KRS_LINE(12);
    Value keys = ds_map_keys_to_array(source);
    Value n = array_length(keys);
    for (Value i = 0; i < n; i += 1) {
        KRS_LINE(14);
        Value key = At(keys, i);
        Value value = ds_map_find_value(source, key);
        Value group;
        if (owns) {
            // A decoded member that holds no object has no texts to give: passed over.
            if (!ds_map_is_map(source, key)) {
                Warn(KRS_TEXT("Group \"") + key + KRS_TEXT("\" is not an object - skipped"));
                continue;
            }
            group = New(cmn_loc_group, key, value);
        } else {
            group = New(cmn_loc_group, key);
            ds_map_copy(Of(group)[var::map], value);
        }
        KRS_LINE(21);
        ds_list_add(Of(lang)[var::group_list], group);
        ds_map_set(Of(lang)[var::group_map], key, group);
    }
    return lang;
}

KRS_FUNCTION(cmn_loc_load_json_folder, path)
{
    KRS_LINE(25);
    Value lang = New(cmn_loc_lang);
    for (Value mask = 0; mask < 4; mask += 1) {
        KRS_LINE(27);
        Value name = file_find_first(path + KRS_TEXT("/*.json"), mask);
        while (name != KRS_TEXT("")) {
            KRS_LINE(29);
            Value decoded = DecodeObject(cmn_loc_std_file_getContent(path + KRS_TEXT("/") + name));
            if (!decoded.IsUndefined()) {
                Value group = New(cmn_loc_group, filename_change_ext(name, KRS_TEXT("")), decoded);
                loc::CallOn(lang, Of(lang)[var::add_group], group);
                ds_list_add(Of(lang)[var::owned_maps], decoded);
            } else {
                Warn(KRS_TEXT("Failed to load \"") + name + KRS_TEXT("\" - invalid JSON"));
            }
            KRS_LINE(37);
            name = file_find_next();
        }
        file_find_close();
    }
    return lang;
}

KRS_FUNCTION(cmn_loc_load_ini_string, text)
{
    KRS_LINE(42);
    Value file = file_text_open_from_string(text);
    Value lang = New(cmn_loc_lang);
    Value group = loc::GroupOf(lang, KRS_TEXT(""));
    bool beforeSections = true;
    bool jsonValues = false;
    KRS_LINE(46);
    Value buf = global[var::cmn_loc_ini_buffer];
    if (buf == -1) {
        buf = buffer_create(1024, 1, 1);
        global[var::cmn_loc_ini_buffer] = buf;
    }
    while (!file_text_eof(file)) {
        KRS_LINE(51);
        Value line = file_text_read_string(file);
        file_text_readln(file);
        buffer_seek(buf, loc::kSeekStart, 0);
        buffer_write(buf, loc::kString, line);
        Value end = buffer_tell(buf) - 1;
        KRS_LINE(56);
        Value pos = 0;
        Value c = 0;
        while (pos < end) {
            c = buffer_peek(buf, pos, loc::kU8);
            if (c != 32 && c != 9) break;
            pos += 1;
        }
        if (pos >= end) continue;
        KRS_LINE(63);
        if (c == 35 || c == 59) {
            if (beforeSections && cmn_loc_std_string_pos_ext(line, KRS_TEXT("cmnLoc:json"), undefined) != -1)
                jsonValues = true;
            continue;
        }
        if (c == 91) {
            KRS_LINE(68);
            buffer_seek(buf, loc::kSeekStart, pos + 1);
            Value rest = buffer_read(buf, loc::kString);
            Value close = cmn_loc_std_string_pos_ext(rest, KRS_TEXT("]"), undefined);
            if (close < 0) continue;
            group = loc::GroupOf(lang, cmn_loc_std_string_substring(rest, 0, close));
            beforeSections = false;
            continue;
        }
        KRS_LINE(75);
        buffer_seek(buf, loc::kSeekStart, pos);
        Value rest = buffer_read(buf, loc::kString);
        Value eq = cmn_loc_std_string_pos_ext(rest, KRS_TEXT("="), undefined);
        if (eq < 0) continue;
        Value key = cmn_loc_std_StringTools_rtrim(cmn_loc_std_string_substring(rest, 0, eq));
        Value value = cmn_loc_std_StringTools_trim(cmn_loc_std_string_substring(rest, eq + 1, undefined));
        c = string_ord_at(value, 1);
        KRS_LINE(82);
        if (jsonValues) {
            if (c == 34) {
                try {
                    value = json_parse(value);
                } catch (const DVKRSException&) {
                    // Not JSON after all: the value stays as written.
                }
            }
        } else if (c == 34 || c == 39) {
            Value q = cmn_loc_std_string_last_pos(value, c == 34 ? KRS_TEXT("\"") : KRS_TEXT("'"), undefined);
            if (q > 0) value = cmn_loc_std_string_substring(value, 1, q);
        }
        KRS_LINE(93);
        Value groupMap = Of(group)[var::map];
        Value old = ds_map_find_value(groupMap, key);
        if (!old.IsUndefined())
            ds_map_set(groupMap, key, old + KRS_TEXT("\n") + value);
        else
            ds_map_set(groupMap, key, value);
    }
    KRS_LINE(99);
    file_text_close(file);
    return lang;
}

KRS_FUNCTION(cmn_loc_load_ini_file, path)
{
    KRS_LINE(103);
    Value content = cmn_loc_std_file_getContent(path);
    if (content.IsUndefined()) return undefined;
    return cmn_loc_load_ini_string(content);
}

KRS_FUNCTION(cmn_loc_load_grid, grid, languages)
{
    KRS_LINE(108);
    Value context = global[var::cmn_loc_csv_context_column];
    Value suffix = global[var::cmn_loc_csv_group_suffix];
    Value suffixLength = string_length(suffix);
    const bool headerLayout = context && global[var::cmn_loc_csv_group_in_context];
    KRS_LINE(112);
    Value keyColumn = headerLayout ? 0 : 1;
    Value firstLanguageColumn = context ? keyColumn + 2 : keyColumn + 1;
    Value width = ds_grid_width(grid);
    Value result = ArrayOf();
    Value columns = ArrayOf();
    KRS_LINE(117);
    if (languages.IsUndefined()) {
        for (Value col = firstLanguageColumn; col < width; col += 1) {
            array_push(result, New(cmn_loc_lang, ds_grid_get(grid, col, 0)));
            array_push(columns, col);
        }
    } else {
        Value n = array_length(languages);
        for (Value i = 0; i < n; i += 1) {
            KRS_LINE(124);
            Value element = At(languages, i);
            Value col;
            if (is_string(element)) {
                col = ds_grid_value_x(grid, firstLanguageColumn, 0, width - 1, 0, element);
                if (col < 0) continue;
            } else {
                col = element;
                if (!(col >= 0 && col < width)) continue;
            }
            array_push(result, New(cmn_loc_lang, ds_grid_get(grid, col, 0)));
            array_push(columns, col);
        }
    }
    KRS_LINE(136);
    Value count = array_length(result);
    if (count == 0) return result;
    Value maps = array_create(count, undefined);
    Value current;
    Value groupName;
    Value height = ds_grid_height(grid);
    KRS_LINE(142);
    if (headerLayout && height > 1 && ds_grid_get(grid, keyColumn, 1) != KRS_TEXT("")) {
        for (Value k = 0; k < count; k += 1) At(maps, k) = Of(loc::GroupOf(At(result, k), KRS_TEXT("")))[var::map];
        current = KRS_TEXT("");
        groupName = KRS_TEXT("");
    }
    for (Value row = 1; row < height; row += 1) {
        KRS_LINE(148);
        Value key = ds_grid_get(grid, keyColumn, row);
        Value g;
        bool header = false;
        if (headerLayout) {
            header = key == KRS_TEXT("");
            if (header) {
                g = ds_grid_get(grid, 1, row);
                if (g == KRS_TEXT("")) g = undefined;
            }
        } else {
            g = ds_grid_get(grid, 0, row);
            if (g == KRS_TEXT("") && key == KRS_TEXT("")) continue;
        }
        KRS_LINE(161);
        if (!g.IsUndefined() && g != current) {
            current = g;
            groupName = g;
            if (suffixLength > 0) {
                Value start = string_length(groupName) - suffixLength;
                if (start >= 0 && string_copy(groupName, start + 1, suffixLength) == suffix)
                    groupName = string_copy(groupName, 1, start);
            }
            for (Value k = 0; k < count; k += 1) At(maps, k) = Of(loc::GroupOf(At(result, k), groupName))[var::map];
        }
        if (header) continue;
        KRS_LINE(173);
        // A text row before any group (row 1 empty in the header layout) has no group: passed over.
        for (Value k = 0; k < count; k += 1) {
            Value target = At(maps, k);
            if (target.IsUndefined()) continue;
            ds_map_set(target, key, ds_grid_get(grid, At(columns, k), row));
        }
    }
    return result;
}

KRS_FUNCTION(cmn_loc_load_csv_file, path, languages)
{
    KRS_LINE(182);
    Value grid = load_csv(path);
    if (grid == -1) return ArrayOf();
    Value result = cmn_loc_load_grid(grid, languages);
    ds_grid_destroy(grid);
    return result;
}

} // namespace game
