// The script chunk writer: an offset table, then one {name, code index} record per script.
#include "gamedata_writer_scripts.h"

ChunkWriter& WriteScripts(GameDataWriter& writer, const std::vector<ScriptDesc>& scripts)
{
    ChunkWriter& c = writer.Chunk("SCPT");
    c.U32(uint32_t(scripts.size()));
    const uint32_t offsets = c.Size();
    for (size_t i = 0; i < scripts.size(); ++i) c.U32(0);
    for (size_t i = 0; i < scripts.size(); ++i) {
        c.RefAt(offsets + uint32_t(4 * i), c.Here());
        c.String(scripts[i].name);
        c.U32(scripts[i].codeIndex | (scripts[i].constructor ? 0x80000000u : 0u));
    }
    return c;
}
