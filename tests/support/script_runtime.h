// Puts the script runtime in the state in which raised errors become script
// exceptions, as after start-up: this thread is the main thread and the variable
// tables exist.
#pragma once

#include "platform/threads.h"
#include "script/value.h"
#include "script/variable_names.h"

inline void ScriptTest_ThrowErrors()
{
    Thread_TagAsMain();
    if (!g_VariableNames.nameMap.entries)
        Variable_ResetNames(0, 64);
}

#include <string>
#include <utility>

#include "script/errors.h"

// The message of the script error that body raised, or "" when it raised none.
template <typename F>
std::string ScriptTest_RaisedBy(F&& body)
{
    ScriptTest_ThrowErrors();
    try {
        std::forward<F>(body)();
    } catch (DVKRSException& e) {
        return e.Message();
    }
    return "";
}

// Values for tables of cases.
inline RValue TestValue_Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

inline RValue TestValue_Bool(bool b)
{
    RValue v;
    RValue_InitBool(&v, b);
    return v;
}

// A value of the kind with a zero payload (a missing string, array or object).
inline RValue TestValue_Kind(uint32_t kind)
{
    RValue v;
    v.i64 = 0;
    v.flags = 0;
    v.kind = kind;
    return v;
}

#include "script/calls.h"
#include "script/string.h"

inline RValue TestValue_String(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text);
    return v;
}

// A new plain struct (the caller's reference; tests leave it to the collector).
inline RValue TestValue_NewStruct()
{
    RValue v;
    RValue_InitNewStruct(&v);
    return v;
}
