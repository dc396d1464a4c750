// The definition macros of the game's compiled functions, one per shape:
//   KRS_FUNCTION(Name, params...)     a script function, "krs_Script_<Name>"
//   KRS_CONSTRUCTOR(Name, params...)  a constructor: its struct gets the static struct as prototype
//   KRS_GLOBAL_SCRIPT(File)           a script file's global script, "krs_GlobalScript_<File>"
//   KRS_EVENT(Object, Event, Subtype) an object event, "krs_Object_<Object>_<Event>_<Subtype>"
// Each opens the function's frame (the stack-trace frame, self, other and the
// arguments), copies the declared parameters from the argument array (missing
// ones read undefined) and registers the function for the link. A body returns
// a krs::Value (script functions) or nothing (global scripts and events).
// A body is a member of the file's own namespace, KRS_FILE: the names a file
// declares for itself (KRS_VARS, KRS_BUILTINS, KRS_ASSETS, its helpers) live
// there, so files compiled in one translation unit never see each other's.
// Invariants: every native here has the exact shape the runtime calls it with;
// KRS_FILE names a namespace no other file of the program uses.
#pragma once

#include <cstring>
#include <iterator>

#include "instances/events.h"
#include "krs/access.h"
#include "krs/calls.h"
#include "krs/frame.h"
#include "krs/registry.h"
#include "krs/value.h"

// The build names each game file's namespace; a lone file (a benchmark, say)
// gets this one.
#ifndef KRS_FILE
#define KRS_FILE krs_file
#endif

