// The builtin variables of instances. Every getter and setter here is reached
// only with an instance as self; numbers are reals unless said otherwise.
#include "instances/event_variables.h"
#include "instances/instance_variables.h"

#include <box2d/b2_body.h>

#include <cmath>
#include <cstring>

#include "graphics/sprites.h"
#include "script/frame_clock.h"
#include "instances/instance.h"
#include "instances/physics.h"
#include "instances/world.h"
#include "net/network.h"
#include "render/display.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/args.h"
#include "script/builtin_variables.h"
#include "script/conversions.h"
#include "script/errors.h"

namespace {

// ---- Shapes shared by many variables ---------------------------------------------

// A number read stores only the payload and the kind.
inline bool Real(RValue* out, double value)
{
    out->real = value;
    out->kind = VALUE_REAL;
    return true;
}

inline bool Bit(RValue* out, uint32_t flags, uint32_t bit) { return Real(out, (flags & bit) != 0 ? 1.0 : 0.0); }

inline double Number(const RValue* value) { return RValue_ToRealFast(value); }
inline float Float(const RValue* value) { return float(Number(value)); }
// The nearest integer of the value taken as f32.
inline int32_t Nearest(const RValue* value) { return int32_t(std::lrint(Float(value))); }

inline void VariableSetBit(CInstance* self, uint32_t bit, bool on)
{
    self->instanceFlags = on ? self->instanceFlags | bit : self->instanceFlags & ~bit;
}

// Only instances reach these accessors; a missing self reads nothing.
template <BuiltinVariableGetter Get> bool Getter(CInstance* self, int32_t index, RValue* out)
{
    return self != nullptr && Get(self, index, out);
}
template <BuiltinVariableSetter Set> bool Setter(CInstance* self, int32_t index, RValue* value)
{
    return self != nullptr && Set(self, index, value);
}

template <int32_t CInstance::*Field, int32_t Type> bool GetRefField(CInstance* self, int32_t, RValue* out)
{
    RValue_InitRef(out, Type, uint32_t(self->*Field));
    return true;
}
template <float CInstance::*Field> bool GetField(CInstance* self, int32_t, RValue* out)
{
    return Real(out, self->*Field);
}
template <float CInstance::*Field> bool SetField(CInstance* self, int32_t, RValue* value)
{
    self->*Field = Float(value);
    return true;
}
template <uint32_t Flag> bool GetFlag(CInstance* self, int32_t, RValue* out)
{
    return Bit(out, self->instanceFlags, Flag);
}
// Set when the nearest integer is not 0.
template <uint32_t Flag> bool SetFlagNonZero(CInstance* self, int32_t, RValue* value)
{
    VariableSetBit(self, Flag, Nearest(value) != 0);
    return true;
}
// Set when the nearest integer is above 0.5.
template <uint32_t Flag> bool SetFlagAboveHalf(CInstance* self, int32_t, RValue* value)
{
    VariableSetBit(self, Flag, Nearest(value) > 0.5);
    return true;
}

// ---- Position and motion -------------------------------------------------------------

bool SetX(CInstance* self, int32_t, RValue* value)
{
    self->SetPosition(Float(value), self->y);
    return true;
}
bool SetY(CInstance* self, int32_t, RValue* value)
{
    self->SetPosition(self->x, Float(value));
    return true;
}

template <void (CInstance::*Apply)(float)> bool SetThrough(CInstance* self, int32_t, RValue* value)
{
    (self->*Apply)(Float(value));
    return true;
}

// Indices outside 0..11 mean alarm 0.
inline int32_t AlarmIndex(int32_t index) { return index >= 0 && index < INSTANCE_ALARM_COUNT ? index : 0; }

bool GetAlarm(CInstance* self, int32_t index, RValue* out) { return Real(out, self->GetAlarm(AlarmIndex(index))); }
bool SetAlarm(CInstance* self, int32_t index, RValue* value)
{
    self->SetAlarm(AlarmIndex(index), Real_TruncateToInt32(Number(value)));
    return true;
}

// ---- Identity and flags -----------------------------------------------------------------

bool GetId(CInstance* self, int32_t, RValue* out)
{
    if (self->className != nullptr && std::strcmp(self->className, "Object") == 0) return Real(out, -1);
    RValue_InitRef(out, REFTYPE_INSTANCE, uint32_t(self->id));
    return true;
}

bool SetSolid(CInstance* self, int32_t, RValue* value)
{
    if (Nearest(value) != 0) {
        self->instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        self->MarkMoved();
        return true;
    }
    self->instanceFlags &= ~INSTANCE_SOLID;
    const bool objectCollides = self->object != nullptr && (self->object->flags & OBJECTDEF_COLLIDES) != 0;
    if (!objectCollides && !CollisionTreeMode) self->RemoveFromCollision();
    return true;
}

bool GetCollisionSpace(CInstance* self, int32_t, RValue* out)
{
    const uint32_t f = self->instanceFlags;
    return Real(out, (f & INSTANCE_UI_LAYER_GUI) != 0 ? 2 : (f & INSTANCE_UI_LAYER) != 0 ? 1 : 0);
}

bool SetDepth(CInstance* self, int32_t, RValue* value)
{
    if ((self->instanceFlags & INSTANCE_UI_LAYER) != 0) Code_RaiseError("Can't set depth on instance on ui layers");
    const float depth = Float(value);
    if (depth == self->depth) return true;
    self->depth = depth;
    DepthChangeList_Add(self);
    return true;
}

template <float CInstance::*Bound> bool GetBound(CInstance* self, int32_t, RValue* out)
{
    if ((self->instanceFlags & INSTANCE_BBOX_DIRTY) != 0) self->ComputeBoundingBox(true);
    return Real(out, self->*Bound);
}

// ---- Image and sprite -------------------------------------------------------------------

// A sprite reference index, taken without a validity check.
int32_t SpriteArgument(const RValue* value)
{
    return Arg_GetRefIndex(value, 0, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems),
                           true);
}

