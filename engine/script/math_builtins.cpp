// Elementary functions, rounding, variadic min/max/mean/median, geometry
// helpers and the comparison epsilon.
#include "script/math_builtins.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/operators.h"
#include "script/random.h"
#include "script/value.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.1415927f;

#define MATH_NATIVE(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

void SetReal(RValue& result, double value) { RValue_AssignReal(&result, value); }

// Natives of one double argument mapped through a function.
template <double (*F)(double)> MATH_NATIVE(Unary)
{
    (void)argc;
    SetReal(result, F(Arg_GetReal(args, 0)));
}

template <double (*F)(double, double)> MATH_NATIVE(Binary)
{
    (void)argc;
    double a = Arg_GetReal(args, 0);
    SetReal(result, F(a, Arg_GetReal(args, 1)));
}

double Abs(double x) { return std::fabs(x); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Frac(double x) { return x - std::trunc(x); }
double Sqr(double x) { return x * x; }
double Exp(double x) { return std::exp(x); }
double Ln(double x) { return std::log(x); }
double Log2(double x) { return std::log(x) / std::log(2.0); }
double Log10(double x) { return std::log10(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Atan(double x) { return std::atan(x); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double ToRadians(double x) { return x * kPi / 180.0; }
double ToDegrees(double x) { return x * 180.0 / kPi; }
double DSin(double x) { return std::sin(ToRadians(x)); }
double DCos(double x) { return std::cos(ToRadians(x)); }
double DTan(double x) { return std::tan(ToRadians(x)); }
double DAtan(double x) { return ToDegrees(std::atan(x)); }
double DAtan2(double y, double x) { return ToDegrees(std::atan2(y, x)); }
double Power(double x, double n) { return std::pow(x, n); }
double LogN(double n, double x) { return std::log(x) / std::log(n); }

double Round(double x)
{
    if (!std::isfinite(x)) return x;
    double r = std::nearbyint(x); // ties to even under the default rounding mode
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return 0.0;
    return double(int64_t(r));
}

// The argument of an arc function clamped to [-1, 1], or false outside the
// epsilon-widened domain (NaN included).
bool ArcArgument(double x, double* clamped)
{
    double e = ComparisonEpsilon;
    if (!(x >= -1.0 - e && x <= 1.0 + e)) return false;
    *clamped = x < -1.0 ? -1.0 : x > 1.0 ? 1.0 : x;
    return true;
}

void ArcCos(RValue& result, double x, bool degrees)
{
    SetReal(result, 0.0);
    double c;
    if (!ArcArgument(x, &c)) {
        Code_RaiseError("Error in function arccos().");
        return;
    }
    double r = std::acos(c);
    result.real = degrees ? ToDegrees(r) : r;
}

void ArcSin(RValue& result, double x, bool degrees)
{
    RValue_FreeIfOwned(&result);
    result.kind = VALUE_REAL;
    result.flags = 0;
    double c;
    if (!ArcArgument(x, &c)) {
        Code_RaiseError("Error in function arcsin().");
        return;
    }
    double r = std::asin(c);
    result.real = degrees ? ToDegrees(r) : r;
}

MATH_NATIVE(F_ArcSin)
{
    (void)argc;
    ArcSin(result, double(Arg_GetFloat(args, 0)), false);
}
MATH_NATIVE(F_ArcCos)
{
    (void)argc;
    ArcCos(result, Arg_GetReal(args, 0), false);
}
MATH_NATIVE(F_DArcSin)
{
    (void)argc;
    ArcSin(result, Arg_GetReal(args, 0), true);
}
MATH_NATIVE(F_DArcCos)
{
    (void)argc;
    ArcCos(result, Arg_GetReal(args, 0), true);
}

MATH_NATIVE(F_Sqrt)
{
    (void)argc;
    double x = Arg_GetReal(args, 0);
    SetReal(result, 0.0);
    if (std::isnan(x)) {
        Code_RaiseError("Cannot apply sqrt to NaN");
        return;
    }
    if (x < -ComparisonEpsilon) {
        Code_RaiseError("Cannot apply sqrt to negative number.");
        return;
    }
    result.real = std::sqrt(x < 0.0 ? 0.0 : x);
}

MATH_NATIVE(F_Sign)
{
    (void)argc;
    SetReal(result, Math_Sign(Arg_GetReal(args, 0)));
}
MATH_NATIVE(F_Round)
{
    (void)argc;
    SetReal(result, Round(Arg_GetReal(args, 0)));
}

MATH_NATIVE(F_Clamp)
{
    (void)argc;
    double value = Arg_GetReal(args, 0);
    double low = Arg_GetReal(args, 1);
    SetReal(result, Math_Clamp(value, low, Arg_GetReal(args, 2)));
}

MATH_NATIVE(F_Lerp)
{
    (void)argc;
    double a = Arg_GetReal(args, 0);
    double b = Arg_GetReal(args, 1);
    SetReal(result, a + (b - a) * Arg_GetReal(args, 2));
}

// min and max: a copy of the first argument with the best number, the
// earlier one winning ties.
template <bool Greater> RValue* PickExtreme(RValue* out, int32_t count, RValue* const* values)
{
    if (count <= 0) {
        RValue_AssignReal(out, 0.0);
        return out;
    }
    int32_t best = 0;
    double bestValue = Arg_GetReal(values[0], 0);
    for (int32_t i = 1; i < count; ++i) {
        double v = Arg_GetReal(values[i], 0);
        if (Greater ? v > bestValue : v < bestValue) {
            best = i;
            bestValue = v;
        }
    }
    return RValue_Assign(out, values[best]);
}

template <bool Greater> MATH_NATIVE(F_Extreme)
{
    std::vector<RValue*> values(size_t(argc > 0 ? argc : 0));
    for (int32_t i = 0; i < argc; ++i) values[size_t(i)] = &args[i];
    PickExtreme<Greater>(&result, argc, values.data());
}

MATH_NATIVE(F_Mean)
{
    double sum = 0.0;
    for (int32_t i = 0; i < argc; ++i) sum += Arg_GetReal(args, i);
    SetReal(result, argc > 0 ? sum / argc : 0.0);
}

MATH_NATIVE(F_Median)
{
    if (argc <= 0) {
        SetReal(result, 0.0);
        return;
    }
    std::vector<double> values(static_cast<size_t>(argc));
    for (int32_t i = 0; i < argc; ++i) values[size_t(i)] = Arg_GetReal(args, i);
    qsort(values.data(), values.size(), sizeof(double), Sort_CompareDoubles);
    SetReal(result, values[size_t(argc / 2)]);
}

// ---- Geometry (single precision unless noted) ----------------------------

float ArgF(RValue* args, int i) { return Arg_GetFloat(args, i); }

MATH_NATIVE(F_PointDistance)
{
    (void)argc;
    float dx = ArgF(args, 2) - ArgF(args, 0);
    float dy = ArgF(args, 3) - ArgF(args, 1);
    SetReal(result, double(std::sqrt(dx * dx + dy * dy)));
}

MATH_NATIVE(F_PointDistance3D)
{
    (void)argc;
    float dx = ArgF(args, 3) - ArgF(args, 0);
    float dy = ArgF(args, 4) - ArgF(args, 1);
    float dz = ArgF(args, 5) - ArgF(args, 2);
    SetReal(result, double(std::sqrt(dx * dx + dy * dy + dz * dz)));
}

MATH_NATIVE(F_PointDirection)
{
    (void)argc;
    float x1 = ArgF(args, 0), y1 = ArgF(args, 1), x2 = ArgF(args, 2), y2 = ArgF(args, 3);
    SetReal(result, double(Math_PointDirection(x1, y1, x2, y2)));
}

MATH_NATIVE(F_LengthDirX)
{
    (void)argc;
    float length = ArgF(args, 0);
    SetReal(result, double(Math_LengthDirX(length, ArgF(args, 1))));
}

MATH_NATIVE(F_LengthDirY)
{
    (void)argc;
    float length = ArgF(args, 0);
    SetReal(result, double(Math_LengthDirY(length, ArgF(args, 1))));
}

MATH_NATIVE(F_DotProduct)
{
    (void)argc;
    double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1);
    double x2 = Arg_GetReal(args, 2), y2 = Arg_GetReal(args, 3);
    SetReal(result, x1 * x2 + y1 * y2);
}

MATH_NATIVE(F_DotProduct3D)
{
    (void)argc;
    double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1), z1 = Arg_GetReal(args, 2);
    double x2 = Arg_GetReal(args, 3), y2 = Arg_GetReal(args, 4), z2 = Arg_GetReal(args, 5);
    SetReal(result, x1 * x2 + y1 * y2 + z1 * z2);
}

MATH_NATIVE(F_DotProductNormalised)
{
    (void)argc;
    float x1 = ArgF(args, 0), y1 = ArgF(args, 1), x2 = ArgF(args, 2), y2 = ArgF(args, 3);
    float dot = x1 * x2 + y1 * y2;
    float length1 = std::sqrt(x1 * x1 + y1 * y1);
    float length2 = std::sqrt(x2 * x2 + y2 * y2);
    SetReal(result, double(dot / (length2 * length1)));
}

MATH_NATIVE(F_DotProduct3DNormalised)
{
    (void)argc;
    float x1 = ArgF(args, 0), y1 = ArgF(args, 1), z1 = ArgF(args, 2);
    float x2 = ArgF(args, 3), y2 = ArgF(args, 4), z2 = ArgF(args, 5);
    float dot = x1 * x2 + y1 * y2 + z1 * z2;
    float length1 = std::sqrt(x1 * x1 + y1 * y1 + z1 * z1);
    float length2 = std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
    SetReal(result, double(dot / (length2 * length1)));
}

MATH_NATIVE(F_AngleDifference)
{
    (void)argc;
    float d = ArgF(args, 0) - ArgF(args, 1);
    SetReal(result, double(std::fmod(std::fmod(d, 360.0f) + 540.0f, 360.0f) - 180.0f));
}

MATH_NATIVE(F_MathGetEpsilon)
{
    (void)argc;
    (void)args;
    SetReal(result, ComparisonEpsilon);
}

MATH_NATIVE(F_MathSetEpsilon)
{
    (void)argc;
    (void)result;
    double e = Arg_GetReal(args, 0);
    if (!(e >= 0.0 && e < 1.0)) return;
    ComparisonEpsilon = e == 0.0 ? 0.00000000001 : e;
}

// Drops a small excess away from zero: 3.00005 becomes 3, 2.99995 stays.
float SnapLength(float product)
{
    float whole;
    float fraction = std::modf(product, &whole);
    return std::fabs(fraction) < 0.0001f ? whole : product;
}

} // namespace

int Sort_CompareDoubles(const void* a, const void* b)
{
    double d = *static_cast<const double*>(a) - *static_cast<const double*>(b);
    return d < 0.0 ? -1 : d == 0.0 ? 0 : 1;
}

double Math_Abs(double x) { return std::fabs(x); }
double Math_Sign(double x) { return x > 0.0 ? 1.0 : x == 0.0 ? 0.0 : -1.0; }
double Math_Sin(double x) { return std::sin(x); }
double Math_Cos(double x) { return std::cos(x); }
double Math_DegToRad(double x) { return ToRadians(x); }

double Math_Clamp(double value, double low, double high)
{
    double atLeast = value > low ? value : low;
    return high < atLeast ? high : atLeast;
}

float Math_LengthDirX(float length, float direction)
{
    return SnapLength(length * std::cos(direction * kPiF / 180.0f));
}

float Math_LengthDirY(float length, float direction)
{
    return SnapLength(-(length * std::sin(direction * kPiF / 180.0f)));
}

float Math_PointDirection(float x1, float y1, float x2, float y2)
{
    float dx = x2 - x1;
    float dy = y2 - y1;
    if (dx == 0.0f) return dy > 0.0f ? 270.0f : dy < 0.0f ? 90.0f : 0.0f;
    float a = std::atan2(dy, dx) * 180.0f / kPiF;
    return a <= 0.0f ? -a : 360.0f - a;
}

RValue* Math_Max(RValue* out, int32_t count, RValue** values) { return PickExtreme<true>(out, count, values); }
RValue* Math_Min(RValue* out, int32_t count, RValue** values) { return PickExtreme<false>(out, count, values); }

RValue* Math_Choose(RValue* out, int32_t count, RValue** values)
{
    Random_ChooseInto(out, count, values);
    return out;
}

double Math_Random(double x) { return Random_Builtin(x); }
double Math_RandomRange(double a, double b) { return Random_RangeBuiltin(a, b); }

double Math_IRandom(int64_t n)
{
    double widened = double(n) + (n >= 0 ? 1.0 : -1.0);
    return double(Random_Int64(int64_t(widened)));
}

double Math_IRandomRange(int64_t a, int64_t b) { return Random_IRandomRangeBuiltin(a, b); }

void MathBuiltins_RegisterMath()
{
    Function_Add("abs", Unary<Abs>, 1, true);
    Function_Add("round", F_Round, 1, true);
    Function_Add("floor", Unary<Floor>, 1, true);
    Function_Add("ceil", Unary<Ceil>, 1, true);
    Function_Add("sign", F_Sign, 1, true);
    Function_Add("frac", Unary<Frac>, 1, true);
    Function_Add("sqrt", F_Sqrt, 1, true);
    Function_Add("sqr", Unary<Sqr>, 1, true);
    Function_Add("exp", Unary<Exp>, 1, true);
    Function_Add("ln", Unary<Ln>, 1, true);
    Function_Add("log2", Unary<Log2>, 1, true);
    Function_Add("log10", Unary<Log10>, 1, true);
    Function_Add("sin", Unary<Sin>, 1, true);
    Function_Add("cos", Unary<Cos>, 1, true);
    Function_Add("tan", Unary<Tan>, 1, true);
    Function_Add("arcsin", F_ArcSin, 1, true);
    Function_Add("arccos", F_ArcCos, 1, true);
    Function_Add("arctan", Unary<Atan>, 1, true);
    Function_Add("arctan2", Binary<Atan2>, 2, true);
    Function_Add("dsin", Unary<DSin>, 1, true);
    Function_Add("dcos", Unary<DCos>, 1, true);
    Function_Add("dtan", Unary<DTan>, 1, true);
    Function_Add("darcsin", F_DArcSin, 1, true);
    Function_Add("darccos", F_DArcCos, 1, true);
    Function_Add("darctan", Unary<DAtan>, 1, true);
    Function_Add("darctan2", Binary<DAtan2>, 2, true);
    Function_Add("degtorad", Unary<ToRadians>, 1, true);
    Function_Add("radtodeg", Unary<ToDegrees>, 1, true);
    Function_Add("power", Binary<Power>, 2, true);
    Function_Add("logn", Binary<LogN>, 2, true);
    Function_Add("min", F_Extreme<false>, -1, true);
    Function_Add("max", F_Extreme<true>, -1, true);
    Function_Add("mean", F_Mean, -1, true);
    Function_Add("median", F_Median, -1, true);
    Function_Add("choose", F_Choose, -1, true);
    Function_Add("clamp", F_Clamp, 3, true);
    Function_Add("lerp", F_Lerp, 3, true);
}

void MathBuiltins_RegisterGeometry()
{
    Function_Add("point_distance", F_PointDistance, 4, true);
    Function_Add("point_direction", F_PointDirection, 4, true);
    Function_Add("lengthdir_x", F_LengthDirX, 2, true);
    Function_Add("lengthdir_y", F_LengthDirY, 2, true);
    Function_Add("point_distance_3d", F_PointDistance3D, 6, true);
    Function_Add("dot_product", F_DotProduct, 4, true);
    Function_Add("dot_product_normalised", F_DotProductNormalised, 4, true);
    Function_Add("dot_product_normalized", F_DotProductNormalised, 4, true);
    Function_Add("dot_product_3d", F_DotProduct3D, 6, true);
    Function_Add("dot_product_3d_normalised", F_DotProduct3DNormalised, 6, true);
    Function_Add("dot_product_3d_normalized", F_DotProduct3DNormalised, 6, true);
    Function_Add("math_set_epsilon", F_MathSetEpsilon, 1, true);
    Function_Add("math_get_epsilon", F_MathGetEpsilon, 0, true);
    Function_Add("angle_difference", F_AngleDifference, 2, true);
}
