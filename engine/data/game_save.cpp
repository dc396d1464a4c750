#include "data/game_save.h"

#include <cstdio>
#include <string>

#include "data/buffer_table.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/memory.h"

namespace {

const GameSaveSection* g_Sections = nullptr;
int32_t g_SectionCount = 0;
int32_t g_QueuedBuffer = -1;
int32_t g_LoaderOwnedBuffer = -1;

void Put(IBuffer* buffer, int32_t type, double number)
{
    RValue v;
    RValue_InitReal(&v, number);
    buffer->Write(type, &v);
}

void WriteAll(IBuffer* buffer)
{
    for (int32_t i = 0; i < g_SectionCount; ++i) g_Sections[i].write(buffer);
}

// Every section read through without changes. A file's save ends exactly at its end; a
// script's buffer may hold bytes of an older, longer save after the save's own end.
bool CheckAll(IBuffer* buffer, const char** failedSection, bool exactEnd)
{
    for (int32_t i = 0; i < g_SectionCount; ++i) {
        if (!g_Sections[i].check(buffer)) {
            *failedSection = g_Sections[i].name;
            return false;
        }
    }
    if (exactEnd ? buffer->cursor != buffer->usedSize : buffer->cursor > buffer->usedSize) {
        *failedSection = "end";
        return false;
    }
    return true;
}

bool StartsWithMagic(IBuffer* buffer)
{
    buffer->Seek(0, 0);
    GameSaveReader in(buffer);
    const int32_t magic = in.S32();
    buffer->Seek(0, 0);
    return in.Ok() && magic == kGameSaveMagic;
}

// Writes the bytes beside the target and renames them over it.
bool WriteReplacing(const char* name, const uint8_t* data, int32_t size)
{
    return LoadSave_WriteSaveFile(name, data, size);
}

void FreeLoaderBuffer()
{
    if (g_LoaderOwnedBuffer >= 0) Buffer_Free(g_LoaderOwnedBuffer);
    g_LoaderOwnedBuffer = -1;
}

} // namespace

void GameSave_SetSections(const GameSaveSection* sections, int32_t count)
{
    g_Sections = sections;
    g_SectionCount = sections ? count : 0;
}

bool Game_SaveToBuffer(int32_t index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return false;
    WriteAll(buffer);
    return true;
}

bool Game_Save(const char* name)
{
    if (!name) return false;
    const int32_t index = Buffer_Create(131072, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return false;
    WriteAll(buffer);
    const bool saved = WriteReplacing(name, buffer->data, buffer->usedSize);
    if (!saved) g_MainConsole->Output("ERROR: game_save could not write %s\n", name);
    Buffer_Free(index);
    return saved;
}

bool Game_QueueLoad(const char* name)
{
    if (!name) {
        g_MainConsole->Output("WARNING: Game load failed, null filename passed\n");
        return false;
    }
    int size = 0;
    uint8_t* block = LoadSave_ReadFile(name, &size);
    if (!block) {
        g_MainConsole->Output("WARNING: Game load failed, %s not found\n", name);
        return false;
    }
    const int32_t index = Buffer_Create(size, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer && size > 0) buffer->WriteRaw(block, 1, size);
    LoadSave_FreeBlock(block);
    if (g_QueuedBuffer >= 0) {
        g_MainConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        if (buffer) Buffer_Free(index);
        return false;
    }
    if (!buffer) {
        g_MainConsole->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    g_QueuedBuffer = index;
    g_LoaderOwnedBuffer = index;
    return true;
}

bool Game_QueueLoadFromBuffer(int32_t index)
{
    if (g_QueuedBuffer >= 0) {
        g_MainConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!Buffer_Get(index)) {
        g_MainConsole->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    g_QueuedBuffer = index;
    return true;
}

bool Game_ApplyQueuedLoad()
{
    if (g_QueuedBuffer < 0) return false;
    const int32_t index = g_QueuedBuffer;
    const bool fromFile = g_LoaderOwnedBuffer == index;
    g_QueuedBuffer = -1;
    IBuffer* buffer = Buffer_Get(index);
    bool applied = false;
    if (buffer && StartsWithMagic(buffer)) {
        const char* failed = nullptr;
        if (!CheckAll(buffer, &failed, fromFile)) {
            g_MainConsole->Output("ERROR: Game load refused, the save is damaged (%s); nothing was changed\n", failed);
        } else {
            buffer->Seek(0, 0);
            applied = true;
            for (int32_t i = 0; i < g_SectionCount && applied; ++i) applied = g_Sections[i].apply(buffer, fromFile);
        }
    }
    FreeLoaderBuffer();
    return applied;
}

void GameSave_Reset()
{
    g_QueuedBuffer = -1;
    FreeLoaderBuffer();
}

void GameSave_PutS32(IBuffer* buffer, int32_t n) { Put(buffer, BUFFER_S32, n); }
void GameSave_PutU32(IBuffer* buffer, uint32_t n) { Put(buffer, BUFFER_U32, n); }
void GameSave_PutF32(IBuffer* buffer, float f) { Put(buffer, BUFFER_F32, f); }
void GameSave_PutF64(IBuffer* buffer, double d) { Put(buffer, BUFFER_F64, d); }
void GameSave_PutText(IBuffer* buffer, const char* text) { buffer->WriteString(text); }

double GameSaveReader::Number(int32_t type)
{
    if (!m_ok) return 0;
    RValue v;
    RValue_InitUndefined(&v);
    if (m_buffer->Read(type, &v) != BUFFER_OK) {
        m_ok = false;
        return 0;
    }
    switch (v.Kind()) {
    case VALUE_INT32: return v.i32;
    case VALUE_INT64: return double(v.i64);
    default: return v.real;
    }
}

int32_t GameSaveReader::S32() { return int32_t(Number(BUFFER_S32)); }
uint32_t GameSaveReader::U32() { return uint32_t(Number(BUFFER_U32)); }
float GameSaveReader::F32() { return float(Number(BUFFER_F32)); }

void GameSaveReader::Skip(int32_t type, int32_t n)
{
    for (int32_t k = 0; k < n && m_ok; ++k) Number(type);
}

int32_t GameSaveReader::Remaining() const { return m_buffer->Remaining(); }
double GameSaveReader::F64() { return Number(BUFFER_F64); }

std::string GameSaveReader::Text()
{
    if (!m_ok) return std::string();
    char* text = m_buffer->ReadString();
    if (!text) {
        m_ok = false;
        return std::string();
    }
    std::string out = std::string(text) == "\x04" ? std::string() : std::string(text);
    MemoryManager::Free(text);
    return out;
}

int32_t GameSaveReader::Count(int32_t minBytes)
{
    const int32_t n = S32();
    if (m_ok && (n < 0 || n > m_buffer->Remaining() / (minBytes > 0 ? minBytes : 1))) m_ok = false;
    return m_ok ? n : 0;
}

int32_t GameSaveReader::S32In(int32_t low, int32_t high)
{
    const int32_t n = S32();
    if (m_ok && (n < low || n > high)) m_ok = false;
    return m_ok ? n : low;
}
