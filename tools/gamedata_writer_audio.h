// The sound chunks: SOND (one 40-byte entry per sound), AGRP (name and file of each audio
// group), AUDO (the sound data of group 0: a length, then the bytes), the file of another audio
// group, and a small PCM WAV image to fill them with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct SoundDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;
    int32_t storageKind = 101;
    std::string fileName; // written only when not empty
    float gain = 1.0f;
    int32_t group = 0;
    int32_t indexInGroup = 0;
    float duration = -1.0f;
};
ChunkWriter& WriteSounds(GameDataWriter& writer, const std::vector<SoundDesc>& sounds);

struct AudioGroupDesc {
    bool present = true;
    std::string name;
    std::string fileName;
};
ChunkWriter& WriteAudioGroups(GameDataWriter& writer, const std::vector<AudioGroupDesc>& groups);

// One entry of sound data; an absent entry has offset 0.
struct SoundDataDesc {
    bool present = true;
    std::vector<uint8_t> bytes;
};
ChunkWriter& WriteSoundData(GameDataWriter& writer, const std::vector<SoundDataDesc>& entries);

// An audio-group file: `lead` as its first eight bytes, "AUDO", the chunk length, the count, the
// offsets (from the start of the file), the entries.
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<SoundDataDesc>& entries, const char (&lead)[9] = "GRPFILE1");

// A RIFF/WAVE image of 16-bit PCM: `frames` frames of a square wave at a fixed level.
std::vector<uint8_t> MakeWavImage(int32_t rate, int32_t channels, int32_t frames, int16_t level = 8000);
