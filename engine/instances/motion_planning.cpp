// The step planners of an instance: straight towards a goal, stopping at an
// obstacle, and the potential planner that tries directions turned further
// and further from the goal's; their path forms walk the same way and record
// the walk, then put the instance back.
//
// Invariants: a step form changes only the instance's position and direction;
// a path form leaves position and direction as it found them; a step reports
// the goal reached only when the instance stands on it.
#include <cmath>
#include <vector>

#include "instances/instance.h"
#include "instances/motion_grid.h"
#include "instances/path.h"
#include "instances/placement_queries.h"

namespace {

bool SpotFree(CInstance* self, float x, float y, int32_t target, bool checkAll)
{
    if (target == -3) return checkAll ? Instance_PlaceEmpty(self, x, y, -3) : Instance_PlaceFree(self, x, y);
    return !Instance_PlaceMeeting(self, target, x, y);
}

float DistanceTo(const CInstance* self, float x, float y)
{
    const float dx = x - self->x, dy = y - self->y;
    return std::sqrt(dx * dx + dy * dy);
}

bool AtGoal(const CInstance* self, float x, float y) { return self->x == x && self->y == y; }

// Turns towards the spot and stands on it when it is free.
bool MoveIfFree(CInstance* self, float x, float y, int32_t target, bool checkAll)
{
    if (!SpotFree(self, x, y, target, checkAll)) return false;
    self->SetDirection(MotionPlan_Direction(self->x, self->y, x, y));
    self->SetPosition(x, y);
    return true;
}

// One straight step: true when it reached the goal.
bool StraightStep(CInstance* self, float goalX, float goalY, float step, int32_t target, bool checkAll)
{
    const float dist = DistanceTo(self, goalX, goalY);
    if (dist <= step) return MoveIfFree(self, goalX, goalY, target, checkAll);
    const float f = step / dist;
    MoveIfFree(self, self->x + (goalX - self->x) * f, self->y + (goalY - self->y) * f, target, checkAll);
    return false;
}

// Steps 3 and 4 of a potential step: the first workable direction, else a turn on the spot.
void TurnAndStep(CInstance* self, float goalX, float goalY, float step, int32_t target, bool checkAll)
{
    const PotentialSettings& s = MotionPlan_GetPotentialSettings();
    const float g = MotionPlan_Direction(self->x, self->y, goalX, goalY);
    for (float k = 0; k < 180; k += s.rotationStep) {
        if (self->PotentialTryDirection(g - k, step, target, checkAll)) return;
        if (self->PotentialTryDirection(g + k, step, target, checkAll)) return;
    }
    if (s.rotateOnSpot) self->SetDirection(self->direction + s.maxRotation);
}

// The instance's position and direction, put back when the walk ends.
struct SavedPlace {
    CInstance* self;
    float x, y, direction;
    explicit SavedPlace(CInstance* i) : self(i), x(i->x), y(i->y), direction(i->direction) {}
    ~SavedPlace()
    {
        self->SetPosition(x, y);
        self->SetDirection(direction);
    }
};

// The walk so far, written into the path as a straight open path when done.
struct Walk {
    CPath* path;
    std::vector<PathPoint> points;
    float length = 0;
    void Add(float x, float y)
    {
        if (!points.empty()) length += std::hypot(x - points.back().x, y - points.back().y);
        points.push_back(PathPoint{x, y, 100});
    }
    ~Walk()
    {
        path->Clear();
        path->Load(CPath::STRAIGHT, false, path->GetPrecision(), points);
    }
};

} // namespace

bool CInstance::LinearStep(float goalX, float goalY, float step, int32_t target, bool checkAll)
{
    if (AtGoal(this, goalX, goalY)) return true;
    // A goal within reach that is blocked is not reached: the instance stays.
    return StraightStep(this, goalX, goalY, step, target, checkAll);
}

bool CInstance::LinearPath(CPath* path, float goalX, float goalY, float step, int32_t target, bool checkAll)
{
    if (path == nullptr || step <= 0) return false;
    SavedPlace saved(this);
    Walk walk{path, {}};
    walk.Add(x, y);
    for (;;) {
        if (AtGoal(this, goalX, goalY)) {
            walk.Add(goalX, goalY);
            return true;
        }
        const float fromX = x, fromY = y;
        if (StraightStep(this, goalX, goalY, step, target, checkAll)) {
            walk.Add(goalX, goalY);
            return true;
        }
        if (x == fromX && y == fromY) return false;
        walk.Add(x, y);
    }
}

bool CInstance::PotentialTryDirection(float directionDegrees, float step, int32_t target, bool checkAll)
{
    const PotentialSettings& s = MotionPlan_GetPotentialSettings();
    float dir = std::fmod(directionDegrees, 360.0f);
    if (dir < 0) dir += 360.0f;
    float current = direction;
    while (current < 0) current += 360.0f;
    while (current >= 360.0f) current -= 360.0f;
    float difference = std::fabs(current - dir);
    if (difference > 180.0f) difference = 360.0f - difference;
    if (difference > s.maxRotation) return false;
    const float r = dir * kDegreesToRadians;
    const float c = std::cos(r), sn = std::sin(r);
    const float ahead = step * s.lookAhead;
    if (!SpotFree(this, x + c * ahead, y - sn * ahead, target, checkAll)) return false;
    const float stepX = x + c * step, stepY = y - sn * step;
    if (!SpotFree(this, stepX, stepY, target, checkAll)) return false;
    SetDirection(dir);
    SetPosition(stepX, stepY);
    return true;
}

bool CInstance::PotentialStep(float goalX, float goalY, float step, int32_t target, bool checkAll)
{
    if (AtGoal(this, goalX, goalY)) return true;
    if (DistanceTo(this, goalX, goalY) <= step) {
        MoveIfFree(this, goalX, goalY, target, checkAll);
        return true;
    }
    TurnAndStep(this, goalX, goalY, step, target, checkAll);
    return false;
}

bool CInstance::PotentialPath(CPath* path, float goalX, float goalY, float step, float lengthFactor, int32_t target,
                              bool checkAll)
{
    if (path == nullptr || lengthFactor < 1 || step <= 0) return false;
    const float allowed = DistanceTo(this, goalX, goalY) * lengthFactor;
    SavedPlace saved(this);
    Walk walk{path, {}};
    walk.Add(x, y);
    float previous = walk.length;
    int32_t stuck = 0;
    for (;;) {
        if (AtGoal(this, goalX, goalY)) {
            walk.Add(goalX, goalY);
            return true;
        }
        if (DistanceTo(this, goalX, goalY) <= step) {
            MoveIfFree(this, goalX, goalY, target, checkAll);
            walk.Add(goalX, goalY);
            return true;
        }
        TurnAndStep(this, goalX, goalY, step, target, checkAll);
        walk.Add(x, y);
        if (walk.length > allowed) return false;
        stuck = walk.length != previous ? 0 : stuck + 1;
        previous = walk.length;
        if (stuck > 100) return false;
    }
}
