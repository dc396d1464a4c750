#include "data/temp_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "data/sandbox.h"
#include "platform/console.h"
#include "platform/folders.h"

namespace {

std::string g_TempFolder;
bool g_TempMade = false;
std::string g_CacheFolder;
bool g_CacheMade = false;

// A real folder (not a link), owned by this user, closed to everyone else.
bool OwnedPrivateFolder(const char* path)
{
    struct stat info;
    if (lstat(path, &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

void OpenToSandbox(const std::string& folder)
{
    LoadSave_AddAllowedPrefix(&g_pReadAllowedPaths, folder.c_str(), true);
    LoadSave_AddAllowedPrefix(&g_pWriteAllowedPaths, folder.c_str(), true);
}

std::string ParentOf(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace

bool TempFolder_Create(const char* gameName)
{
    if (g_TempMade) return true;
    const std::string base = Folder_Temp();
    const char* name = gameName && *gameName && !std::strpbrk(gameName, "/\\") ? gameName : "Kelvrin";
    std::string pattern = base + name + ".XXXXXX";
    if (pattern.size() >= 260) {
        g_MainConsole->Output("Unable to create temporary directory - buffer too short for GetTempPath() path\n");
        return false;
    }
    if (mkdtemp(pattern.data()) == nullptr) {
        g_MainConsole->Output("Unable to create temporary directory %s (%u)\n", pattern.c_str(), unsigned(errno));
        return false;
    }
    if (!OwnedPrivateFolder(pattern.c_str())) {
        g_MainConsole->Output("Unable to create temporary directory %s (%u)\n", pattern.c_str(), unsigned(EPERM));
        return false;
    }
    g_TempFolder = pattern + "/";
    g_TempMade = true;
    OpenToSandbox(g_TempFolder);
    return true;
}

const char* TempFolder_Get() { return g_TempMade ? g_TempFolder.c_str() : nullptr; }

void TempFolder_Delete()
{
    if (!g_TempMade) return;
    Directory_DeleteRecursive(g_TempFolder.c_str());
    g_TempMade = false;
    g_TempFolder.clear();
}

const char* CacheFolder_Get(const char* gameName)
{
    if (g_CacheMade) return g_CacheFolder.c_str();
    const std::string folder = Folder_Cache(gameName);
    if (folder.empty()) return nullptr;
    if (!Folder_CreateTree(folder.c_str())) {
        g_MainConsole->Output("Unable to create cache directory %s (%u)\n", folder.c_str(), unsigned(errno));
        return nullptr;
    }
    g_CacheFolder = folder;
    g_CacheMade = true;
    OpenToSandbox(g_CacheFolder);
    return g_CacheFolder.c_str();
}

bool Folder_CreateTree(const char* path)
{
    if (!path || !*path) return false;
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (Folder_IsDirectory(folder.c_str())) return true;
    const std::string parent = ParentOf(folder);
    if (!parent.empty() && !Folder_CreateTree(parent.c_str())) return false;
    if (mkdir(folder.c_str(), 0755) == 0 || Folder_IsDirectory(folder.c_str())) return true;
    g_MainConsole->Output("Error creating directory %s (error code %u)\n", folder.c_str(), unsigned(errno));
    return false;
}

bool Folder_IsDirectory(const char* path)
{
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool Directory_DeleteRecursive(const char* path)
{
    if (!path || !*path) return false;
    std::error_code error;
    // remove_all removes links themselves and never what they point at.
    std::filesystem::remove_all(path, error);
    struct stat info;
    return lstat(path, &info) != 0;
}
