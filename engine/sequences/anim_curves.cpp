// Animation curves, their channels and points, the sample lists of channels and the pool that
// holds curves by index. A pooled curve's index is its slot; a slot may be empty, and the pool's
// count is the number of filled slots.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/console.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/method.h"
#include "sequences/sequence_objects.h"

AnimCurvePoolData g_AnimCurvePool;

namespace {
// The collector's thread takes freed curves out of the pool while the main thread uses it.
std::recursive_mutex& CurvePoolLock()
{
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

// ---- points and channels ----------------------------------------------------------------------

CCurvePoint::CCurvePoint() { kind = OBJECT_KIND_ANIMCURVE_POINT; }

CAnimCurveChannel::CAnimCurveChannel() { kind = OBJECT_KIND_ANIMCURVE_CHANNEL; }

CAnimCurveChannel::~CAnimCurveChannel()
{
    MM_FREE(name);
    for (int32_t i = 0; i < sampleCount; ++i) MM_FREE(samples[i]);
    MM_FREE(samples);
    if (!g_GCOn)
        for (int32_t i = 0; i < pointCount; ++i) SequenceObject_Delete(points[i]);
    MM_FREE(points);
}

bool CAnimCurveChannel::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    for (int32_t i = 0; i < pointCount; ++i) GC_QueueObject(points[i], false);
    return true;
}

CurveSample* CAnimCurveChannel::AddSample()
{
    if (sampleCount == sampleCapacity) {
        const int32_t grown = sampleCapacity == 0 ? 1 : sampleCapacity * 2;
        auto** bigger = static_cast<CurveSample**>(MM_REALLOC(samples, sizeof(CurveSample*) * size_t(grown)));
        if (bigger == nullptr) return nullptr;
        samples = bigger;
        for (int32_t i = sampleCapacity; i < grown; ++i) samples[i] = nullptr;
        sampleCapacity = grown;
    }
    // Emptied caches keep their sample blocks for the next rebuild.
    if (samples[sampleCount] == nullptr)
        samples[sampleCount] = static_cast<CurveSample*>(MM_ALLOC(sizeof(CurveSample)));
    CurveSample* s = samples[sampleCount++];
    s->x = s->y = 0;
    return s;
}

namespace {

void AddCurveSample(CAnimCurveChannel* c, float x, float y)
{
    if (CurveSample* s = c->AddSample()) {
        s->x = x;
        s->y = y;
    }
}

void SampleBezier(CAnimCurveChannel* c)
{
    if (c->pointCount < 2) {
        g_MainConsole->Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required");
        return;
    }
    const int32_t n = 2 * c->iterations;
    const float dt = n > 0 ? 1.0f / float(n) : 0.0f;
    for (int32_t i = 0; i + 1 < c->pointCount; ++i) {
        const CCurvePoint* p0 = c->points[i];
        const CCurvePoint* p3 = c->points[i + 1];
        const float c1x = p0->posx + p0->outX, c1y = p0->value + p0->outY;
        const float c2x = p3->posx + p3->inX, c2y = p3->value + p3->inY;
        for (int32_t j = 0; j < n; ++j) {
            const float t = float(j) * dt, u = 1 - t;
            const float a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
            AddCurveSample(c, a * p0->posx + b * c1x + d * c2x + e * p3->posx,
                           a * p0->value + b * c1y + d * c2y + e * p3->value);
        }
    }
    const CCurvePoint* last = c->points[c->pointCount - 1];
    AddCurveSample(c, last->posx, last->value);
}

struct CurvePair {
    float x, y;
};
std::vector<CurvePair>& CatmullScratch()
{
    static std::vector<CurvePair> scratch;
    return scratch;
}

double KnotStep(const CurvePair& a, const CurvePair& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    float squared = dx * dx + dy * dy;
    if (squared == 0) squared = 0.0001f;
    return std::pow(std::sqrt(double(squared)), 0.5);
}

float CatmullLerp(double ta, double tb, double t, float a, float b)
{
    return float(((tb - t) * a + (t - ta) * b) / (tb - ta));
}

void SampleCatmullRom(CAnimCurveChannel* c)
{
    const int32_t p = c->pointCount;
    if (p < 2) {
        g_MainConsole->Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required");
        return;
    }
    float lo = FLT_MAX, hi = FLT_MIN;
    for (int32_t k = 0; k < p; ++k) {
        lo = std::fmin(lo, c->points[k]->value);
        hi = std::fmax(hi, c->points[k]->value);
    }
    float range = hi - lo;
    if (!(range > 1)) range = 1;
    std::vector<CurvePair>& q = CatmullScratch();
    if (q.size() < size_t(p + 2)) q.resize(size_t(p + 2));
    for (int32_t k = 0; k < p; ++k) q[size_t(k + 1)] = {c->points[k]->posx, (c->points[k]->value - lo) / range};
    q[0] = q[1];
    q[size_t(p + 1)] = q[size_t(p)];
    for (int32_t k = 0; k + 1 < p; ++k) {
        const CurvePair &q0 = q[size_t(k)], &q1 = q[size_t(k + 1)], &q2 = q[size_t(k + 2)], &q3 = q[size_t(k + 3)];
        const double t0 = 0, t1 = t0 + KnotStep(q0, q1), t2 = t1 + KnotStep(q1, q2), t3 = t2 + KnotStep(q2, q3);
        float floor = q1.x;
        for (int32_t j = 0; j < c->iterations; ++j) {
            const double t = t1 + double(j) * (t2 - t1) / double(c->iterations);
            const CurvePair a1{CatmullLerp(t0, t1, t, q0.x, q1.x), CatmullLerp(t0, t1, t, q0.y, q1.y)};
            const CurvePair a2{CatmullLerp(t1, t2, t, q1.x, q2.x), CatmullLerp(t1, t2, t, q1.y, q2.y)};
            const CurvePair a3{CatmullLerp(t2, t3, t, q2.x, q3.x), CatmullLerp(t2, t3, t, q2.y, q3.y)};
            const CurvePair b1{CatmullLerp(t0, t2, t, a1.x, a2.x), CatmullLerp(t0, t2, t, a1.y, a2.y)};
            const CurvePair b2{CatmullLerp(t1, t3, t, a2.x, a3.x), CatmullLerp(t1, t3, t, a2.y, a3.y)};
            float x = CatmullLerp(t1, t2, t, b1.x, b2.x);
            const float y = CatmullLerp(t1, t2, t, b1.y, b2.y);
            x = std::fmin(std::fmax(x, floor), q2.x);
            floor = x;
            AddCurveSample(c, x, y * range + lo);
        }
    }
    const CCurvePoint* last = c->points[p - 1];
    AddCurveSample(c, last->posx, last->value);
}

} // namespace

void CAnimCurveChannel::Rebuild()
{
    sampleCount = 0;
    if (type == 1)
        SampleCatmullRom(this);
    else if (type == 2)
        SampleBezier(this);
    else
        for (int32_t i = 0; i < pointCount; ++i)
            if (points[i] != nullptr) AddCurveSample(this, points[i]->posx, points[i]->value);
    for (int32_t i = 0; i < pointCount; ++i)
        if (points[i] != nullptr) RaiseTo(points[i]->changeStamp);
}

void CAnimCurveChannel::Recompute()
{
    for (int32_t i = 0; i < pointCount; ++i) {
        if (points[i] == nullptr) continue;
        if (points[i]->ChangedSince(changeStamp)) {
            Rebuild();
            return;
        }
    }
}

// ---- curves --------------------------------------------------------------------------------------

CAnimCurve::CAnimCurve() { kind = OBJECT_KIND_ANIMCURVE; }

CAnimCurve::~CAnimCurve()
{
    if (!g_GCOn) {
        AnimCurvePool::TakeOut(this);
        for (int32_t i = 0; i < channelCount; ++i) SequenceObject_Delete(channels[i]);
    }
    MM_FREE(channels);
    MM_FREE(name);
}

bool CAnimCurve::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    for (int32_t i = 0; i < channelCount; ++i) GC_QueueObject(channels[i], false);
    return true;
}

