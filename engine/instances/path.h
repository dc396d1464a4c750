// A path: control points (position and speed factor), straight or smooth,
// open or closed, and the polyline computed from them with the running
// distance of each of its points.
//
// Invariants: the computed points and the length always follow from the
// control points, kind, closed flag and precision (every edit but Clear
// recomputes them); nothing reads a computed point at or past the count.
#pragma once

#include <cstdint>
#include <vector>

struct PathPoint {
    float x = 0, y = 0, speed = 0;
};

struct PathComputedPoint {
    float x = 0, y = 0, speed = 0, distance = 0;
};

class CPath {
public:
    enum Kind : int32_t { STRAIGHT = 0, SMOOTH = 1 };

    // Kind, closed (non-zero is closed), precision as stored, then the points.
    void Load(int32_t kind, bool closed, int32_t precision, const std::vector<PathPoint>& points);
    void Assign(const CPath& source);
    // Nothing for a null source or one without points.
    void Append(const CPath* source);
    int32_t AddPoint(float x, float y, float speed);
    // Before point n; n equal to the count appends; other n do nothing.
    void InsertPoint(int32_t n, float x, float y, float speed);
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);
    // Both point lists and the length go; kind, closed and precision stay.
    void Clear();
    // Anything but 1 is straight.
    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    // Clamped to 0..8.
    void SetPrecision(int32_t precision);
    void Shift(float dx, float dy);
    // About the centre of the control points' box.
    void Scale(float xFactor, float yFactor);
    // Counter-clockwise on a y-down screen, about the centre.
    void Rotate(float degrees);
    void Mirror();
    void Flip();
    void Reverse();

    // The point at a fraction of the length (clamped to 0..1).
    PathComputedPoint GetPosition(float fraction) const;
    float GetX(float fraction) const { return GetPosition(fraction).x; }
    float GetY(float fraction) const { return GetPosition(fraction).y; }
    float GetSpeed(float fraction) const { return GetPosition(fraction).speed; }
    // Control point n; out of range the constant point {0, 0, 1}.
    const PathPoint& GetPoint(int32_t n) const;
    float GetLength() const { return m_length; }
    int32_t GetPointCount() const { return int32_t(m_points.size()); }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    const std::vector<PathComputedPoint>& ComputedPoints() const { return m_computed; }
    // The vertices of the line strip that draws the path: its start at (x, y)
    // unless absolute; N = length / 4 rounded (one more when closed) vertices at
    // fractions k / N. Empty when N is 0.
    void DrawStrip(float x, float y, bool absolute, std::vector<PathComputedPoint>& out) const;

private:
    void Recompute();
    void ComputeSmooth();
    void Subdivide(int32_t depth, const PathPoint& s, const PathPoint& h, const PathPoint& e);
    void AddComputed(float x, float y, float speed);
    void Centre(float* cx, float* cy) const;
    template <typename F> void AboutCentre(F&& apply);

    std::vector<PathPoint> m_points;
    std::vector<PathComputedPoint> m_computed;
    int32_t m_kind = STRAIGHT;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0;
};
