// __InputSystem: the library's system state, built on the first call and the
// same record ever after. The empty record is stored before any field is made,
// so calls made during the build (the Steam set-up, the verb configuration) get
// the partly built record instead of starting a second build. The build also
// starts the frame watchdog, which keeps the controller object alive,
// persistent and at its depth, and refills the enumerated devices in place.
// The file's own top level makes the first call.
#include <cmath>

#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputSystem_watchdog, __InputSystem_zeroReader)
namespace KRS_FILE {
KRS_VARS(_system, _created, __inputPlugInGuard, persistent, depth)
KRS_VARS(__deviceMap, __frame, __time, __lowestConnectedPlayerIndex, __hotswap, __hotswapCallback, __rebindingMap,
         __rebindingArray, __gamepadArray, __deviceArray, __androidEnumerationTime, __restartTime, __verbDefineAllowed,
         __verbDefinitionArray, __verbDefIndexArray, __verbExportNameDict)
KRS_VARS(__verbCount, __clusterDefinitionArray, __clusterCount, __kbmBindingNameMap, __gamepadButtonNameLookup,
         __playerArray, __pointerBlockedByUser, __pointerBlockedByUserThisFrame, __pointerBlocked, __pointerMoved,
         __prevPointerDeviceX, __prevPointerDeviceY, __pointerDeviceX, __pointerDeviceY, __pointerRoomX, __pointerRoomY)
KRS_VARS(__pointerGuiX, __pointerGuiY, __tapClick, __tapPresses, __tapReleases, __windowFocus,
         __pointerBlockedByWindowDefocus, __virtualOrderDirty, __virtualButtonArray, __plugInsInitializeState,
         __plugInArray, __plugInDict, __plugInCurrentCallback, __plugInCallbackArray, __genericReadArray,
         __usingSteamworks)
KRS_BUILTINS(device_mouse_dbclick_enable, ds_map_create, array_create, gamepad_get_device_count, keyboard_virtual_hide,
             time_source_create, time_source_start, struct_remove, instance_exists, instance_activate_object,
             instance_create_depth, instance_find, array_resize, array_push, gamepad_button_value, gamepad_axis_value)
KRS_BUILTINS(variable_instance_set)
KRS_ASSETS(__InputUpdateController)

constexpr double kControllerDepth = 16001;

// A builtin as a plain function reference (its function id).
Value FunctionReference(const Builtin& builtin) { return Value(double(builtin.ref.index)); }

// The generic read array: buttons, the four stick axes, and one shared zero reader for the rest.
Value GenericReadArray(const Value& system)
{
    Value readArray = array_create(input::kReadArrayLength, undefined);
    const Value zeroReader = MethodOf(__InputSystem_zeroReader, system.raw.obj);
    for (int i = 0; i < input::kReadArrayLength; ++i) {
        if (i >= 16 && i <= 19)
            At(readArray, i) = FunctionReference(gamepad_axis_value);
        else if (i >= 20 && i <= 29)
            At(readArray, i) = zeroReader;
        else
            At(readArray, i) = FunctionReference(gamepad_button_value);
    }
    return readArray;
}

} // namespace KRS_FILE

KRS_FUNCTION(__InputSystem_zeroReader) { return 0; }

