#include "gamedata_writer_rooms.h"

namespace {

uint32_t Placeholders(ChunkWriter& c, size_t count)
{
    const uint32_t at = c.Size();
    for (size_t i = 0; i < count; ++i) c.U32(0);
    return at;
}

void WriteViews(ChunkWriter& c, uint32_t listRef, const std::vector<RoomViewDesc>& views)
{
    c.RefAt(listRef, c.Here());
    c.U32(uint32_t(views.size()));
    const uint32_t refs = Placeholders(c, views.size());
    for (size_t k = 0; k < views.size(); ++k) {
        const RoomViewDesc& v = views[k];
        c.RefAt(refs + 4 * uint32_t(k), c.Here());
        c.U32(v.visible ? 1 : 0);
        c.I32(v.viewX).I32(v.viewY).I32(v.viewWidth).I32(v.viewHeight);
        c.I32(v.portX).I32(v.portY).I32(v.portWidth).I32(v.portHeight);
        c.I32(v.borderH).I32(v.borderV).I32(v.speedH).I32(v.speedV).I32(v.followedObject);
    }
}

void WritePlaced(ChunkWriter& c, uint32_t listRef, const std::vector<RoomPlacedDesc>& placed)
{
    c.RefAt(listRef, c.Here());
    c.U32(uint32_t(placed.size()));
    const uint32_t refs = Placeholders(c, placed.size());
    for (size_t k = 0; k < placed.size(); ++k) {
        const RoomPlacedDesc& p = placed[k];
        c.RefAt(refs + 4 * uint32_t(k), c.Here());
        c.I32(p.x).I32(p.y).I32(p.objectIndex).I32(p.id).I32(p.creationCode);
        c.F32(p.xScale).F32(p.yScale).F32(p.imageSpeed).I32(p.imageIndex).U32(p.colour).F32(p.angle);
        c.I32(p.preCreationCode);
    }
}

void WriteWordList(ChunkWriter& c, uint32_t listRef, const std::vector<int32_t>& words)
{
    c.RefAt(listRef, c.Here());
    c.U32(uint32_t(words.size()));
    for (int32_t w : words) c.I32(w);
}

} // namespace

ChunkWriter& WriteRooms(GameDataWriter& writer, const std::vector<RoomDesc>& rooms)
{
    ChunkWriter& c = writer.Chunk("ROOM");
    c.U32(uint32_t(rooms.size()));
    const uint32_t table = Placeholders(c, rooms.size());
    for (size_t i = 0; i < rooms.size(); ++i) {
        const RoomDesc& r = rooms[i];
        if (!r.present) continue;
        const uint32_t at = c.Size();
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(r.name);
        if (r.caption.empty())
            c.NoString();
        else
            c.String(r.caption);
        c.I32(r.width).I32(r.height).I32(r.speed).U32(r.persistent ? 1 : 0).U32(0).U32(0);
        c.I32(r.creationCode).U16(r.flags).U16(uint16_t(r.version));
        Placeholders(c, 5); // backgrounds, views, placed, tiles, creation order
        c.U32(r.physics ? 1 : 0).Zeros(16);
        c.F32(r.gravityX).F32(r.gravityY).F32(r.pixelsToMetres);
        Placeholders(c, 2); // layers, sequences
        WriteWordList(c, at + 0x28, {});
        WriteViews(c, at + 0x2C, r.views);
        WritePlaced(c, at + 0x30, r.placed);
        WriteWordList(c, at + 0x34, {});
        if (r.version >= 4) WriteWordList(c, at + 0x38, r.creationOrder);
    }
    return c;
}
