// The high-score table: ten places, best first, each a name (or none) and a
// 32-bit score, kept in "hiscore.dat" in the save area.
//
// File layout (little-endian): "HISC", u32 total length, then per place an i32
// name length L, the L name bytes, 0xF0 padding to a multiple of 4 and an i32
// score (0 for a place without a name). Names longer than 256 bytes are refused
// when reading. The changed flag is set by insertion and cleared by a load or a
// save that reached the disk; a failed save keeps it, so the next save retries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kHighScorePlaces = 10;
inline constexpr int32_t kHighScoreNameLimit = 256;
inline constexpr const char* kHighScoreFile = "hiscore.dat";
inline constexpr const char* kHighScoreDefaultName = "<nobody>";

struct HighScoreEntry {
    bool hasName = false;
    std::string name;
    int32_t score = 0;
};

// Place 1 to 10; null outside.
const HighScoreEntry* HighScore_Entry(int32_t place);
// Every place gets the default name and 0; the changed flag stays as it was.
void HighScore_Clear();
// Puts the score below every score not lower than it; false when it places nowhere.
bool HighScore_Insert(const char* name, int32_t score);
bool HighScore_Changed();
// Process start: nothing to save yet.
void HighScore_ForgetChanges();

// The file's bytes for the table as it stands.
std::vector<uint8_t> HighScore_Serialise();
// Reads places from a file's bytes; a foreign or short file changes nothing,
// and a name longer than the limit ends the reading there. Clears the changed flag.
void HighScore_Deserialise(const uint8_t* bytes, size_t size);
// Writes the file when the table changed. False when it could not be written;
// true otherwise (also when there was nothing to write).
bool HighScore_Save();
