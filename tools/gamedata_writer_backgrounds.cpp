#include "gamedata_writer_backgrounds.h"

ChunkWriter& WriteBackgrounds(GameDataWriter& writer, const std::vector<BackgroundDesc>& backgrounds)
{
    ChunkWriter& c = writer.Chunk("BGND");
    c.U32(uint32_t(backgrounds.size()));
    const uint32_t table = Placeholders(c, backgrounds.size());
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        const BackgroundDesc& b = backgrounds[i];
        if (!b.present) continue;
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(b.name);
        c.U32(b.transparent ? 1 : 0).U32(b.smooth ? 1 : 0).U32(b.preload ? 1 : 0);
        if (b.pageEntry.chunk < 0)
            c.U32(0);
        else
            c.Ref(b.pageEntry);
        c.I32(b.version);
        if (b.version < 2) continue;
        c.I32(b.tileWidth).I32(b.tileHeight).I32(b.separatorX).I32(b.separatorY).I32(b.borderX).I32(b.borderY);
        c.I32(b.columns).I32(b.framesPerTile).I32(b.writtenTileCount.value_or(b.tileCount));
        c.I32(b.spriteIndex).U64(uint64_t(b.frameLengthUs));
        for (uint32_t id : b.tileIds) c.U32(id);
    }
    return c;
}
