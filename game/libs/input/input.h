// The input library: what its sources share. Direct-call records of the
// library's functions, its compiled-in configuration, the callback kinds and
// device values, and small helpers for statics and the global struct.
// Invariants: the system state is reached only through __InputSystem (built
// once per game load); the callback lists only through
// __InputSystemCallbackArray; every error goes through __InputError.
#pragma once

#include <array>

#include "krs/krs.h"
#include "script/calls.h"
#include "script/object.h"

namespace game {

// The library's core.
KRS_SCRIPTS(__InputSystem, __InputSystemCallbackArray, __InputSystemPlayerArray, __InputError, __InputTrace,
            __InputCompareVersions, __InputStringContains, __InputStringMatches, __InputPlugInRegisterCallbackInternal,
            __InputPlugInExecuteCallbacks, __InputCollect, __InputRestart, __InputRestartTimeout, __InputClassPlugIn,
            __InputGamepadGetReadArray, __InputConfigVerbs)
// Parts the system build calls that other pieces of the library fill in.
KRS_SCRIPTS(__InputInitializeSteam, __InputCreateKbmBindingNameMap, __InputCreateGamepadBindingNameLookup,
            __InputRegisterCollect, __InputRegisterCollectPlayer, __InputRegisterUpdate, __InputRegisterUpdatePlayer,
            __InputRegisterGamepadDisconnected, __InputRegisterGamepadConnected, __InputRegisterPlayerDeviceChanged,
            __InputRegisterFindBindingCollisions, __InputClassPlayer)
// Public functions the core calls.
KRS_SCRIPTS(InputDeviceIsConnected, InputVerbConsumeAll, InputBindingFindCollisions)
// Verbs, their records and checks.
KRS_SCRIPTS(__InputClassVerbDefinition, __InputClassClusterDefinition, __InputClassVerbState, InputDefineVerb,
            InputDeviceGetGamepadType, InputCheck, InputPressed, InputReleased, InputCheckMany, InputPressedMany,
            InputReleasedMany)

namespace input {

inline constexpr const char* kVersion = "10.4.1";

// Configuration, compiled in.
inline constexpr int INPUT_MAX_PLAYERS = 1;
inline constexpr int INPUT_COLLECT_MODE = 0;
inline constexpr bool INPUT_UPDATE_AFTER_COLLECT = true;
inline constexpr int INPUT_VIRTUAL_BUTTON_HISTORY_FRAMES = 10;

// Device values.
inline constexpr int INPUT_NO_DEVICE = -1;
inline constexpr int INPUT_KBM = -100;
inline constexpr int INPUT_TOUCH = -200;
inline constexpr int INPUT_GENERIC_DEVICE = -300;

// INPUT_PLUG_IN_CALLBACK: the callback kinds, one list each.
namespace callback {
inline constexpr int64_t COLLECT = 0;
inline constexpr int64_t UPDATE = 1;
inline constexpr int64_t GAMEPAD_DISCONNECTED = 2;
inline constexpr int64_t GAMEPAD_CONNECTED = 3;
inline constexpr int64_t PLAYER_DEVICE_CHANGED = 4;
inline constexpr int64_t COLLECT_PLAYER = 5;
inline constexpr int64_t UPDATE_PLAYER = 6;
inline constexpr int64_t WINDOW_FOCUS_LOST = 7;
inline constexpr int64_t WINDOW_FOCUS_GAINED = 8;
inline constexpr int64_t RESTART = 9;
inline constexpr int64_t FIND_BINDING_COLLISIONS = 10;
inline constexpr int kCount = 11;
} // namespace callback

// The first gamepad constant and the size of a read array.
inline constexpr int kFirstGamepadConstant = 32769;
inline constexpr int kReadArrayLength = 42;

// An enumeration member as the library stores it (a 64-bit integer).
inline krs::Value Int64(int64_t v)
{
    krs::Value out;
    RValue_InitInt64(&out.raw, v);
    return out;
}

// Whether the running function's static of that name has not been given a value yet.
inline bool StaticUnset(const krs::Name& name)
{
    DVObjectBase* object = Script_GetStaticObject(krs::CurrentFrame()->function->id);
    const RValue* slot = object->FindOwnSlot(name.Id());
    return slot == nullptr || slot->Kind() == VALUE_UNSET;
}

// The global struct as a value (for the struct builtins).
inline krs::Value GlobalStruct()
{
    RValue raw;
    RValue_InitObject(&raw, g_GlobalObject);
    return krs::Value::Copy(&raw);
}

// The running function's self as a value.
inline krs::Value SelfValue()
{
    RValue raw;
    RValue_InitObject(&raw, AsObject(krs::CurrentFrame()->self));
    return krs::Value::Copy(&raw);
}

template <size_t N>
krs::Value CallOnArgs(const krs::Value& target, const krs::Value& method, std::array<RValue*, N> argv)
{
    krs::Value result;
    krs::Frame* frame = krs::CurrentFrame();
    CInstance* self = target.Kind() == VALUE_OBJECT ? AsSelf(target.raw.obj) : frame->self;
    Method_CallValue(self, frame->self, &result.raw, int32_t(N), &method.raw, argv.data());
    return result;
}
// `target.method(args...)`: the method runs with self = target (a bound method keeps its own self).
// The arguments' temporaries live to the end of the full expression, so through the call.
template <class... A> krs::Value CallOn(const krs::Value& target, const krs::Value& method, const A&... args)
{
    return CallOnArgs(target, method, std::array<RValue*, sizeof...(A)>{krs::Arg(args).Ptr()...});
}

// The running function's arguments as a new array.
krs::Value ArgumentArray(int32_t from = 0);

// Calls a game function with the entries of an array as its arguments.
krs::Value CallWithArray(const krs::Script& function, const krs::Value& args);

// The player-index check of the public functions: raises through __InputError.
void CheckPlayerIndex(const krs::Value& playerIndex);

} // namespace input
} // namespace game
