// Collision tests of one instance: against a point, a rectangle, an ellipse, a
// segment and another instance. Each starts with the (lazily recomputed)
// bounding box, then the rotated box for rotated-rectangle sprites, then the
// sprite's masks when a precise test is asked for.
//
// Invariant: legacy collision mode widens every box test by one pixel on the
// right and bottom, as its boxes are inclusive there.
#include <algorithm>
#include <cmath>

#include "platform/profiler.h"
#include "graphics/sprites.h"
#include "script/game_header.h"
#include "instances/instance.h"

namespace {

constexpr double kCollisionPi = 3.1415927;

inline bool CollisionLegacy() { return g_GameOptions.Flag(kOptCollisionCompat); }

inline bool Dead(const CInstance* i) { return (i->instanceFlags & (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY)) != 0; }

inline bool HasFrames(const CSprite* s) { return s != nullptr && s->frameCount > 0; }

struct Axis {
    float x, y;
};

Axis EdgeNormal(const float* xs, const float* ys, int a, int b)
{
    const float ex = xs[b] - xs[a], ey = ys[b] - ys[a];
    const float length = std::sqrt(ex * ex + ey * ey);
    if (length == 0.0f) return {0, 0};
    return {-ey / length, ex / length};
}

void Project(const float* xs, const float* ys, int count, Axis axis, float* lo, float* hi)
{
    *lo = *hi = xs[0] * axis.x + ys[0] * axis.y;
    for (int i = 1; i < count; ++i) {
        const float p = xs[i] * axis.x + ys[i] * axis.y;
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

// Whether two convex point sets are apart along the axis (touching is not apart).
bool ApartOn(Axis axis, const float* ax, const float* ay, int an, const float* bx, const float* by, int bn)
{
    if (axis.x == 0.0f && axis.y == 0.0f) return false;
    float alo, ahi, blo, bhi;
    Project(ax, ay, an, axis, &alo, &ahi);
    Project(bx, by, bn, axis, &blo, &bhi);
    return ahi < blo || bhi < alo;
}

MaskTransform TransformOf(const CInstance* i) { return {i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle}; }
MaskBox BoxOf(const CInstance* i) { return {i->bboxLeft, i->bboxTop, i->bboxRight, i->bboxBottom}; }

} // namespace

// ---- Oriented boxes --------------------------------------------------------------

bool OrientedBox::Overlaps(const OrientedBox& other) const
{
    const Axis axes[4] = {EdgeNormal(x, y, 0, 1), EdgeNormal(x, y, 1, 2), EdgeNormal(other.x, other.y, 0, 1),
                          EdgeNormal(other.x, other.y, 1, 2)};
    for (const Axis& a : axes)
        if (ApartOn(a, x, y, 4, other.x, other.y, 4)) return false;
    return true;
}

bool OrientedBox::HitsEllipse(float cx, float cy, float rx, float ry) const
{
    if (rx == 0.0f) return false;
    const float k = std::fabs(ry / rx), r = std::fabs(ry);
    float sx[4];
    for (int i = 0; i < 4; ++i) sx[i] = x[i] * k;
    const float ccx = cx * k;
    for (const Axis& a : {EdgeNormal(sx, y, 0, 1), EdgeNormal(sx, y, 1, 2)}) {
        if (a.x == 0.0f && a.y == 0.0f) continue;
        float lo, hi;
        Project(sx, y, 4, a, &lo, &hi);
        const float c = ccx * a.x + cy * a.y;
        if (c + r < lo || hi < c - r) return false;
    }
    return true;
}

bool OrientedBox::HitsSegment(float x1, float y1, float x2, float y2) const
{
    const float sx[2] = {x1, x2}, sy[2] = {y1, y2};
    const Axis axes[3] = {EdgeNormal(x, y, 0, 1), EdgeNormal(x, y, 1, 2), EdgeNormal(sx, sy, 0, 1)};
    for (const Axis& a : axes)
        if (ApartOn(a, x, y, 4, sx, sy, 2)) return false;
    return true;
}

bool OrientedBox::HitsPoint(float px, float py) const
{
    for (const Axis& a : {EdgeNormal(x, y, 0, 1), EdgeNormal(x, y, 1, 2)}) {
        float lo, hi;
        Project(x, y, 4, a, &lo, &hi);
        const float p = px * a.x + py * a.y;
        if (p < lo || p > hi) return false;
    }
    return true;
}

// ---- The instance's shapes ------------------------------------------------------------

const CSprite* CInstance::MaskSprite() const { return Sprite_Data(maskIndex >= 0 ? maskIndex : spriteIndex); }

int32_t CInstance::CollisionFrame()
{
    const float frame = imageIndex + imageWrapCarry;
    imageWrapCarry = 0;
    return int32_t(std::floor(frame));
}

void CInstance::EnsureBoundingBox(bool moveTreeEntry)
{
    if ((instanceFlags & INSTANCE_BBOX_DIRTY) != 0) ComputeBoundingBox(moveTreeEntry);
}

void CInstance::GetOrientedBox(OrientedBox* out) const
{
    const CSprite* mask = MaskSprite();
    float L = 0, R = 0, T = 0, B = 0;
    if (mask != nullptr && mask->HasEnabledNineSlice()) {
        const MaskBox box = mask->GetInstanceBBox(imageXScale, imageYScale, CollisionLegacy());
        L = box.left, R = box.right, T = box.top, B = box.bottom;
    } else if (mask != nullptr) {
        const float ox = float(mask->xOrigin), oy = float(mask->yOrigin);
        L = (std::min(mask->bboxLeft, mask->bboxRight) - ox) * imageXScale;
        R = (std::max(mask->bboxLeft, mask->bboxRight) - ox + 1) * imageXScale;
        T = (std::min(mask->bboxTop, mask->bboxBottom) - oy) * imageYScale;
        B = (std::max(mask->bboxTop, mask->bboxBottom) - oy + 1) * imageYScale;
    }
    const double a = double(imageAngle) * kCollisionPi / 180.0;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    const float lx[4] = {L, R, R, L}, ly[4] = {T, T, B, B};
    for (int i = 0; i < 4; ++i) {
        out->x[i] = x + c * lx[i] + s * ly[i];
        out->y[i] = y + c * ly[i] - s * lx[i];
    }
}

// ---- Tests ---------------------------------------------------------------------------------

bool CInstance::CollisionPoint(float px, float py, bool precise)
{
    EnsureBoundingBox(true);
    const bool legacy = CollisionLegacy();
    const float e = legacy ? 1.0f : 0.0f;
    if (!(px >= bboxLeft && px < bboxRight + e && py >= bboxTop && py < bboxBottom + e) || Dead(this)) return false;
    const CSprite* mask = MaskSprite();
    if (!HasFrames(mask)) return false;
    if (mask->collisionKind == COLLISION_ROTATED_RECT) {
        OrientedBox box;
        GetOrientedBox(&box);
        if (!box.HitsPoint(px, py)) return false;
    }
    if (!precise) return true;
    if (mask->collisionKind == COLLISION_PRECISE) {
        const int32_t frame = int32_t(GetImageIndex());
        if (!legacy) return mask->PrecisePoint(frame, TransformOf(this), px, py);
        MaskTransform at = TransformOf(this);
        at.x = std::round(at.x), at.y = std::round(at.y);
        return mask->PrecisePointLegacy(frame, at, std::round(px), std::round(py));
    }
    return true;
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise)
{
    EnsureBoundingBox(true);
    const bool legacy = CollisionLegacy();
    const float e = legacy ? 1.0f : 0.0f;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (minX >= bboxRight + e || bboxLeft > maxX || minY >= bboxBottom + e || bboxTop > maxY || Dead(this))
        return false;
    const CSprite* mask = MaskSprite();
    if (!HasFrames(mask)) return false;
    if (mask->collisionKind == COLLISION_ROTATED_RECT) {
        OrientedBox mine, rect;
        GetOrientedBox(&mine);
        // Corners taken around the rectangle, so that its edges are its sides.
        rect.x[0] = x1, rect.y[0] = y1, rect.x[1] = x2, rect.y[1] = y1;
        rect.x[2] = x2, rect.y[2] = y2, rect.x[3] = x1, rect.y[3] = y2;
        if (!mine.Overlaps(rect)) return false;
    }
    if (precise && (instanceFlags & INSTANCE_PRECISE_BBOX) != 0) {
        MaskBox rect{minX, minY, maxX, maxY};
        MaskTransform at = TransformOf(this);
        if (!legacy) return mask->PreciseRect(int32_t(GetImageIndex()), BoxOf(this), at, rect);
        rect = {std::round(minX), std::round(minY), std::round(maxX), std::round(maxY)};
        at.x = std::round(at.x), at.y = std::round(at.y);
        return mask->PreciseRectLegacy(int32_t(GetImageIndex()), BoxOf(this), at, rect);
    }
    if (legacy) return true;
    return std::floor(std::max(minX, bboxLeft) + 0.5f) != std::floor(std::min(maxX, bboxRight) + 0.5f) &&
           std::floor(std::max(minY, bboxTop) + 0.5f) != std::floor(std::min(maxY, bboxBottom) + 0.5f);
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise)
{
    EnsureBoundingBox(true);
    const bool legacy = CollisionLegacy();
    const float f = legacy ? 1.0f : -0.00001f;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (minX >= bboxRight + f || bboxLeft > maxX || minY >= bboxBottom + f || bboxTop > maxY || Dead(this))
        return false;
    if (std::round(x1) == std::round(x2) || std::round(y1) == std::round(y2))
        return CollisionRectangle(x1, y1, x2, y2, precise);
    float el = minX, et = minY, er = maxX, eb = maxY;
    if (legacy) el = std::round(el), et = std::round(et), er = std::round(er), eb = std::round(eb);
    const float cx = (el + er) * 0.5f, cy = (et + eb) * 0.5f, rx = (er - el) * 0.5f, ry = (eb - et) * 0.5f;
    const bool outsideX = cx < bboxLeft || cx > bboxRight, outsideY = cy < bboxTop || cy > bboxBottom;
    if (outsideX && outsideY) {
        auto inside = [&](float px, float py) {
            const float u = (px - cx) / rx, v = (py - cy) / ry;
            return v * v + u * u <= 1.0f;
        };
        if (!inside(bboxLeft, bboxTop) && !inside(bboxLeft, bboxBottom) && !inside(bboxRight, bboxTop) &&
            !inside(bboxRight, bboxBottom))
            return false;
    }
    const CSprite* mask = MaskSprite();
    if (!HasFrames(mask)) return false;
    if (mask->collisionKind == COLLISION_ROTATED_RECT) {
        OrientedBox box;
        GetOrientedBox(&box);
        if (!box.HitsEllipse((x1 + x2) * 0.5f, (y1 + y2) * 0.5f, std::fabs(x1 - x2) * 0.5f, std::fabs(y2 - y1) * 0.5f))
            return false;
    }
    if (!precise || (instanceFlags & INSTANCE_PRECISE_BBOX) == 0) return true;
    MaskTransform at = TransformOf(this);
    at.x = std::round(at.x), at.y = std::round(at.y);
    const MaskBox rect{std::round(minX), std::round(minY), std::round(maxX), std::round(maxY)};
    return mask->PreciseEllipse(int32_t(GetImageIndex()), BoxOf(this), at, rect);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise)
{
    EnsureBoundingBox(true);
    const bool legacy = CollisionLegacy();
    const float e = legacy ? 1.0f : 0.0f;
    if (std::min(x1, x2) >= bboxRight + e || bboxLeft > std::max(x1, x2) || std::min(y1, y2) >= bboxBottom + e ||
        bboxTop > std::max(y1, y2) || Dead(this))
        return false;
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    if (x1 < bboxLeft && x2 != x1) {
        y1 += (y2 - y1) * (bboxLeft - x1) / (x2 - x1);
        x1 = bboxLeft;
    }
    const float r = legacy ? bboxRight + 1 : bboxRight - 0.00001f;
    if (x2 > r && x2 != x1) {
        y2 = y1 + (y2 - y1) * (r - x1) / (x2 - x1);
        x2 = r;
    }
    if (y1 < bboxTop && y2 < bboxTop) return false;
    if (legacy ? (y1 >= bboxBottom + 1 && y2 >= bboxBottom + 1) : (y1 > bboxBottom && y2 > bboxBottom)) return false;
    const CSprite* mask = MaskSprite();
    if (!HasFrames(mask)) return false;
    if (mask->collisionKind == COLLISION_ROTATED_RECT) {
        OrientedBox box;
        GetOrientedBox(&box);
        if (!box.HitsSegment(x1, y1, x2, y2)) return false;
    }
    if (!precise || (instanceFlags & INSTANCE_PRECISE_BBOX) == 0) return true;
    if (!legacy) return mask->PreciseLine(int32_t(GetImageIndex()), BoxOf(this), TransformOf(this), x1, y1, x2, y2);
    MaskTransform at = TransformOf(this);
    at.x = std::round(at.x), at.y = std::round(at.y);
    return mask->PreciseLineLegacy(int32_t(GetImageIndex()), BoxOf(this), at, std::round(x1), std::round(y1),
                                   std::round(x2), std::round(y2));
}

namespace {

bool InstancesCollide(CInstance* self, CInstance* other, bool refresh)
{
    if (other == self || Dead(self) || Dead(other)) return false;
    if (refresh) {
        other->EnsureBoundingBox(true);
        self->EnsureBoundingBox(true);
    }
    const bool legacy = CollisionLegacy();
    const float b = legacy ? 1.0f : 0.0f;
    if (!(other->bboxLeft < self->bboxRight + b && self->bboxLeft < other->bboxRight + b &&
          other->bboxTop < self->bboxBottom + b && self->bboxTop < other->bboxBottom + b))
        return false;
    const CSprite* mine = self->MaskSprite();
    const CSprite* theirs = other->MaskSprite();
    if (!HasFrames(mine) || !HasFrames(theirs)) return false;
    const bool precise = mine->collisionKind == COLLISION_PRECISE || theirs->collisionKind == COLLISION_PRECISE;
    const bool rotated = self->imageAngle != 0.0f || other->imageAngle != 0.0f;
    if (mine->collisionKind == COLLISION_ROTATED_RECT || theirs->collisionKind == COLLISION_ROTATED_RECT ||
        (precise && rotated)) {
        OrientedBox a, o;
        self->GetOrientedBox(&a);
        other->GetOrientedBox(&o);
        if (!a.Overlaps(o)) return false;
    }
    if (precise)
        return (legacy ? CSprite::PreciseOverlapLegacy : CSprite::PreciseOverlap)(
            mine, int32_t(self->GetImageIndex()), BoxOf(self), TransformOf(self), theirs,
            int32_t(other->GetImageIndex()), BoxOf(other), TransformOf(other));
    if (legacy) return true;
    return std::floor(std::max(self->bboxLeft, other->bboxLeft) + 0.49999f) !=
               std::floor(std::min(self->bboxRight, other->bboxRight) + 0.5f) &&
           std::floor(std::max(self->bboxTop, other->bboxTop) + 0.49999f) !=
               std::floor(std::min(self->bboxBottom, other->bboxBottom) + 0.5f);
}

} // namespace

bool CInstance::CollisionInstance(CInstance* other, bool refreshBoxes)
{
    if (other == nullptr) return false;
    Profiler::Push(6, 1);
    const bool hit = InstancesCollide(this, other, refreshBoxes);
    Profiler::Pop();
    return hit;
}
