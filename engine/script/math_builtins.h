// The math builtins of scripts and the direct-call math entries that
// compiled code calls without the builtin table.
#pragma once

#include <cstdint>

struct RValue;

// qsort comparer of doubles: -1 for a negative difference, 1 for a positive
// or NaN one, 0 for equal values.
int Sort_CompareDoubles(const void* a, const void* b);

// Direct-call entries: compiled code converts the arguments itself.
double Math_Abs(double x);
double Math_Sign(double x);
double Math_Sin(double x);
double Math_Cos(double x);
double Math_DegToRad(double x);
double Math_Clamp(double value, double low, double high);
float Math_LengthDirX(float length, float direction);
float Math_LengthDirY(float length, float direction);
float Math_PointDirection(float x1, float y1, float x2, float y2);
RValue* Math_Max(RValue* out, int32_t count, RValue** values);
RValue* Math_Min(RValue* out, int32_t count, RValue** values);
RValue* Math_Choose(RValue* out, int32_t count, RValue** values);
double Math_Random(double x);
double Math_RandomRange(double a, double b);
double Math_IRandom(int64_t n);
double Math_IRandomRange(int64_t a, int64_t b);

// Registers abs .. lerp (with choose among them), in table order.
void MathBuiltins_RegisterMath();
// Registers point_distance .. angle_difference with the epsilon pair, in table order.
void MathBuiltins_RegisterGeometry();