void CAnimCurve::ClearWeakRefs()
{
    if (AnimCurvePool::TakeOut(this) && g_GCOn) DVObject_Unregister(this);
    DVObjectBase::ClearWeakRefs();
}

void CAnimCurve::Free(bool keepMap)
{
    if (AnimCurvePool::TakeOut(this) && g_GCOn) DVObject_Unregister(this);
    CSequenceBaseClass::Free(keepMap);
}

void CAnimCurve::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    CSequenceBaseClass::FreeDeferred(keepMap, releaseList);
}

void CAnimCurve::Recompute()
{
    const int32_t s0 = changeStamp;
    for (int32_t i = 0; i < channelCount; ++i)
        if (channels[i] != nullptr && channels[i]->ChangedSince(s0)) RaiseTo(channels[i]->changeStamp);
}

// ---- pool ----------------------------------------------------------------------------------------

namespace AnimCurvePool {

void Place(CAnimCurve* curve)
{
    std::lock_guard<std::recursive_mutex> hold(CurvePoolLock());
    AnimCurvePoolData& p = g_AnimCurvePool;
    if (p.count == p.capacity) {
        const int32_t grown = p.capacity == 0 ? 1 : p.capacity * 2;
        p.slots = static_cast<CAnimCurve**>(MM_REALLOC(p.slots, sizeof(CAnimCurve*) * size_t(grown)));
        for (int32_t i = p.capacity; i < grown; ++i) p.slots[i] = nullptr;
        p.capacity = grown;
    }
    for (int32_t i = 0; i < p.capacity; ++i) {
        if (p.slots[i] != nullptr) continue;
        p.slots[i] = curve;
        curve->index = i;
        ++p.count;
        if (g_GCOn) GC_AddToRootContainer(curve);
        return;
    }
}

CAnimCurve* Create()
{
    auto* curve = new CAnimCurve();
    Place(curve);
    if (curve->index < 0) {
        SequenceObject_Delete(curve);
        return nullptr;
    }
    return curve;
}

CAnimCurve* Get(int32_t index)
{
    std::lock_guard<std::recursive_mutex> hold(CurvePoolLock());
    const AnimCurvePoolData& p = g_AnimCurvePool;
    return index >= 0 && index < p.capacity ? p.slots[index] : nullptr;
}

bool Contains(const CAnimCurve* curve)
{
    std::lock_guard<std::recursive_mutex> hold(CurvePoolLock());
    const AnimCurvePoolData& p = g_AnimCurvePool;
    for (int32_t i = 0; i < p.capacity; ++i)
        if (p.slots[i] == curve) return true;
    return false;
}

bool TakeOut(CAnimCurve* curve)
{
    std::lock_guard<std::recursive_mutex> hold(CurvePoolLock());
    AnimCurvePoolData& p = g_AnimCurvePool;
    for (int32_t i = 0; i < p.capacity; ++i) {
        if (p.slots[i] != curve) continue;
        p.slots[i] = nullptr;
        --p.count;
        curve->index = -1;
        return true;
    }
    return false;
}

void Destroy(CAnimCurve* curve)
{
    if (curve == nullptr || !TakeOut(curve)) return;
    if (g_GCOn)
        DVObject_Unregister(curve);
    else
        SequenceObject_Delete(curve);
}

void Clear()
{
    std::lock_guard<std::recursive_mutex> hold(CurvePoolLock());
    AnimCurvePoolData& p = g_AnimCurvePool;
    for (int32_t i = 0; i < p.capacity; ++i) {
        CAnimCurve* curve = p.slots[i];
        if (curve == nullptr) continue;
        p.slots[i] = nullptr;
        if (g_GCOn)
            DVObject_Unregister(curve);
        else
            SequenceObject_Delete(curve);
    }
    MM_FREE(p.slots);
    p = AnimCurvePoolData{};
}

} // namespace AnimCurvePool

bool AnimCurve_Exists(int32_t index) { return AnimCurvePool::Get(index) != nullptr; }

const char* AnimCurve_GetName(int32_t index)
{
    std::lock_guard<std::recursive_mutex> hold(CurvePoolLock());
    const CAnimCurve* curve = AnimCurvePool::Get(index);
    return curve != nullptr ? curve->name : nullptr;
}

int32_t AnimCurve_FindByName(const char* name)
{
    std::lock_guard<std::recursive_mutex> hold(CurvePoolLock());
    if (name == nullptr) return -1;
    const AnimCurvePoolData& p = g_AnimCurvePool;
    for (int32_t i = 0; i < p.capacity; ++i)
        if (p.slots[i] != nullptr && p.slots[i]->name != nullptr && std::strcmp(p.slots[i]->name, name) == 0)
            return p.slots[i]->index;
    return -1;
}

void AnimCurve_ListIds(std::vector<int32_t>& out)
{
    std::lock_guard<std::recursive_mutex> hold(CurvePoolLock());
    const AnimCurvePoolData& p = g_AnimCurvePool;
    for (int32_t i = 0; i < p.capacity; ++i)
        if (p.slots[i] != nullptr) out.push_back(i);
}