namespace krs {

struct FunctionRegistration {
    explicit FunctionRegistration(const FunctionRecord& record) { AddFunctionRecord(record); }
};
struct ObjectRegistration {
    ObjectRegistration(const char* name, const char* parent, bool persistent = false)
    {
        AddObjectRecord({name, parent, persistent});
    }
};

// The result of a body becomes the native's result (raw storage) without a copy.
inline RValue* Return(RValue* result, Value&& value)
{
    *result = value.raw;
    RValue_InitUndefined(&value.raw);
    return result;
}

constexpr bool SameText(const char* a, const char* b)
{
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
// The event type of an event's name in the compiled-function names.
constexpr int32_t EventTypeOf(const char* name)
{
    constexpr const char* kNames[] = {"Create",     "Destroy", "Alarm",   "Step",    "Collision",
                                      "Keyboard",   "Mouse",   "Other",   "Draw",    "KeyPress",
                                      "KeyRelease", "",        "CleanUp", "Gesture", "PreCreate"};
    for (int32_t i = 0; i < int32_t(std::size(kNames)); ++i)
        if (kNames[i][0] && SameText(kNames[i], name)) return i;
    return -1;
}

} // namespace krs

#define KRS_PARAM(name) , ::krs::Value name
#define KRS_ARG(i) , ::krs::Value::Copy(krs_frame.Argument(i))
#define KRS_ARGS_0
#define KRS_ARGS_1 KRS_ARG(0)
#define KRS_ARGS_2 KRS_ARGS_1 KRS_ARG(1)
#define KRS_ARGS_3 KRS_ARGS_2 KRS_ARG(2)
#define KRS_ARGS_4 KRS_ARGS_3 KRS_ARG(3)
#define KRS_ARGS_5 KRS_ARGS_4 KRS_ARG(4)
#define KRS_ARGS_6 KRS_ARGS_5 KRS_ARG(5)
#define KRS_ARGS_7 KRS_ARGS_6 KRS_ARG(6)
#define KRS_ARGS_8 KRS_ARGS_7 KRS_ARG(7)
#define KRS_ARGS_9 KRS_ARGS_8 KRS_ARG(8)
#define KRS_ARGS_10 KRS_ARGS_9 KRS_ARG(9)
#define KRS_ARGS_11 KRS_ARGS_10 KRS_ARG(10)
#define KRS_ARGS_12 KRS_ARGS_11 KRS_ARG(11)
#define KRS_ARGS_13 KRS_ARGS_12 KRS_ARG(12)
#define KRS_ARGS_14 KRS_ARGS_13 KRS_ARG(13)
#define KRS_ARGS_15 KRS_ARGS_14 KRS_ARG(14)
#define KRS_ARGS_16 KRS_ARGS_15 KRS_ARG(15)

// What a constructor does before its body: the `new` protocol and the prototype
// (the runtime caches the static struct, and forgets it when the game is unloaded).
#define KRS_PROLOGUE_Script(Fn)
#define KRS_PROLOGUE_Constructor(Fn)                                                                                   \
    Constructor_SetPrototype(AsObject(krs_self), Script_GetStaticObject(krs_Id_##Fn.id));

#define KRS_SCRIPT_DEFINITION(Fn, shape, ...)                                                                          \
    namespace KRS_FILE {                                                                                               \
    static ::krs::Value krs_Body_##Fn(::krs::Frame& krs_frame KRS_FOR_EACH(KRS_PARAM, __VA_ARGS__));                   \
    }                                                                                                                  \
    static VariableRef krs_Id_##Fn{#Fn, -1};                                                                           \
    static ::krs::Name krs_Name_##Fn{#Fn};                                                                             \
    RValue* krs_Script_##Fn(CInstance* krs_self, CInstance* krs_other, RValue* krs_result, int32_t krs_argc,           \
                            RValue** krs_argv)                                                                         \
    {                                                                                                                  \
        ::krs::Frame krs_frame("krs_Script_" #Fn, krs_self, krs_other, krs_argc, krs_argv, &krs_Id_##Fn);              \
        KRS_PROLOGUE_##shape(Fn) return ::krs::Return(                                                                 \
            krs_result, KRS_FILE::krs_Body_##Fn(krs_frame KRS_CAT(KRS_ARGS_, KRS_COUNT(__VA_ARGS__))));                \
    }                                                                                                                  \
    static const ::krs::FunctionRegistration krs_Registration_##Fn{                                                    \
        {"krs_Script_" #Fn, reinterpret_cast<void*>(krs_Script_##Fn), &krs_Id_##Fn, ::krs::Shape::shape}};             \
    ::krs::Value KRS_FILE::krs_Body_##Fn(::krs::Frame& krs_frame KRS_FOR_EACH(KRS_PARAM, __VA_ARGS__))

#define KRS_FUNCTION(Fn, ...) KRS_SCRIPT_DEFINITION(Fn, Script __VA_OPT__(, ) __VA_ARGS__)
#define KRS_CONSTRUCTOR(Fn, ...) KRS_SCRIPT_DEFINITION(Fn, Constructor __VA_OPT__(, ) __VA_ARGS__)

#define KRS_GLOBAL_SCRIPT(File)                                                                                        \
    namespace KRS_FILE {                                                                                               \
    static void krs_GlobalBody_##File(::krs::Frame& krs_frame);                                                        \
    }                                                                                                                  \
    RValue* krs_GlobalScript_##File(CInstance* krs_self, CInstance* krs_other, RValue* krs_result, int32_t krs_argc,   \
                                    RValue** krs_argv)                                                                 \
    {                                                                                                                  \
        ::krs::Frame krs_frame("krs_GlobalScript_" #File, krs_self, krs_other, krs_argc, krs_argv);                    \
        KRS_FILE::krs_GlobalBody_##File(krs_frame);                                                                    \
        return krs_result;                                                                                             \
    }                                                                                                                  \
    static const ::krs::FunctionRegistration krs_Registration_GlobalScript_##File{                                     \
        {"krs_GlobalScript_" #File, reinterpret_cast<void*>(krs_GlobalScript_##File), nullptr,                         \
         ::krs::Shape::GlobalScript}};                                                                                 \
    void KRS_FILE::krs_GlobalBody_##File(::krs::Frame& krs_frame)

#define KRS_EVENT(Object, EventName, Subtype)                                                                          \
    namespace KRS_FILE {                                                                                               \
    static void krs_EventBody_##Object##_##EventName##_##Subtype(::krs::Frame& krs_frame);                             \
    }                                                                                                                  \
    void krs_Object_##Object##_##EventName##_##Subtype(CInstance* krs_self, CInstance* krs_other)                      \
    {                                                                                                                  \
        ::krs::Frame krs_frame("krs_Object_" #Object "_" #EventName "_" #Subtype, krs_self, krs_other);                \
        KRS_FILE::krs_EventBody_##Object##_##EventName##_##Subtype(krs_frame);                                         \
    }                                                                                                                  \
    static_assert(::krs::EventTypeOf(#EventName) >= 0, "unknown event name");                                          \
    static const ::krs::FunctionRegistration krs_Registration_##Object##_##EventName##_##Subtype{                      \
        {"krs_Object_" #Object "_" #EventName "_" #Subtype,                                                            \
         reinterpret_cast<void*>(krs_Object_##Object##_##EventName##_##Subtype), nullptr, ::krs::Shape::Event,         \
         #Object, ::krs::EventTypeOf(#EventName), Subtype}};                                                           \
    void KRS_FILE::krs_EventBody_##Object##_##EventName##_##Subtype(::krs::Frame& krs_frame)

// An object of the game's data, with or without a parent object.
#define KRS_OBJECT(Name) static const ::krs::ObjectRegistration krs_ObjectRecord_##Name{#Name, nullptr};
#define KRS_CHILD_OBJECT(Name, Parent) static const ::krs::ObjectRegistration krs_ObjectRecord_##Name{#Name, #Parent};
// An object whose instances are persistent from their creation.
#define KRS_PERSISTENT_OBJECT(Name)                                                                                    \
    static const ::krs::ObjectRegistration krs_ObjectRecord_##Name{#Name, nullptr, true};

// Direct-call records of game scripts defined anywhere: randomR(6).
#define KRS_DECLARE_SCRIPT(Fn)                                                                                         \
    RValue* krs_Script_##Fn(CInstance*, CInstance*, RValue*, int32_t, RValue**);                                       \
    inline constexpr ::krs::Script Fn{krs_Script_##Fn};
#define KRS_SCRIPTS(...) KRS_FOR_EACH(KRS_DECLARE_SCRIPT, __VA_ARGS__)

// Global-script statements: store a method of the file's function in the
// global object under its name (bound to the global object; constructors unbound).
#define KRS_BIND(Fn) (::krs::global[krs_Name_##Fn] = ::krs::MethodOf(::krs::Script(krs_Script_##Fn), g_GlobalObject))
#define KRS_BIND_CONSTRUCTOR(Fn)                                                                                       \
    (::krs::global[krs_Name_##Fn] = ::krs::MethodOf(::krs::Script(krs_Script_##Fn), nullptr))