// Applies a sprite reference written to the variable.
template <void (CInstance::*Apply)(int32_t)> bool SetSpriteThrough(CInstance* self, int32_t, RValue* value)
{
    (self->*Apply)(SpriteArgument(value));
    return true;
}

bool GetImageIndex(CInstance* self, int32_t, RValue* out) { return Real(out, self->GetImageIndex()); }
bool SetImageIndex(CInstance* self, int32_t, RValue* value)
{
    self->imageIndex = Float(value);
    self->imageWrapCarry = 0;
    return true;
}

bool GetImageSingle(CInstance* self, int32_t, RValue* out)
{
    return Real(out, self->imageSpeed != 0.0f ? -1.0 : double(self->imageIndex));
}
bool SetImageSingle(CInstance* self, int32_t, RValue* value)
{
    const float v = Float(value);
    if (v < 0) {
        self->imageSpeed = 1;
        return true;
    }
    self->imageIndex = v;
    self->imageWrapCarry = 0;
    self->imageSpeed = 0;
    return true;
}

bool GetImageNumber(CInstance* self, int32_t, RValue* out) { return Real(out, self->GetImageNumber()); }

// Sprite measures times the scale; 0 without a sprite.
template <int32_t CSprite::*Measure, float CInstance::*Scale>
bool GetSpriteMeasure(CInstance* self, int32_t, RValue* out)
{
    const CSprite* sprite = Sprite_Data(self->spriteIndex);
    return Real(out, sprite != nullptr ? double(float(sprite->*Measure) * self->*Scale) : 0.0);
}

bool SetImageAlpha(CInstance* self, int32_t, RValue* value)
{
    self->imageAlpha = Float(value);
    self->UpdateIdentityFlag();
    return true;
}
bool GetImageBlend(CInstance* self, int32_t, RValue* out) { return Real(out, self->imageBlend); }
bool SetImageBlend(CInstance* self, int32_t, RValue* value)
{
    self->imageBlend = Arg_GetUInt32(value, 0);
    self->UpdateIdentityFlag();
    return true;
}

// ---- Paths and time lines -------------------------------------------------------------------

template <float PathTimelineState::*Field, int Missing> bool GetPathField(CInstance* self, int32_t, RValue* out)
{
    return Real(out, self->pathTimeline != nullptr ? double(self->pathTimeline->*Field) : double(Missing));
}
template <float PathTimelineState::*Field> bool SetPathField(CInstance* self, int32_t, RValue* value)
{
    self->PathState()->*Field = Float(value);
    return true;
}

