// The game-data file writer: chunks, interned strings and the fixups that tie them together.
#include "gamedata_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

uint32_t TagOf(const char* letters)
{
    return uint32_t(uint8_t(letters[0])) | uint32_t(uint8_t(letters[1])) << 8 | uint32_t(uint8_t(letters[2])) << 16 |
           uint32_t(uint8_t(letters[3])) << 24;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

// ---- ChunkWriter -------------------------------------------------------------

ChunkWriter& ChunkWriter::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

ChunkWriter& ChunkWriter::U16(uint16_t v)
{
    m_bytes.push_back(uint8_t(v));
    m_bytes.push_back(uint8_t(v >> 8));
    return *this;
}

ChunkWriter& ChunkWriter::U32(uint32_t v)
{
    Put32(m_bytes, v);
    return *this;
}

ChunkWriter& ChunkWriter::U64(uint64_t v)
{
    U32(uint32_t(v));
    return U32(uint32_t(v >> 32));
}

ChunkWriter& ChunkWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return U32(bits);
}

ChunkWriter& ChunkWriter::Bytes(const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
    return *this;
}

ChunkWriter& ChunkWriter::Zeros(size_t n)
{
    m_bytes.resize(m_bytes.size() + n, 0);
    return *this;
}

ChunkWriter& ChunkWriter::String(std::string_view text)
{
    m_owner->m_fixups.push_back({m_index, Size(), true, m_owner->Intern(text), {}});
    return U32(0);
}

ChunkWriter& ChunkWriter::Ref(FilePlace target)
{
    RefAt(Size(), target);
    return U32(0);
}

void ChunkWriter::RefAt(uint32_t at, FilePlace target) { m_owner->m_fixups.push_back({m_index, at, false, 0, target}); }

uint32_t ChunkWriter::ReadU32(uint32_t at) const
{
    return uint32_t(m_bytes.at(at)) | uint32_t(m_bytes.at(at + 1)) << 8 | uint32_t(m_bytes.at(at + 2)) << 16 |
           uint32_t(m_bytes.at(at + 3)) << 24;
}

void ChunkWriter::PatchU32(uint32_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) m_bytes.at(at + i) = uint8_t(value >> (8 * i));
}

// ---- GameDataWriter ----------------------------------------------------------

ChunkWriter& GameDataWriter::Chunk(const char (&tag)[5]) { return Chunk(TagOf(tag)); }

ChunkWriter& GameDataWriter::Chunk(uint32_t tag)
{
    m_chunks.emplace_back(this, int(m_chunks.size()), tag);
    return m_chunks.back();
}

void GameDataWriter::StringsChunkHere() { m_stringsChunk = Chunk("STRG").Index(); }

uint32_t GameDataWriter::Intern(std::string_view text)
{
    const auto [it, added] = m_stringIndex.try_emplace(std::string(text), uint32_t(m_strings.size()));
    if (added) m_strings.emplace_back(text);
    return it->second;
}

uint32_t GameDataWriter::Offset(FilePlace place) const
{
    if (place.chunk < 0) return place.offset;
    return m_chunkOffsets.at(size_t(place.chunk)) + place.offset;
}

