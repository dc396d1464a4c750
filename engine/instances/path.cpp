#include "instances/path.h"

#include <algorithm>
#include <cmath>

namespace {

const PathPoint kMissingPoint{0, 0, 1};
constexpr float kPathPi = 3.1415927f;
constexpr float kTightSquared = 16.0f; // four units around a handle

PathPoint Midpoint(const PathPoint& a, const PathPoint& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

float SquaredDistance(const PathPoint& a, const PathPoint& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

void CPath::Load(int32_t kind, bool closed, int32_t precision, const std::vector<PathPoint>& points)
{
    m_kind = kind;
    m_closed = closed;
    m_precision = precision;
    m_points = points;
    Recompute();
}

void CPath::Assign(const CPath& source)
{
    if (&source == this) return;
    m_kind = source.m_kind;
    m_closed = source.m_closed;
    m_precision = source.m_precision;
    m_points = source.m_points;
    Recompute();
}

void CPath::Append(const CPath* source)
{
    if (source == nullptr || source->m_points.empty()) return;
    const std::vector<PathPoint> added = source->m_points; // the source may be this path
    m_points.insert(m_points.end(), added.begin(), added.end());
    Recompute();
}

int32_t CPath::AddPoint(float x, float y, float speed)
{
    m_points.push_back({x, y, speed});
    Recompute();
    return int32_t(m_points.size()) - 1;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n > GetPointCount()) return;
    m_points.insert(m_points.begin() + n, PathPoint{x, y, speed});
    Recompute();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n >= GetPointCount()) return;
    m_points[size_t(n)] = {x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t n)
{
    if (n < 0 || n >= GetPointCount()) return;
    m_points.erase(m_points.begin() + n);
    Recompute();
}

void CPath::Clear()
{
    m_points.clear();
    m_points.shrink_to_fit();
    m_computed.clear();
    m_computed.shrink_to_fit();
    m_length = 0;
}

void CPath::SetKind(int32_t kind)
{
    m_kind = kind == SMOOTH ? SMOOTH : STRAIGHT;
    Recompute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Recompute();
}

void CPath::SetPrecision(int32_t precision)
{
    m_precision = std::clamp(precision, 0, 8);
    Recompute();
}

void CPath::Shift(float dx, float dy)
{
    for (PathPoint& p : m_points) p.x += dx, p.y += dy;
    Recompute();
}

void CPath::Centre(float* cx, float* cy) const
{
    *cx = *cy = 0;
    if (m_points.empty()) return;
    float minX = 100000000.0f, minY = 100000000.0f, maxX = -100000000.0f, maxY = -100000000.0f;
    for (const PathPoint& p : m_points) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    *cx = (minX + maxX) / 2;
    *cy = (minY + maxY) / 2;
}

template <typename F> void CPath::AboutCentre(F&& apply)
{
    float cx, cy;
    Centre(&cx, &cy);
    for (PathPoint& p : m_points) {
        p.x -= cx, p.y -= cy;
        apply(p);
        p.x += cx, p.y += cy;
    }
    Recompute();
}

void CPath::Scale(float xFactor, float yFactor)
{
    AboutCentre([&](PathPoint& p) { p.x *= xFactor, p.y *= yFactor; });
}

void CPath::Rotate(float degrees)
{
    const float r = degrees * kPathPi / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    AboutCentre([&](PathPoint& p) {
        const float x = c * p.x + s * p.y;
        const float y = c * p.y - s * p.x;
        p.x = x, p.y = y;
    });
}

void CPath::Mirror()
{
    AboutCentre([](PathPoint& p) { p.x = -p.x; });
}

void CPath::Flip()
{
    AboutCentre([](PathPoint& p) { p.y = -p.y; });
}

void CPath::Reverse()
{
    const int32_t n = GetPointCount();
    if (n < 2) return;
    for (int32_t i = 0; i <= (n - 1) / 2; ++i) std::swap(m_points[size_t(i)], m_points[size_t(n - 1 - i)]);
    Recompute();
}

void CPath::AddComputed(float x, float y, float speed) { m_computed.push_back({x, y, speed, 0}); }

void CPath::Subdivide(int32_t depth, const PathPoint& s, const PathPoint& h, const PathPoint& e)
{
    if (depth <= 0) return;
    const PathPoint m{(s.x + 2 * h.x + e.x) / 4, (s.y + 2 * h.y + e.y) / 4, (s.speed + 2 * h.speed + e.speed) / 4};
    if (SquaredDistance(h, s) > kTightSquared) Subdivide(depth - 1, s, Midpoint(s, h), m);
    AddComputed(m.x, m.y, m.speed);
    if (SquaredDistance(h, e) > kTightSquared) Subdivide(depth - 1, m, Midpoint(h, e), e);
}

void CPath::ComputeSmooth()
{
    const int32_t n = GetPointCount();
    if (n == 0) return;
    auto at = [&](int32_t k) -> const PathPoint& { return m_points[size_t(k % n)]; };
    if (!m_closed) AddComputed(at(0).x, at(0).y, at(0).speed);
    const int32_t pieces = m_closed ? n : n - 2;
    for (int32_t i = 0; i < pieces; ++i)
        Subdivide(m_precision, Midpoint(at(i), at(i + 1)), at(i + 1), Midpoint(at(i + 1), at(i + 2)));
    if (m_closed) {
        // Precision 0 leaves no curve point to close the ring with.
        if (!m_computed.empty()) m_computed.push_back(m_computed.front());
    } else {
        AddComputed(at(n - 1).x, at(n - 1).y, at(n - 1).speed);
    }
}

void CPath::Recompute()
{
    m_computed.clear();
    if (m_kind == SMOOTH) {
        ComputeSmooth();
    } else if (!m_points.empty()) {
        for (const PathPoint& p : m_points) AddComputed(p.x, p.y, p.speed);
        if (m_closed) AddComputed(m_points[0].x, m_points[0].y, m_points[0].speed);
    }
    for (size_t k = 0; k < m_computed.size(); ++k) {
        if (k == 0) {
            m_computed[0].distance = 0;
            continue;
        }
        const float dx = m_computed[k].x - m_computed[k - 1].x, dy = m_computed[k].y - m_computed[k - 1].y;
        m_computed[k].distance = m_computed[k - 1].distance + std::sqrt(dx * dx + dy * dy);
    }
    m_length = m_computed.empty() ? 0.0f : m_computed.back().distance;
}

PathComputedPoint CPath::GetPosition(float t) const
{
    const int32_t c = int32_t(m_computed.size());
    if (c == 0) return {0, 0, 100, 0};
    if (c == 1 || m_length == 0) return m_computed[0];
    t = std::clamp(t, 0.0f, 1.0f);
    if (t == 0) return m_computed[0];
    if (t == 1) return m_computed[size_t(c - 1)];
    const float d = m_length * t;
    int32_t b = c - 2;
    for (int32_t i = 0; i <= c - 3; ++i)
        if (d < m_computed[size_t(i + 1)].distance) {
            b = i;
            break;
        }
    const PathComputedPoint& p = m_computed[size_t(b)];
    const PathComputedPoint& q = m_computed[size_t(b + 1)];
    if (q.distance == p.distance) return p;
    const float f = (d - p.distance) / (q.distance - p.distance);
    return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.speed + (q.speed - p.speed) * f, d};
}

const PathPoint& CPath::GetPoint(int32_t n) const
{
    return n >= 0 && n < GetPointCount() ? m_points[size_t(n)] : kMissingPoint;
}

void CPath::DrawStrip(float x, float y, bool absolute, std::vector<PathComputedPoint>& out) const
{
    out.clear();
    float ox = 0, oy = 0;
    if (!absolute) {
        const PathComputedPoint start = GetPosition(0);
        ox = x - start.x, oy = y - start.y;
    }
    int32_t n = int32_t(std::nearbyint(m_length * 0.25f));
    if (n <= 0) return;
    if (m_closed) ++n;
    const float step = 1.0f / float(n);
    float fraction = 0;
    for (int32_t k = 0; k < n; ++k, fraction += step) {
        PathComputedPoint p = GetPosition(fraction);
        p.x += ox, p.y += oy;
        out.push_back(p);
    }
}