bool GetPathIndex(CInstance* self, int32_t, RValue* out)
{
    RValue_InitRef(out, REFTYPE_PATH, uint32_t(self->pathTimeline != nullptr ? self->pathTimeline->pathIndex : -1));
    return true;
}
bool SetPathPosition(CInstance* self, int32_t, RValue* value)
{
    self->SetPathPosition(Float(value));
    return true;
}
bool SetPathPositionPrevious(CInstance* self, int32_t, RValue* value)
{
    self->SetPathPositionPrevious(Float(value));
    return true;
}
bool GetPathEndAction(CInstance* self, int32_t, RValue* out)
{
    return Real(out, self->pathTimeline != nullptr ? self->pathTimeline->pathEndAction : 0);
}
bool SetPathEndAction(CInstance* self, int32_t, RValue* value)
{
    self->PathState()->pathEndAction = Nearest(value);
    return true;
}
bool GetTimelineIndex(CInstance* self, int32_t, RValue* out)
{
    RValue_InitRef(out, REFTYPE_TIMELINE,
                   uint32_t(self->pathTimeline != nullptr ? self->pathTimeline->timelineIndex : -1));
    return true;
}
bool SetTimelineIndex(CInstance* self, int32_t, RValue* value)
{
    self->PathState()->timelineIndex = Nearest(value);
    return true;
}

// ---- Values of the event being delivered and of the frame ---------------------------------------

bool GetAsyncLoad(CInstance*, int32_t, RValue* out)
{
    RValue_InitRef(out, REFTYPE_DS_MAP, uint32_t(AsyncLoadMap));
    return true;
}
bool GetEventData(CInstance*, int32_t, RValue* out)
{
    RValue_InitRef(out, REFTYPE_DS_MAP, uint32_t(Sequence_EventDataMap));
    return true;
}
bool GetDisplayAA(CInstance*, int32_t, RValue* out) { return Real(out, DisplayAA); }
bool GetDeltaTime(CInstance*, int32_t, RValue* out) { return Real(out, double(g_FrameStats.deltaTime)); }
bool GetWebGLEnabled(CInstance*, int32_t, RValue* out) { return Real(out, 1); }

// ---- Layers and sequences --------------------------------------------------------------------

// The instance's layer in the current room, when it is on one.
CLayer* LayerOf(CInstance* self)
{
    if ((self->instanceFlags & INSTANCE_MANAGED_LAYER) == 0) return nullptr;
    return Layer_FindById(g_CurrentRoom, self->layerId);
}

bool GetLayer(CInstance* self, int32_t, RValue* out)
{
    const CLayer* layer = LayerOf(self);
    RValue_InitRef(out, REFTYPE_LAYER, uint32_t(layer != nullptr && layer->destroyGuard == 0 ? self->layerId : -1));
    return true;
}
bool SetLayer(CInstance* self, int32_t, RValue* value)
{
    const int32_t id = Arg_GetRefIndex(value, 0, REFTYPE_LAYER, 0, nullptr, true);
    Layer_RemoveInstance(g_CurrentRoom, self);
    self->layerId = id;
    if (CLayer* layer = Layer_FindById(g_CurrentRoom, id)) Layer_AddInstance(g_CurrentRoom, layer, self, 0);
    return true;
}
bool GetOnUILayer(CInstance* self, int32_t, RValue* out)
{
    const CLayer* layer = LayerOf(self);
    return Real(out,
                layer != nullptr && (layer->kind == LAYER_KIND_UI_VIEW || layer->kind == LAYER_KIND_UI_GUI) ? 1 : 0);
}

bool GetSequenceInstance(CInstance* self, int32_t, RValue* out)
{
    if (self->sequenceInstance != nullptr)
        RValue_InitObject(out, self->sequenceInstance);
    else
        RValue_InitUndefined(out);
    return true;
}
bool SetDrawnBySequence(CInstance* self, int32_t, RValue* value)
{
    VariableSetBit(self, INSTANCE_DRAWN_BY_SEQUENCE, Arg_GetBool(value, 0));
    return true;
}

// ---- Physics ------------------------------------------------------------------------------

constexpr double kRadiansToDegrees = 180.0 / double(PHYSICS_PI);

// What a physics read works on: the body and the current world.
struct PhysicsTarget {
    CPhysicsObject* object;
    b2Body* body;
    CPhysicsWorld* world;
};

