// __InputClassPlayer(playerIndex): the record of one player: device, own copies
// of every verb's bindings and metadata, verb states, this frame's collected
// values, thumbstick thresholds, cluster vectors and connection status. The
// verb and cluster counts are taken once, at the first construction.
#include <algorithm>
#include <cmath>

#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputClassPlayer___UpdateStatus, __InputClassPlayer___SetMinThreshold,
            __InputClassPlayer___SetMaxThreshold, __InputClassPlayer___UpdateClusterThresholds,
            __InputClassPlayer___Update, __InputClassPlayer_thresholdType)
namespace KRS_FILE {
KRS_VARS(_system, _verbCount, _clusterCount, _clusterDefinitionArray, _funcUpdateThresholdType, __verbCount,
         __clusterCount, __clusterDefinitionArray, __verbDefinitionArray, __UpdateStatus, __SetMinThreshold,
         __SetMaxThreshold, __UpdateClusterThresholds, __Update)
KRS_VARS(__playerIndex, __device, __status, __blocked, __ghost, __lastInputTime, __lastConnectedGamepadType, __metadata,
         __thresholdMinArray, __thresholdMaxArray, __verbStateArray, __consumedArray, __anyInput,
         __lastHotswapBlockedTime, __hotswapBlocked)
KRS_VARS(__kbmBindingArray, __gamepadBindingArray, __verbMetadataArray, __clusterMetadataArray, __valueRawArray,
         __valueClampArray, __clusterXArray, __clusterYArray, __clusterThresholdTypeArray, __kbmBinding,
         __gamepadBinding, __held, __valueRaw, __valueClamp, __pressFrame)
KRS_VARS(__verbUp, __verbRight, __verbDown, __verbLeft, __axisBiasFactor, __axisBiasDiagonals, current_time)
KRS_BUILTINS(array_create, array_length, array_set, array_delete, is_struct, variable_clone, point_direction,
             point_distance, lengthdir_x, lengthdir_y, round, clamp, sqrt, abs)

// A verb's state in the player's table.
Value PlayerVerbState(const Value& player, const Value& verb)
{
    return At(Of(player)[var::__verbStateArray].Get(), verb);
}

} // namespace KRS_FILE

