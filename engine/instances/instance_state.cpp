// The state setters of an instance: motion kept in step both ways, the image,
// the lazily recomputed bounding box, and the path and time-line record.
#include <algorithm>
#include <cmath>

#include "platform/profiler.h"
#include "graphics/sprites.h"
#include "instances/run_pending.h"
#include "script/game_header.h"
#include "instances/instance.h"
#include "script/errors.h"

namespace {

constexpr double kStatePi = 3.1415927;

// Motion values within 1e-4 of a whole number become that number.
inline double Snap(double v)
{
    const double r = std::nearbyint(v);
    return std::fabs(v - r) < 1e-4 ? r : v;
}

inline bool LegacyCollision() { return g_GameOptions.Flag(kOptCollisionCompat); }

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

// ---- Motion ------------------------------------------------------------------

void CInstance::ComputeHVSpeed()
{
    const double r = double(direction) * kStatePi / 180.0;
    hspeed = float(Snap(std::cos(r) * speed));
    vspeed = float(Snap(-std::sin(r) * speed));
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    MarkMoved();
}

void CInstance::ComputeDirectionSpeed()
{
    double degrees = direction;
    if (hspeed != 0.0f) {
        const double d = std::atan2(double(vspeed), double(hspeed)) * (180.0 / kStatePi);
        degrees = d <= 0 ? -d : 360.0 - d;
    } else if (vspeed > 0) {
        degrees = 270.0;
    } else if (vspeed < 0) {
        degrees = 90.0;
    }
    direction = float(std::fmod(Snap(degrees), 360.0));
    speed = float(Snap(std::hypot(double(hspeed), double(vspeed))));
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    MarkMoved();
}

void CInstance::SetPosition(float newX, float newY)
{
    if (skeletonAnimation == nullptr && newX == x && newY == y) return;
    x = newX;
    y = newY;
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    MarkMoved();
}

void CInstance::SetHSpeed(float value)
{
    if (value == hspeed) return;
    hspeed = value;
    ComputeDirectionSpeed();
}

void CInstance::SetVSpeed(float value)
{
    if (value == vspeed) return;
    vspeed = value;
    ComputeDirectionSpeed();
}

void CInstance::SetSpeed(float value)
{
    if (value == speed) return;
    speed = value;
    ComputeHVSpeed();
}

void CInstance::SetDirection(float degrees)
{
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    direction = d;
    ComputeHVSpeed();
}

// ---- Image ---------------------------------------------------------------------

void CInstance::UpdateIdentityFlag()
{
    const bool identity = imageXScale == 1.0f && imageYScale == 1.0f && imageAngle == 0.0f && imageBlend == 0xFFFFFF &&
                          imageAlpha == 1.0f;
    instanceFlags = identity ? instanceFlags | INSTANCE_IDENTITY : instanceFlags & ~INSTANCE_IDENTITY;
}

namespace {

// Stores a transform value and keeps the flags and the queue in step.
void SetTransformField(CInstance* instance, float* field, float value)
{
    *field = value;
    instance->UpdateIdentityFlag();
    instance->instanceFlags |= INSTANCE_BBOX_DIRTY;
    instance->MarkMoved();
}

} // namespace

void CInstance::SetImageXScale(float value)
{
    if (value != imageXScale) SetTransformField(this, &imageXScale, value);
}

void CInstance::SetImageYScale(float value)
{
    if (value != imageYScale) SetTransformField(this, &imageYScale, value);
}

void CInstance::SetImageAngle(float value)
{
    if (value == imageAngle) return;
    // A NaN would poison the box and every rotation after it: the angle stays.
    if (std::isnan(value)) {
        Code_RaiseError("Attempting to set image angle to NaN");
        return;
    }
    SetTransformField(this, &imageAngle, value);
}

void CInstance::SetSprite(int32_t sprite)
{
    if (sprite == spriteIndex) return;
    lastFrameCount = -1;
    spriteIndex = sprite;
    skeletonAnimation = nullptr;
    const CSprite* data = Sprite_Data(sprite);
    const int32_t frames = data != nullptr ? data->frameCount : 0;
    if (int32_t(imageIndex) >= frames) imageIndex = 0;
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    imageWrapCarry = 0;
    MarkMoved();
}

void CInstance::SetMaskIndex(int32_t mask)
{
    if (mask == maskIndex) return;
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    maskIndex = mask;
    MarkMoved();
}

// Skeleton animations are not made in this build, so the frame count a read
// sees never changes under it.
float CInstance::GetImageIndex() { return imageIndex; }

int32_t CInstance::GetImageNumber() const
{
    const CSprite* data = Sprite_Data(spriteIndex);
    return data != nullptr ? data->frameCount : 0;
}

// ---- Bounding box ----------------------------------------------------------------

void CInstance::ComputeBoundingBox(bool moveTreeEntry)
{
    Profiler::Push(6, 2);
    ComputeBox(moveTreeEntry);
    Profiler::Pop();
}

void CInstance::ComputeBox(bool moveTreeEntry)
{
    const float prevLeft = bboxLeft, prevTop = bboxTop, prevRight = bboxRight, prevBottom = bboxBottom;
    const CSprite* mask = Sprite_Data(maskIndex >= 0 ? maskIndex : spriteIndex);
    const bool legacy = LegacyCollision();
    float left = x, top = y, right = x, bottom = y;
    if (mask == nullptr) {
        instanceFlags &= ~INSTANCE_PRECISE_BBOX;
    } else {
        const float ox = float(mask->xOrigin), oy = float(mask->yOrigin);
        const float sx = imageXScale, sy = imageYScale;
        if (imageAngle == 0.0f && mask->HasEnabledNineSlice()) {
            const MaskBox box = mask->GetInstanceBBox(sx, sy, legacy);
            left = box.left + x, top = box.top + y, right = box.right + x, bottom = box.bottom + y;
        } else if (imageAngle == 0.0f) {
            const MaskBox box = mask->GetInstanceBBox(sx, sy, legacy);
            left = box.left + x, top = box.top + y, right = box.right + x, bottom = box.bottom + y;
            // Legacy boxes sit on whole pixels; the last column and row are inside.
            if (legacy) {
                left = std::round(left), top = std::round(top);
                right = std::round(right + 1) - 1, bottom = std::round(bottom + 1) - 1;
            }
        } else {
            const float bl = std::min(mask->bboxLeft, mask->bboxRight), br = std::max(mask->bboxLeft, mask->bboxRight);
            const float bt = std::min(mask->bboxTop, mask->bboxBottom), bb = std::max(mask->bboxTop, mask->bboxBottom);
            float L = (bl - ox) * sx, R = (br - ox + 1) * sx, T = (bt - oy) * sy, B = (bb - oy + 1) * sy;
            if (mask->HasEnabledNineSlice()) {
                // The nine-slice box with the legacy pixel given back before turning.
                const MaskBox box = mask->GetInstanceBBox(sx, sy, legacy);
                const float e = legacy ? 1.0f : 0.0f;
                L = box.left, R = box.right + e, T = box.top, B = box.bottom + e;
            }
            const float a = float(double(imageAngle) * kStatePi / 180.0);
            const float c = std::cos(a), s = std::sin(a);
            left = x + std::min(c * L, c * R) + std::min(s * T, s * B);
            right = x + std::max(c * L, c * R) + std::max(s * T, s * B);
            top = y + std::min(c * T, c * B) - std::max(s * R, s * L);
            bottom = y + std::max(c * T, c * B) - std::min(s * R, s * L);
            if (legacy) {
                left = std::round(left), top = std::round(top);
                right = std::round(right) - 1, bottom = std::round(bottom) - 1;
            }
        }
        instanceFlags = mask->collisionKind == COLLISION_PRECISE ? instanceFlags | INSTANCE_PRECISE_BBOX
                                                                 : instanceFlags & ~INSTANCE_PRECISE_BBOX;
    }
    bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
    instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
        if (object != nullptr)
            Code_RaiseError(
                "Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f "
                "left %f right %f\n",
                id, objectIndex, object->name ? object->name : "", double(top), double(bottom), double(left),
                double(right));
        else
            Code_RaiseError("Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f "
                            "left %f right %f\n",
                            id, objectIndex, double(top), double(bottom), double(left), double(right));
        return;
    }
    if (moveTreeEntry) UpdateCollisionTree(prevLeft, prevTop, prevRight, prevBottom);
}

// ---- Collision queues --------------------------------------------------------------

void CInstance::MarkMoved()
{
    QueueForCollision();
    if (movedQueued) return;
    movedQueued = true;
    g_RunPending.collisionUpdates.push_back(this);
}

void DepthChangeList_Add(CInstance* instance)
{
    if (g_RunPending.depthChanged.insert(instance).second) ++g_RunPending.depthChangeCount;
}

// ---- Paths and time lines ----------------------------------------------------------

PathTimelineState* CInstance::PathState()
{
    if (pathTimeline == nullptr) pathTimeline = new PathTimelineState();
    return pathTimeline;
}

void CInstance::SetPathPosition(float position) { PathState()->pathPosition = Clamp01(position); }

void CInstance::SetPathPositionPrevious(float position) { PathState()->pathPositionPrevious = Clamp01(position); }
