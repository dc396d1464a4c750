// Script values as JSON trees (json-c) and back, with the text encodings of values JSON
// cannot hold: "@i64@%llx$i64$", "@@infinity$$", "@@-infinity$$", "@@nan$$" and "@ref ".
//
// The encoder holds "DsMutex" at every level and cuts cycles through the shared visit set
// (a container met again on its own path becomes null). Filters, the keep-strings flag and
// the last error are main-thread state, saved and restored around each builtin call.
#pragma once

#include <cstdint>

struct RValue;
struct json_object;
class CInstance;

// The JSON tree of a value; the caller releases it with json_object_put. key is what the
// stringify filter is given (null for the empty text).
json_object* JSON_FromRValue(const char* key, RValue* value);
// Writes the script value of a tree (null is JSON null) into result, filtering children
// before their parent.
void JSON_ToRValue(RValue* result, const char* key, json_object* tree);
// True, with out set, when the text is one of the special encodings.
bool JSON_DecodeSpecialString(RValue* out, const char* text);
// Decodes one "@ref " text into result (undefined when it names no reference type).
void JSON_DecodeRef(RValue* result, const char* text);
// Parses text for engine code: false, with the last error set, on malformed text or (strict)
// text after the value. A null text gives true and undefined.
bool JSON_Parse(RValue* result, const char* text);
const char* JSON_GetLastError();

// Strict: only white space may follow the parsed value (the game's options decide).
void JSON_SetStrict(bool strict);
bool JSON_IsStrict();

// The text of a tree in the library's form (0 plain, 1 spaced, 2 pretty); null gives "null".
const char* JSON_TreeText(json_object* tree, int flags);

// A tree released when the scope ends, errors included.
struct JsonOwnedTree {
    json_object* tree;
    ~JsonOwnedTree();
};

void F_JsonStringify(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JsonParse(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