KRS_CONSTRUCTOR(__InputClassPlayer, playerIndex)
{
    KRS_LINE(4);
    if (input::StaticUnset(var::_system)) {
        statics[var::_system] = __InputSystem();
        const Value system = statics[var::_system];
        statics[var::_verbCount] = Of(system)[var::__verbCount].Get();
        statics[var::_clusterCount] = Of(system)[var::__clusterCount].Get();
        statics[var::_clusterDefinitionArray] = Of(system)[var::__clusterDefinitionArray].Get();
        statics[var::_funcUpdateThresholdType] = MethodOf(__InputClassPlayer_thresholdType, nullptr);
        statics[var::__UpdateStatus] = MethodOf(__InputClassPlayer___UpdateStatus, nullptr);
        statics[var::__SetMinThreshold] = MethodOf(__InputClassPlayer___SetMinThreshold, nullptr);
        statics[var::__SetMaxThreshold] = MethodOf(__InputClassPlayer___SetMaxThreshold, nullptr);
        statics[var::__UpdateClusterThresholds] = MethodOf(__InputClassPlayer___UpdateClusterThresholds, nullptr);
        statics[var::__Update] = MethodOf(__InputClassPlayer___Update, nullptr);
    }
    const Value system = statics[var::_system];
    const int32_t verbCount = statics[var::_verbCount].Get().Int();
    const int32_t clusterCount = statics[var::_clusterCount].Get().Int();
    const Value verbDefinitions = Of(system)[var::__verbDefinitionArray];
    const Value clusterDefinitions = statics[var::_clusterDefinitionArray];
    KRS_LINE(22);
    self[var::__playerIndex] = playerIndex;
    self[var::__device] = input::INPUT_NO_DEVICE;
    self[var::__metadata] = undefined;
    self[var::__status] = 0;
    self[var::__blocked] = false;
    self[var::__ghost] = false;
    self[var::__anyInput] = false;
    self[var::__lastInputTime] = -INFINITY;
    self[var::__hotswapBlocked] = false;
    self[var::__lastHotswapBlockedTime] = -INFINITY;
    self[var::__lastConnectedGamepadType] = 2;
    KRS_LINE(34);
    const Value kbm = array_create(verbCount);
    const Value gamepad = array_create(verbCount);
    const Value states = array_create(verbCount);
    const Value verbMetadata = array_create(verbCount);
    for (int32_t verb = 0; verb < verbCount; ++verb) {
        const Value definition = At(verbDefinitions, verb);
        const bool defined = bool(is_struct(definition));
        array_set(kbm, verb, defined ? variable_clone(Of(definition)[var::__kbmBinding].Get()) : ArrayOf());
        array_set(gamepad, verb, defined ? variable_clone(Of(definition)[var::__gamepadBinding].Get()) : ArrayOf());
        array_set(states, verb, New(__InputClassVerbState, verb));
        array_set(verbMetadata, verb, defined ? variable_clone(Of(definition)[var::__metadata].Get()) : undefined);
    }
    self[var::__kbmBindingArray] = kbm;
    self[var::__gamepadBindingArray] = gamepad;
    self[var::__verbStateArray] = states;
    self[var::__verbMetadataArray] = verbMetadata;
    KRS_LINE(50);
    const Value clusterMetadata = array_create(clusterCount);
    for (int32_t cluster = 0; cluster < clusterCount; ++cluster) {
        const Value definition = At(clusterDefinitions, cluster);
        array_set(clusterMetadata, cluster,
                  is_struct(definition) ? variable_clone(Of(definition)[var::__metadata].Get()) : undefined);
    }
    self[var::__clusterMetadataArray] = clusterMetadata;
    self[var::__valueRawArray] = array_create(verbCount, 0);
    self[var::__valueClampArray] = array_create(verbCount, 0);
    self[var::__clusterXArray] = array_create(clusterCount, 0);
    self[var::__clusterYArray] = array_create(clusterCount, 0);
    self[var::__clusterThresholdTypeArray] = array_create(clusterCount, 0);
    self[var::__thresholdMinArray] = array_create(3, 0.5);
    self[var::__thresholdMaxArray] = array_create(3, 0.8);
    self[var::__consumedArray] = ArrayOf();
    KRS_LINE(66);
    input::CallOn(input::SelfValue(), self[var::__UpdateClusterThresholds].Get());
    return undefined;
}

// The stick class of one verb's gamepad alternates: 1 left stick, 2 right, 3 both.
KRS_FUNCTION(__InputClassPlayer_thresholdType, bindings)
{
    KRS_LINE(70);
    int64_t type = 0;
    const int32_t n = array_length(bindings).Int();
    for (int32_t i = 0; i < n; ++i) {
        const Value binding = At(bindings, i);
        if (binding.IsUndefined()) continue;
        const Value control = abs(binding);
        if (control == Value(32785) || control == Value(32786)) type |= 1;
        if (control == Value(32787) || control == Value(32788)) type |= 2;
    }
    return double(type);
}

KRS_FUNCTION(__InputClassPlayer___UpdateStatus)
{
    KRS_LINE(84);
    const bool connected = bool(self[var::__ghost]) || bool(InputDeviceIsConnected(self[var::__device]));
    const Value status = self[var::__status];
    if (connected) {
        if (status == Value(0) || status == Value(1)) {
            self[var::__status] = 2;
            if (self[var::__device].Get() >= Value(0))
                self[var::__lastConnectedGamepadType] = InputDeviceGetGamepadType(self[var::__device]);
        } else {
            self[var::__status] = 3;
        }
    } else {
        self[var::__status] = (status == Value(2) || status == Value(3)) ? 1 : 0;
    }
    return connected;
}

KRS_FUNCTION(__InputClassPlayer___SetMinThreshold, thresholdType, value)
{
    KRS_LINE(101);
    const Value mins = self[var::__thresholdMinArray];
    const Value maxes = self[var::__thresholdMaxArray];
    array_set(mins, thresholdType, value);
    const Value present = At(maxes, thresholdType);
    array_set(maxes, thresholdType, value > present ? value : present);
    return undefined;
}

KRS_FUNCTION(__InputClassPlayer___SetMaxThreshold, thresholdType, value)
{
    KRS_LINE(110);
    const Value mins = self[var::__thresholdMinArray];
    const Value maxes = self[var::__thresholdMaxArray];
    const Value present = At(mins, thresholdType);
    array_set(mins, thresholdType, value < present ? value : present);
    array_set(maxes, thresholdType, value);
    return undefined;
}

