// Step-by-step movement of one instance against the placement tests: moving
// to contact, moving out, bouncing, heading for a point and snapping to a grid.
// Angles are degrees counter-clockwise with y down: direction d steps by
// (cos d, -sin d). Every loop is bounded by its step count.
#include <cmath>
#include <cstdint>

#include "instances/instance.h"
#include "instances/placement_queries.h"

namespace {

constexpr int32_t kDefaultSteps = 1000;

bool FreeAt(CInstance* self, float atX, float atY, bool all)
{
    return all ? Instance_PlaceEmpty(self, atX, atY, -3) : Instance_PlaceFree(self, atX, atY);
}

int32_t StepCount(float distance) { return distance <= 0 ? kDefaultSteps : int32_t(std::lround(distance)); }

} // namespace

void CInstance::MoveContact(float directionDegrees, float distance, bool all)
{
    const float r = directionDegrees * kDegreesToRadians;
    const float dx = std::cos(r), dy = -std::sin(r);
    const int32_t steps = StepCount(distance);
    if (!FreeAt(this, x, y, all)) return;
    for (int32_t i = 0; i < steps; ++i) {
        const float nx = x + dx, ny = y + dy;
        if (!FreeAt(this, nx, ny, all)) return;
        SetPosition(nx, ny);
    }
}

void CInstance::MoveOutside(float directionDegrees, float distance, bool all)
{
    const float r = directionDegrees * kDegreesToRadians;
    const float dx = std::cos(r), dy = -std::sin(r);
    const int32_t steps = StepCount(distance);
    if (FreeAt(this, x, y, all)) return;
    for (int32_t i = 0; i < steps; ++i) {
        SetPosition(x + dx, y + dy);
        if (FreeAt(this, x, y, all)) return;
    }
}

void CInstance::MoveBounce(bool advanced, bool all)
{
    bool collided = false;
    if (!FreeAt(this, x, y, all)) {
        SetPosition(xPrevious, yPrevious);
        collided = true;
    }
    if (!advanced) {
        const bool freeX = FreeAt(this, x + hspeed, y, all);
        const bool freeY = FreeAt(this, x, y + vspeed, all);
        const bool freeXY = FreeAt(this, x + hspeed, y + vspeed, all);
        if (!freeX) {
            SetHSpeed(-hspeed);
            if (!freeY) SetVSpeed(-vspeed);
        } else if (!freeY) {
            SetVSpeed(-vspeed);
        } else if (!freeXY) {
            SetHSpeed(-hspeed);
            SetVSpeed(-vspeed);
        }
        return;
    }
    // Probe at the speed's distance in steps of 10 degrees, clockwise then
    // counter-clockwise, for the first free direction on each side.
    const float d = std::round(direction / 10.0f) * 10.0f;
    auto freeToward = [&](float degrees) {
        const float r = degrees * kDegreesToRadians;
        return FreeAt(this, x + std::cos(r) * speed, y - std::sin(r) * speed, all);
    };
    float low = d - 350.0f, high = d + 350.0f;
    for (int32_t k = 1; k <= 35; ++k) {
        if (freeToward(d - 10.0f * float(k))) {
            low = d - 10.0f * float(k);
            break;
        }
        collided = true;
    }
    for (int32_t k = 1; k <= 35; ++k) {
        if (freeToward(d + 10.0f * float(k))) {
            if (!collided) return;
            high = d + 10.0f * float(k);
            break;
        }
        collided = true;
    }
    SetDirection(high + low + 180.0f - d);
}

void CInstance::MoveTowardsPoint(float toX, float toY, float newSpeed)
{
    SetHSpeed(toX - x);
    SetVSpeed(toY - y);
    SetSpeed(newSpeed);
}

void CInstance::MoveSnap(float horizontal, float vertical)
{
    // Nearest whole number, ties to even (the default rounding mode).
    float nx = x, ny = y;
    if (horizontal > 0) nx = std::nearbyint(x / horizontal) * horizontal;
    if (vertical > 0) ny = std::nearbyint(y / vertical) * vertical;
    SetPosition(nx, ny);
}
