// The instance's record in the room state buffer of saved games: a fixed run
// of typed numbers, the optional path and timeline block, the layer and the
// script variables. Reading is bounded by the bytes the buffer holds: a record
// cut short stops at the first missing value, and a variable count larger
// than the bytes left could hold is refused before any variable is read.
#include "instances/instance_save.h"

#include <cmath>

#include "data/buffer.h"
#include "data/game_save.h"
#include "instances/object_def.h"
#include "instances/instance.h"
#include "script/hashmap.h"
#include "script/value.h"
#include "script/variable_names.h"

namespace {

// The smallest stored variable: its s32 slot id and the s32 kind word of its value.
constexpr int32_t kMinVariableBytes = 8;

} // namespace

void CInstance::WriteState(IBuffer* buffer)
{
    if ((instanceFlags & INSTANCE_BBOX_DIRTY) != 0) ComputeBoundingBox(true);
    GameSave_PutS32(buffer, id);
    GameSave_PutU32(buffer, instanceFlags);
    GameSave_PutS32(buffer, objectIndex);
    GameSave_PutS32(buffer, spriteIndex);
    for (float f : {imageIndex, imageSpeed, imageXScale, imageYScale, imageAngle, imageAlpha})
        GameSave_PutF32(buffer, f);
    GameSave_PutU32(buffer, imageBlend);
    GameSave_PutS32(buffer, maskIndex);
    GameSave_PutF32(buffer, depth);
    for (float f : {x, y, xStart, yStart, xPrevious, yPrevious, direction, speed, friction, gravityDirection, gravity,
                    hspeed, vspeed})
        GameSave_PutF32(buffer, f);
    for (float f : {bboxLeft, bboxRight, bboxTop, bboxBottom}) GameSave_PutF32(buffer, f);
    GameSave_PutS32(buffer, (instanceFlags & INSTANCE_PERSISTENT) != 0 ? 1 : 0);
    GameSave_PutS32(buffer, (instanceFlags & INSTANCE_VISIBLE) != 0 ? 1 : 0);
    for (int32_t alarm : alarms) GameSave_PutS32(buffer, alarm);
    GameSave_PutS32(buffer, pathTimeline != nullptr ? 1 : 0);
    if (const PathTimelineState* p = pathTimeline) {
        GameSave_PutS32(buffer, p->pathIndex);
        for (float f : {p->pathPosition, p->pathPositionPrevious, p->pathSpeed, p->pathScale, p->pathOrientation})
            GameSave_PutF32(buffer, f);
        GameSave_PutS32(buffer, p->pathEndAction);
        GameSave_PutF32(buffer, p->pathStartX);
        GameSave_PutF32(buffer, p->pathStartY);
        GameSave_PutS32(buffer, p->timelineIndex);
        for (float f : {p->timelinePositionPrevious, p->timelinePosition, p->timelineSpeed}) GameSave_PutF32(buffer, f);
    }
    GameSave_PutS32(buffer, layerId);
    GameSave_PutS32(buffer, members != nullptr ? members->count : 0);
    if (members == nullptr) return;
    members->ForEach([buffer](uint32_t slot, RValue* value) {
        // The save holds the id: its name must keep naming it when the save is read back.
        Variable_KeepName(int32_t(slot));
        GameSave_PutS32(buffer, int32_t(slot));
        RValue_Serialise(value, buffer);
    });
}

