// The motion and movement builtins of the game table. Each acts on self; a
// caller that is not an instance gets the builtin's message and nothing moves
// (move_wrap and move_towards_point stay silent).
#include <cmath>
#include <cstdint>

#include "graphics/sprites.h"
#include "instances/instance.h"
#include "instances/placement_queries.h"
#include "instances/motion.h"
#include "rooms/room.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/random.h"

namespace {

using Args = RValue*;

CInstance* SelfOrReport(CInstance* self, const char* message)
{
    CInstance* i = AsInstance(AsObject(self));
    if (i == nullptr) Code_RaiseError("%s", message);
    return i;
}

constexpr const char* kNotInstance = "current self is not an instance";

void F_MotionSet(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    Motion_Set(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_MotionAdd(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    if (CInstance* i = SelfOrReport(self, "motion_add() can only be called from an instance\n"))
        i->AddMotion(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    if (CInstance* i = AsInstance(AsObject(self)))
        i->MoveTowardsPoint(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

template <bool All> void F_MoveContact(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    if (CInstance* i = SelfOrReport(self, kNotInstance))
        i->MoveContact(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), All);
}

template <bool All> void F_MoveOutside(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    if (CInstance* i = SelfOrReport(self, kNotInstance))
        i->MoveOutside(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), All);
}

template <bool All> void F_MoveBounce(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    if (CInstance* i = SelfOrReport(self, kNotInstance)) i->MoveBounce(Arg_GetBool(args, 0), All);
}

void F_MoveSnap(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    if (CInstance* i = SelfOrReport(self, kNotInstance)) i->MoveSnap(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

// Off the grid by 0.001 or more on a constrained axis.
bool OffGrid(double value, double grid)
{
    return grid > 0 && std::fabs(value - std::nearbyint(value / grid) * grid) >= 0.001;
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CInstance* i = SelfOrReport(self, "place_snapped() can only be called from an instance\n");
    if (i == nullptr) return;
    const double h = Arg_GetReal(args, 0), v = Arg_GetReal(args, 1);
    Result_SetNumber(result, OffGrid(i->x, h) || OffGrid(i->y, v) ? 0 : 1);
}

void F_MoveWrap(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    CInstance* i = AsInstance(AsObject(self));
    if (g_CurrentRoom == nullptr || i == nullptr) return;
    const bool horizontal = Arg_GetBool(args, 0), vertical = Arg_GetBool(args, 1);
    const float margin = Arg_GetFloat(args, 2);
    const float w = float(g_CurrentRoom->width), h = float(g_CurrentRoom->height);
    float x = i->x, y = i->y;
    if (horizontal) {
        if (x < -margin) x += w + 2 * margin;
        if (x > w + margin) x -= w + 2 * margin;
    }
    if (vertical) {
        if (y < -margin) y += h + 2 * margin;
        if (y > h + margin) y -= h + 2 * margin;
    }
    i->SetPosition(x, y);
}

// A draw in [low, high), or low for an empty range; snapped down to the grid.
int32_t RandomOnGrid(int32_t low, int32_t high, int32_t grid)
{
    int32_t c = high != low ? low + int32_t(Random_Mod(high - low)) : low;
    if (grid > 0) c = int32_t(grid * std::floor(double(c) / grid));
    return c;
}

void F_MoveRandom(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    CInstance* i = SelfOrReport(self, "move_random() can only be called from an instance\n");
    if (i == nullptr || g_CurrentRoom == nullptr) return;
    const int32_t h = Arg_GetInt32(args, 0), v = Arg_GetInt32(args, 1);
    const int32_t w = g_CurrentRoom->width, ht = g_CurrentRoom->height;
    int32_t xmin = 0, xmax = w, ymin = 0, ymax = ht;
    if (Sprite_IsValid(i->spriteIndex) || Sprite_IsValid(i->maskIndex)) {
        // The box stays inside the room.
        i->EnsureBoundingBox(true);
        xmin = int32_t(std::lround(i->x - i->bboxLeft));
        xmax = int32_t(std::lround(float(w) + i->x - i->bboxRight));
        ymin = int32_t(std::lround(i->y - i->bboxTop));
        ymax = int32_t(std::lround(float(ht) + i->y - i->bboxBottom));
    }
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        const int32_t cx = RandomOnGrid(xmin, xmax, h);
        const int32_t cy = RandomOnGrid(ymin, ymax, v);
        if (Instance_PlaceFree(i, float(cx), float(cy))) {
            i->SetPosition(float(cx), float(cy));
            return;
        }
    }
}

} // namespace

void Motion_Set(CInstance* self, float direction, float speed)
{
    CInstance* i = SelfOrReport(self, "motion_set() can only be called from an instance\n");
    if (i == nullptr) return;
    i->SetDirection(direction);
    i->SetSpeed(speed);
}

void Motion_AddFunctions()
{
    Function_Add("motion_set", F_MotionSet, 2, false);
    Function_Add("motion_add", F_MotionAdd, 2, false);
    Function_Add("move_towards_point", F_MoveTowardsPoint, 3, false);
    Function_Add("move_contact_solid", F_MoveContact<false>, 2, false);
    Function_Add("move_contact_all", F_MoveContact<true>, 2, false);
    Function_Add("move_outside_solid", F_MoveOutside<false>, 2, false);
    Function_Add("move_outside_all", F_MoveOutside<true>, 2, false);
    Function_Add("move_bounce_solid", F_MoveBounce<false>, 1, false);
    Function_Add("move_bounce_all", F_MoveBounce<true>, 1, false);
    Function_Add("move_snap", F_MoveSnap, 2, false);
    Function_Add("place_snapped", F_PlaceSnapped, 2, false);
    Function_Add("move_wrap", F_MoveWrap, 3, false);
    Function_Add("move_random", F_MoveRandom, 2, false);
}