// False (out undefined) without a body, a room or a world.
bool PhysicsForRead(CInstance* self, RValue* out, PhysicsTarget* target)
{
    CPhysicsWorld* world = PhysicsWorld_Current();
    CPhysicsObject* object = self->physicsObject;
    if (object == nullptr || object->body == nullptr || world == nullptr) {
        RValue_InitUndefined(out);
        return false;
    }
    *target = {object, object->body, world};
    return true;
}

const char* VariableObjectName(const CInstance* self)
{
    return self->object != nullptr && self->object->name != nullptr ? self->object->name
                                                                    : Object_GetName(self->objectIndex);
}

// The body link of a physics write, or null with *result the write's answer.
// Position and velocity writes need the room's world for its scale.
CPhysicsObject* PhysicsForWrite(CInstance* self, bool needsWorld, bool* result)
{
    *result = false;
    if (needsWorld) {
        if (g_CurrentRoom == nullptr) {
            *result = true;
            return nullptr;
        }
        if (g_CurrentRoom->physicsWorld == nullptr) {
            Code_RaiseError("Can not set any physics properties as physics has not been in this room.");
            return nullptr;
        }
    }
    CPhysicsObject* object = self->physicsObject;
    if (object == nullptr || object->body == nullptr) {
        Code_RaiseError(
            "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
            VariableObjectName(self));
        return nullptr;
    }
    return object;
}

inline double GameSpeed() { return Timing_GetGameSpeed(&g_FrameClock); }

// Reads of the body in script units.
using PhysicsRead = double (*)(const PhysicsTarget& t);

template <PhysicsRead Read> bool GetPhysics(CInstance* self, int32_t, RValue* out)
{
    PhysicsTarget t;
    if (!PhysicsForRead(self, out, &t)) return true;
    return Real(out, Read(t));
}

double PositionX(const PhysicsTarget& t) { return t.body->GetPosition().x / t.world->pixelsToMetres; }
double PositionY(const PhysicsTarget& t) { return t.body->GetPosition().y / t.world->pixelsToMetres; }
double Rotation(const PhysicsTarget& t) { return t.body->GetAngle() * kRadiansToDegrees; }
double AngularVelocity(const PhysicsTarget& t) { return t.body->GetAngularVelocity() * kRadiansToDegrees; }
double VelocityX(const PhysicsTarget& t) { return t.body->GetLinearVelocity().x / t.world->pixelsToMetres; }
double VelocityY(const PhysicsTarget& t) { return t.body->GetLinearVelocity().y / t.world->pixelsToMetres; }
double SpeedX(const PhysicsTarget& t) { return VelocityX(t) / GameSpeed(); }
double SpeedY(const PhysicsTarget& t) { return VelocityY(t) / GameSpeed(); }
double Speed(const PhysicsTarget& t) { return std::hypot(SpeedX(t), SpeedY(t)); }
double AngularDamping(const PhysicsTarget& t) { return t.body->GetAngularDamping(); }
double LinearDamping(const PhysicsTarget& t) { return t.body->GetLinearDamping(); }
double Bullet(const PhysicsTarget& t) { return t.body->IsBullet() ? 1 : 0; }
double FixedRotation(const PhysicsTarget& t) { return t.body->IsFixedRotation() ? 1 : 0; }
double Active(const PhysicsTarget& t) { return t.body->IsEnabled() ? 1 : 0; }
double Mass(const PhysicsTarget& t) { return t.body->GetMass(); }
double Inertia(const PhysicsTarget& t) { return t.body->GetInertia(); }
double CentreX(const PhysicsTarget& t) { return t.body->GetWorldCenter().x / t.world->pixelsToMetres; }
double CentreY(const PhysicsTarget& t) { return t.body->GetWorldCenter().y / t.world->pixelsToMetres; }
double Dynamic(const PhysicsTarget& t) { return t.body->GetType() == b2_dynamicBody ? 1 : 0; }
double Kinematic(const PhysicsTarget& t) { return t.body->GetType() == b2_kinematicBody ? 1 : 0; }
double Sleeping(const PhysicsTarget& t) { return t.body->IsAwake() ? 0 : 1; }
double PreviousX(const PhysicsTarget& t) { return t.object->previousX / t.world->pixelsToMetres; }
double PreviousY(const PhysicsTarget& t) { return t.object->previousY / t.world->pixelsToMetres; }

