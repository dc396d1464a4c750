// Helpers of the localisation library's tests: calls of method values and
// members, strings and arrays as the tests write them, run inside a booted game.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/scripts/game_boot.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

namespace loctest {

using krs::Value;

inline std::string Text(const Value& v)
{
    const char* text = RValue_StringText(&v.raw);
    return text ? text : "<not a string>";
}

// Runs the body in a booted game; a script error it raises fails the test with its message.
inline bool RunBooted(const std::function<void()>& body)
{
    return Game_RunBooted([&] {
        try {
            body();
        } catch (DVKRSException& e) {
            ADD_FAILURE() << "script error: " << e.Message();
        }
    });
}

// Calls a method value (a bound method keeps its self; an unbound one runs on `self`).
inline Value CallValue(const Value& callee, const std::vector<Value>& args = {}, const Value* self = nullptr)
{
    std::vector<RValue*> argv;
    for (const Value& a : args) argv.push_back(const_cast<RValue*>(&a.raw));
    Value result;
    CInstance* global = AsSelf(g_GlobalObject);
    CInstance* target = self && self->Kind() == VALUE_OBJECT ? AsSelf(self->raw.obj) : global;
    Method_CallValue(target, global, &result.raw, int32_t(argv.size()), &callee.raw, argv.data());
    return result;
}

// `new Name(args...)` of a game constructor.
inline Value New(const char* name, const std::vector<Value>& args = {})
{
    std::vector<RValue*> argv;
    for (const Value& a : args) argv.push_back(const_cast<RValue*>(&a.raw));
    Value object, ignored;
    RValue_InitNewStruct(&object.raw);
    g_NewDepth = 1;
    Game_Script(name)(AsSelf(object.raw.obj), AsSelf(g_GlobalObject), &ignored.raw, int32_t(argv.size()), argv.data());
    return object;
}

// A member of a struct value.
inline Value Member(const Value& target, const char* name)
{
    Value out;
    Variable_GetFromValue(&target.raw, Variable_FindSlotByName(nullptr, name), ARRAY_INDEX_NONE, &out.raw, false,
                          false);
    return out;
}
inline void SetMember(const Value& target, const char* name, const Value& value)
{
    Variable_SetOnValue(&target.raw, Variable_FindSlotByName(nullptr, name), ARRAY_INDEX_NONE, &value.raw);
}

// `target.method(args...)`.
inline Value CallMethod(const Value& target, const char* method, const std::vector<Value>& args = {})
{
    return CallValue(Member(target, method), args, &target);
}

// An array of values, made in the running game.
inline Value Array(const std::vector<Value>& items)
{
    std::vector<RValue*> raw;
    for (const Value& v : items) raw.push_back(const_cast<RValue*>(&v.raw));
    Value array;
    Array_FromValues(&array.raw, AsObject(AsSelf(g_GlobalObject)), int32_t(raw.size()), raw.data());
    return array;
}

inline int Length(const Value& array) { return Game_Builtin("array_length", {array}).Int(); }
inline Value Element(const Value& array, int i) { return Game_Builtin("array_get", {array, i}); }

// The pieces of a parsed message as text: strings quoted, numbers bare, blocks in brackets.
inline std::string Describe(const Value& v)
{
    switch (v.Kind()) {
    case VALUE_STRING: return "'" + Text(v) + "'";
    case VALUE_ARRAY: {
        std::string out = "[";
        for (int i = 0; i < Length(v); ++i) out += (i ? ", " : "") + Describe(Element(v, i));
        return out + "]";
    }
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_BOOL: return bool(v) ? "true" : "false";
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", v.Real());
        return text;
    }
    }
}

} // namespace loctest
