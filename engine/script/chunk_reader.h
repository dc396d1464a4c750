// What a chunk reader of the game-data file needs: the tag of a chunk, the registration of a
// reader for one pass over the chunks, and bounds-checked access to the file held in memory.
//
// Every subsystem registers the readers of its own chunks, either from its start-up code with
// GameData_RegisterChunkReader or with a namespace-scope ChunkReaderRegistrar placed in the
// translation unit that defines the reader. The dispatcher calls the readers in file order.
#pragma once
#include <cstdint>

// The four tag letters as the little-endian word that the file holds.
constexpr uint32_t ChunkTag(const char (&letters)[5])
{
    return uint32_t(uint8_t(letters[0])) | uint32_t(uint8_t(letters[1])) << 8 | uint32_t(uint8_t(letters[2])) << 16 |
           uint32_t(uint8_t(letters[3])) << 24;
}

// The tag as text ("GEN8"), for messages; non-printable letters show as '?'.
struct ChunkName {
    explicit ChunkName(uint32_t tag);
    const char* c_str() const { return text; }
    char text[5];
};

// A reader gets the payload, its length and the base of the file; it may keep pointers into
// the file for the whole run. Its result is not used by the dispatcher: a reader that finds
// the chunk broken calls GameData_RefuseChunk.
using ChunkReader = bool (*)(uint8_t* payload, uint32_t length, uint8_t* base);

enum class ChunkPass : uint8_t {
    First,  // before the builtins are registered and the window exists
    Second, // the asset pass, after graphics, input and the interpreter are up
};

// Registers (or replaces) the reader of `tag` for one pass. A tag with no reader is known
// when it is in the engine's chunk table and is then skipped quietly.
void GameData_RegisterChunkReader(uint32_t tag, ChunkPass pass, ChunkReader reader);
ChunkReader GameData_FindChunkReader(uint32_t tag, ChunkPass pass);

// Steps of other subsystems that the second pass runs around the chunk walk, in this order:
// the asset managers' resets (the game options are reset between rooms and cameras), the
// default camera, the collector's load-time birth generation, the global object; after the
// walk the texture fallbacks, the fonts' shaders, then the birth generation goes back to normal.
enum class LoadStep : uint8_t {
    ResetSprites,
    ResetBackgrounds,
    ResetPaths,
    ResetScripts,
    ResetFonts,
    ResetTimeLines,
    ResetObjects,
    ResetRooms,
    ResetShaders,
    ResetCameras,
    LoadingGeneration,
    CreateGlobalObject,
    AfterChunks,
    FontShaders,
    NormalGeneration,
    Count
};
void GameData_RegisterLoadStep(LoadStep step, void (*run)());

// The preparation steps after the global variables are set up, each logged and, on failure,
// ended with its message in a box.
enum class PrepareStep : uint8_t { Audio, Game, Scripts, TimeLines, Objects, Rooms, Sequences, RenderState, Count };
void GameData_RegisterPrepareStep(PrepareStep step, bool (*run)());

// Registers every builtin table; called by the first pass right after the header is read.
void GameData_SetBuiltinRegistration(void (*registerAll)());

struct ChunkReaderRegistrar {
    ChunkReaderRegistrar(uint32_t tag, ChunkPass pass, ChunkReader reader)
    {
        GameData_RegisterChunkReader(tag, pass, reader);
    }
};

// The file being walked and the fault state of the walk.
struct ChunkLoadState {
    uint8_t* base = nullptr;
    uint32_t size = 0;
    uint32_t chunk = 0; // tag of the chunk being read
    bool refused = false;
    bool headerSeen = false; // a header chunk was read in this walk
};

ChunkLoadState& ChunkLoad();

// The registered steps and builtin registration, for the loader that runs them (null: none).
using LoadStepRun = void (*)();
using PrepareStepRun = bool (*)();
LoadStepRun GameData_FindLoadStep(LoadStep step);
PrepareStepRun GameData_FindPrepareStep(PrepareStep step);
void (*GameData_BuiltinRegistration())();

// The file being loaded. Offsets are from the start of the file.
uint8_t* GameData_Base();
uint32_t GameData_Size();
// True when [offset, offset + bytes) lies inside the file.
bool GameData_InFile(uint64_t offset, uint64_t bytes);
// The text at a string reference: null for 0; a reference outside the file, or one whose text
// has no terminator inside the file, refuses the chunk being read and gives null.
const char* GameData_String(uint32_t offset);
// The chunk being read and whether the file was refused.
uint32_t GameData_CurrentChunk();
bool GameData_Refused();
// Refuses the file: logs "Error: game data chunk %s: <message>" once and marks the load failed.
void GameData_RefuseChunk(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sequential, bounds-checked reads of a payload. A read past the end refuses the chunk and
// gives 0; `Ok` tells whether every read so far was inside.
class ChunkCursor {
public:
    ChunkCursor(const uint8_t* payload, uint32_t length) : m_data(payload), m_length(length) {}

    uint32_t U32();
    int32_t I32() { return int32_t(U32()); }
    uint64_t U64();
    float F32();
    const char* String() { return GameData_String(U32()); }
    // `count` elements of `width` bytes must remain; refuses the chunk when they do not.
    bool Has(uint64_t count, uint32_t width);
    void Skip(uint32_t bytes);
    void Seek(uint32_t offset);
    uint32_t Offset() const { return m_offset; }
    uint32_t Remaining() const { return m_offset < m_length ? m_length - m_offset : 0; }
    bool Ok() const { return m_ok; }

private:
    bool Take(uint32_t bytes);
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_offset = 0;
    bool m_ok = true;
};

// Little-endian loads that make no alignment assumption.
inline uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
