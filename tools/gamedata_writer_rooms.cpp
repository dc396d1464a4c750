#include "gamedata_writer_rooms.h"

#include <cstring>

RoomWord RoomWord::F(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return {bits, false, {}};
}

namespace {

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

void Word(ChunkWriter& c, const RoomWord& w)
{
    if (!w.isText)
        c.U32(w.value);
    else if (w.text.empty())
        c.NoString();
    else
        c.String(w.text);
}

void Text(ChunkWriter& c, const std::string& text)
{
    if (text.empty())
        c.NoString();
    else
        c.String(text);
}

// A {count, offsets} list of records, the records following it.
void WriteRecordList(ChunkWriter& c, uint32_t listRef, const std::vector<RoomRecord>& records)
{
    c.RefAt(listRef, c.Here());
    c.U32(uint32_t(records.size()));
    const uint32_t refs = Placeholders(c, records.size());
    for (size_t k = 0; k < records.size(); ++k) {
        c.RefAt(refs + 4 * uint32_t(k), c.Here());
        for (const RoomWord& w : records[k]) Word(c, w);
    }
}

void WriteLayer(ChunkWriter& c, const RoomLayerDesc& l)
{
    Text(c, l.name);
    c.I32(l.id).I32(l.type).I32(l.depth).F32(l.x).F32(l.y).F32(l.hspeed).F32(l.vspeed);
    c.U32(l.visible ? 1 : 0).U32(l.effectEnabled ? 1 : 0);
    Text(c, l.effectType);
    c.U32(uint32_t(l.properties.size()));
    for (const RoomEffectProperty& p : l.properties) {
        c.I32(p.type);
        Text(c, p.name);
        Text(c, p.value);
    }
    switch (l.type) {
    case 1:
        for (const RoomWord& w : l.background) Word(c, w);
        break;
    case 2:
        c.U32(uint32_t(l.instanceIds.size()));
        for (int32_t id : l.instanceIds) c.I32(id);
        break;
    case 3: {
        const uint32_t lists = Placeholders(c, 5);
        for (uint32_t k = 0; k < 5; ++k) WriteRecordList(c, lists + 4 * k, l.assets[k]);
        break;
    }
    case 4:
        c.I32(l.tileset).I32(l.tilesWide).I32(l.tilesHigh);
        c.Bytes(l.tileStream.data(), l.tileStream.size());
        c.Zeros((4 - l.tileStream.size() % 4) % 4);
        break;
    default: break;
    }
}

void WriteLayers(ChunkWriter& c, uint32_t listRef, const std::vector<RoomLayerDesc>& layers)
{
    c.RefAt(listRef, c.Here());
    c.U32(uint32_t(layers.size()));
    const uint32_t refs = Placeholders(c, layers.size());
    for (size_t k = 0; k < layers.size(); ++k) {
        c.RefAt(refs + 4 * uint32_t(k), c.Here());
        WriteLayer(c, layers[k]);
    }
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
        if (r.version >= 2) WriteLayers(c, at + 0x5C, r.layers);
        if (r.version >= 3) WriteWordList(c, at + 0x60, r.sequences);
    }
    return c;
}
