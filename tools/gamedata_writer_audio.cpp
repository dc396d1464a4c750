#include "gamedata_writer_audio.h"

#include <cstring>

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The count and a placeholder per entry; answers where the placeholders start.
uint32_t EntryTable(ChunkWriter& c, size_t count)
{
    c.U32(uint32_t(count));
    return Placeholders(c, count);
}

} // namespace

ChunkWriter& WriteSounds(GameDataWriter& writer, const std::vector<SoundDesc>& sounds)
{
    ChunkWriter& c = writer.Chunk("SOND");
    const uint32_t table = EntryTable(c, sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundDesc& s = sounds[i];
        if (!s.present) continue;
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(s.name).I32(s.storageKind).U32(0);
        if (s.fileName.empty())
            c.NoString();
        else
            c.String(s.fileName);
        c.U32(0).F32(s.gain).U32(0).I32(s.group).I32(s.indexInGroup).F32(s.duration);
    }
    return c;
}

ChunkWriter& WriteAudioGroups(GameDataWriter& writer, const std::vector<AudioGroupDesc>& groups)
{
    ChunkWriter& c = writer.Chunk("AGRP");
    const uint32_t table = EntryTable(c, groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i].present) continue;
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(groups[i].name).String(groups[i].fileName);
    }
    return c;
}

ChunkWriter& WriteSoundData(GameDataWriter& writer, const std::vector<SoundDataDesc>& entries)
{
    ChunkWriter& c = writer.Chunk("AUDO");
    const uint32_t table = EntryTable(c, entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].present) continue;
        // Entries start on a word boundary.
        while (c.Size() % 4 != 0) c.U8(0);
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.U32(uint32_t(entries[i].bytes.size())).Bytes(entries[i].bytes.data(), entries[i].bytes.size());
    }
    return c;
}

std::vector<uint8_t> BuildAudioGroupFile(const std::vector<SoundDataDesc>& entries, const char (&lead)[9])
{
    std::vector<uint8_t> out(lead, lead + 8);
    out.insert(out.end(), {'A', 'U', 'D', 'O'});
    PutU32(out, 0); // chunk length, patched below
    PutU32(out, uint32_t(entries.size()));
    const size_t table = out.size();
    for (size_t i = 0; i < entries.size(); ++i) PutU32(out, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].present) continue;
        while (out.size() % 4 != 0) out.push_back(0);
        const uint32_t at = uint32_t(out.size());
        std::memcpy(out.data() + table + 4 * i, &at, 4);
        PutU32(out, uint32_t(entries[i].bytes.size()));
        out.insert(out.end(), entries[i].bytes.begin(), entries[i].bytes.end());
    }
    const uint32_t length = uint32_t(out.size() - 16);
    std::memcpy(out.data() + 12, &length, 4);
    return out;
}

std::vector<uint8_t> MakeWavImage(int32_t rate, int32_t channels, int32_t frames, int16_t level)
{
    const uint32_t dataBytes = uint32_t(frames) * uint32_t(channels) * 2;
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, uint16_t(channels));
    PutU32(out, uint32_t(rate));
    PutU32(out, uint32_t(rate * channels * 2));
    PutU16(out, uint16_t(channels * 2));
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    for (int32_t f = 0; f < frames; ++f) {
        const int16_t v = (f / 50) % 2 == 0 ? level : int16_t(-level);
        for (int32_t ch = 0; ch < channels; ++ch) PutU16(out, uint16_t(v));
    }
    return out;
}
