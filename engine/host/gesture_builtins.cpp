// The gesture table. Registration order fixes the builtins' identifiers: the
// eleven setters, then the eleven getters in the same order. Times are kept
// as whole microseconds (seconds times 1000000, truncated); every other
// setting as a single-precision float, read back widened.
#include "host/gesture_builtins.h"

#include <cstdint>

#include "host/gestures.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"

namespace {

int64_t Micros(double seconds) { return int64_t(seconds * 1000000.0); }
double Seconds(int64_t micros) { return double(micros) / 1000000.0; }

template <int64_t GestureSettings::*Field> void SetTime(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Gesture_Settings().*Field = Micros(Arg_GetReal(args, 0));
}
template <int64_t GestureSettings::*Field> void GetTime(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, Seconds(Gesture_Settings().*Field));
}
template <float GestureSettings::*Field> void SetFloat(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Gesture_Settings().*Field = Arg_GetFloat(args, 0);
}
template <float GestureSettings::*Field> void GetFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, double(Gesture_Settings().*Field));
}
void SetTapCount(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Gesture_Settings().tapCount = Arg_GetBool(args, 0);
}
void GetTapCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, Gesture_Settings().tapCount ? 1 : 0);
}

} // namespace

void Gesture_AddFunctions()
{
    using S = GestureSettings;
    Function_Add("gesture_drag_time", SetTime<&S::dragTime>, 1, false);
    Function_Add("gesture_drag_distance", SetFloat<&S::dragDistance>, 1, false);
    Function_Add("gesture_flick_speed", SetFloat<&S::flickSpeed>, 1, false);
    Function_Add("gesture_double_tap_time", SetTime<&S::doubleTapTime>, 1, false);
    Function_Add("gesture_double_tap_distance", SetFloat<&S::doubleTapDistance>, 1, false);
    Function_Add("gesture_pinch_distance", SetFloat<&S::pinchDistance>, 1, false);
    Function_Add("gesture_pinch_angle_towards", SetFloat<&S::pinchAngleTowards>, 1, false);
    Function_Add("gesture_pinch_angle_away", SetFloat<&S::pinchAngleAway>, 1, false);
    Function_Add("gesture_rotate_time", SetTime<&S::rotateTime>, 1, false);
    Function_Add("gesture_rotate_angle", SetFloat<&S::rotateAngle>, 1, false);
    Function_Add("gesture_tap_count", SetTapCount, 1, false);
    Function_Add("gesture_get_drag_time", GetTime<&S::dragTime>, 0, false);
    Function_Add("gesture_get_drag_distance", GetFloat<&S::dragDistance>, 0, false);
    Function_Add("gesture_get_flick_speed", GetFloat<&S::flickSpeed>, 0, false);
    Function_Add("gesture_get_double_tap_time", GetTime<&S::doubleTapTime>, 0, false);
    Function_Add("gesture_get_double_tap_distance", GetFloat<&S::doubleTapDistance>, 0, false);
    Function_Add("gesture_get_pinch_distance", GetFloat<&S::pinchDistance>, 0, false);
    Function_Add("gesture_get_pinch_angle_towards", GetFloat<&S::pinchAngleTowards>, 0, false);
    Function_Add("gesture_get_pinch_angle_away", GetFloat<&S::pinchAngleAway>, 0, false);
    Function_Add("gesture_get_rotate_time", GetTime<&S::rotateTime>, 0, false);
    Function_Add("gesture_get_rotate_angle", GetFloat<&S::rotateAngle>, 0, false);
    Function_Add("gesture_get_tap_count", GetTapCount, 0, false);
}