KRS_FUNCTION(__InputSystem)
{
    KRS_LINE(1);
    InitStatic(var::_system, undefined);
    if (!statics[var::_system].Get().IsUndefined()) return statics[var::_system];
    KRS_LINE(4);
    global[var::__inputPlugInGuard] = true;
    __InputTrace(KRS_TEXT("Welcome to Input! This is version "), KRS_TEXT("10.4.1"),
                 KRS_TEXT(", 2024-06-03, written for runtime 2024.4"));
    device_mouse_dbclick_enable(false);
    KRS_LINE(8);
    statics[var::_system] = NewStruct();
    const Value system = statics[var::_system];
    KRS_WITH(system)
    {
        KRS_LINE(11);
        __InputInitializeSteam();
        KRS_LINE(13);
        self[var::__deviceMap] = ds_map_create();
        self[var::__frame] = 0;
        self[var::__time] = 0;
        self[var::__lowestConnectedPlayerIndex] = undefined;
        self[var::__hotswap] = 1;
        self[var::__hotswapCallback] = undefined;
        self[var::__rebindingMap] = ds_map_create();
        self[var::__rebindingArray] = ArrayOf();
        self[var::__gamepadArray] = array_create(gamepad_get_device_count(), undefined);
        self[var::__deviceArray] = ArrayOf();
        self[var::__androidEnumerationTime] = -INFINITY;
        self[var::__restartTime] = -INFINITY;
        self[var::__verbDefineAllowed] = false;
        self[var::__verbDefinitionArray] = ArrayOf();
        self[var::__verbDefIndexArray] = ArrayOf();
        self[var::__verbExportNameDict] = NewStruct();
        self[var::__verbCount] = 0;
        self[var::__clusterDefinitionArray] = ArrayOf();
        self[var::__clusterCount] = 0;
        KRS_LINE(33);
        self[var::__kbmBindingNameMap] = __InputCreateKbmBindingNameMap();
        self[var::__gamepadButtonNameLookup] = __InputCreateGamepadBindingNameLookup();
        KRS_LINE(36);
        self[var::__playerArray] = undefined;
        self[var::__pointerBlockedByUser] = false;
        self[var::__pointerBlockedByUserThisFrame] = false;
        self[var::__pointerBlocked] = false;
        self[var::__pointerMoved] = false;
        self[var::__prevPointerDeviceX] = 0;
        self[var::__prevPointerDeviceY] = 0;
        self[var::__pointerDeviceX] = 0;
        self[var::__pointerDeviceY] = 0;
        self[var::__pointerRoomX] = 0;
        self[var::__pointerRoomY] = 0;
        self[var::__pointerGuiX] = 0;
        self[var::__pointerGuiY] = 0;
        self[var::__tapClick] = false;
        self[var::__tapPresses] = 0;
        self[var::__tapReleases] = 0;
        self[var::__windowFocus] = true;
        self[var::__pointerBlockedByWindowDefocus] = false;
        self[var::__virtualOrderDirty] = false;
        self[var::__virtualButtonArray] = ArrayOf();
        self[var::__plugInsInitializeState] = 0;
        self[var::__plugInArray] = ArrayOf();
        self[var::__plugInDict] = NewStruct();
        self[var::__plugInCurrentCallback] = undefined;
        KRS_LINE(61);
        self[var::__plugInCallbackArray] = __InputSystemCallbackArray();
        KRS_LINE(63);
        __InputRegisterCollect();
        __InputRegisterCollectPlayer();
        __InputRegisterUpdate();
        __InputRegisterUpdatePlayer();
        __InputRegisterGamepadDisconnected();
        __InputRegisterGamepadConnected();
        __InputRegisterPlayerDeviceChanged();
        __InputRegisterFindBindingCollisions();
        KRS_LINE(72);
        self[var::__genericReadArray] = GenericReadArray(system);
        KRS_LINE(74);
        self[var::__verbDefineAllowed] = true;
        __InputConfigVerbs();
        self[var::__verbDefineAllowed] = false;
        KRS_LINE(78);
        keyboard_virtual_hide();
        KRS_LINE(80);
        const Value watchdog =
            time_source_create(0, 1, 1, MethodOf(__InputSystem_watchdog, system.raw.obj), ArrayOf(), -1);
        time_source_start(watchdog);
    }
    KRS_LINE(84);
    struct_remove(input::GlobalStruct(), KRS_TEXT("__inputPlugInGuard"));
    return statics[var::_system];
}

// The frame watchdog, bound to the system state: repairs the controller object
// (re-activated, re-created, made persistent, depth restored, each with its
// warning) and refills the enumerated devices in place, keyboard and mouse last.
KRS_FUNCTION(__InputSystem_watchdog)
{
    KRS_LINE(90);
    InitStatic(var::_created, false);
    const Value controller = __InputUpdateController;
    if (!instance_exists(controller)) {
        KRS_LINE(93);
        instance_activate_object(controller);
        if (instance_exists(controller)) {
            __InputTrace(KRS_TEXT("Warning! __InputUpdateController has been deactivated. Please ensure that "
                                  "__InputUpdateController is never deactivated. You may need to use "
                                  "instance_activate_object(__InputUpdateController)"));
        } else {
            KRS_LINE(99);
            if (!statics[var::_created]) {
                statics[var::_created] = true;
            } else if (self[var::__restartTime].Get() == self[var::__time].Get()) {
                __InputTrace(KRS_TEXT("Warning! Please consider an alternative method to reset game state: avoid "
                                      "using \"game_restart()\""));
            } else {
                __InputTrace(KRS_TEXT("Warning! __InputUpdateController has been destroyed. Please ensure that "
                                      "__InputUpdateController is never destroyed"));
            }
            KRS_LINE(108);
            instance_create_depth(0, -16001, kControllerDepth, controller);
        }
    }
    // Through the controller's own instance: one woken in this step is already found
    // by instance_find, while reads through the object miss it until the step's
    // activation lists are updated; its builtin variables are set by name.
    KRS_LINE(112);
    const Value instance = instance_find(controller, 0);
    if (!Of(instance)[var::persistent]) {
        __InputTrace(KRS_TEXT("Warning! __InputUpdateController has been set as non-persistent. Please ensure that "
                              "__InputUpdateController is always persistent"));
        variable_instance_set(instance, KRS_TEXT("persistent"), true);
    }
    KRS_LINE(118);
    const Value currentDepth = Of(instance)[var::depth];
    if (currentDepth != Value(kControllerDepth)) {
        __InputTrace(KRS_TEXT("Warning! __InputUpdateController depth has been changed (expected "), kControllerDepth,
                     KRS_TEXT(", got "), currentDepth,
                     KRS_TEXT(")\nPlease ensure that __InputUpdateController is never manually created and depth "
                              "is not manually set"));
        variable_instance_set(instance, KRS_TEXT("depth"), kControllerDepth);
    }
    KRS_LINE(126);
    const Value devices = self[var::__deviceArray];
    array_resize(devices, 0);
    const int32_t n = gamepad_get_device_count().Int();
    if (!self[var::__usingSteamworks]) {
        for (int32_t slot = n - 1; slot >= 0; --slot)
            if (InputDeviceIsConnected(slot)) array_push(devices, slot);
    } else {
        for (int32_t slot = 0; slot < n; ++slot)
            if (InputDeviceIsConnected(slot)) array_push(devices, slot);
    }
    array_push(devices, input::INPUT_KBM);
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputSystem)
{
    KRS_BIND(__InputSystem);
    KRS_LINE(140);
    __InputSystem();
}

} // namespace game
