// Texture groups (see texture_groups.h). The TGIN chunk's counts and offsets
// are checked against the file before anything is kept; its names and member
// lists stay in the file image.
#include "graphics/texture_groups.h"

#include <cstring>
#include <strings.h>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "graphics/fonts.h"
#include "graphics/sprites.h"
#include "graphics/texture_loader.h"
#include "graphics/texture_table.h"
#include "render/gpu_device.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "script/chunk_reader.h"
#include "script/memory.h"

namespace {

struct GroupTable {
    std::vector<TextureGroup> groups;
    std::vector<int32_t> freeSlots; // group indices; those from `used` on are free
    int32_t used = 0;
    void (*releaseTileset)(int32_t) = nullptr;
};

GroupTable& GroupTableOf()
{
    static GroupTable table;
    return table;
}

const ChunkReaderRegistrar g_tginChunk(ChunkTag("TGIN"), ChunkPass::Second, TextureGroups_Load);

constexpr uint32_t kGroupRecordBytes = 32;

// A list at a file offset: u32 n, then n u32 values, all inside the file.
bool ReadGroupList(uint8_t* base, uint32_t offset, uint32_t group, const char* what, TextureGroupList* out)
{
    if (!GameData_InFile(offset, 4)) {
        GameData_RefuseChunk("texture group %u: %s list at %u lies outside the file", group, what, offset);
        return false;
    }
    const uint32_t n = LoadU32(base + offset);
    if (n > INT32_MAX / 4 || !GameData_InFile(uint64_t(offset) + 4, uint64_t(n) * 4)) {
        GameData_RefuseChunk("texture group %u: %s list of %u entries runs past the file", group, what, n);
        return false;
    }
    out->inPlace = base + offset + 4;
    out->count = int32_t(n);
    return true;
}

void ClearTextureGroup(TextureGroup& g)
{
    if (g.ownsName) {
        MM_FREE(const_cast<char*>(g.name));
        MM_FREE(const_cast<char*>(g.extension));
    }
    for (char* path : g.pagePaths) MM_FREE(path);
    g = TextureGroup{};
}

bool IsInternalGroupName(const char* name) { return name != nullptr && std::strncmp(name, "__DV__", 6) == 0; }

} // namespace

int32_t TextureGroupList::At(int32_t i) const
{
    if (i < 0 || i >= count) return -1;
    return inPlace != nullptr ? int32_t(LoadU32(inPlace + 4 * size_t(i))) : owned[size_t(i)];
}

bool TextureGroups_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    TextureGroups_Free();
    ChunkCursor in(payload, length);
    const int32_t version = in.I32();
    const uint32_t count = in.U32();
    if (!in.Ok()) return false;
    if (version > 1) {
        GameData_RefuseChunk("texture groups of version %d, at most version 1 is read", version);
        return false;
    }
    if (!in.Has(count, 4)) return false;
    std::vector<TextureGroup> groups(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = in.U32();
        if (!GameData_InFile(at, kGroupRecordBytes)) {
            GameData_RefuseChunk("texture group %u at offset %u lies outside the file", i, at);
            return false;
        }
        const uint8_t* r = base + at;
        TextureGroup& g = groups[i];
        g.name = GameData_String(LoadU32(r));
        g.directory = GameData_String(LoadU32(r + 4));
        g.extension = GameData_String(LoadU32(r + 8));
        g.loadType = int32_t(LoadU32(r + 12));
        TextureGroupList pages;
        if (GameData_Refused() || !ReadGroupList(base, LoadU32(r + 16), i, "page", &pages) ||
            !ReadGroupList(base, LoadU32(r + 20), i, "sprite", &g.sprites) ||
            !ReadGroupList(base, LoadU32(r + 24), i, "font", &g.fonts) ||
            !ReadGroupList(base, LoadU32(r + 28), i, "tile set", &g.tilesets))
            return false;
        // The page list is rewritten once the texture chunk is read: it is copied.
        g.pages.resize(size_t(pages.count));
        for (int32_t k = 0; k < pages.count; ++k) g.pages[size_t(k)] = pages.At(k);
        g.inUse = true;
        g.loaded = g.loadType == kTextureGroupDefault;
    }
    GroupTable& t = GroupTableOf();
    t.groups = std::move(groups);
    t.freeSlots.resize(count);
    for (uint32_t i = 0; i < count; ++i) t.freeSlots[i] = int32_t(i);
    t.used = int32_t(count);
    return true;
}

void TextureGroups_MapPages()
{
    const int32_t chunkCount = Texture_ChunkCount();
    for (TextureGroup& g : GroupTableOf().groups) {
        if (!g.inUse) continue;
        for (int32_t& page : g.pages)
            if (page >= 0 && page < chunkCount) page = Texture_ChunkIndex(page);
    }
}

void TextureGroups_TagPages()
{
    std::vector<TextureGroup>& groups = GroupTableOf().groups;
    const int32_t size = Texture_GetCount();
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i].inUse) continue;
        for (int32_t page : groups[i].pages) {
            TextureTableEntry* e = page >= 0 && page < size ? GR_Texture_GetEntry(page) : nullptr;
            if (e == nullptr) continue;
            e->group = int32_t(i);
            e->internalGroup = IsInternalGroupName(groups[i].name);
        }
    }
}

void TextureGroups_Free()
{
    GroupTable& t = GroupTableOf();
    for (TextureGroup& g : t.groups) ClearTextureGroup(g);
    t.groups.clear();
    t.freeSlots.clear();
    t.used = 0;
}

