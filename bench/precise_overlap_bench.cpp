// Two 64 x 64 precise masks overlapping by half, unrotated and rotated, through
// the instance-against-instance mask test, against the earlier per-pixel test
// that looked every room pixel up through a full transform (baseline).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/sprites.h"

namespace {

// A 64 x 64 sprite whose mask is every other column (even or odd): two of them
// in one place never meet, so the scan looks at every pixel of the overlap.
struct StripeSprite {
    CSprite sprite;
    explicit StripeSprite(int parity)
    {
        sprite.width = sprite.height = 64;
        sprite.bboxRight = sprite.bboxBottom = 63;
        sprite.frameCount = 1;
        sprite.collisionKind = COLLISION_PRECISE;
        std::vector<uint8_t> mask(64 * 8, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = parity; x < 64; x += 2) mask[size_t(y * 8 + x / 8)] |= uint8_t(0x80 >> (x & 7));
        sprite.collisionMasks.push_back(std::move(mask));
    }
};

// The earlier test: every pixel centre of the box overlap, both sprites looked up
// through a double-precision transform.
bool BaselineHit(const CSprite& s, const MaskTransform& at, float px, float py)
{
    double dx = double(px) - at.x, dy = double(py) - at.y;
    if (at.angle != 0.0f) {
        const double a = double(at.angle) * 3.1415927 / 180.0, c = std::cos(a), sn = std::sin(a);
        const double lx = c * dx - sn * dy, ly = sn * dx + c * dy;
        dx = lx, dy = ly;
    }
    const int32_t ix = int32_t(std::floor(dx / at.xScale + s.xOrigin));
    const int32_t iy = int32_t(std::floor(dy / at.yScale + s.yOrigin));
    if (ix < 0 || ix > 63 || iy < 0 || iy > 63) return false;
    return (s.collisionMasks[0][size_t(iy * 8 + ix / 8)] & (0x80 >> (ix & 7))) != 0;
}

bool BaselineOverlap(const CSprite& a, const MaskBox& ba, const MaskTransform& ta, const CSprite& b, const MaskBox& bb,
                     const MaskTransform& tb)
{
    const float l = std::max(ba.left, bb.left), r = std::min(ba.right, bb.right);
    const float t = std::max(ba.top, bb.top), bt = std::min(ba.bottom, bb.bottom);
    for (int32_t py = int32_t(std::floor(t)); py <= int32_t(std::ceil(bt)); ++py)
        for (int32_t px = int32_t(std::floor(l)); px <= int32_t(std::ceil(r)); ++px) {
            const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
            if (cx < l || cx > r || cy < t || cy > bt) continue;
            if (BaselineHit(a, ta, cx, cy) && BaselineHit(b, tb, cx, cy)) return true;
        }
    return false;
}

// Both at (100, 100) with the origin in the middle, turned alike: a miss that scans the
// whole box (rotated: the box of the turned square).
struct Pair {
    StripeSprite a{0}, b{1};
    MaskTransform ta{100, 100, 1, 1, 0}, tb{100, 100, 1, 1, 0};
    MaskBox ba, bb;
    explicit Pair(float angle)
    {
        a.sprite.xOrigin = a.sprite.yOrigin = b.sprite.xOrigin = b.sprite.yOrigin = 32;
        ta.angle = tb.angle = angle;
        const float r = angle == 0 ? 32.0f : 44.0f;
        ba = bb = {100 - r, 100 - r, 100 + r, 100 + r};
    }
};

void BM_PreciseOverlap(benchmark::State& state)
{
    Pair p(float(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CSprite::PreciseOverlap(&p.a.sprite, 0, p.ba, p.ta, &p.b.sprite, 0, p.bb, p.tb));
    state.counters["hit"] = CSprite::PreciseOverlap(&p.a.sprite, 0, p.ba, p.ta, &p.b.sprite, 0, p.bb, p.tb);
}
BENCHMARK(BM_PreciseOverlap)->Arg(0)->Arg(30);

void BM_PreciseOverlapBaseline(benchmark::State& state)
{
    Pair p(float(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(BaselineOverlap(p.a.sprite, p.ba, p.ta, p.b.sprite, p.bb, p.tb));
}
BENCHMARK(BM_PreciseOverlapBaseline)->Arg(0)->Arg(30);

} // namespace
