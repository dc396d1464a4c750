// The instance's record in the room state buffer of saved games: a fixed run
// of typed numbers, the optional path and timeline block, the layer and the
// script variables. Reading is bounded by the bytes the buffer holds: a record
// cut short stops at the first missing value, and a variable count larger
// than the bytes left could hold is refused before any variable is read.
#include "instances/instance_save.h"

#include "data/buffer.h"
#include "instances/object_def.h"
#include "instances/instance.h"
#include "script/hashmap.h"
#include "script/value.h"

namespace {

// The smallest stored variable: its s32 slot id and the s32 kind word of its value.
constexpr int32_t kMinVariableBytes = 8;

void Put(IBuffer* buffer, int32_t type, double number)
{
    RValue v;
    RValue_InitReal(&v, number);
    buffer->Write(type, &v);
}

void PutS32(IBuffer* buffer, int32_t n) { Put(buffer, BUFFER_S32, n); }
void PutU32(IBuffer* buffer, uint32_t n) { Put(buffer, BUFFER_U32, n); }
void PutF32(IBuffer* buffer, float f) { Put(buffer, BUFFER_F32, f); }

// Sequential typed reads that stop at the first one past the end.
class RecordReader {
public:
    explicit RecordReader(IBuffer* buffer) : m_buffer(buffer) {}

    bool Ok() const { return m_ok; }
    int32_t S32() { return int32_t(Number(BUFFER_S32)); }
    uint32_t U32() { return uint32_t(Number(BUFFER_U32)); }
    float F32() { return float(Number(BUFFER_F32)); }
    void Skip(int32_t type, int32_t n)
    {
        for (int32_t k = 0; k < n && m_ok; ++k) Number(type);
    }
    int32_t Remaining() const { return m_buffer->Remaining(); }

private:
    double Number(int32_t type)
    {
        if (!m_ok) return 0;
        RValue v;
        RValue_InitUndefined(&v);
        if (m_buffer->Read(type, &v) != BUFFER_OK) {
            m_ok = false;
            return 0;
        }
        switch (v.Kind()) {
        case VALUE_INT32: return v.i32;
        case VALUE_INT64: return double(v.i64);
        default: return v.real;
        }
    }

    IBuffer* m_buffer;
    bool m_ok = true;
};

} // namespace

void CInstance::WriteState(IBuffer* buffer)
{
    if ((instanceFlags & INSTANCE_BBOX_DIRTY) != 0) ComputeBoundingBox(true);
    PutS32(buffer, id);
    PutU32(buffer, instanceFlags);
    PutS32(buffer, objectIndex);
    PutS32(buffer, spriteIndex);
    for (float f : {imageIndex, imageSpeed, imageXScale, imageYScale, imageAngle, imageAlpha}) PutF32(buffer, f);
    PutU32(buffer, imageBlend);
    PutS32(buffer, maskIndex);
    PutF32(buffer, depth);
    for (float f : {x, y, xStart, yStart, xPrevious, yPrevious, direction, speed, friction, gravityDirection, gravity,
                    hspeed, vspeed})
        PutF32(buffer, f);
    for (float f : {bboxLeft, bboxRight, bboxTop, bboxBottom}) PutF32(buffer, f);
    PutS32(buffer, (instanceFlags & INSTANCE_PERSISTENT) != 0 ? 1 : 0);
    PutS32(buffer, (instanceFlags & INSTANCE_VISIBLE) != 0 ? 1 : 0);
    for (int32_t alarm : alarms) PutS32(buffer, alarm);
    PutS32(buffer, pathTimeline != nullptr ? 1 : 0);
    if (const PathTimelineState* p = pathTimeline) {
        PutS32(buffer, p->pathIndex);
        for (float f : {p->pathPosition, p->pathPositionPrevious, p->pathSpeed, p->pathScale, p->pathOrientation})
            PutF32(buffer, f);
        PutS32(buffer, p->pathEndAction);
        PutF32(buffer, p->pathStartX);
        PutF32(buffer, p->pathStartY);
        PutS32(buffer, p->timelineIndex);
        for (float f : {p->timelinePositionPrevious, p->timelinePosition, p->timelineSpeed}) PutF32(buffer, f);
    }
    PutS32(buffer, layerId);
    PutS32(buffer, members != nullptr ? members->count : 0);
    if (members == nullptr) return;
    members->ForEach([buffer](uint32_t slot, RValue* value) {
        PutS32(buffer, int32_t(slot));
        RValue_Serialise(value, buffer);
    });
}

bool CInstance::ReadState(IBuffer* buffer, bool addToObjectLists)
{
    RecordReader in(buffer);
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
    RecordReader in(buffer);
    if (in.S32() < 0) return false;
    in.U32();
    const int32_t objectIndex = in.S32();
    if (!in.Ok() || Object_FindByIndex(objectIndex) == nullptr) return false;
    in.S32();                    // sprite
    in.Skip(BUFFER_F32, 6);      // image
    in.U32();                    // blend
    in.S32();                    // mask
    in.Skip(BUFFER_F32, 1 + 13); // depth, motion
    in.Skip(BUFFER_F32, 4);      // bounding box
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
