// The registry of chunk readers and the bounds-checked access to the file being loaded.
#include "script/chunk_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/game_data.h"

namespace {

struct ReaderSlot {
    uint32_t tag;
    ChunkReader first;
    ChunkReader second;
};

// Function-local so that registrars running during static initialisation find it built.
std::vector<ReaderSlot>& Readers()
{
    static std::vector<ReaderSlot> readers;
    return readers;
}

ChunkLoadState g_load;
void (*g_builtinRegistration)() = nullptr;
void (*g_loadSteps[size_t(LoadStep::Count)])() = {};
bool (*g_prepareSteps[size_t(PrepareStep::Count)])() = {};

} // namespace

ChunkLoadState& ChunkLoad() { return g_load; }

void GameData_RegisterLoadStep(LoadStep step, void (*run)()) { g_loadSteps[size_t(step)] = run; }
void GameData_RegisterPrepareStep(PrepareStep step, bool (*run)()) { g_prepareSteps[size_t(step)] = run; }
void GameData_SetBuiltinRegistration(void (*registerAll)()) { g_builtinRegistration = registerAll; }
LoadStepRun GameData_FindLoadStep(LoadStep step) { return g_loadSteps[size_t(step)]; }
PrepareStepRun GameData_FindPrepareStep(PrepareStep step) { return g_prepareSteps[size_t(step)]; }
void (*GameData_BuiltinRegistration())() { return g_builtinRegistration; }

ChunkName::ChunkName(uint32_t tag)
{
    for (int i = 0; i < 4; ++i) {
        const char c = char(tag >> (8 * i));
        text[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    text[4] = '\0';
}

void GameData_RegisterChunkReader(uint32_t tag, ChunkPass pass, ChunkReader reader)
{
    for (ReaderSlot& slot : Readers()) {
        if (slot.tag == tag) {
            (pass == ChunkPass::First ? slot.first : slot.second) = reader;
            return;
        }
    }
    ReaderSlot slot{tag, nullptr, nullptr};
    (pass == ChunkPass::First ? slot.first : slot.second) = reader;
    Readers().push_back(slot);
}

ChunkReader GameData_FindChunkReader(uint32_t tag, ChunkPass pass)
{
    for (const ReaderSlot& slot : Readers())
        if (slot.tag == tag) return pass == ChunkPass::First ? slot.first : slot.second;
    return nullptr;
}

uint8_t* GameData_Base() { return g_load.base; }
uint32_t GameData_Size() { return g_load.size; }
uint32_t GameData_CurrentChunk() { return g_load.chunk; }
bool GameData_Refused() { return g_load.refused; }

bool GameData_InFile(uint64_t offset, uint64_t bytes) { return offset <= g_load.size && bytes <= g_load.size - offset; }

const char* GameData_String(uint32_t offset)
{
    if (offset == 0) return nullptr;
    if (offset >= g_load.size || std::memchr(g_load.base + offset, 0, g_load.size - offset) == nullptr) {
        GameData_RefuseChunk("string offset %u outside the file", offset);
        return nullptr;
    }
    return reinterpret_cast<const char*>(g_load.base + offset);
}

void GameData_RefuseChunk(const char* format, ...)
{
    if (g_load.refused) return; // the first fault is the one worth reading
    g_load.refused = true;
    char detail[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    char text[640];
    std::snprintf(text, sizeof text, "Error: game data chunk %s: %s\n", ChunkName(g_load.chunk).c_str(), detail);
    GameData_ReportError(text);
}

bool ChunkCursor::Take(uint32_t bytes)
{
    if (m_ok && bytes <= m_length - m_offset) return true;
    if (m_ok) GameData_RefuseChunk("payload of %u bytes ends before offset %u", m_length, m_offset + bytes);
    m_ok = false;
    return false;
}

uint32_t ChunkCursor::U32()
{
    if (!Take(4)) return 0;
    const uint32_t v = LoadU32(m_data + m_offset);
    m_offset += 4;
    return v;
}

uint64_t ChunkCursor::U64()
{
    const uint64_t low = U32();
    return low | uint64_t(U32()) << 32;
}

float ChunkCursor::F32()
{
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool ChunkCursor::Has(uint64_t count, uint32_t width)
{
    if (m_ok && count * width <= m_length - m_offset) return true;
    if (m_ok)
        GameData_RefuseChunk("%llu entries of %u bytes do not fit its %u bytes", (unsigned long long)count, width,
                             m_length);
    m_ok = false;
    return false;
}

void ChunkCursor::Skip(uint32_t bytes)
{
    if (Take(bytes)) m_offset += bytes;
}

void ChunkCursor::Seek(uint32_t offset)
{
    if (offset <= m_length) {
        m_offset = offset;
    } else if (m_ok) {
        GameData_RefuseChunk("offset %u past its %u bytes", offset, m_length);
        m_ok = false;
    }
}
