// The high-score table and its file.
#include "rooms/high_scores.h"

#include <cstdio>
#include <cstring>

#include "data/sandbox.h"

namespace {

struct HighScoreTable {
    HighScoreEntry places[kHighScorePlaces];
    bool changed = false;
};

HighScoreTable& Table()
{
    static HighScoreTable table;
    return table;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

bool GetU32(const uint8_t* bytes, size_t size, size_t* at, uint32_t* v)
{
    if (*at + 4 > size) return false;
    *v = uint32_t(bytes[*at]) | uint32_t(bytes[*at + 1]) << 8 | uint32_t(bytes[*at + 2]) << 16 |
         uint32_t(bytes[*at + 3]) << 24;
    *at += 4;
    return true;
}

} // namespace

const HighScoreEntry* HighScore_Entry(int32_t place)
{
    if (place < 1 || place > kHighScorePlaces) return nullptr;
    return &Table().places[place - 1];
}

void HighScore_Clear()
{
    for (HighScoreEntry& e : Table().places) e = HighScoreEntry{true, kHighScoreDefaultName, 0};
}

bool HighScore_Insert(const char* name, int32_t score)
{
    HighScoreTable& t = Table();
    int32_t at = 0;
    while (at < kHighScorePlaces && t.places[at].score >= score) ++at;
    if (at == kHighScorePlaces) return false;
    for (int32_t k = kHighScorePlaces - 1; k > at; --k) t.places[k] = t.places[k - 1];
    t.places[at] = HighScoreEntry{true, name ? name : "", score};
    t.changed = true;
    return true;
}

bool HighScore_Changed() { return Table().changed; }

void HighScore_ForgetChanges() { Table().changed = false; }

std::vector<uint8_t> HighScore_Serialise()
{
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C'};
    PutU32(out, 0);
    for (const HighScoreEntry& e : Table().places) {
        const uint32_t length = e.hasName ? uint32_t(e.name.size()) : 0;
        PutU32(out, length);
        out.insert(out.end(), e.name.begin(), e.name.begin() + length);
        const uint32_t padded = (length + 3) & ~3u;
        out.insert(out.end(), padded - length, 0xF0);
        PutU32(out, uint32_t(e.hasName ? e.score : 0));
    }
    const uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(total >> (8 * i));
    return out;
}

void HighScore_Deserialise(const uint8_t* bytes, size_t size)
{
    HighScoreTable& t = Table();
    t.changed = false;
    size_t at = 0;
    uint32_t magic = 0, total = 0;
    if (!bytes || !GetU32(bytes, size, &at, &magic) || std::memcmp(bytes, "HISC", 4) != 0) return;
    if (!GetU32(bytes, size, &at, &total) || total > size) return;
    for (HighScoreEntry& e : t.places) {
        uint32_t length = 0, score = 0;
        if (!GetU32(bytes, size, &at, &length) || length > uint32_t(kHighScoreNameLimit)) return;
        const size_t padded = (size_t(length) + 3) & ~size_t(3);
        if (at + padded + 4 > size) return;
        HighScoreEntry read;
        read.hasName = length != 0;
        read.name.assign(reinterpret_cast<const char*>(bytes + at), length);
        at += padded;
        GetU32(bytes, size, &at, &score);
        read.score = int32_t(score);
        e = std::move(read);
    }
}

bool HighScore_Save()
{
    HighScoreTable& t = Table();
    if (!t.changed) return true;
    char path[2048];
    if (LoadSave_ResolveWritePath(path, sizeof path, kHighScoreFile) != 0) return false;
    File_CreateDirectoriesFor(path);
    const std::vector<uint8_t> bytes = HighScore_Serialise();
    if (!File_WriteReplacing(path, bytes.data(), bytes.size())) return false;
    t.changed = false;
    return true;
}
