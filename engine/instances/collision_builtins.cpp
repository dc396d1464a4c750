// Builtins over the placement and collision queries. Targets are read as the
// queries read them (arrays, references, numbers); single forms answer an
// instance or tilemap reference (instance -4 when nothing), list forms the
// number of hits they appended to the caller's ds_list.
#include "instances/collision_builtins.h"

#include <cmath>

#include "data/ds_handles.h"
#include "rooms/room.h"
#include "instances/instance.h"
#include "instances/placement_queries.h"
#include "instances/tilemap_collision.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"

namespace {

// Fewer arguments than the builtin reads: reported, nothing done.
bool Enough(const char* name, int32_t argc, int32_t needed)
{
    if (argc >= needed) return true;
    Code_RaiseError("%s() - wrong number of arguments", name);
    return false;
}

void SetHandle(RValue& result, int64_t handle)
{
    const uint64_t bits = handle == -1 ? Collision_NoInstanceRef() : uint64_t(handle);
    RValue_Free(&result);
    RValue_InitRef(&result, RefPayload_Type(bits), uint32_t(RefPayload_Index(bits)));
}

int32_t SelfOrOther(int32_t target, CInstance* self, CInstance* other)
{
    if (target == -1 && AsInstance(self) != nullptr) return AsInstance(self)->id;
    if (target == -2 && AsInstance(other) != nullptr) return AsInstance(other)->id;
    return target;
}

// A number target with -1 and -2 read as self and other.
RValue AdjustedTarget(const RValue* value, CInstance* self, CInstance* other)
{
    RValue v = *value;
    if (value->Kind() == VALUE_REAL) {
        const int32_t t = Real_TruncateToInt32(value->real);
        if (t == -1 || t == -2) RValue_InitReal(&v, SelfOrOther(t, self, other));
    }
    return v;
}

// ---- Placement --------------------------------------------------------------------------------

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!Enough("place_meeting", argc, 3)) return;
    Result_SetNumber(result, 0);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const RValue target = AdjustedTarget(&args[2], self, other);
    Result_SetNumber(result, Instance_PlaceMeetingHandle(self, x, y, &target) != -1 ? 1 : 0);
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!Enough("place_empty", argc, 2)) return;
    Result_SetNumber(result, 0);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const bool empty =
        argc >= 3 ? Instance_PlaceMeetingHandle(self, x, y, &args[2]) == -1 : Instance_PlaceEmpty(self, x, y, -3);
    Result_SetNumber(result, empty ? 1 : 0);
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!Enough("place_free", argc, 2)) return;
    Result_SetNumber(result, Instance_PlaceFree(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)) ? 1 : 0);
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!Enough("instance_place", argc, 3)) return;
    SetHandle(result, Instance_PlaceMeetingHandle(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), &args[2]));
}

// The list forms' end: the count, and the hits appended to the caller's list.
void FinishList(RValue& result, const CollisionHitList& hits, CDS_List* list, float cx, float cy, bool ordered)
{
    Result_SetNumber(result, double(hits.size()));
    InstanceList_SortByDistance(hits, list, cx, cy, ordered);
}

void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!Enough("instance_place_list", argc, 5)) return;
    CDS_List* list = DS_GetList(Arg_GetInt32(args, 3));
    if (list == nullptr) return;
    const bool ordered = Arg_GetBool(args, 4);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    CollisionHitList hits;
    CInstance* me = AsInstance(self);
    if (me == nullptr) {
        Code_RaiseError("current self is not an instance");
        return;
    }
    Collision_ResolveTarget(
        &args[2], "instance_place_list being called with handle that isn't a tilemap, instance or object %d\n", &hits,
        [&](int32_t id, CollisionHitList* l) { return Tilemap_InstancePlace(me, x, y, id, l, true); },
        [&](int32_t t, CollisionHitList* l) { return Instance_PlaceInstance(me, x, y, t, l); });
    FinishList(result, hits, list, x, y, ordered);
}

