// Writes game-data files ("FORM" containers) chunk by chunk, for tests, benchmarks and the demo
// data. Strings are interned into one STRG chunk; references to strings and to places in other
// chunks are written as placeholders and fixed when the file is laid out.
//
// A new chunk kind gets a free function taking the writer and a plain description struct
// (see WriteHeader, WriteOptions); put it in its own tools/gamedata_writer_<kind>.cpp.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A place in a chunk's payload; resolved to a file offset when the file is laid out.
struct FilePlace {
    int chunk = -1;
    uint32_t offset = 0;
};

class GameDataWriter;

class ChunkWriter {
public:
    ChunkWriter(GameDataWriter* owner, int index, uint32_t tag) : m_owner(owner), m_index(index), m_tag(tag) {}

    uint32_t Tag() const { return m_tag; }
    int Index() const { return m_index; }
    uint32_t Size() const { return uint32_t(m_bytes.size()); }
    FilePlace Here() const { return {m_index, Size()}; }
    FilePlace At(uint32_t offset) const { return {m_index, offset}; }

    ChunkWriter& U8(uint8_t v);
    ChunkWriter& U16(uint16_t v);
    ChunkWriter& U32(uint32_t v);
    ChunkWriter& I32(int32_t v) { return U32(uint32_t(v)); }
    ChunkWriter& U64(uint64_t v);
    ChunkWriter& F32(float v);
    ChunkWriter& Bytes(const void* data, size_t n);
    ChunkWriter& Zeros(size_t n);
    // A u32 string reference to `text` (interned into STRG).
    ChunkWriter& String(std::string_view text);
    // A u32 string reference of 0 (no string).
    ChunkWriter& NoString() { return U32(0); }
    // A u32 file offset of a place in any chunk.
    ChunkWriter& Ref(FilePlace target);
    // The same over four bytes already written at `at`.
    void RefAt(uint32_t at, FilePlace target);

    uint32_t ReadU32(uint32_t at) const;
    void PatchU32(uint32_t at, uint32_t value);
    std::vector<uint8_t>& Payload() { return m_bytes; }

private:
    friend class GameDataWriter;
    GameDataWriter* m_owner;
    int m_index;
    uint32_t m_tag;
    std::vector<uint8_t> m_bytes;
};

// `count` u32 placeholders; answers where the first one lies.
inline uint32_t Placeholders(ChunkWriter& c, size_t count)
{
    const uint32_t at = c.Size();
    for (size_t i = 0; i < count; ++i) c.U32(0);
    return at;
}

class GameDataWriter {
public:
    // Appends a chunk; the reference stays valid for the writer's life.
    ChunkWriter& Chunk(const char (&tag)[5]);
    ChunkWriter& Chunk(uint32_t tag);
    ChunkWriter& ChunkAt(int index) { return m_chunks.at(size_t(index)); }
    int ChunkCount() const { return int(m_chunks.size()); }
    // Places the STRG chunk here (else it goes last, when any string was written).
    void StringsChunkHere();
    // The chunk's payload is laid out at a file offset that is a multiple of 4 (a short "DAFL"
    // chunk, which the loader passes over, goes before it when needed).
    void AlignPayload(int chunkIndex) { m_alignedChunks.push_back(chunkIndex); }

    // Lays the file out: "FORM", its length, the chunks in order.
    std::vector<uint8_t> Build();
    bool Save(const std::string& path);

    // Interned string index (for writers that need the string's place itself).
    uint32_t Intern(std::string_view text);
    // File offset of an interned string's bytes, valid after Build.
    uint32_t StringOffset(uint32_t index) const { return m_stringOffsets.at(index); }
    // File offset of a place, valid after Build.
    uint32_t Offset(FilePlace place) const;

private:
    friend class ChunkWriter;
    struct Fixup {
        int chunk;
        uint32_t at;
        bool isString;
        uint32_t stringIndex;
        FilePlace target;
    };
    std::deque<ChunkWriter> m_chunks;
    std::vector<std::string> m_strings;
    std::unordered_map<std::string, uint32_t> m_stringIndex;
    std::vector<uint32_t> m_stringOffsets;
    std::vector<uint32_t> m_stringRecords; // record places inside STRG
    std::vector<uint32_t> m_chunkOffsets;  // payload offsets after Build
    std::vector<Fixup> m_fixups;
    int m_stringsChunk = -1;
    std::vector<int> m_alignedChunks;
    std::vector<uint32_t> m_fillerBefore; // filler payload bytes before each chunk, or ~0u
};

// The game header (GEN8 by default; GEN7 or GENL for older files).
struct HeaderDesc {
    const char* tag = "GEN8";
    uint8_t debugOff = 1;
    uint8_t version = 17;
    std::string fileName = "game";
    std::string configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    uint32_t identifier[4] = {};
    std::string projectName = "Game";
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t windowFlags = 2;
    bool hasDisplayName = true;
    std::string displayName = "Game";
    uint64_t targetMask = 0;
    uint64_t featureMask = 0;
    uint32_t applicationId = 0;
    uint32_t debuggerPort = 6502;
    std::vector<int32_t> roomOrder;
    float gameSpeed = 60.0f;
};
ChunkWriter& WriteHeader(GameDataWriter& writer, const HeaderDesc& desc);

// The options chunk (OPTN).
struct OptionsDesc {
    int32_t layoutIndicator = -1;
    uint32_t layoutVersion = 2;
    uint64_t flags = (1ull << 4) | (1ull << 9) | (1ull << 29) | (1ull << 34) | (1ull << 35);
    uint32_t windowColour = 0;
    std::vector<std::pair<std::string, std::string>> constants;
};
ChunkWriter& WriteOptions(GameDataWriter& writer, const OptionsDesc& desc);

// A list chunk: u32 count, then the values (GLOB, KVEN).
ChunkWriter& WriteIdList(GameDataWriter& writer, const char (&tag)[5], const std::vector<uint32_t>& ids);
// FEAT: u32 count, then string references.
ChunkWriter& WriteFeatures(GameDataWriter& writer, const std::vector<std::string>& names);

// CODE: one entry per function, each with its bytecode words. Returns the places of every
// entry's first bytecode word, so occurrence chains can point into them.
struct CodeEntryDesc {
    std::string name;
    std::vector<uint32_t> bytecode;
    uint16_t locals = 0;
    uint16_t arguments = 0;
};
std::vector<FilePlace> WriteCode(GameDataWriter& writer, const std::vector<CodeEntryDesc>& entries, bool newLayout);

// FUNC: one record per function name with its occurrences (places of the patched words for the
// new layout; of the words 4 bytes before them for the old one). Writes the distance chain.
struct FunctionRefDesc {
    std::string name;
    std::vector<FilePlace> occurrences;
};
ChunkWriter& WriteFunctions(GameDataWriter& writer, const std::vector<FunctionRefDesc>& functions, bool newLayout);

// Writes the distance chain of an occurrence list: the word `wordOffset` bytes past each
// occurrence holds the distance in bytes to the next one.
void LinkOccurrences(GameDataWriter& writer, const std::vector<FilePlace>& occurrences, uint32_t wordOffset);

// The debug-information file (".dvdebug") for a set of code entries.
struct DebugInfoDesc {
    std::vector<std::vector<uint32_t>> lineTables; // each written as {u32 count; words}
    std::vector<int32_t> codeToLineTable;          // per code entry; -1 for none
    std::vector<std::string> sources;              // per code entry
    std::vector<std::string> instances;            // per placed instance
};
std::vector<uint8_t> BuildDebugInfo(const DebugInfoDesc& desc);
