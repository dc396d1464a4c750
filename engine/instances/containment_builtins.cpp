// The containment builtins: point in rectangle, circle or triangle, and a
// rectangle against a rectangle, circle or triangle (0 apart, 1 wholly
// inside, 2 overlapping).
//
// Invariants: point_in_rectangle and rectangle_in_circle take the corners as
// given (unsorted); rectangle_in_rectangle sorts them; every interval test is
// closed except the separating-axis step of rectangle_in_triangle, where
// touching shapes are apart.
#include "instances/containment_builtins.h"

#include <algorithm>
#include <cmath>

#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"

namespace {

using Args = RValue*;

bool Within(float a, float lo, float hi) { return lo <= a && a <= hi; }

struct Box {
    float x1, y1, x2, y2; // x1 <= x2, y1 <= y2
    bool Holds(float x, float y) const { return Within(x, x1, x2) && Within(y, y1, y2); }
};

Box Sorted(float x1, float y1, float x2, float y2)
{
    return Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

int32_t RectangleInRectangle(const Box& s, const Box& d)
{
    const float sx[4] = {s.x1, s.x2, s.x2, s.x1}, sy[4] = {s.y1, s.y1, s.y2, s.y2};
    const float dx[4] = {d.x1, d.x2, d.x2, d.x1}, dy[4] = {d.y1, d.y1, d.y2, d.y2};
    int32_t inside = 0;
    for (int k = 0; k < 4; ++k) inside += d.Holds(sx[k], sy[k]) ? 1 : 0;
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    for (int k = 0; k < 4; ++k)
        if (s.Holds(dx[k], dy[k])) return 2;
    // Two rectangles crossing like a plus sign have no corner inside the other.
    for (int k = 0; k < 4; ++k)
        if (Within(dx[k], s.x1, s.x2) && Within(sy[k], d.y1, d.y2)) return 2;
    for (int k = 0; k < 4; ++k)
        if (Within(sx[k], d.x1, d.x2) && Within(dy[k], s.y1, s.y2)) return 2;
    return 0;
}

int32_t RectangleInCircle(float x1, float y1, float x2, float y2, float cx, float cy, float r)
{
    const float nx = std::min(x2, std::max(x1, cx)) - cx;
    const float ny = std::min(y2, std::max(y1, cy)) - cy;
    const float r2 = r * r;
    if (r2 < nx * nx + ny * ny) return 0;
    const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
    for (int k = 0; k < 4; ++k) {
        const float ex = xs[k] - cx, ey = ys[k] - cy;
        if (ex * ex + ey * ey > r2) return 2;
    }
    return 1;
}

// The interval of the points projected on the axis.
void ProjectPoints(const float* xs, const float* ys, int count, float ax, float ay, float* lo, float* hi)
{
    *lo = *hi = xs[0] * ax + ys[0] * ay;
    for (int k = 1; k < count; ++k) {
        const float p = xs[k] * ax + ys[k] * ay;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

int32_t RectangleInTriangle(const double* r, const double* t)
{
    const double rx[4] = {r[0], r[2], r[2], r[0]}, ry[4] = {r[1], r[1], r[3], r[3]};
    int32_t inside = 0;
    for (int k = 0; k < 4; ++k)
        inside += Geometry_PointInTriangle(rx[k], ry[k], t[0], t[1], t[2], t[3], t[4], t[5]) ? 1 : 0;
    if (inside == 4) return 1;
    if (inside > 0) return 2;
    const float fx[4] = {float(rx[0]), float(rx[1]), float(rx[2]), float(rx[3])};
    const float fy[4] = {float(ry[0]), float(ry[1]), float(ry[2]), float(ry[3])};
    const float tx[3] = {float(t[0]), float(t[2]), float(t[4])}, ty[3] = {float(t[1]), float(t[3]), float(t[5])};
    const float axes[5][2] = {{0, 1},
                              {1, 0},
                              {-(ty[1] - ty[0]), tx[1] - tx[0]},
                              {-(ty[2] - ty[1]), tx[2] - tx[1]},
                              {-(ty[0] - ty[2]), tx[0] - tx[2]}};
    for (const auto& axis : axes) {
        float tmin, tmax, rmin, rmax;
        ProjectPoints(tx, ty, 3, axis[0], axis[1], &tmin, &tmax);
        ProjectPoints(fx, fy, 4, axis[0], axis[1], &rmin, &rmax);
        if (tmin >= rmax || rmin >= tmax) return 0;
    }
    return 2;
}

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const float px = Arg_GetFloat(args, 0), py = Arg_GetFloat(args, 1);
    const float x1 = Arg_GetFloat(args, 2), y1 = Arg_GetFloat(args, 3);
    const float x2 = Arg_GetFloat(args, 4), y2 = Arg_GetFloat(args, 5);
    Result_SetNumber(result, Within(px, x1, x2) && Within(py, y1, y2) ? 1 : 0);
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const float dx = Arg_GetFloat(args, 0) - Arg_GetFloat(args, 2);
    const float dy = Arg_GetFloat(args, 1) - Arg_GetFloat(args, 3);
    Result_SetNumber(result, std::sqrt(dx * dx + dy * dy) <= Arg_GetFloat(args, 4) ? 1 : 0);
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    double v[8];
    for (int k = 0; k < 8; ++k) v[k] = Arg_GetReal(args, k);
    Result_SetNumber(result, Geometry_PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]) ? 1 : 0);
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    float v[8];
    for (int k = 0; k < 8; ++k) v[k] = Arg_GetFloat(args, k);
    Result_SetNumber(result, RectangleInRectangle(Sorted(v[0], v[1], v[2], v[3]), Sorted(v[4], v[5], v[6], v[7])));
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    float v[7];
    for (int k = 0; k < 7; ++k) v[k] = Arg_GetFloat(args, k);
    Result_SetNumber(result, RectangleInCircle(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
}

void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    double v[10];
    for (int k = 0; k < 10; ++k) v[k] = Arg_GetReal(args, k);
    Result_SetNumber(result, RectangleInTriangle(v, v + 4));
}

} // namespace

bool Geometry_PointInTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, qx = px - x1, qy = py - y1;
    const double aa = ax * ax + ay * ay, ab = ax * bx + ay * by, bb = bx * bx + by * by;
    const double pa = qx * ax + qy * ay, pb = qx * bx + qy * by;
    const double k = 1.0 / (aa * bb - ab * ab);
    const double u = (aa * pb - pa * ab) * k, v = (pa * bb - pb * ab) * k;
    // A degenerate triangle gives an infinite or NaN k: the tests below then fail.
    return u >= 0 && v >= 0 && u + v < 1;
}

void Containment_AddFunctions()
{
    Function_Add("point_in_rectangle", F_PointInRectangle, 6, false);
    Function_Add("point_in_circle", F_PointInCircle, 5, false);
    Function_Add("point_in_triangle", F_PointInTriangle, 8, false);
    Function_Add("rectangle_in_rectangle", F_RectangleInRectangle, 8, false);
    Function_Add("rectangle_in_circle", F_RectangleInCircle, 7, false);
    Function_Add("rectangle_in_triangle", F_RectangleInTriangle, 10, false);
}