// ---- Positions --------------------------------------------------------------------------------

void F_PositionEmpty(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!Enough("position_empty", argc, 2)) return;
    const bool met = Instance_PositionMeets(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Collision_SpaceOf(self), -3);
    Result_SetNumber(result, met ? 0 : 1);
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!Enough("position_meeting", argc, 3)) return;
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int64_t handle = Collision_ResolveTarget(
        &args[2], "position_meeting being called with handle that isn't a tilemap, instance or object %d\n", nullptr,
        [&](int32_t id, CollisionHitList* l) { return Tilemap_PointPlace(x, y, id, l); },
        [&](int32_t t, CollisionHitList* l) {
            return Instance_CollisionPoint(self, x, y, SelfOrOther(t, self, other), true, false, l);
        });
    Result_SetNumber(result, handle != -1 ? 1 : 0);
}

void F_InstancePosition(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!Enough("instance_position", argc, 3)) return;
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t space = Collision_SpaceOf(self);
    SetHandle(result,
              Collision_ResolveTarget(
                  &args[2], "instance_position being called with handle that isn't a tilemap, instance or object %d\n",
                  nullptr, [&](int32_t id, CollisionHitList* l) { return Tilemap_PointPlace(x, y, id, l); },
                  [&](int32_t t, CollisionHitList* l) { return Instance_PositionQuery(x, y, space, t, l); }));
}

void F_InstancePositionList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!Enough("instance_position_list", argc, 4)) return;
    CDS_List* list = DS_GetList(Arg_GetInt32(args, 3));
    if (list == nullptr) return;
    const bool ordered = argc > 4 && Arg_GetBool(args, 4);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t space = Collision_SpaceOf(self);
    CollisionHitList hits;
    Collision_ResolveTarget(
        &args[2], "instance_position_list being called with handle that isn't a tilemap, instance or object %d\n",
        &hits, [&](int32_t id, CollisionHitList* l) { return Tilemap_PointPlace(x, y, id, l); },
        [&](int32_t t, CollisionHitList* l) { return Instance_PositionQuery(x, y, space, t, l); });
    FinishList(result, hits, list, x, y, ordered);
}

// ---- Collision shapes -------------------------------------------------------------------------

enum class Shape { Point, Rectangle, Circle, Ellipse, Line };

struct ShapeArgs {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int next = 0; // the index of the obj argument
};

ShapeArgs ReadShape(Shape shape, RValue* args)
{
    ShapeArgs s;
    switch (shape) {
    case Shape::Point:
        s.x1 = s.x2 = Arg_GetFloat(args, 0);
        s.y1 = s.y2 = Arg_GetFloat(args, 1);
        s.next = 2;
        break;
    case Shape::Circle: {
        const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), r = Arg_GetFloat(args, 2);
        s = {x - r, y - r, x + r, y + r, 3};
        break;
    }
    default: s = {Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), 4}; break;
    }
    return s;
}

const char* BadReference(Shape shape, bool listForm)
{
    switch (shape) {
    case Shape::Point:
        return listForm ? "collision_point_list being called with handle that isn't a tilemap, instance or object %d\n"
                        : "collision_point being called with handle that isn't a tilemap, instance or object %d\n";
    case Shape::Rectangle:
        return listForm
                   ? "collision_rectangle_list being called with handle that isn't a tilemap, instance or object %d\n"
                   : "collision_rectangle being called with handle that isn't a tilemap, instance or object %d\n";
    case Shape::Line:
        return listForm ? "collision_line_list being called with handle that isn't a tilemap, instance or object %d\n"
                        : "collision_line being called with handle that isn't a tilemap, instance or object %d\n";
    default: return "Collision test being called with handle that isn't a tilemap, instance or object %d\n";
    }
}

