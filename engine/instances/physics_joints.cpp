// The joint records: a global table from script id to library joint, the value
// kinds scripts read and write, and deletion. Ids start at 1 and are never
// reused. The library has no rope joint: a rope is a distance joint whose
// length may shrink to nothing and grow to its maximum, with no spring. Joint
// softness is given by scripts as frequency and damping ratio and turned into
// the library's stiffness and damping whenever either changes.
#include <unordered_map>

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include "instances/instance.h"
#include "instances/object_def.h"
#include "instances/physics.h"

namespace {

std::unordered_map<int32_t, PhysicsJoint*>& JointTable()
{
    static std::unordered_map<int32_t, PhysicsJoint*> table;
    return table;
}
int32_t g_LastJointId = 0;

float Scale()
{
    const CPhysicsWorld* w = PhysicsWorld_Current();
    return w != nullptr ? w->pixelsToMetres : 1.0f;
}

float InverseStepOfCurrent()
{
    const CPhysicsWorld* w = PhysicsWorld_Current();
    return w != nullptr && w->updateSpeed != 0 ? 1.0f / float(w->updateSpeed) : 0.0f;
}

void WakeBoth(b2Joint* j)
{
    j->GetBodyA()->SetAwake(true);
    j->GetBodyB()->SetAwake(true);
}

} // namespace

PhysicsJoint* CPhysicsWorld::AddJoint(const b2JointDef& definition, int32_t kind)
{
    auto* record = new PhysicsJoint();
    record->world = this;
    record->joint = world->CreateJoint(&definition);
    record->id = ++g_LastJointId;
    record->kind = kind;
    JointTable()[record->id] = record;
    return record;
}

bool CPhysicsWorld::DeleteJoint(int32_t id)
{
    const auto it = JointTable().find(id);
    if (it == JointTable().end()) return false;
    PhysicsJoint* record = it->second;
    JointTable().erase(it);
    record->world->world->DestroyJoint(record->joint);
    delete record;
    return true;
}

PhysicsJoint* PhysicsJoint_Find(int32_t id)
{
    const auto it = JointTable().find(id);
    return it != JointTable().end() ? it->second : nullptr;
}

PhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint)
{
    for (const auto& [id, record] : JointTable())
        if (record->joint == joint) return record;
    return nullptr;
}

CInstance* Physics_FindInstance(int32_t target, CInstance* self, CInstance* other)
{
    if (target == -1) return AsInstance(AsObject(self));
    if (target == -2) return AsInstance(AsObject(other));
    if (target >= INSTANCE_ID_FIRST) return Instance_FindById(target);
    const CObjectDef* def = Object_FindByIndex(target);
    if (def == nullptr || def->ownFirst == nullptr) return nullptr;
    return def->ownFirst->instance;
}

void PhysicsJoint::ApplySoftness()
{
    float stiffness = 0, damping = 0;
    const b2Body* a = joint->GetBodyA();
    const b2Body* b = joint->GetBodyB();
    if (kind == Distance) {
        auto* d = static_cast<b2DistanceJoint*>(joint);
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        d->SetStiffness(frequency > 0 ? stiffness : 0.0f);
        d->SetDamping(frequency > 0 ? damping : 0.0f);
        // A spring needs room between its limits; a rod has none.
        d->SetMinLength(frequency > 0 ? 0.0f : d->GetLength());
        d->SetMaxLength(frequency > 0 ? b2_maxFloat : d->GetLength());
    } else if (kind == Wheel) {
        auto* w = static_cast<b2WheelJoint*>(joint);
        b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        w->SetStiffness(stiffness);
        w->SetDamping(damping);
    } else if (kind == Weld) {
        auto* w = static_cast<b2WeldJoint*>(joint);
        b2AngularStiffness(stiffness, damping, frequency, dampingRatio, a, b);
        w->SetStiffness(frequency > 0 ? stiffness : 0.0f);
        w->SetDamping(frequency > 0 ? damping : 0.0f);
    }
}