bool GetCollisionPoints(CInstance* self, int32_t, RValue* out)
{
    PhysicsTarget t;
    if (!PhysicsForRead(self, out, &t)) return true;
    return Real(out, t.world->GetCollisionPointCount(self));
}

// Contact point n's coordinate or normal; out keeps its value when there is none.
template <bool Normal, bool Y> bool GetContact(CInstance* self, int32_t index, RValue* out)
{
    static constexpr const char* kNames[2][2] = {{"phy_collision_x", "phy_collision_y"},
                                                 {"phy_col_normal_x", "phy_col_normal_y"}};
    PhysicsTarget t;
    if (!PhysicsForRead(self, out, &t)) return true;
    if (index < 0) {
        Code_RaiseError("Invalid index passed to %s %d", kNames[Normal][Y], index);
        return false;
    }
    float x, y;
    const bool found =
        Normal ? t.world->GetCollisionNormal(self, index, &x, &y) : t.world->GetCollisionPoint(self, index, &x, &y);
    if (found) Real(out, Y ? y : x);
    return true;
}

// Writes that move the body or change its velocity, in script units.
using PhysicsMove = void (*)(CPhysicsObject* object, float value, float scale);

template <PhysicsMove Move> bool SetPhysicsMotion(CInstance* self, int32_t, RValue* value)
{
    bool result;
    CPhysicsObject* object = PhysicsForWrite(self, true, &result);
    if (object == nullptr) return result;
    Move(object, Float(value), g_CurrentRoom->physicsWorld->pixelsToMetres);
    return true;
}

void MoveX(CPhysicsObject* o, float v, float scale) { o->MoveTo(v * scale, o->body->GetPosition().y); }
void MoveY(CPhysicsObject* o, float v, float scale) { o->MoveTo(o->body->GetPosition().x, v * scale); }
void VelocityToX(CPhysicsObject* o, float v, float scale)
{
    o->SetLinearVelocity(v * scale, o->body->GetLinearVelocity().y);
}
void VelocityToY(CPhysicsObject* o, float v, float scale)
{
    o->SetLinearVelocity(o->body->GetLinearVelocity().x, v * scale);
}
void SpeedToX(CPhysicsObject* o, float v, float scale) { VelocityToX(o, float(v * GameSpeed()), scale); }
void SpeedToY(CPhysicsObject* o, float v, float scale) { VelocityToY(o, float(v * GameSpeed()), scale); }
void SpinTo(CPhysicsObject* o, float v, float) { o->SetAngularVelocity(v); }

// Writes of the body's own settings; no world needed.
using PhysicsStore = void (*)(CPhysicsObject* object, float value);

template <PhysicsStore Store> bool SetPhysicsBody(CInstance* self, int32_t, RValue* value)
{
    bool result;
    CPhysicsObject* object = PhysicsForWrite(self, false, &result);
    if (object == nullptr) return result;
    Store(object, Float(value));
    return true;
}

void StoreRotation(CPhysicsObject* o, float v) { o->SetRotation(v); }
void StoreAngularDamping(CPhysicsObject* o, float v) { o->body->SetAngularDamping(v); }
void StoreLinearDamping(CPhysicsObject* o, float v) { o->body->SetLinearDamping(v); }
void StoreBullet(CPhysicsObject* o, float v) { o->body->SetBullet(v > 0.5f); }
void StoreFixedRotation(CPhysicsObject* o, float v) { o->body->SetFixedRotation(v > 0.5f); }
void StoreActive(CPhysicsObject* o, float v) { o->body->SetEnabled(v > 0.5f); }

// ---- Registration ----------------------------------------------------------------------------

template <BuiltinVariableGetter Get> void AddReadOnly(const char* name)
{
    Variable_BuiltIn_Add(name, Getter<Get>, nullptr);
}
template <BuiltinVariableGetter Get, BuiltinVariableSetter Set> void Add(const char* name)
{
    Variable_BuiltIn_Add(name, Getter<Get>, Setter<Set>);
}
template <float CInstance::*Field> void AddField(const char* name) { Add<GetField<Field>, SetField<Field>>(name); }

using I = CInstance;
using P = PathTimelineState;

} // namespace