int32_t TextureGroup_Count() { return int32_t(GroupTableOf().groups.size()); }

TextureGroup* TextureGroup_Get(int32_t index)
{
    std::vector<TextureGroup>& groups = GroupTableOf().groups;
    if (index < 0 || size_t(index) >= groups.size() || !groups[size_t(index)].inUse) return nullptr;
    return &groups[size_t(index)];
}

TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index)
{
    if (name == nullptr) return nullptr;
    std::vector<TextureGroup>& groups = GroupTableOf().groups;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].inUse && groups[i].name != nullptr && strcasecmp(groups[i].name, name) == 0) {
            if (index != nullptr) *index = int32_t(i);
            return &groups[i];
        }
    return nullptr;
}

TextureGroup* TextureGroup_FindByPage(int32_t textureIndex, int32_t* index)
{
    std::vector<TextureGroup>& groups = GroupTableOf().groups;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i].inUse) continue;
        for (int32_t page : groups[i].pages)
            if (page == textureIndex) {
                if (index != nullptr) *index = int32_t(i);
                return &groups[i];
            }
    }
    return nullptr;
}

void TextureGroup_UpdateStatus(int32_t index)
{
    TextureGroup* g = TextureGroup_Get(index);
    if (g == nullptr) return;
    g->loaded = g->fetched = true;
    g->failed = false;
    for (int32_t page : g->pages) {
        const TextureTableEntry* e = GR_Texture_GetEntry(page);
        if (e == nullptr) {
            g->loaded = g->fetched = false;
            return;
        }
        if (e->loadError != 0) g->failed = true;
        if (e->texture == nullptr || e->substitute) {
            g->loaded = g->fetched = false;
            return;
        }
        if ((e->texture->flags & kTexResident) == 0) g->fetched = false;
    }
}

int32_t TextureGroup_GetStatus(int32_t index)
{
    const TextureGroup* g = TextureGroup_Get(index);
    TextureLoadManager* loader = g_pTextureLoadManager;
    if (g == nullptr || loader == nullptr) return -1;
    if (g->fetched) return 3;
    loader->Lock();
    const int32_t id = loader->FindGroupRequest(index, false);
    int32_t status;
    if (id < 0)
        status = g->loaded ? 2 : 0;
    else if (loader->HasGroupRequestId(id))
        status = g->loaded ? 2 : 1;
    else
        status = 0;
    loader->Unlock();
    return status;
}

TextureGroup* TextureGroup_Add(int32_t* index)
{
    GroupTable& t = GroupTableOf();
    if (t.used >= int32_t(t.groups.size())) {
        const int32_t old = int32_t(t.groups.size());
        t.groups.resize(size_t(old) + 5);
        t.freeSlots.resize(size_t(old) + 5);
        for (int32_t i = old; i < old + 5; ++i) t.freeSlots[size_t(i)] = i;
    }
    const int32_t slot = t.freeSlots[size_t(t.used)];
    if (t.groups[size_t(slot)].inUse) Render_Log("Trying to reuse texture group ID %d which is still in use!\n", slot);
    ++t.used;
    TextureGroup& g = t.groups[size_t(slot)];
    ClearTextureGroup(g);
    g.inUse = true;
    if (index != nullptr) *index = slot;
    return &g;
}

bool TextureGroup_Delete(int32_t index)
{
    TextureGroup* g = TextureGroup_Get(index);
    if (g == nullptr || g->loadType != kTextureGroupAdded) return false;
    TextureLoadManager* loader = g_pTextureLoadManager;
    if (loader != nullptr) loader->CancelGroupRequests(index, true);
    VertexBuilder_Flush();
    for (size_t k = 0; k < g->pages.size(); ++k) {
        if (GR_Texture_GetEntry(g->pages[k]) != nullptr) GR_Texture_Unload(g->pages[k]);
        if (k < g->pageBuffers.size() && g->pageBuffers[k] >= 0) {
            if (IBuffer* b = Buffer_Get(g->pageBuffers[k]); b != nullptr && --b->inUseCount < 0) {
                Render_Log("Decrementing buffer ref count to less than zero\n");
                b->inUseCount = 0;
            }
            g->pageBuffers[k] = -1;
        }
        if (k < g->pagePaths.size()) {
            MM_FREE(g->pagePaths[k]);
            g->pagePaths[k] = nullptr;
        }
    }
    TextureGroup_UpdateStatus(index);
    if (loader != nullptr) loader->Lock();
    GroupTable& t = GroupTableOf();
    --t.used;
    t.freeSlots[size_t(t.used)] = index;
    // Members made by the group lie past the data file's; those are deleted, and
    // fonts of the data file get their chunk font back.
    for (int32_t i = 0; i < g->sprites.count; ++i) {
        const int32_t s = g->sprites.At(i);
        if (s >= Sprite_DataFileCount()) Sprite_Delete(s);
    }
    for (int32_t i = 0; i < g->fonts.count; ++i) {
        const int32_t f = g->fonts.At(i);
        if (f < Font_ChunkCount())
            Font_RestoreChunkFont(f);
        else
            Font_Delete(f);
    }
    if (t.releaseTileset != nullptr)
        for (int32_t i = 0; i < g->tilesets.count; ++i) t.releaseTileset(g->tilesets.At(i));
    ClearTextureGroup(*g);
    if (loader != nullptr) loader->Unlock();
    return true;
}

void TextureGroup_SetTilesetRelease(void (*release)(int32_t tileset)) { GroupTableOf().releaseTileset = release; }
