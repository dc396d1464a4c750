#include "gamedata_writer_paths.h"

ChunkWriter& WritePaths(GameDataWriter& writer, const std::vector<PathDesc>& paths)
{
    ChunkWriter& c = writer.Chunk("PATH");
    c.U32(uint32_t(paths.size()));
    const uint32_t table = c.Size();
    for (size_t i = 0; i < paths.size(); ++i) c.U32(0);
    for (size_t i = 0; i < paths.size(); ++i) {
        const PathDesc& p = paths[i];
        if (!p.present) continue;
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(p.name);
        c.I32(p.kind).U32(p.closed ? 1 : 0).I32(p.precision).I32(int32_t(p.points.size()));
        for (const PathPointDesc& pt : p.points) c.F32(pt.x).F32(pt.y).F32(pt.speed);
    }
    return c;
}