bool CInstance::ReadState(IBuffer* buffer, bool addToObjectLists)
{
    GameSaveReader in(buffer);
    id = in.S32();
    const uint32_t stored = in.U32();
    if (!in.Ok()) return false;
    instanceFlags = (instanceFlags & ~INSTANCE_MANAGED_LAYER) | (stored & INSTANCE_MANAGED_LAYER);
    const int32_t index = in.S32();
    if (!in.Ok()) return false;
    SetObjectIndex(index, (stored & INSTANCE_DEACTIVATED) == 0 && addToObjectLists);
    lastFrameCount = -1;
    spriteIndex = in.S32();
    for (float* f : {&imageIndex, &imageSpeed, &imageXScale, &imageYScale, &imageAngle, &imageAlpha}) *f = in.F32();
    imageBlend = in.U32();
    maskIndex = in.S32();
    depth = in.F32();
    for (float* f : {&x, &y, &xStart, &yStart, &xPrevious, &yPrevious, &direction, &speed, &friction, &gravityDirection,
                     &gravity, &hspeed, &vspeed})
        *f = in.F32();
    for (float* f : {&bboxLeft, &bboxRight, &bboxTop, &bboxBottom}) *f = in.F32();
    const int32_t persistent = in.S32();
    const int32_t visible = in.S32();
    if (!in.Ok()) return false;
    instanceFlags = persistent != 0 ? instanceFlags | INSTANCE_PERSISTENT : instanceFlags & ~INSTANCE_PERSISTENT;
    instanceFlags = visible != 0 ? instanceFlags | INSTANCE_VISIBLE : instanceFlags & ~INSTANCE_VISIBLE;
    for (int32_t& alarm : alarms) alarm = in.S32();
    if (in.S32() != 0 && in.Ok()) {
        PathTimelineState* p = PathState();
        p->pathIndex = in.S32();
        SetPathPosition(in.F32());
        SetPathPositionPrevious(in.F32());
        p->pathSpeed = in.F32();
        p->pathScale = in.F32();
        p->pathOrientation = in.F32();
        p->pathEndAction = in.S32();
        p->pathStartX = in.F32();
        p->pathStartY = in.F32();
        p->timelineIndex = in.S32();
        p->timelinePositionPrevious = in.F32();
        p->timelinePosition = in.F32();
        p->timelineSpeed = in.F32();
    }
    layerId = in.S32();
    const int32_t count = in.S32();
    if (!in.Ok() || count < 0 || count > in.Remaining() / kMinVariableBytes) return false;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t slotId = in.S32();
        if (!in.Ok() || slotId < 0) return false;
        RValue value;
        RValue_InitUndefined(&value);
        RValue_Deserialise(&value, buffer);
        // Objects and pointers in a file are never live references.
        const RValueKind kind = value.Kind();
        if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR || kind == VALUE_PTR) {
            RValue_FreeIfOwned(&value);
            RValue_InitUndefined(&value);
        }
        RValue* slot = GetOrCreateOwnSlot(slotId);
        RValue_FreeIfOwned(slot);
        *slot = value;
    }
    return true;
}

bool Instance_CheckState(IBuffer* buffer)
{
    GameSaveReader in(buffer);
    if (in.S32() < 0) return false;
    in.U32();
    const int32_t objectIndex = in.S32();
    if (!in.Ok() || Object_FindByIndex(objectIndex) == nullptr) return false;
    // Values the apply builds from must be usable: the box needs finite position, scale and
    // angle, the layer build a depth that is a whole int32 after truncation.
    in.S32(); // sprite
    float image[6] = {};
    for (float& f : image) f = in.F32();
    in.U32(); // blend
    in.S32(); // mask
    const float depth = in.F32();
    const float x = in.F32(), y = in.F32();
    in.Skip(BUFFER_F32, 11); // the rest of the motion
    in.Skip(BUFFER_F32, 4);  // bounding box
    if (!in.Ok()) return false;
    for (float f : {x, y, image[2], image[3], image[4]})
        if (!std::isfinite(f)) return false;
    if (!(depth >= -2147483648.0f && depth < 2147483648.0f)) return false;
    in.Skip(BUFFER_S32, 2 + INSTANCE_ALARM_COUNT);
    if (in.S32() != 0) {
        in.S32();
        in.Skip(BUFFER_F32, 5);
        in.S32();
        in.Skip(BUFFER_F32, 2);
        in.S32();
        in.Skip(BUFFER_F32, 3);
    }
    in.S32(); // layer
    const int32_t count = in.S32();
    if (!in.Ok() || count < 0 || count > in.Remaining() / kMinVariableBytes) return false;
    for (int32_t k = 0; k < count; ++k) {
        if (in.S32() < 0 || !in.Ok()) return false;
        RValue value;
        RValue_InitUndefined(&value);
        RValue_Deserialise(&value, buffer);
        RValue_FreeIfOwned(&value);
    }
    return true;
}