// Tests the shape against the target value; the first handle, or -1 (with a
// list every hit is collected).
int64_t QueryShape(Shape shape, const ShapeArgs& s, CInstance* self, const RValue* target, bool precise, bool notMe,
                   bool listForm, CollisionHitList* list)
{
    const int32_t space = Collision_SpaceOf(self);
    CInstance* me = AsInstance(self);
    if (me == nullptr) notMe = false;
    return Collision_ResolveTarget(
        target, BadReference(shape, listForm), list,
        [&](int32_t id, CollisionHitList* l) {
            switch (shape) {
            case Shape::Point: return Tilemap_PointPlace(s.x1, s.y1, id, l);
            case Shape::Rectangle: return Tilemap_CollisionRect(s.x1, s.y1, s.x2, s.y2, id, l, precise);
            case Shape::Line: return Tilemap_CollisionLine(s.x1, s.y1, s.x2, s.y2, id, l, precise);
            default: return Tilemap_CollisionEllipse(s.x1, s.y1, s.x2, s.y2, id, l, precise);
            }
        },
        [&](int32_t t, CollisionHitList* l) {
            switch (shape) {
            case Shape::Point: return Instance_CollisionPoint(me, s.x1, s.y1, t, precise, notMe, l);
            case Shape::Rectangle:
                return Instance_CollisionRectangle(me, s.x1, s.y1, s.x2, s.y2, space, t, precise, notMe, l);
            case Shape::Line: return Instance_CollisionLine(me, s.x1, s.y1, s.x2, s.y2, space, t, precise, notMe, l);
            default: return Instance_CollisionEllipse(me, s.x1, s.y1, s.x2, s.y2, t, precise, notMe, l);
            }
        });
}

template <Shape kShape> void F_Collision(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    SetHandle(result, -1);
    const ShapeArgs s = ReadShape(kShape, args);
    const bool precise = Arg_GetBool(args, s.next + 1), notMe = Arg_GetBool(args, s.next + 2);
    SetHandle(result, QueryShape(kShape, s, self, &args[s.next], precise, notMe, false, nullptr));
}

template <Shape kShape> void F_CollisionList(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    const ShapeArgs s = ReadShape(kShape, args);
    CDS_List* list = DS_GetList(Arg_GetInt32(args, s.next + 3));
    if (list == nullptr) return;
    const bool precise = Arg_GetBool(args, s.next + 1), notMe = Arg_GetBool(args, s.next + 2);
    const bool ordered = Arg_GetBool(args, s.next + 4);
    CollisionHitList hits;
    QueryShape(kShape, s, self, &args[s.next], precise, notMe, true, &hits);
    // The line sorts from its start, the other shapes from their centre.
    const bool fromStart = kShape == Shape::Line || kShape == Shape::Point;
    const float cx = fromStart ? s.x1 : (s.x1 + s.x2) / 2, cy = fromStart ? s.y1 : (s.y1 + s.y2) / 2;
    FinishList(result, hits, list, cx, cy, ordered);
}

// ---- Distances --------------------------------------------------------------------------------

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!Enough("distance_to_object", argc, 1)) return;
    float best = 1000000.0f;
    CInstance* me = AsInstance(self);
    const int32_t target = Arg_GetInt32(args, 0);
    if (me != nullptr) {
        CInstanceIterator it;
        CInstanceIterator::Init(&it, target, self, other, 0);
        for (DVObjectBase* o; (o = CInstanceIterator::Current(&it)) != nullptr; CInstanceIterator::Next(&it)) {
            CInstance* i = AsInstance(o);
            if (i == nullptr || i == me || !i->IsLive()) continue;
            const float d = Instance_BoxDistance(i, me);
            if (d <= best) best = d;
        }
    }
    Result_SetNumber(result, best);
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!Enough("distance_to_point", argc, 2)) return;
    CInstance* me = AsInstance(self);
    if (me == nullptr) {
        Code_RaiseError("distance_to_point() can only be called from an instance\n");
        return;
    }
    const double x = Arg_GetReal(args, 0), y = Arg_GetReal(args, 1);
    me->EnsureBoundingBox(true);
    const double left = me->bboxLeft, right = me->bboxRight, top = me->bboxTop, bottom = me->bboxBottom;
    const double dx = x > right ? x - right : left > x ? x - left : 0;
    const double dy = y > bottom ? y - bottom : top > y ? y - top : 0;
    Result_SetNumber(result, std::sqrt(dx * dx + dy * dy));
}

