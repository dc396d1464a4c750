// Texture groups: the pages of the game data gathered by group, read from the
// TGIN chunk, with the sprites, fonts and tile sets each group holds. Default
// groups live inside the game data; dynamic groups keep their pages in files
// beside it (the texture loader reads them); groups added at run time take the
// free slots. Invariants: main thread only, except that the loader's lock is
// held while a group slot is handed back; a group's loaded, fetched and failed
// flags change only in TextureGroup_UpdateStatus, in GR_Texture_Unload (loaded)
// and at the chunk read; the page list holds texture indices once the texture
// chunk is read.
#pragma once

#include <cstdint>
#include <vector>

// A list of asset indices: read in place from the game data (u32 values, no
// alignment assumed) or owned by a group made at run time.
struct TextureGroupList {
    const uint8_t* inPlace = nullptr;
    std::vector<int32_t> owned;
    int32_t count = 0;
    int32_t At(int32_t i) const;
};

struct TextureGroup {
    const char* name = nullptr;       // in the game data, or owned for added groups
    const char* directory = nullptr;  // folder of a dynamic group's files, or null
    const char* extension = nullptr;  // with its dot, or null
    std::vector<char*> pagePaths;     // added groups: the resolved file of each page, or null
    std::vector<int32_t> pageBuffers; // added groups: the buffer of each page, or -1
    int32_t loadType = 0;             // 0 default, 1 dynamic, 3 added at run time
    bool inUse = false;
    bool loaded = false;  // every page has its own GPU texture
    bool fetched = false; // loaded, and every page is set up on the device
    bool failed = false;  // a page's last load failed
    bool ownsName = false;
    std::vector<int32_t> pages; // texture indices (TXTR positions before the texture chunk)
    TextureGroupList sprites, fonts, tilesets;
};

inline constexpr int32_t kTextureGroupDefault = 0, kTextureGroupDynamic = 1, kTextureGroupAdded = 3;

// The TGIN reader: version above 1 fails; every record, text and list must lie
// inside the file.
bool TextureGroups_Load(uint8_t* payload, uint32_t length, uint8_t* base);
// Run after the texture chunk: page positions become texture indices, then the
// page entries learn their group and whether it is internal ("__DV__").
void TextureGroups_MapPages();
void TextureGroups_TagPages();
// Forgets every group (a new game-data file, shut-down).
void TextureGroups_Free();

int32_t TextureGroup_Count();
TextureGroup* TextureGroup_Get(int32_t index);
// The first group in use with that name, ignoring case; null for a null name.
TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index = nullptr);
// The first group in use whose page list holds the texture index.
TextureGroup* TextureGroup_FindByPage(int32_t textureIndex, int32_t* index = nullptr);
void TextureGroup_UpdateStatus(int32_t index);
// -1 unknown group or no loader, 0 unloaded, 1 loading, 2 loaded, 3 fetched.
int32_t TextureGroup_GetStatus(int32_t index);
// A cleared group in a free slot (the table grows by 5 when full).
TextureGroup* TextureGroup_Add(int32_t* index);
// Added groups only: requests cancelled, pages unloaded, members released, slot freed.
bool TextureGroup_Delete(int32_t index);
// Releases a tile set that an added group made (index at or above the data
// file's count) or restores a data-file one; the rooms area installs it.
void TextureGroup_SetTilesetRelease(void (*release)(int32_t tileset));
