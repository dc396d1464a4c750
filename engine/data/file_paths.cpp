// File-name parts and the environment. Pure text work: nothing here touches a file.
#include "data/file_paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The index of the last separator, or npos.
size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

} // namespace

std::string Path_ExtractDirectory(const char* path, bool keepSeparator)
{
    if (path == nullptr) return std::string();
    const std::string text(path);
    const size_t cut = LastSeparator(text);
    if (cut == std::string::npos) return std::string();
    return text.substr(0, keepSeparator ? cut + 1 : cut);
}

std::string Path_GetDrive(const char* path)
{
    if (path == nullptr || path[0] == '\0' || path[1] != ':') return std::string();
    const char c = path[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return std::string(path, 2);
    return std::string();
}

std::string Path_GetExtension(const char* path)
{
    if (path == nullptr) return std::string();
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr ? std::string(dot) : std::string();
}

std::string Path_GetFileName(const char* path)
{
    if (path == nullptr) return std::string();
    const std::string text(path);
    const size_t cut = LastSeparator(text);
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

bool Environment_GetVariable(const char* name, std::string* value)
{
    if (name == nullptr || *name == '\0') return false;
    const char* found = std::getenv(name);
    if (found == nullptr) return false;
    if (value != nullptr) *value = found;
    return true;
}

std::string Runner_GetCurrentDirectory()
{
    // Folders can be deeper than any fixed buffer: grow until the path fits.
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() >= (size_t(1) << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}
