// Placement and position queries: what the calling instance would meet if it
// stood at (x, y), which instances cover a point, the shape cores of the
// collision builtins, the gap between two boxes, and move_and_collide.
//
// Invariants: an instance tested at another position is really moved there
// for the test and put back with its box exactly as it was; only live
// instances are ever met; no query starts from inside another's tree search.
#pragma once

#include <cstdint>
#include <vector>

#include "instances/collision_queries.h"
#include "script/errors.h"
#include "script/args.h"
#include "script/array.h"
#include "script/value.h"

class CInstance;

// A query's target value: an array (each element in order), a reference or a
// number. Tilemap references go to tilemapTest (id, list) -> bool; anything
// else, read as an int target, to instanceTest (target, list) -> the first
// instance or null. Without a list: the first hit's handle (the tilemap
// element's reference, or the instance's), else -1. With a list every hit is
// collected and the answer is -1. A reference of another type is reported with
// the message (its %d the type code) and then read as a number.
template <typename TilemapTest, typename InstanceTest>
int64_t Collision_ResolveTarget(const RValue* value, const char* badReference, CollisionHitList* list,
                                TilemapTest&& tilemapTest, InstanceTest&& instanceTest)
{
    auto one = [&](const RValue* v, bool top) -> int64_t {
        if (v->Kind() == VALUE_REF) {
            const int32_t type = RefPayload_Type(v->bits);
            if (type == REFTYPE_TILEMAP)
                return tilemapTest(RefPayload_Index(v->bits), list) && list == nullptr ? int64_t(v->bits) : -1;
            if (top && type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) Code_RaiseError(badReference, type);
        }
        CInstance* hit = instanceTest(Arg_GetInt32(v, 0), list);
        return hit != nullptr && list == nullptr ? int64_t(Collision_InstanceRef(hit)) : -1;
    };
    if (value->Kind() != VALUE_ARRAY) return one(value, true);
    const RValueArray* array = value->arr;
    for (int32_t k = 0; array != nullptr && k < array->Length(); ++k) {
        const int64_t handle = one(array->ElementAt(k), false);
        if (handle != -1) return handle;
    }
    return -1;
}

// ---- Self at (x, y) ---------------------------------------------------------------------------

// The handle of what self meets at (x, y) (instance, object, tilemap
// reference, number, or an array of them), or -1.
int64_t Instance_PlaceMeetingHandle(CInstance* self, float x, float y, const RValue* target);
// The first instance of the target that self meets at (x, y); with a list
// every one is added and the answer is null.
CInstance* Instance_PlaceInstance(CInstance* self, float x, float y, int32_t target, CollisionHitList* list);
bool Instance_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
// No instance of the target is met at (x, y).
bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// No solid instance is met at (x, y).
bool Instance_PlaceFree(CInstance* self, float x, float y);

// ---- Points and shapes (nothing moves) ----------------------------------------------------------

// Live instances of the space exactly, covering the point precisely.
CInstance* Instance_PositionQuery(float x, float y, int32_t space, int32_t target, CollisionHitList* list);
bool Instance_PositionMeets(float x, float y, int32_t space, int32_t target);
// The shape cores: self only counts for not-me. The point and ellipse cores
// ignore collision spaces; the rectangle and line cores keep to the space.
CInstance* Instance_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                   CollisionHitList* list);
CInstance* Instance_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                     bool precise, bool notMe, CollisionHitList* list);
CInstance* Instance_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                       int32_t target, bool precise, bool notMe, CollisionHitList* list);
CInstance* Instance_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                  int32_t target, bool precise, bool notMe, CollisionHitList* list);
// The gap between two bounding boxes; 1000000 for a missing, dead or same instance.
float Instance_BoxDistance(CInstance* instance, CInstance* other);

// ---- move_and_collide ---------------------------------------------------------------------------

struct MoveAndCollideArgs {
    float dx = 0, dy = 0;
    int32_t iterations = 4;
    float xOffset = 0, yOffset = 0;
    float maxX = -1, maxY = -1; // a limit applies when not negative
};
// Moves self by (dx, dy) in steps, sliding along what it meets; the handles
// met, each once, in the order met.
std::vector<uint64_t> Instance_MoveAndCollide(CInstance* self, const RValue* target, const MoveAndCollideArgs& move);