// ---- move_and_collide -------------------------------------------------------------------------

bool Given(int32_t argc, RValue* args, int index) { return argc > index && args[index].Kind() != VALUE_UNDEFINED; }

void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValueArray* array = Result_NewArray(result);
    (void)array;
    if (argc < 5) {
        Code_RaiseError("move_and_collide() - wrong number of arguments");
        return;
    }
    MoveAndCollideArgs m;
    m.dx = Arg_GetFloat(args, 0);
    m.dy = Arg_GetFloat(args, 1);
    if (Given(argc, args, 3)) m.iterations = Arg_GetInt32(args, 3);
    if (argc >= 6) {
        if (Given(argc, args, 4)) m.xOffset = Arg_GetFloat(args, 4);
        if (Given(argc, args, 5)) m.yOffset = Arg_GetFloat(args, 5);
    }
    if (argc >= 8) {
        if (Given(argc, args, 6)) m.maxX = Arg_GetFloat(args, 6);
        if (Given(argc, args, 7)) m.maxY = Arg_GetFloat(args, 7);
    }
    RValue target = args[2];
    if (target.Kind() == VALUE_REAL) {
        const int32_t t = Real_TruncateToInt32(target.real);
        if (t == -4) return;
        target = AdjustedTarget(&args[2], self, other);
    }
    for (uint64_t handle : Instance_MoveAndCollide(self, &target, m)) {
        RValue v;
        RValue_InitRef(&v, RefPayload_Type(handle), uint32_t(RefPayload_Index(handle)));
        Array_AppendValue(&result, &v);
    }
}

} // namespace

void Collision_AddFunctions()
{
    Function_Add("place_meeting", F_PlaceMeeting, 3, false);
    Function_Add("place_empty", F_PlaceEmpty, 2, false);
    Function_Add("place_free", F_PlaceFree, 2, false);
    Function_Add("instance_place", F_InstancePlace, 3, false);
    Function_Add("instance_place_list", F_InstancePlaceList, 5, false);
    Function_Add("position_empty", F_PositionEmpty, 2, false);
    Function_Add("position_meeting", F_PositionMeeting, 3, false);
    Function_Add("instance_position", F_InstancePosition, 3, false);
    Function_Add("instance_position_list", F_InstancePositionList, 4, false);
    Function_Add("collision_point", F_Collision<Shape::Point>, 5, false);
    Function_Add("collision_point_list", F_CollisionList<Shape::Point>, 7, false);
    Function_Add("collision_rectangle", F_Collision<Shape::Rectangle>, 7, false);
    Function_Add("collision_rectangle_list", F_CollisionList<Shape::Rectangle>, 9, false);
    Function_Add("collision_circle", F_Collision<Shape::Circle>, 6, false);
    Function_Add("collision_circle_list", F_CollisionList<Shape::Circle>, 8, false);
    Function_Add("collision_ellipse", F_Collision<Shape::Ellipse>, 7, false);
    Function_Add("collision_ellipse_list", F_CollisionList<Shape::Ellipse>, 9, false);
    Function_Add("collision_line", F_Collision<Shape::Line>, 7, false);
    Function_Add("collision_line_list", F_CollisionList<Shape::Line>, 9, false);
    Function_Add("distance_to_object", F_DistanceToObject, 1, false);
    Function_Add("distance_to_point", F_DistanceToPoint, 2, false);
    Function_Add("move_and_collide", F_MoveAndCollide, 5, false);
}
