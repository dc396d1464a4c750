#include "rooms/backgrounds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_draw.h"
#include "graphics/texture_table.h"
#include "script/chunk_reader.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"

namespace {

constexpr uint32_t kEntryBytes = 0x18;   // name through the entry version
constexpr uint32_t kTileSetBytes = 0x30; // the ten tile words and the frame length
constexpr uint32_t kPageEntryBytes = 22; // a texture-page entry
constexpr int32_t kFirstTileSetVersion = 2;
constexpr uint32_t kRawRGBA = 6; // texture format of a bitmap's bytes

// The table, the table as loaded and the slots' names.
struct BackgroundTable {
    std::vector<CBackground*> records;
    std::vector<CBackground*> loaded;
    std::vector<std::string> names;
};

BackgroundTable& BgTable()
{
    static BackgroundTable table;
    return table;
}

const ChunkReaderRegistrar g_backgroundChunk(ChunkTag("BGND"), ChunkPass::Second, Background_LoadChunk);

int32_t BgI32(const uint8_t* p) { return int32_t(LoadU32(p)); }

// tileset_get_texture hands out each tile set's page entry.
bool BgEntryHandedOut(const TexturePageEntry* entry)
{
    for (const CBackground* record : BgTable().records)
        if (record != nullptr && record->pageEntry == entry) return true;
    return false;
}
const bool g_bgEntryCheckInstalled = (Texture_SetTilesetEntryCheck(BgEntryHandedOut), true);

} // namespace

CBackground::~CBackground() { Clear(); }

uint64_t CBackground::TileIdCount() const
{
    if (fileTileIds != nullptr)
        return uint64_t(tileCount > 0 ? tileCount : 0) * uint64_t(framesPerTile > 0 ? framesPerTile : 0);
    return tileIds.size();
}

uint32_t CBackground::TileId(uint32_t tile, int32_t frame) const
{
    const uint64_t at = uint64_t(tile) * uint64_t(framesPerTile > 0 ? framesPerTile : 1) + uint64_t(frame);
    if (frame < 0 || at >= TileIdCount()) return 0;
    return fileTileIds != nullptr ? LoadU32(fileTileIds + at * 4) : tileIds[size_t(at)];
}

void CBackground::Clear()
{
    bitmap.clear();
    bitmapWidth = bitmapHeight = 0;
    imageWidth = imageHeight = 0;
    transparent = smooth = preload = false;
    spriteIndex = -1;
    if (ownsPageEntry) delete pageEntry;
    pageEntry = nullptr;
    ownsPageEntry = false;
    FreeTexture();
    tileWidth = tileHeight = 0;
    separatorX = separatorY = 0;
    borderX = borderY = 0;
    columns = 0;
    framesPerTile = tileCount = 0;
    frameLength = 0;
    fileTileIds = nullptr;
    tileIds.clear();
}

bool CBackground::LoadFromChunk(uint32_t entry, uint8_t* base, int32_t index)
{
    Clear();
    if (!GameData_InFile(entry, kEntryBytes)) {
        GameData_RefuseChunk("background %d at %u lies outside the file", index, entry);
        return false;
    }
    const uint8_t* p = base + entry;
    transparent = LoadU32(p + 0x04) != 0;
    smooth = LoadU32(p + 0x08) != 0;
    preload = LoadU32(p + 0x0C) != 0;
    const uint32_t pageAt = LoadU32(p + 0x10);
    if (pageAt != 0) {
        if (!GameData_InFile(pageAt, kPageEntryBytes) || pageAt % 2 != 0) {
            GameData_RefuseChunk("background %d: page entry at %u does not fit the file", index, pageAt);
            return false;
        }
        pageEntry = reinterpret_cast<TexturePageEntry*>(base + pageAt);
        imageWidth = pageEntry->boundingWidth;
        imageHeight = pageEntry->boundingHeight;
    }
    if (BgI32(p + 0x14) < kFirstTileSetVersion) return true;
    if (!GameData_InFile(uint64_t(entry) + kEntryBytes, kTileSetBytes)) {
        GameData_RefuseChunk("background %d: tile-set fields at %u run past the end of the file", index, entry);
        return false;
    }
    const uint8_t* t = p + kEntryBytes;
    tileWidth = BgI32(t + 0x00), tileHeight = BgI32(t + 0x04);
    separatorX = BgI32(t + 0x08), separatorY = BgI32(t + 0x0C);
    borderX = BgI32(t + 0x10), borderY = BgI32(t + 0x14);
    columns = BgI32(t + 0x18);
    framesPerTile = BgI32(t + 0x1C);
    tileCount = BgI32(t + 0x20);
    spriteIndex = BgI32(t + 0x24);
    frameLength = int64_t(uint64_t(LoadU32(t + 0x28)) | uint64_t(LoadU32(t + 0x2C)) << 32);
    // The table's size comes from the file: it must lie inside it.
    const uint64_t ids = uint64_t(int64_t(tileCount)) * uint64_t(int64_t(framesPerTile));
    const uint64_t tableAt = uint64_t(entry) + kEntryBytes + kTileSetBytes;
    if (tileCount < 0 || framesPerTile < 0 || ids > uint64_t(UINT32_MAX) / 4 || !GameData_InFile(tableAt, ids * 4)) {
        GameData_RefuseChunk("background %d: %d tiles x %d frames do not fit the file", index, tileCount,
                             framesPerTile);
        Clear();
        return false;
    }
    fileTileIds = base + tableAt;
    return true;
}