std::vector<uint8_t> GameDataWriter::Build()
{
    if (m_stringsChunk < 0 && !m_strings.empty()) StringsChunkHere();
    if (m_stringsChunk >= 0) {
        // STRG: count, the record offsets (fixed below), then the records themselves.
        ChunkWriter& strg = m_chunks[size_t(m_stringsChunk)];
        strg.Payload().clear();
        strg.U32(uint32_t(m_strings.size()));
        const uint32_t table = strg.Size();
        strg.Zeros(4 * m_strings.size());
        std::vector<uint32_t> recordAt(m_strings.size());
        for (size_t i = 0; i < m_strings.size(); ++i) {
            recordAt[i] = strg.Size();
            strg.U32(uint32_t(m_strings[i].size())).Bytes(m_strings[i].data(), m_strings[i].size()).U8(0);
        }
        m_fixups.erase(
            std::remove_if(m_fixups.begin(), m_fixups.end(), [&](const Fixup& f) { return f.chunk == m_stringsChunk; }),
            m_fixups.end());
        for (size_t i = 0; i < m_strings.size(); ++i)
            m_fixups.push_back({m_stringsChunk, uint32_t(table + 4 * i), false, 0, {m_stringsChunk, recordAt[i]}});
        m_stringRecords = std::move(recordAt);
    }

    m_chunkOffsets.assign(m_chunks.size(), 0);
    m_fillerBefore.assign(m_chunks.size(), ~0u);
    uint64_t offset = 8;
    for (const ChunkWriter& c : m_chunks) {
        if ((offset + 8) % 4 != 0 &&
            std::find(m_alignedChunks.begin(), m_alignedChunks.end(), c.Index()) != m_alignedChunks.end()) {
            const uint32_t pad = uint32_t((4 - (offset + 16) % 4) % 4);
            m_fillerBefore[size_t(c.Index())] = pad;
            offset += 8 + pad;
        }
        m_chunkOffsets[size_t(c.Index())] = uint32_t(offset + 8);
        offset += 8 + c.Size();
    }
    if (offset > 0xFFFFFFFFull) throw std::length_error("game-data file over 4 GB");

    m_stringOffsets.assign(m_strings.size(), 0);
    for (size_t i = 0; i < m_strings.size(); ++i) m_stringOffsets[i] = Offset({m_stringsChunk, m_stringRecords[i]}) + 4;
    for (const Fixup& f : m_fixups)
        m_chunks[size_t(f.chunk)].PatchU32(f.at, f.isString ? m_stringOffsets[f.stringIndex] : Offset(f.target));

    std::vector<uint8_t> out;
    out.reserve(size_t(offset));
    Put32(out, TagOf("FORM"));
    Put32(out, uint32_t(offset - 8));
    for (ChunkWriter& c : m_chunks) {
        if (const uint32_t pad = m_fillerBefore[size_t(c.Index())]; pad != ~0u) {
            Put32(out, TagOf("DAFL"));
            Put32(out, pad);
            out.insert(out.end(), pad, uint8_t(0));
        }
        Put32(out, c.Tag());
        Put32(out, c.Size());
        out.insert(out.end(), c.Payload().begin(), c.Payload().end());
    }
    return out;
}