float PhysicsJoint::GetValue(int32_t valueKind) const
{
    const float s = Scale();
    const float ownInverseStep = world->updateSpeed != 0 ? 1.0f / float(world->updateSpeed) : 0.0f;
    auto* revolute = kind == Revolute ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
    auto* prismatic = kind == Prismatic ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
    auto* wheel = kind == Wheel ? static_cast<b2WheelJoint*>(joint) : nullptr;
    auto* distance = kind == Distance || kind == Rope ? static_cast<b2DistanceJoint*>(joint) : nullptr;
    auto* pulley = kind == Pulley ? static_cast<b2PulleyJoint*>(joint) : nullptr;
    auto* friction = kind == Friction ? static_cast<b2FrictionJoint*>(joint) : nullptr;
    switch (valueKind) {
    case 0: return joint->GetAnchorA().x / s;
    case 1: return joint->GetAnchorA().y / s;
    case 2: return joint->GetAnchorB().x / s;
    case 3: return joint->GetAnchorB().y / s;
    case 4: return joint->GetReactionForce(InverseStepOfCurrent()).x;
    case 5: return joint->GetReactionForce(InverseStepOfCurrent()).y;
    case 6: return joint->GetReactionTorque(InverseStepOfCurrent());
    case 7:
        if (revolute != nullptr) return revolute->GetMotorSpeed();
        if (prismatic != nullptr) return prismatic->GetMotorSpeed();
        if (wheel != nullptr) return wheel->GetMotorSpeed();
        return 0;
    case 8:
        if (revolute != nullptr) return revolute->GetJointAngle();
        if (kind == Weld) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
        return 0;
    case 9:
        if (revolute != nullptr) return revolute->GetMotorTorque(ownInverseStep);
        if (wheel != nullptr) return wheel->GetMotorTorque(ownInverseStep);
        return 0;
    case 10:
        if (revolute != nullptr) return revolute->GetMaxMotorTorque();
        if (wheel != nullptr) return wheel->GetMaxMotorTorque();
        return 0;
    case 11:
        if (prismatic != nullptr) return prismatic->GetJointTranslation() / s;
        if (wheel != nullptr) return wheel->GetJointTranslation() / s;
        return 0;
    case 12:
        if (prismatic != nullptr) return prismatic->GetJointSpeed();
        if (wheel != nullptr) return wheel->GetJointLinearSpeed();
        return 0;
    case 13: return prismatic != nullptr ? prismatic->GetMotorForce(ownInverseStep) : 0.0f;
    case 14: return prismatic != nullptr ? prismatic->GetMaxMotorForce() : 0.0f;
    case 15:
        if (kind == Distance) return distance->GetLength() / s;
        if (pulley != nullptr) return pulley->GetLengthA() / s;
        return 0;
    case 16: return pulley != nullptr ? pulley->GetLengthB() / s : 0.0f;
    case 17: return kind == Distance || kind == Wheel || kind == Weld ? dampingRatio : 0.0f;
    case 18: return kind == Distance || kind == Wheel || kind == Weld ? frequency : 0.0f;
    case 19: return revolute != nullptr ? revolute->GetLowerLimit() * 180.0f / PHYSICS_PI : 0.0f;
    case 20: return revolute != nullptr ? revolute->GetUpperLimit() * 180.0f / PHYSICS_PI : 0.0f;
    case 21: return revolute != nullptr && revolute->IsLimitEnabled() ? 1.0f : 0.0f;
    case 22: return kind == Rope ? distance->GetMaxLength() / s : 0.0f;
    case 23: return friction != nullptr ? friction->GetMaxTorque() : 0.0f;
    case 24: return friction != nullptr ? friction->GetMaxForce() : 0.0f;
    default: return 0;
    }
}

void PhysicsJoint::SetValue(int32_t valueKind, float value)
{
    auto* revolute = kind == Revolute ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
    auto* prismatic = kind == Prismatic ? static_cast<b2PrismaticJoint*>(joint) : nullptr;
    auto* wheel = kind == Wheel ? static_cast<b2WheelJoint*>(joint) : nullptr;
    switch (valueKind) {
    case 7:
        if (revolute == nullptr && prismatic == nullptr && wheel == nullptr) return;
        WakeBoth(joint);
        if (revolute != nullptr) revolute->SetMotorSpeed(value);
        if (prismatic != nullptr) prismatic->SetMotorSpeed(value);
        if (wheel != nullptr) wheel->SetMotorSpeed(value);
        return;
    case 10:
        if (revolute != nullptr) revolute->SetMaxMotorTorque(value);
        if (wheel != nullptr) wheel->SetMaxMotorTorque(value);
        return;
    case 14:
        if (prismatic != nullptr) prismatic->SetMaxMotorForce(value);
        return;
    case 15:
        if (kind == Distance) {
            static_cast<b2DistanceJoint*>(joint)->SetLength(value);
            ApplySoftness();
        }
        return;
    case 17:
    case 18:
        if (kind != Distance && kind != Wheel && kind != Weld) return;
        (valueKind == 17 ? dampingRatio : frequency) = value;
        ApplySoftness();
        return;
    case 19:
        if (revolute != nullptr) revolute->SetLimits(value * PHYSICS_PI / 180.0f, revolute->GetUpperLimit());
        return;
    case 20:
        if (revolute != nullptr) revolute->SetLimits(revolute->GetLowerLimit(), value * PHYSICS_PI / 180.0f);
        return;
    case 21:
        if (revolute != nullptr) revolute->EnableLimit(value > 0.5f);
        return;
    case 22:
        if (kind == Rope) static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value);
        return;
    case 23:
        if (kind == Friction) static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(value);
        return;
    case 24:
        if (kind == Friction) static_cast<b2FrictionJoint*>(joint)->SetMaxForce(value);
        return;
    default: return;
    }
}

void PhysicsJoint::EnableMotor(bool enable)
{
    if (kind != Revolute && kind != Prismatic && kind != Wheel) return;
    WakeBoth(joint);
    if (kind == Revolute) static_cast<b2RevoluteJoint*>(joint)->EnableMotor(enable);
    if (kind == Prismatic) static_cast<b2PrismaticJoint*>(joint)->EnableMotor(enable);
    if (kind == Wheel) static_cast<b2WheelJoint*>(joint)->EnableMotor(enable);
}
