#include "gamedata_writer_objects.h"

namespace {

constexpr int32_t kEventTypeCount = 15;

// An action list of one action: count, the action's offset, then the action
// record itself (its code index at byte 32).
void WriteActionList(ChunkWriter& c, int32_t codeIndex)
{
    c.U32(1);
    const uint32_t actionRef = c.Size();
    c.U32(0);
    c.RefAt(actionRef, c.Here());
    c.Zeros(32);
    c.I32(codeIndex);
}

void WriteEventTable(ChunkWriter& c, const std::vector<ObjectEventDesc>& events)
{
    c.U32(kEventTypeCount);
    const uint32_t lists = Placeholders(c, kEventTypeCount);
    for (int32_t t = 0; t < kEventTypeCount; ++t) {
        c.RefAt(lists + 4 * uint32_t(t), c.Here());
        std::vector<const ObjectEventDesc*> ofType;
        for (const ObjectEventDesc& e : events)
            if (e.type == t) ofType.push_back(&e);
        c.U32(uint32_t(ofType.size()));
        const uint32_t refs = Placeholders(c, ofType.size());
        for (size_t k = 0; k < ofType.size(); ++k) {
            c.RefAt(refs + 4 * uint32_t(k), c.Here());
            c.I32(ofType[k]->subtype);
            WriteActionList(c, ofType[k]->codeIndex);
        }
    }
}

} // namespace

ChunkWriter& WriteObjects(GameDataWriter& writer, const std::vector<ObjectDesc>& objects, uint8_t formatVersion)
{
    ChunkWriter& c = writer.Chunk("OBJT");
    c.U32(uint32_t(objects.size()));
    const uint32_t table = Placeholders(c, objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        const ObjectDesc& o = objects[i];
        if (!o.present) continue;
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        if (o.name.empty())
            c.NoString();
        else
            c.String(o.name);
        c.U32(o.spriteWord).U32(o.visible).U32(o.managed).U32(o.solid).I32(o.depth).U32(o.persistent);
        c.I32(o.parent).I32(o.mask);
        if (formatVersion >= 6) {
            c.U32(o.usesPhysics).U32(o.sensor).I32(o.shapeKind).F32(o.density).F32(o.restitution);
            c.I32(o.collisionGroup).F32(o.linearDamping).F32(o.angularDamping).U32(uint32_t(o.points.size()));
            if (formatVersion >= 9) c.F32(o.friction).U32(o.awake).U32(o.kinematic);
            for (const auto& [px, py] : o.points) c.F32(px).F32(py);
        }
        WriteEventTable(c, o.events);
    }
    return c;
}

ChunkWriter& WriteTimelines(GameDataWriter& writer, const std::vector<TimelineDesc>& timelines)
{
    ChunkWriter& c = writer.Chunk("TMLN");
    c.U32(uint32_t(timelines.size()));
    const uint32_t table = Placeholders(c, timelines.size());
    for (size_t i = 0; i < timelines.size(); ++i) {
        const TimelineDesc& t = timelines[i];
        if (!t.present) continue;
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(t.name);
        c.I32(int32_t(t.moments.size()));
        const uint32_t moments = c.Size();
        for (const TimelineMomentDesc& m : t.moments) c.I32(m.time).U32(0);
        for (size_t k = 0; k < t.moments.size(); ++k) {
            c.RefAt(moments + 8 * uint32_t(k) + 4, c.Here());
            WriteActionList(c, t.moments[k].codeIndex);
        }
    }
    return c;
}