bool GameDataWriter::Save(const std::string& path)
{
    const std::vector<uint8_t> bytes = Build();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// ---- Chunk writers -------------------------------------------------------------

ChunkWriter& WriteHeader(GameDataWriter& writer, const HeaderDesc& d)
{
    // Each version adds fields before the room order; older files simply stop earlier.
    const uint8_t v = d.version;
    ChunkWriter& c = writer.Chunk(TagOf(d.tag));
    c.U8(d.debugOff).U8(v).U16(0);
    c.String(d.fileName).String(d.configName);
    c.U32(d.lastInstanceId).U32(d.lastTileId).U32(d.gameId);
    for (uint32_t word : d.identifier) c.U32(word);
    c.String(d.projectName);
    if (v >= 8) {
        c.Zeros(16).U32(d.windowWidth).U32(d.windowHeight).U32(d.windowFlags).Zeros(28);
        if (v >= 10) {
            if (d.hasDisplayName)
                c.String(d.displayName);
            else
                c.NoString();
        }
        if (v >= 11) c.U64(d.targetMask);
        if (v >= 12) c.U64(d.featureMask);
        if (v >= 13) c.U32(d.applicationId);
        if (v >= 14) c.U32(d.debuggerPort);
    }
    c.U32(uint32_t(d.roomOrder.size()));
    for (int32_t room : d.roomOrder) c.I32(room);
    if (v >= 14) c.Zeros(40).F32(d.gameSpeed);
    return c;
}

ChunkWriter& WriteOptions(GameDataWriter& writer, const OptionsDesc& d)
{
    ChunkWriter& c = writer.Chunk("OPTN");
    c.I32(d.layoutIndicator).U32(d.layoutVersion).U64(d.flags).Zeros(4).U32(d.windowColour).Zeros(36);
    c.U32(uint32_t(d.constants.size()));
    for (const auto& [name, value] : d.constants) c.String(name).String(value);
    return c;
}

ChunkWriter& WriteIdList(GameDataWriter& writer, const char (&tag)[5], const std::vector<uint32_t>& ids)
{
    ChunkWriter& c = writer.Chunk(tag);
    c.U32(uint32_t(ids.size()));
    for (uint32_t id : ids) c.U32(id);
    return c;
}

ChunkWriter& WriteFeatures(GameDataWriter& writer, const std::vector<std::string>& names)
{
    ChunkWriter& c = writer.Chunk("FEAT");
    c.U32(uint32_t(names.size()));
    for (const std::string& name : names) c.String(name);
    return c;
}

std::vector<FilePlace> WriteCode(GameDataWriter& writer, const std::vector<CodeEntryDesc>& entries, bool newLayout)
{
    ChunkWriter& c = writer.Chunk("CODE");
    c.U32(uint32_t(entries.size()));
    const uint32_t table = c.Size();
    c.Zeros(4 * entries.size());
    std::vector<FilePlace> code;
    std::vector<uint32_t> entryAt;
    for (const CodeEntryDesc& e : entries) {
        entryAt.push_back(c.Size());
        c.String(e.name).U32(uint32_t(4 * e.bytecode.size()));
        if (newLayout) {
            c.U16(e.locals).U16(e.arguments);
            c.I32(8); // counted from this field: the bytecode follows the entry offset
            c.U32(0);
        }
        code.push_back(c.Here());
        for (uint32_t word : e.bytecode) c.U32(word);
    }
    // The entry table holds the entries' file offsets, fixed at layout time.
    for (size_t i = 0; i < entryAt.size(); ++i) c.RefAt(uint32_t(table + 4 * i), c.At(entryAt[i]));
    return code;
}

ChunkWriter& WriteFunctions(GameDataWriter& writer, const std::vector<FunctionRefDesc>& functions, bool newLayout)
{
    ChunkWriter& c = writer.Chunk("FUNC");
    if (newLayout) c.U32(uint32_t(functions.size()));
    for (const FunctionRefDesc& f : functions) {
        c.String(f.name).U32(uint32_t(f.occurrences.size()));
        if (f.occurrences.empty()) {
            c.U32(0);
            continue;
        }
        c.Ref(f.occurrences.front());
        LinkOccurrences(writer, f.occurrences, newLayout ? 0 : 4);
    }
    if (newLayout) c.U32(0); // the locals block that follows is not read by the loader
    return c;
}

void LinkOccurrences(GameDataWriter& writer, const std::vector<FilePlace>& occurrences, uint32_t wordOffset)
{
    // Each patched word holds the distance in bytes to the next occurrence (same chunk).
    for (size_t i = 0; i + 1 < occurrences.size(); ++i) {
        const FilePlace& here = occurrences[i];
        const FilePlace& next = occurrences[i + 1];
        if (here.chunk != next.chunk) throw std::invalid_argument("occurrences must lie in one chunk");
        ChunkWriter& chunk = writer.ChunkAt(here.chunk);
        chunk.PatchU32(here.offset + wordOffset, next.offset - here.offset);
    }
}

std::vector<uint8_t> BuildDebugInfo(const DebugInfoDesc& d)
{
    GameDataWriter w;
    ChunkWriter& dbgi = w.Chunk("DBGI");
    dbgi.U32(uint32_t(d.codeToLineTable.size()));
    for (int32_t t : d.codeToLineTable) dbgi.I32(t);
    dbgi.U32(uint32_t(d.lineTables.size()));
    const uint32_t tableRefs = dbgi.Size();
    dbgi.Zeros(4 * d.lineTables.size());
    ChunkWriter& lines = w.Chunk("LINE"); // any other tag: walked past by the loader
    std::vector<uint32_t> tableAt;
    for (const auto& table : d.lineTables) {
        tableAt.push_back(lines.Size());
        lines.U32(uint32_t(table.size()));
        for (uint32_t word : table) lines.U32(word);
    }
    ChunkWriter& text = w.Chunk("TEXT");
    // SCPT and INST entries point at a u32 that holds the offset of the text.
    auto addText = [&](const std::string& s) {
        const uint32_t textAt = text.Size();
        text.Bytes(s.data(), s.size()).U8(0);
        while (text.Size() % 4 != 0) text.U8(0);
        const uint32_t slot = text.Size();
        text.Ref(text.At(textAt));
        return slot;
    };
    std::vector<uint32_t> sourceSlots, instanceSlots;
    for (const std::string& s : d.sources) sourceSlots.push_back(addText(s));
    for (const std::string& s : d.instances) instanceSlots.push_back(addText(s));
    ChunkWriter& scpt = w.Chunk("SCPT");
    scpt.U32(uint32_t(sourceSlots.size()));
    for (uint32_t slot : sourceSlots) scpt.Ref(text.At(slot));
    ChunkWriter& inst = w.Chunk("INST");
    inst.U32(uint32_t(instanceSlots.size()));
    for (uint32_t slot : instanceSlots) inst.Ref(text.At(slot));

    for (size_t i = 0; i < tableAt.size(); ++i) dbgi.RefAt(uint32_t(tableRefs + 4 * i), lines.At(tableAt[i]));
    return w.Build();
}
