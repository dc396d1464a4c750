// An instance on a path: starting it and the step along it with the end
// actions. The path state keeps the index while the path is gone, so a
// deleted path just stops moving the instance.
#include <algorithm>
#include <cmath>

#include "instances/instance.h"
#include "instances/paths.h"

namespace {

constexpr float kInstancePathPi = 3.1415927f;

enum EndAction : int32_t { STOP = 0, RESTART = 1, CONTINUE = 2, REVERSE = 3 };

// The offset of a path point from the path's start, turned and scaled as the
// instance follows it.
void Turned(const PathTimelineState& s, float dx, float dy, float* ox, float* oy)
{
    const float t = s.pathOrientation * kInstancePathPi / 180.0f;
    const float c = std::cos(t), n = std::sin(t);
    *ox = (dx * c + dy * n) * s.pathScale;
    *oy = (dy * c - dx * n) * s.pathScale;
}

} // namespace

void CInstance::StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                          int32_t endAction)
{
    PathTimelineState* s = PathState();
    s->pathIndex = path;
    if (path < 0) return;
    const CPath* p = Path_Data(path);
    if (p == nullptr || p->GetLength() <= 0) {
        s->pathIndex = -1;
        return;
    }
    s->pathSpeed = pathSpeed;
    s->pathPosition = pathSpeed >= 0 ? 0.0f : 1.0f;
    s->pathPositionPrevious = s->pathPosition;
    s->pathScale = scale;
    if (scale < 0) {
        s->pathIndex = -1;
        return;
    }
    s->pathOrientation = orientation;
    s->pathEndAction = endAction;
    const PathComputedPoint start = p->GetPosition(0);
    if (relative) {
        s->pathStartX = x, s->pathStartY = y;
    } else {
        const PathComputedPoint at = pathSpeed >= 0 ? start : p->GetPosition(1);
        SetPosition(at.x, at.y);
        s->pathStartX = start.x, s->pathStartY = start.y;
    }
}

bool CInstance::AdvancePath()
{
    PathTimelineState* s = pathTimeline;
    if (s == nullptr) return false;
    const CPath* p = Path_Data(s->pathIndex);
    if (p == nullptr || p->GetLength() <= 0) return false;

    const float length = p->GetLength();
    float position = s->pathPosition + s->pathSpeed * p->GetSpeed(s->pathPosition) / (s->pathScale * 100) / length;
    position = std::clamp(position, 0.0f, 1.0f);
    bool reachedEnd = false;
    if (!(position > 0 && position < 1)) {
        reachedEnd = s->pathSpeed != 0;
        const bool leftStart = position < 0 || (position == 0 && s->pathSpeed < 0);
        const bool leftEnd = position > 1 || (position == 1 && s->pathSpeed > 0);
        if (leftStart || leftEnd) {
            switch (s->pathEndAction) {
            case STOP:
                position = leftStart ? 0.0f : 1.0f;
                s->pathIndex = -1;
                break;
            case CONTINUE: {
                const PathComputedPoint a = p->GetPosition(0), b = p->GetPosition(1);
                float dx, dy;
                Turned(*s, b.x - a.x, b.y - a.y, &dx, &dy);
                const float sign = leftStart ? -1.0f : 1.0f;
                s->pathStartX += sign * dx, s->pathStartY += sign * dy;
            }
                [[fallthrough]];
            case RESTART: position += leftStart ? 1.0f : -1.0f; break;
            case REVERSE:
                if (leftStart) {
                    position = -position;
                    s->pathSpeed = std::fabs(s->pathSpeed);
                } else {
                    s->pathSpeed = -std::fabs(s->pathSpeed);
                    position = 2 - position;
                }
                break;
            default:
                position = 1.0f;
                s->pathIndex = -1;
                break;
            }
        }
    }
    s->pathPosition = position;

    const PathComputedPoint start = p->GetPosition(0), at = p->GetPosition(position);
    float ox, oy;
    Turned(*s, at.x - start.x, at.y - start.y, &ox, &oy);
    const float tx = ox + s->pathStartX, ty = oy + s->pathStartY;
    if (hspeed != tx - x) {
        hspeed = tx - x;
        ComputeDirectionSpeed();
    }
    if (vspeed != ty - y) {
        vspeed = ty - y;
        ComputeDirectionSpeed();
    }
    if (speed != 0) {
        speed = 0;
        ComputeHVSpeed();
    }
    SetPosition(tx, ty);
    return reachedEnd;
}
