// The per-run temporary folder, the per-game cache folder and folder making
// and removal. Both folders are opened to the file sandbox for reading and
// writing, subfolders included.
//
// The temporary folder belongs to this user alone: it is made with mkdtemp
// (mode 0700) and used only when it is a real folder owned by this user that
// no one else can enter. Each pass of the runtime makes its own and deletes it
// with its contents at shut-down.
#pragma once

// Makes the temporary folder below the system's, named after the game (null:
// "Kelvrin"); false when it cannot be made. A folder made earlier is kept.
bool TempFolder_Create(const char* gameName);
// The temporary folder with a trailing '/', or null when none was made.
const char* TempFolder_Get();
// Deletes the temporary folder with its contents, when one was made.
void TempFolder_Delete();
// The game's cache folder with a trailing '/', made on first use; null
// without a usable game name or when it cannot be made.
const char* CacheFolder_Get(const char* gameName);

// Makes the folder and any missing parents, anywhere on disk (the sandbox's
// confined forms are Directory_Create and Directory_Exists); true when it exists afterwards.
bool Folder_CreateTree(const char* path);
bool Folder_IsDirectory(const char* path);
// Removes the folder with everything in it, following no links; whether the folder is gone.
bool Directory_DeleteRecursive(const char* path);
