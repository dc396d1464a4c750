#include "platform/folders.h"

#include <cstdlib>
#include <cstring>

namespace {

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool UsableName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < 0x20) return false;
    return true;
}

} // namespace

std::string Folder_Temp()
{
    const char* tmp = std::getenv("TMPDIR");
    return WithSlash(tmp && *tmp ? tmp : "/tmp");
}

std::string Folder_Cache(const char* gameName)
{
    if (!UsableName(gameName)) return std::string();
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = WithSlash(home) + ".cache";
    } else {
        return std::string();
    }
    return WithSlash(base) + gameName + '/';
}