intptr_t CBackground::GetTexturePageEntry() const
{
    return pageEntry != nullptr ? reinterpret_cast<intptr_t>(pageEntry) : intptr_t(textureIndex);
}

void CBackground::FreeTexture()
{
    if (textureIndex >= 0) GR_Texture_Unload(textureIndex);
    textureIndex = -1;
}

void CBackground::CreateTexture()
{
    FreeTexture();
    if (bitmap.empty() || bitmapWidth <= 0 || bitmapHeight <= 0) return;
    textureIndex =
        GR_Texture_CreateFromRaw(bitmapWidth, bitmapHeight, bitmap.data(), uint32_t(bitmap.size()), kRawRGBA, 0);
    if (preload && textureIndex >= 0) GR_Texture_Preload(textureIndex);
}

void CBackground::MakePageEntry()
{
    if (pageEntry != nullptr && !ownsPageEntry) return;
    if (ownsPageEntry) delete pageEntry;
    auto* e = new TexturePageEntry{};
    e->sourceWidth = e->targetWidth = e->boundingWidth = int16_t(bitmapWidth);
    e->sourceHeight = e->targetHeight = e->boundingHeight = int16_t(bitmapHeight);
    e->texture = int16_t(textureIndex);
    pageEntry = e;
    ownsPageEntry = true;
}

void CBackground::DrawTile(float left, float top, float width, float height, float x, float y, float xScale,
                           float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                           float alpha) const
{
    const float radians = angle * std::numbers::pi_v<float> / 180.0f;
    if (pageEntry != nullptr)
        GR_PageEntry_DrawGeneral(pageEntry, left, top, width, height, x, y, xScale, yScale, radians, c1, c2, c3, c4,
                                 alpha);
    else
        GR_Texture_DrawGeneral(textureIndex, left, top, width, height, x, y, xScale, yScale, radians, c1, c2, c3, c4,
                               alpha);
}

void Background_Delete(CBackground* record) { delete record; }

CBackground* Background_Data(int32_t index)
{
    const auto& records = BgTable().records;
    return index >= 0 && size_t(index) < records.size() ? records[size_t(index)] : nullptr;
}

bool Background_Exists(int32_t index) { return Background_Data(index) != nullptr; }

const char* Background_GetName(int32_t index)
{
    return Background_Exists(index) ? BgTable().names[size_t(index)].c_str() : "<undefined>";
}

int32_t Background_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    const BackgroundTable& t = BgTable();
    for (size_t i = 0; i < t.records.size(); ++i)
        if (t.records[i] != nullptr && t.names[i] == name) return int32_t(i);
    return -1;
}

void Background_ListIds(std::vector<int32_t>& out)
{
    const auto& records = BgTable().records;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i] != nullptr) out.push_back(int32_t(i));
}

int32_t Background_GetLoadedCount() { return int32_t(BgTable().loaded.size()); }

namespace {

// Deletes a record unless another slot of either table still holds it.
void BgReleaseRecord(BackgroundTable& t, CBackground* record)
{
    if (record == nullptr) return;
    size_t holders = 0;
    for (CBackground* r : t.records) holders += r == record;
    for (CBackground* r : t.loaded) holders += r == record;
    if (holders == 0) Background_Delete(record);
}

} // namespace

void Background_Restore(int32_t index)
{
    BackgroundTable& t = BgTable();
    if (index < 0 || size_t(index) >= t.loaded.size()) return;
    if (size_t(index) >= t.records.size()) t.records.resize(size_t(index) + 1, nullptr);
    CBackground* replaced = t.records[size_t(index)];
    t.records[size_t(index)] = t.loaded[size_t(index)];
    if (replaced != t.loaded[size_t(index)]) BgReleaseRecord(t, replaced); // the run-time record goes
}

void Background_SetData(int32_t index, CBackground* record)
{
    if (index < 0) {
        Background_Delete(record);
        return;
    }
    BackgroundTable& t = BgTable();
    if (size_t(index) >= t.records.size()) {
        t.records.resize(size_t(index) + 1, nullptr);
        t.names.resize(t.records.size());
    }
    CBackground* old = t.records[size_t(index)];
    t.records[size_t(index)] = record;
    if (old != record) BgReleaseRecord(t, old);
}

