// '@' name unpacking in the working directory.
#include "host/file_unpack.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Longest name considered, as the copy buffer allows.
constexpr size_t kMaxName = 2047;

bool SplitSafely(const std::string& name, std::vector<std::string>* parts)
{
    size_t start = 0;
    for (;;) {
        const size_t at = name.find('@', start);
        const std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
        // Empty, "." and ".." parts would climb out of the folder or merge into it.
        if (part.empty() || part == "." || part == "..") return false;
        parts->push_back(part);
        if (at == std::string::npos) return true;
        start = at + 1;
    }
}

// Creates (or accepts) one folder level below dirFd; a symbolic link or a file
// in the way is refused so nothing lands outside the tree.
int OpenSubfolder(int dirFd, const std::string& name)
{
    if (mkdirat(dirFd, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    return openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool MoveWithoutReplacing(int fromDir, const char* from, int toDir, const char* to)
{
    if (renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without no-replace renames: link then unlink keeps the rule.
    if (linkat(fromDir, from, toDir, to, 0) != 0) return false;
    unlinkat(fromDir, from, 0);
    return true;
}

bool UnpackOne(int rootFd, const std::string& name)
{
    std::vector<std::string> parts;
    if (!SplitSafely(name, &parts)) return false;
    int dirFd = dup(rootFd);
    for (size_t i = 0; i + 1 < parts.size() && dirFd >= 0; ++i) {
        const int next = OpenSubfolder(dirFd, parts[i]);
        close(dirFd);
        dirFd = next;
    }
    if (dirFd < 0) return false;
    const bool moved = MoveWithoutReplacing(rootFd, name.c_str(), dirFd, parts.back().c_str());
    close(dirFd);
    return moved;
}

} // namespace

int Runner_UnpackAtNames(const char* folder)
{
    const int rootFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return 0;
    // Collect first: moving while reading the folder may skip or repeat entries.
    std::vector<std::string> names;
    if (DIR* dir = fdopendir(dup(rootFd))) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.find('@') == std::string::npos || name.size() > kMaxName || name[0] == '.') continue;
            struct stat info;
            if (fstatat(rootFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // Only plain, writable files: no folders, links or devices, nothing read-only.
            if (!S_ISREG(info.st_mode) || !(info.st_mode & S_IWUSR)) continue;
            names.push_back(name);
        }
        closedir(dir);
    }
    int moved = 0;
    for (const std::string& name : names) moved += UnpackOne(rootFd, name) ? 1 : 0;
    close(rootFd);
    return moved;
}
