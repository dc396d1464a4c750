// The file sandbox: every file name passes through one of two resolvers before any file is
// touched. Reads map onto the bundle (the folder of the game-data file), writes into the save
// area ($XDG_DATA_HOME or ~/.local/share, then the game's project name). Paths elsewhere need
// the sandbox switched off or an allow-list entry. Backslashes in names are separators.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct AllowedPath {
    AllowedPath* next;
    char* text;  // owned UTF-8 copy, separators as '/'
    bool prefix; // folder entry (case-sensitive, whole components) or one file (any case)
};

extern AllowedPath* g_pReadAllowedPaths;
extern AllowedPath* g_pWriteAllowedPaths;

// Set up by the loader: the bundle folder, the working folder (null when unset), the project
// name that names the save-area folder, and the options' switch that turns the sandbox off.
void LoadSave_SetProgramFolder(const char* folder);
void LoadSave_SetWorkingFolder(const char* folder);
void LoadSave_SetProjectName(const char* projectName, bool roaming);
void LoadSave_SetSandboxOff(bool off);
bool LoadSave_SandboxOff();
// Forgets the cached save-area prefix (a relaunch in the same process).
void LoadSave_ResetSavePrePend();
// Whether a project name may name a folder: not empty, no separator, no "." or "..", no control character.
bool LoadSave_ValidProjectName(const char* projectName);

const char* GetSavePrePend();
int LoadSave_ResolveReadPath(char* out, int outSize, const char* name);
int LoadSave_ResolveWritePath(char* out, int outSize, const char* name);

bool LoadSave_FileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
// Whole-file reads: a block of size + 1 bytes ending in a zero byte; free with LoadSave_FreeBlock.
uint8_t* LoadSave_ReadBundleFile(const char* name, int* sizeOut);
uint8_t* LoadSave_ReadSaveFile(const char* name, int* sizeOut);
// The save area's file when it has one, else the bundle's; null when neither has it.
uint8_t* LoadSave_ReadFile(const char* name, int* sizeOut);
uint8_t* LoadSave_ReadWholeFile(const char* path, int* sizeOut);
void LoadSave_FreeBlock(void* block);

// The callback runs on a worker thread and owns the block.
using LoadSaveReadCallback = void (*)(uint8_t* block, int size, void* user);
bool LoadSave_ReadFileAsync(const char* name, LoadSaveReadCallback callback, void* user);

// Writes the file of the save area whole, as File_WriteReplacing; whether it was written.
bool LoadSave_WriteSaveFile(const char* name, const void* data, int length);
// Replaces the file at `path` with the bytes: they go to a temporary file in the same folder,
// are synced and renamed over the old file. On any failure the old file stays as it was, the
// temporary is removed and the answer is false.
bool File_WriteReplacing(const char* path, const void* data, size_t length);
bool LoadSave_DeleteSaveFile(const char* name);

// Opens a path with a C mode ("rb", "wb", "a+" ...). A path inside one of the sandbox's
// folders is opened without following a link out of that folder.
std::FILE* File_OpenUTF8(const char* path, const char* mode);
// Whether opens use openat2 (the default); off, every component is opened in turn without
// following links. For kernels without openat2, and for tests of the walk.
void LoadSave_UseOpenat2(bool use);
bool File_Exists(const char* path);
void File_CreateDirectoriesFor(const char* path);

// Folders and renames, each reaching its path without leaving the sandbox's folders.
bool Directory_Exists(const char* path);
// The folder and every missing parent; true also when it was there already.
bool Directory_Create(const char* path);
// The folder with everything in it; links inside are removed, never followed. A sandbox
// folder itself (save area, bundle, an allow-list folder) is never deleted.
bool Directory_Delete(const char* path);
// 0 on success; an existing destination is never replaced.
int File_Rename(const char* from, const char* to);

// The attribute bits 1 read-only, 2 hidden, 16 directory, 32 archive of a path, read
// without following a link at its end; false when it does not exist.
bool File_GetAttributes(const char* path, uint32_t* attributes);
struct FolderEntry {
    std::string name;    // without folder part
    uint32_t attributes; // as File_GetAttributes
};
// The entries of a folder ("." and ".." left out) whose names match the pattern (wildcards
// '*' and '?'; "*.*" matches every name), sorted by name. A link is listed by its own
// attributes and never entered.
std::vector<FolderEntry> File_ListFolder(const char* folder, const char* pattern);

void LoadSave_AddAllowedPrefix(AllowedPath** list, const char* text, bool prefix);
bool LoadSave_MatchAllowedPrefixUTF8(const AllowedPath* list, const char* path);
bool LoadSave_MatchAllowedPrefix(const AllowedPath* list, const char* path);
