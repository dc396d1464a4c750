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
    if (!g_VariableNames.nameMap.entries) Variable_ResetNames(0, 64);
}

#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"

// A new global object as start-up makes it: in the oldest generation,
// remembered, holding the root container. One made young is remembered only
// where old objects are, so the first young collection frees it while
// g_GlobalObject still points at it.
inline DVObjectBase* ScriptTest_MakeGlobalObject(uint32_t sizeHint)
{
    const bool loading = GC_GetAllocationGeneration() != 0;
    GC_SetLoadingGameData(true);
    DVObjectBase* global = GlobalObject_Create(sizeHint);
    GC_CreateRootContainer(global);
    GC_RememberGlobalObject(global);
    GC_SetLoadingGameData(loading);
    return global;
}

// The global object as start-up makes it (once).
inline DVObjectBase* ScriptTest_StartGlobalObject()
{
    ScriptTest_ThrowErrors();
    if (!g_GlobalObject) ScriptTest_MakeGlobalObject(16);
    return g_GlobalObject;
}

#include <cstdlib>
#include <cstring>
#include <new>

// Gives a test variable-name tables of its own and puts the runtime's back
// afterwards: objects made before it (the prototypes, the global object) and
// the ids the runtime has cached stay keyed by the names they were made with.
class ScriptTest_NameTablesScope {
public:
    ScriptTest_NameTablesScope()
    {
        std::memcpy(static_cast<void*>(m_saved), static_cast<const void*>(&g_VariableNames), sizeof m_saved);
        new (&g_VariableNames) VariableNameRegistry();
    }
    ~ScriptTest_NameTablesScope()
    {
        Variable_ResetNames(0, 0); // frees the test's name texts
        std::free(g_VariableNames.declaredGlobalFlags);
        g_VariableNames.~VariableNameRegistry();
        std::memcpy(static_cast<void*>(&g_VariableNames), static_cast<const void*>(m_saved), sizeof m_saved);
    }
    ScriptTest_NameTablesScope(const ScriptTest_NameTablesScope&) = delete;
    ScriptTest_NameTablesScope& operator=(const ScriptTest_NameTablesScope&) = delete;

private:
    alignas(VariableNameRegistry) unsigned char m_saved[sizeof(VariableNameRegistry)];
};

#include <string>
#include <utility>

#include "script/errors.h"

// The message of the script error that body raised, or "" when it raised none.
template <typename F> std::string ScriptTest_RaisedBy(F&& body)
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