KRS_FUNCTION(__InputClassPlayer___UpdateClusterThresholds)
{
    KRS_LINE(119);
    const Value classify = self[var::_funcUpdateThresholdType];
    const Value definitions = self[var::_clusterDefinitionArray];
    const Value bindings = self[var::__gamepadBindingArray];
    const Value types = self[var::__clusterThresholdTypeArray];
    const int32_t clusterCount = self[var::_clusterCount].Get().Int();
    for (int32_t cluster = 0; cluster < clusterCount; ++cluster) {
        const Value definition = At(definitions, cluster);
        int64_t sticks = 0;
        for (const Name* verb : {&var::__verbUp, &var::__verbRight, &var::__verbDown, &var::__verbLeft})
            sticks |= Call(classify, At(bindings, Of(definition)[*verb].Get())).Int64();
        array_set(types, cluster, sticks == 3 ? 2 : sticks == 2 ? 1 : 0);
    }
    return undefined;
}

KRS_FUNCTION(__InputClassPlayer___Update)
{
    KRS_LINE(135);
    self[var::__anyInput] = false;
    __InputPlugInExecuteCallbacks(input::Int64(input::callback::UPDATE_PLAYER), self[var::__playerIndex]);
    KRS_LINE(138);
    // Consumed verbs stay cleared while held; a verb found let go leaves the list.
    const Value consumed = self[var::__consumedArray];
    const int32_t steps = array_length(consumed).Int();
    int32_t index = 0;
    for (int32_t step = 0; step < steps; ++step) {
        const Value state = At(consumed, index);
        if (Of(state)[var::__held]) {
            Of(state)[var::__held] = false;
            Of(state)[var::__valueRaw] = 0;
            Of(state)[var::__valueClamp] = 0;
            Of(state)[var::__pressFrame] = -INFINITY;
            ++index;
        } else {
            array_delete(consumed, index, 1);
        }
    }
    KRS_LINE(154);
    const Value player = input::SelfValue();
    const Value definitions = self[var::_clusterDefinitionArray];
    const Value xs = self[var::__clusterXArray];
    const Value ys = self[var::__clusterYArray];
    const int32_t clusterCount = self[var::_clusterCount].Get().Int();
    for (int32_t cluster = 0; cluster < clusterCount; ++cluster) {
        const Value definition = At(definitions, cluster);
        if (!is_struct(definition)) continue;
        const auto raw = [&](const Name& verb) {
            return Of(PlayerVerbState(player, Of(definition)[verb].Get()))[var::__valueRaw].Get().Real();
        };
        double x = raw(var::__verbRight) - raw(var::__verbLeft);
        double y = raw(var::__verbDown) - raw(var::__verbUp);
        const double d = std::sqrt(x * x + y * y);
        if (!(d > 0)) {
            array_set(xs, cluster, 0);
            array_set(ys, cluster, 0);
            continue;
        }
        x /= std::max(1.0, d);
        y /= std::max(1.0, d);
        KRS_LINE(175);
        const Value f = Of(definition)[var::__axisBiasFactor];
        if (f > Value(0)) {
            const Value a = Of(definition)[var::__axisBiasDiagonals] ? 45 : 90;
            Value theta = point_direction(0, 0, x, y);
            if (f < Value(1)) {
                Value q = (theta % a) / a;
                q = clamp((q - Value(0.4995) * f) / (Value(1) - Value(0.999) * f), 0, 1);
                q = q * q * (Value(3) - Value(2) * q);
                theta = a * (Value(std::trunc((theta / a).Real())) + q);
            } else {
                theta = a * round(theta / a);
            }
            const Value r = point_distance(0, 0, x, y);
            x = lengthdir_x(r, theta).Real();
            y = lengthdir_y(r, theta).Real();
        }
        array_set(xs, cluster, x);
        array_set(ys, cluster, y);
    }
    KRS_LINE(195);
    if (self[var::__anyInput]) {
        self[var::__lastInputTime] = global[var::current_time].Get();
        if (self[var::__device].Get() < Value(0) || bool(self[var::__hotswapBlocked]))
            self[var::__lastHotswapBlockedTime] = global[var::current_time].Get();
    }
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputClassPlayer) { KRS_BIND_CONSTRUCTOR(__InputClassPlayer); }

} // namespace game