int32_t Background_Add(const char* name, CBackground* record)
{
    BackgroundTable& t = BgTable();
    const int32_t index = int32_t(t.records.size());
    t.records.push_back(record);
    t.names.emplace_back(name != nullptr ? name : "");
    return index;
}

void Background_Clear()
{
    BackgroundTable& t = BgTable();
    std::vector<CBackground*> all = t.records;
    all.insert(all.end(), t.loaded.begin(), t.loaded.end());
    t.records.clear();
    t.loaded.clear();
    t.names.clear();
    for (size_t i = 0; i < all.size(); ++i) {
        bool seen = false;
        for (size_t k = 0; k < i && !seen; ++k) seen = all[k] == all[i];
        if (!seen) Background_Delete(all[i]);
    }
}

void Background_ClearData() { Background_Clear(); }

void Backgrounds_Release() { Background_Clear(); }

bool Background_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* base)
{
    ChunkCursor in(payload, length);
    const uint32_t count = in.U32();
    if (!in.Has(count, 4)) return false;
    Background_Clear();
    BackgroundTable& t = BgTable();
    t.records.assign(count, nullptr);
    t.loaded.assign(count, nullptr);
    t.names.assign(count, std::string());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = in.U32();
        if (at == 0) continue;
        auto record = std::make_unique<CBackground>();
        if (!record->LoadFromChunk(at, base, int32_t(i))) return false;
        const char* name = GameData_String(LoadU32(base + at));
        if (GameData_Refused()) return false;
        t.names[i] = name != nullptr ? name : "";
        t.records[i] = t.loaded[i] = record.release();
    }
    return true;
}

void Tileset_InitTextures()
{
    for (CBackground* record : BgTable().records) {
        if (record == nullptr) continue;
        record->CreateTexture();
        record->MakePageEntry();
    }
}

// ---- tileset_get_info ----

namespace {

void BgPutMember(RValue& s, const char* name, RValue v)
{
    GCWriteContextScope context(s.obj);
    RValue_Assign(DVObjectBase_GetOrCreateMemberByName(s.obj, name), &v);
    RValue_FreeIfOwned(&v);
}

RValue BgNewStruct()
{
    RValue v;
    RValue_InitObject(&v, DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
    Struct_InitGeneric(&v);
    return v;
}

RValue BgReal(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

} // namespace

void Tileset_GetInfo(RValue& result, int32_t index)
{
    const CBackground* b = Background_Data(index);
    if (b == nullptr) return;
    RValue info = BgNewStruct();
    const double texture = b->pageEntry != nullptr ? double(b->pageEntry->texture) : double(b->textureIndex);
    BgPutMember(info, "width", BgReal(b->imageWidth));
    BgPutMember(info, "height", BgReal(b->imageHeight));
    BgPutMember(info, "texture", BgReal(texture));
    BgPutMember(info, "tile_width", BgReal(b->tileWidth));
    BgPutMember(info, "tile_height", BgReal(b->tileHeight));
    BgPutMember(info, "tile_horizontal_separator", BgReal(b->separatorX));
    BgPutMember(info, "tile_vertical_separator", BgReal(b->separatorY));
    BgPutMember(info, "tile_border_x", BgReal(b->borderX));
    BgPutMember(info, "tile_border_y", BgReal(b->borderY));
    BgPutMember(info, "tile_columns", BgReal(b->columns));
    BgPutMember(info, "tile_count", BgReal(b->tileCount));
    BgPutMember(info, "frame_count", BgReal(b->framesPerTile));
    BgPutMember(info, "frame_length_ms", BgReal(double(b->frameLength) / 1000.0));
    RValue frames = BgNewStruct();
    for (int32_t i = 0; i < b->tileCount; ++i) {
        std::vector<uint32_t> ids;
        for (int32_t f = 0; f < b->framesPerTile; ++f) {
            const uint32_t id = b->TileId(uint32_t(i), f);
            if (id == 0) break;
            ids.push_back(id);
        }
        bool own = true;
        for (uint32_t id : ids) own = own && id == uint32_t(i);
        if (ids.empty() || own) continue;
        RValue list;
        RValue_InitUndefined(&list);
        Result_NewArray(list);
        for (uint32_t id : ids) {
            RValue v = BgReal(id);
            Array_AppendValue(&list, &v);
        }
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        BgPutMember(frames, key, list);
    }
    BgPutMember(info, "frames", frames);
    BgPutMember(info, "sprite_index", BgReal(b->spriteIndex));
    RValue_Free(&result);
    result = info;
}
