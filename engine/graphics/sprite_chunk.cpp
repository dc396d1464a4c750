// One entry of the sprite chunk read into a CSprite, field by field. Frame
// entries and masks stay in place in the game-data file; every count and offset
// is checked against the file before it is used, and an entry that does not
// fit refuses the chunk with a message naming the sprite.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics/graphics_assets.h"
#include "graphics/nine_slice.h"
#include "graphics/sprites.h"
#include "script/chunk_reader.h"

namespace {

constexpr uint32_t kHeaderBytes = 0x3C;     // name through the legacy frame-count word
constexpr uint32_t kPageEntryBytes = 22;    // a texture-page entry
constexpr int32_t kExtendedLayout = -1;     // the word at 0x38 of an entry with a version
constexpr int32_t kVectorFrameListFrom = 8; // first data version of the first vector layout with frames
constexpr int32_t kLargestPage = 16384;     // the longest side of a texture page

// Four borders, the enabled word and five tile modes.
constexpr uint32_t kNineSliceBlockBytes = 40;

// Reads one entry's words in order, refusing the chunk on the first that lies
// outside the file.
class EntryReader {
public:
    EntryReader(uint8_t* base, uint32_t at, int32_t sprite, const char* name)
        : m_base(base), m_at(at), m_sprite(sprite), m_name(name)
    {}

    void Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char detail[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(detail, sizeof detail, format, args);
        va_end(args);
        GameData_RefuseChunk("sprite %d (%s): %s", m_sprite, m_name, detail);
    }

    bool Word(const char* what, uint32_t* out)
    {
        if (!GameData_InFile(m_at, 4)) {
            Refuse("%s at %u lies outside the file", what, m_at);
            return false;
        }
        *out = LoadU32(m_base + m_at);
        m_at += 4;
        return true;
    }
    bool Int(const char* what, int32_t* out)
    {
        uint32_t word = 0;
        if (!Word(what, &word)) return false;
        *out = int32_t(word);
        return true;
    }

    uint8_t* Base() const { return m_base; }
    uint32_t At() const { return m_at; }
    void Skip(uint32_t bytes) { m_at += bytes; }

private:
    uint8_t* m_base;
    uint32_t m_at;
    int32_t m_sprite;
    const char* m_name;
};

int32_t I32At(const uint8_t* p) { return int32_t(LoadU32(p)); }

// A count of frame offsets and the offsets, each naming a page entry in the
// file (0 for none).
bool ReadFrameList(EntryReader& in, int32_t count, std::vector<TexturePageEntry*>& frames)
{
    if (count < 0) {
        in.Refuse("frame count %d", count);
        return false;
    }
    if (!GameData_InFile(in.At(), uint64_t(count) * 4)) {
        in.Refuse("%d frame offsets at %u run past the end of the file", count, in.At());
        return false;
    }
    frames.assign(size_t(count), nullptr);
    for (int32_t k = 0; k < count; ++k) {
        uint32_t entry = 0;
        in.Word("frame offset", &entry);
        if (entry == 0) continue;
        // Entries are read in place as 16-bit fields: they must lie whole, and on an even offset.
        if (!GameData_InFile(entry, kPageEntryBytes) || (entry & 1) != 0) {
            in.Refuse("frame %d: page entry at %u lies outside the file", k, entry);
            return false;
        }
        frames[size_t(k)] = reinterpret_cast<TexturePageEntry*>(in.Base() + entry);
    }
    return true;
}

// A frame list preceded by its count.
bool ReadCountedFrameList(EntryReader& in, std::vector<TexturePageEntry*>& frames)
{
    int32_t count = 0;
    return in.Int("frame count", &count) && ReadFrameList(in, count, frames);
}

// A block that the sprite refers to by offset must start inside the file.
bool BlockInFile(EntryReader& in, uint32_t offset, const char* what)
{
    if (offset == 0 || GameData_InFile(offset, 4)) return true;
    in.Refuse("%s block at %u lies outside the file", what, offset);
    return false;
}

} // namespace

