// The saved game: the running game's state written into a buffer (the save
// file is exactly the buffer's used bytes) and the queued load that brings it
// back at the start of the next frame, when no event code is running.
//
// The format is a run of sections in a fixed order, each with a writer, a
// checker and an applier that the areas owning the state register at start-up.
// A load is checked whole, section by section, before any section is applied:
// a save that is cut short, has bytes left over or holds a value out of range
// changes nothing. A save whose first number is not the format magic is
// ignored quietly. Saves reach the disk through a temporary file and a rename,
// so an interrupted save leaves the previous file as it was.
#pragma once

#include <cstdint>
#include <string>

#include "data/buffer.h"

inline constexpr int32_t kGameSaveMagic = 854;

struct GameSaveSection {
    const char* name;
    void (*write)(IBuffer* buffer);
    // Reads past the section, changing nothing; false when it is cut short or out of range.
    bool (*check)(IBuffer* buffer);
    // Applies a checked section; fromFile: the load came from game_load.
    bool (*apply)(IBuffer* buffer, bool fromFile);
};

// The sections in file order (the array must outlive its use); null and 0 clear them.
void GameSave_SetSections(const GameSaveSection* sections, int32_t count);

bool Game_SaveToBuffer(int32_t buffer);
bool Game_Save(const char* name);
// Whether the load was queued.
bool Game_QueueLoad(const char* name);
bool Game_QueueLoadFromBuffer(int32_t buffer);
// The queued load, at the start of a frame body; whether it was applied.
bool Game_ApplyQueuedLoad();
// Drops a queued load (shut-down and tests).
void GameSave_Reset();

// Typed values of the format: little-endian, no gaps, texts zero-terminated
// (a missing text is the one-character text 0x04).
void GameSave_PutS32(IBuffer* buffer, int32_t n);
void GameSave_PutU32(IBuffer* buffer, uint32_t n);
void GameSave_PutF32(IBuffer* buffer, float f);
void GameSave_PutF64(IBuffer* buffer, double d);
void GameSave_PutText(IBuffer* buffer, const char* text);

// Sequential reads that stop at the first one past the end.
class GameSaveReader {
public:
    explicit GameSaveReader(IBuffer* buffer) : m_buffer(buffer) {}
    bool Ok() const { return m_ok; }
    int32_t S32();
    uint32_t U32();
    float F32();
    double F64();
    // The text read; a missing text (0x04) reads as empty.
    std::string Text();
    // A count that the bytes left could hold at minBytes each, else a failure.
    int32_t Count(int32_t minBytes);
    // A number in [low, high], else a failure.
    int32_t S32In(int32_t low, int32_t high);
    void Fail() { m_ok = false; }
    // Reads and drops n values of the type.
    void Skip(int32_t type, int32_t n);
    int32_t Remaining() const;

private:
    double Number(int32_t type);
    IBuffer* m_buffer;
    bool m_ok = true;
};