void InstanceVariables_Register()
{
    Add<GetField<&I::x>, SetX>("x");
    Add<GetField<&I::y>, SetY>("y");
    AddField<&I::xPrevious>("xprevious");
    AddField<&I::yPrevious>("yprevious");
    AddField<&I::xStart>("xstart");
    AddField<&I::yStart>("ystart");
    Add<GetField<&I::hspeed>, SetThrough<&I::SetHSpeed>>("hspeed");
    Add<GetField<&I::vspeed>, SetThrough<&I::SetVSpeed>>("vspeed");
    Add<GetField<&I::direction>, SetThrough<&I::SetDirection>>("direction");
    Add<GetField<&I::speed>, SetThrough<&I::SetSpeed>>("speed");
    AddField<&I::friction>("friction");
    AddField<&I::gravity>("gravity");
    AddField<&I::gravityDirection>("gravity_direction");
    AddReadOnly<GetFlag<INSTANCE_IN_COLLISION_TREE>>("in_collision_tree");
    AddReadOnly<GetRefField<&I::objectIndex, REFTYPE_OBJECT>>("object_index");
    AddReadOnly<GetId>("id");
    Add<GetAlarm, SetAlarm>("alarm");
    Add<GetFlag<INSTANCE_SOLID>, SetSolid>("solid");
    Add<GetFlag<INSTANCE_VISIBLE>, SetFlagNonZero<INSTANCE_VISIBLE>>("visible");
    AddReadOnly<GetFlag<INSTANCE_ROLLBACK_MANAGED>>("managed");
    AddReadOnly<GetCollisionSpace>("collision_space");
    Add<GetFlag<INSTANCE_PERSISTENT>, SetFlagNonZero<INSTANCE_PERSISTENT>>("persistent");
    Add<GetField<&I::depth>, SetDepth>("depth");
    AddReadOnly<GetBound<&I::bboxLeft>>("bbox_left");
    AddReadOnly<GetBound<&I::bboxRight>>("bbox_right");
    AddReadOnly<GetBound<&I::bboxTop>>("bbox_top");
    AddReadOnly<GetBound<&I::bboxBottom>>("bbox_bottom");
    Add<GetRefField<&I::spriteIndex, REFTYPE_SPRITE>, SetSpriteThrough<&I::SetSprite>>("sprite_index");
    Add<GetImageIndex, SetImageIndex>("image_index");
    Add<GetImageSingle, SetImageSingle>("image_single");
    AddReadOnly<GetImageNumber>("image_number");
    AddReadOnly<GetSpriteMeasure<&CSprite::width, &I::imageXScale>>("sprite_width");
    AddReadOnly<GetSpriteMeasure<&CSprite::height, &I::imageYScale>>("sprite_height");
    AddReadOnly<GetSpriteMeasure<&CSprite::xOrigin, &I::imageXScale>>("sprite_xoffset");
    AddReadOnly<GetSpriteMeasure<&CSprite::yOrigin, &I::imageYScale>>("sprite_yoffset");
    Add<GetField<&I::imageXScale>, SetThrough<&I::SetImageXScale>>("image_xscale");
    Add<GetField<&I::imageYScale>, SetThrough<&I::SetImageYScale>>("image_yscale");
    Add<GetField<&I::imageAngle>, SetThrough<&I::SetImageAngle>>("image_angle");
    Add<GetField<&I::imageAlpha>, SetImageAlpha>("image_alpha");
    Add<GetImageBlend, SetImageBlend>("image_blend");
    AddField<&I::imageSpeed>("image_speed");
    Add<GetRefField<&I::maskIndex, REFTYPE_SPRITE>, SetSpriteThrough<&I::SetMaskIndex>>("mask_index");
    AddReadOnly<GetPathIndex>("path_index");
    Add<GetPathField<&P::pathPosition, 0>, SetPathPosition>("path_position");
    Add<GetPathField<&P::pathPositionPrevious, 0>, SetPathPositionPrevious>("path_positionprevious");
    Add<GetPathField<&P::pathSpeed, 0>, SetPathField<&P::pathSpeed>>("path_speed");
    Add<GetPathField<&P::pathScale, 1>, SetPathField<&P::pathScale>>("path_scale");
    Add<GetPathField<&P::pathOrientation, 0>, SetPathField<&P::pathOrientation>>("path_orientation");
    Add<GetPathEndAction, SetPathEndAction>("path_endaction");
    Add<GetTimelineIndex, SetTimelineIndex>("timeline_index");
    Add<GetPathField<&P::timelinePosition, -1>, SetPathField<&P::timelinePosition>>("timeline_position");
    Add<GetPathField<&P::timelineSpeed, -1>, SetPathField<&P::timelineSpeed>>("timeline_speed");
    Add<GetFlag<INSTANCE_TIMELINE_RUNNING>, SetFlagAboveHalf<INSTANCE_TIMELINE_RUNNING>>("timeline_running");
    Add<GetFlag<INSTANCE_TIMELINE_LOOP>, SetFlagAboveHalf<INSTANCE_TIMELINE_LOOP>>("timeline_loop");
    AddReadOnly<GetAsyncLoad>("async_load");
    AddReadOnly<GetEventData>("event_data");
    Add<GetPhysics<Rotation>, SetPhysicsBody<StoreRotation>>("phy_rotation");
    Add<GetPhysics<PositionX>, SetPhysicsMotion<MoveX>>("phy_position_x");
    Add<GetPhysics<PositionY>, SetPhysicsMotion<MoveY>>("phy_position_y");
    Add<GetPhysics<AngularVelocity>, SetPhysicsMotion<SpinTo>>("phy_angular_velocity");
    Add<GetPhysics<VelocityX>, SetPhysicsMotion<VelocityToX>>("phy_linear_velocity_x");
    Add<GetPhysics<VelocityY>, SetPhysicsMotion<VelocityToY>>("phy_linear_velocity_y");
    Add<GetPhysics<SpeedX>, SetPhysicsMotion<SpeedToX>>("phy_speed_x");
    Add<GetPhysics<SpeedY>, SetPhysicsMotion<SpeedToY>>("phy_speed_y");
    Add<GetPhysics<AngularDamping>, SetPhysicsBody<StoreAngularDamping>>("phy_angular_damping");
    Add<GetPhysics<LinearDamping>, SetPhysicsBody<StoreLinearDamping>>("phy_linear_damping");
    Add<GetPhysics<Bullet>, SetPhysicsBody<StoreBullet>>("phy_bullet");
    Add<GetPhysics<FixedRotation>, SetPhysicsBody<StoreFixedRotation>>("phy_fixed_rotation");
    Add<GetPhysics<Active>, SetPhysicsBody<StoreActive>>("phy_active");
    AddReadOnly<GetPhysics<Mass>>("phy_mass");
    AddReadOnly<GetPhysics<Inertia>>("phy_inertia");
    AddReadOnly<GetPhysics<CentreX>>("phy_com_x");
    AddReadOnly<GetPhysics<CentreY>>("phy_com_y");
    AddReadOnly<GetPhysics<Speed>>("phy_speed");
    AddReadOnly<GetPhysics<Dynamic>>("phy_dynamic");
    AddReadOnly<GetPhysics<Kinematic>>("phy_kinematic");
    AddReadOnly<GetPhysics<Sleeping>>("phy_sleeping");
    AddReadOnly<GetPhysics<PreviousX>>("phy_position_xprevious");
    AddReadOnly<GetPhysics<PreviousY>>("phy_position_yprevious");
    AddReadOnly<GetCollisionPoints>("phy_collision_points");
    AddReadOnly<GetContact<false, false>>("phy_collision_x");
    AddReadOnly<GetContact<false, true>>("phy_collision_y");
    AddReadOnly<GetContact<true, false>>("phy_col_normal_x");
    AddReadOnly<GetContact<true, true>>("phy_col_normal_y");
    AddReadOnly<GetDisplayAA>("display_aa");
    AddReadOnly<GetDeltaTime>("delta_time");
    AddReadOnly<GetWebGLEnabled>("webgl_enabled");
    Add<GetLayer, SetLayer>("layer");
    AddReadOnly<GetOnUILayer>("on_ui_layer");
    AddReadOnly<GetFlag<INSTANCE_IN_SEQUENCE>>("in_sequence");
    AddReadOnly<GetSequenceInstance>("sequence_instance");
    Add<GetFlag<INSTANCE_DRAWN_BY_SEQUENCE>, SetDrawnBySequence>("drawn_by_sequence");
}