bool CSprite::LoadFromChunk(const uint8_t* entry, uint8_t* base)
{
    // The table names the sprite before it is filled; Clear forgets both.
    const int32_t slot = index;
    const char* label = name != nullptr ? name : "";
    const uint32_t at = uint32_t(entry - base);
    Clear();
    index = slot, name = label;
    EntryReader in(base, at, slot, label);
    if (!GameData_InFile(at, kHeaderBytes)) {
        in.Refuse("entry at %u lies outside the file", at);
        return false;
    }
    width = I32At(entry + 0x04), height = I32At(entry + 0x08);
    // A frame is drawn from one texture page: no side can be longer than the largest page.
    if (width < 0 || height < 0 || width > kLargestPage || height > kLargestPage) {
        in.Refuse("size %d x %d lies outside a texture page", width, height);
        return false;
    }
    bboxLeft = float(I32At(entry + 0x0C)), bboxRight = float(I32At(entry + 0x10));
    bboxBottom = float(I32At(entry + 0x14)), bboxTop = float(I32At(entry + 0x18));
    transparent = LoadU32(entry + 0x1C) != 0;
    smooth = LoadU32(entry + 0x20) != 0;
    preload = LoadU32(entry + 0x24) != 0;
    bboxMode = I32At(entry + 0x28);
    collisionKind = I32At(entry + 0x2C);
    xOrigin = I32At(entry + 0x30), yOrigin = I32At(entry + 0x34);
    fromDataFile = true;
    in.Skip(0x38);

    int32_t layout = 0;
    uint32_t nineSliceBlock = 0;
    in.Int("layout word", &layout);
    int32_t bitmapFrames = 0;
    bool hasFrameCount = false; // the legacy layout gives the count in its header
    if (layout != kExtendedLayout) {
        kind = SPRITE_KIND_BITMAP;
        playbackSpeed = 30.0f, playbackSpeedType = 0;
        hasFrameCount = true;
        bitmapFrames = layout;
        if (layout == 0 && !in.Int("frame count", &bitmapFrames)) return false;
    } else {
        int32_t version = 0, speedType = 0;
        uint32_t speedBits = 0;
        if (!in.Int("entry version", &version) || !in.Int("kind", &kind) || !in.Word("playback speed", &speedBits) ||
            !in.Int("playback speed type", &speedType))
            return false;
        std::memcpy(&playbackSpeed, &speedBits, sizeof playbackSpeed);
        playbackSpeedType = speedType;
        uint32_t sequenceAt = 0, nineSliceAt = 0;
        if (version >= 2 && !in.Word("sequence offset", &sequenceAt)) return false;
        if (version >= 3 && !in.Word("nine-slice offset", &nineSliceAt)) return false;
        if (!BlockInFile(in, sequenceAt, "sequence") || !BlockInFile(in, nineSliceAt, "nine-slice")) return false;
        if (nineSliceAt != 0 && !GameData_InFile(nineSliceAt, kNineSliceBlockBytes)) {
            in.Refuse("nine-slice block at %u runs past the end of the file", nineSliceAt);
            return false;
        }
        nineSliceBlock = nineSliceAt;
        frameCount = 0;
    }

    switch (kind) {
    case SPRITE_KIND_BITMAP: {
        if (!hasFrameCount && !in.Int("frame count", &bitmapFrames)) return false;
        if (!ReadFrameList(in, bitmapFrames, frames)) return false;
        frameCount = bitmapFrames;
        int32_t masks = 0;
        if (!in.Int("mask count", &masks)) return false;
        if (masks >= 1) {
            // From the stored words: their difference may not fit a float or an int32.
            const int64_t rows = int64_t(I32At(entry + 0x14)) - I32At(entry + 0x18) + 1;
            const int64_t columns = int64_t(I32At(entry + 0x10)) - I32At(entry + 0x0C) + 1;
            if (rows <= 0 || columns <= 0) {
                in.Refuse("bounding box (%d, %d, %d, %d) gives its %d masks no size", int32_t(bboxLeft),
                          int32_t(bboxTop), int32_t(bboxRight), int32_t(bboxBottom), masks);
                return false;
            }
            const uint64_t bytes = uint64_t(rows) * ((uint64_t(columns) + 7) / 8);
            if (!GameData_InFile(in.At(), uint64_t(masks) * bytes)) {
                in.Refuse("%d masks of %llu bytes at %u run past the end of the file", masks,
                          static_cast<unsigned long long>(bytes), in.At());
                return false;
            }
            separateMasks = masks == frameCount;
            fileMasks = base + in.At();
            fileMaskCount = masks;
        } else {
            fileMasks = nullptr;
            fileMaskCount = 0;
        }
        ComputeBoundingRadius();
        break;
    }
    case SPRITE_KIND_VECTOR:
    case SPRITE_KIND_VECTOR2: {
        // The vector block after the frames is not read: such a sprite has no frames to draw.
        int32_t version = 0;
        if (!in.Int("vector data version", &version)) return false;
        const int32_t framesFrom = kind == SPRITE_KIND_VECTOR ? kVectorFrameListFrom : 1;
        if (version >= framesFrom && !ReadCountedFrameList(in, frames)) return false;
        break;
    }
    case SPRITE_KIND_SKELETON:
        // The atlas pages; the skeleton block after them is not read.
        if (!ReadCountedFrameList(in, frames)) return false;
        frameCount = INT32_MAX;
        break;
    default: break;
    }
    if (nineSliceBlock != 0 && !GameData_Refused()) {
        const uint8_t* block = base + nineSliceBlock;
        auto* data = new CNineSliceData();
        data->left = I32At(block), data->top = I32At(block + 4);
        data->right = I32At(block + 8), data->bottom = I32At(block + 12);
        data->enabled = LoadU32(block + 16) != 0;
        for (int32_t i = 0; i < kNineSliceModeCount; ++i) data->tileModes[i] = I32At(block + 20 + 4 * uint32_t(i));
        data->mesh.changed = true;
        SetNineSlice(data);
    }
    return !GameData_Refused();
}
