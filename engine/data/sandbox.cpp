// The file sandbox and the whole-file operations over it.
//
// Paths are compared by whole components after "." and ".." are folded, so /games/X2 never
// passes for a file of /games/X and "../" cannot climb out of a folder it was resolved into.
//
// A path that lies in one of the sandbox's folders (the save area, the bundle, the current
// folder when there is no save area, an allow-list folder) is opened relative to that folder
// and never through a symbolic link that leads out of it: openat2 with RESOLVE_BENEATH where
// the kernel has it, else one component at a time without following any link. The text of a
// path alone can never be trusted for this, since anyone who can write into the save area can
// plant a link there.
#include "data/sandbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "script/jobs.h"
#include "script/memory.h"

AllowedPath* g_pReadAllowedPaths = nullptr;
AllowedPath* g_pWriteAllowedPaths = nullptr;

namespace {

std::string g_programFolder; // normalised, no trailing separator
std::string g_workingFolder; // normalised, no trailing separator
bool g_workingFolderSet = false;
std::string g_projectName;
bool g_sandboxOff = false;
std::string g_savePrePend; // cached, ends in '/'
bool g_useOpenat2 = true;

std::string CurrentDirectory()
{
    std::string dir(256, '\0');
    while (getcwd(dir.data(), dir.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        dir.resize(dir.size() * 2);
    }
    dir.resize(std::strlen(dir.c_str()));
    return dir;
}

// Absolute (against `base`), with '\' read as '/', repeated separators, "." and ".." folded.
// The result has no trailing separator except for the root itself.
std::string Normalise(std::string_view path, const std::string& base)
{
    std::string joined;
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    if (!absolute) {
        joined = base;
        joined += '/';
    }
    joined.append(path);
    std::string out;
    out.reserve(joined.size());
    size_t i = 0;
    while (i < joined.size()) {
        while (i < joined.size() && (joined[i] == '/' || joined[i] == '\\')) ++i;
        size_t end = i;
        while (end < joined.size() && joined[end] != '/' && joined[end] != '\\') ++end;
        const std::string_view part(joined.data() + i, end - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            const size_t cut = out.rfind('/');
            out.resize(cut == std::string::npos ? 0 : cut);
        } else {
            out += '/';
            out.append(part);
        }
        i = end;
    }
    return out.empty() ? std::string("/") : out;
}

bool IsAbsolute(const char* name) { return name[0] == '/' || name[0] == '\\'; }

// Whether `path` is `folder` or lies inside it (both normalised).
bool Within(const std::string& path, const std::string& folder)
{
    if (folder == "/") return true;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// What follows `folder` in `path`, beginning with its separator (empty for the folder itself).
std::string_view After(const std::string& path, const std::string& folder)
{
    if (folder == "/") return path;
    return std::string_view(path).substr(folder.size());
}

std::string ProgramFolder() { return g_programFolder.empty() ? Normalise("", CurrentDirectory()) : g_programFolder; }

int Emit(char* out, int outSize, const std::string& result, int success)
{
    if (out == nullptr || outSize <= 0) return -1;
    if (result.size() + 1 > size_t(outSize)) {
        out[0] = '\0';
        return -1;
    }
    std::memcpy(out, result.c_str(), result.size() + 1);
    return success;
}

// Entries and the paths matched against them: absolute ones fully normalised, others with
// their separators made uniform.
std::string NormaliseEntry(const char* text)
{
    if (IsAbsolute(text)) return Normalise(text, "/");
    std::string s(text);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

bool MatchPrefixEntry(const AllowedPath* entry, std::string_view path)
{
    const std::string_view text(entry->text);
    if (text.empty() || path.substr(0, text.size()) != text) return false;
    return text.back() == '/' || path.size() == text.size() || path[text.size()] == '/';
}

bool MatchFileEntry(const AllowedPath* entry, std::string_view path)
{
    const std::string_view text(entry->text);
    if (text.size() != path.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(path[i]);
        if (a >= 'A' && a <= 'Z') a = a - 'A' + 'a';
        if (b >= 'A' && b <= 'Z') b = b - 'A' + 'a';
        if (a != b) return false;
    }
    return true;
}

// ---- Opening without leaving the sandbox's folders --------------------------------

// The deepest sandbox folder that holds `path` (normalised), or empty when none does.
std::string ConfiningFolder(const std::string& path)
{
    std::string best;
    auto consider = [&](const std::string& folder) {
        if (folder.size() > 1 && folder.size() > best.size() && Within(path, folder)) best = folder;
    };
    // The save area once resolved (a save path was always resolved first); without one, the
    // current folder that relative names are kept in.
    consider(Normalise("", g_savePrePend.empty() ? CurrentDirectory() : g_savePrePend));
    if (!g_programFolder.empty()) consider(g_programFolder);
    for (const AllowedPath* list : {g_pReadAllowedPaths, g_pWriteAllowedPaths})
        for (const AllowedPath* e = list; e != nullptr; e = e->next)
            if (e->prefix && IsAbsolute(e->text)) consider(Normalise(e->text, "/"));
    return best;
}

std::vector<std::string> Components(std::string_view rest)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == '/') ++i;
        size_t end = i;
        while (end < rest.size() && rest[end] != '/') ++end;
        if (end > i) parts.emplace_back(rest.substr(i, end - i));
        i = end;
    }
    return parts;
}

// Opens `rest` (folded, relative) below the open folder `root` without leaving it.
int OpenUnder(int root, std::string_view rest, int flags, mode_t mode)
{
    const std::vector<std::string> parts = Components(rest);
    if (parts.empty()) return openat(root, ".", flags | O_CLOEXEC, mode);
#ifdef SYS_openat2
    if (g_useOpenat2) {
        std::string relative;
        for (const std::string& part : parts) relative += (relative.empty() ? "" : "/") + part;
        open_how how{};
        how.flags = uint64_t(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const int fd = int(syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
        // Kernels (or filters) without openat2 answer ENOSYS or EPERM: walk instead.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
    }
#endif
    // One component at a time; a link anywhere on the way is refused.
    int at = root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const int next = openat(at, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (at != root) close(at);
        if (next < 0) return -1;
        at = next;
    }
    const int fd = openat(at, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    const int error = errno;
    if (at != root) close(at);
    errno = error;
    return fd;
}

// Opens a path: below its sandbox folder when it lies in one, else as it is.
int OpenConfined(const char* path, int flags, mode_t mode)
{
    if (!IsAbsolute(path)) return open(path, flags | O_CLOEXEC, mode);
    const std::string normal = Normalise(path, "/");
    const std::string folder = ConfiningFolder(normal);
    if (folder.empty()) return open(path, flags | O_CLOEXEC, mode);
    const int root = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return -1;
    const int fd = OpenUnder(root, std::string_view(normal).substr(folder.size()), flags, mode);
    const int error = errno;
    close(root);
    errno = error;
    return fd;
}

// The folder that holds `path`, opened without leaving the sandbox's folders; `name` gets
// the last component. -1 when there is no such folder or no last component.
int OpenParentConfined(const char* path, std::string* name)
{
    if (path == nullptr || *path == '\0') return -1;
    const std::string normal = IsAbsolute(path) ? Normalise(path, "/") : Normalise(path, CurrentDirectory());
    const size_t cut = normal.rfind('/');
    if (cut == std::string::npos || cut + 1 >= normal.size()) return -1;
    *name = normal.substr(cut + 1);
    const std::string parent = cut == 0 ? std::string("/") : normal.substr(0, cut);
    return OpenConfined(parent.c_str(), O_PATH | O_DIRECTORY, 0);
}

} // namespace

void LoadSave_UseOpenat2(bool use) { g_useOpenat2 = use; }

void LoadSave_SetProgramFolder(const char* folder)
{
    g_programFolder = folder != nullptr && *folder != '\0' ? Normalise(folder, CurrentDirectory()) : std::string();
}

void LoadSave_SetWorkingFolder(const char* folder)
{
    g_workingFolderSet = folder != nullptr && *folder != '\0';
    g_workingFolder = g_workingFolderSet ? Normalise(folder, CurrentDirectory()) : std::string();
}

void LoadSave_SetProjectName(const char* projectName, bool roaming)
{
    // Linux keeps one data folder for both; `roaming` only matters where the two differ.
    (void)roaming;
    const std::string name = projectName != nullptr ? projectName : "";
    if (name != g_projectName) g_savePrePend.clear();
    g_projectName = name;
}

void LoadSave_SetSandboxOff(bool off) { g_sandboxOff = off; }
bool LoadSave_SandboxOff() { return g_sandboxOff; }
void LoadSave_ResetSavePrePend() { g_savePrePend.clear(); }

bool LoadSave_ValidProjectName(const char* projectName)
{
    if (projectName == nullptr || *projectName == '\0') return false;
    const std::string_view name(projectName);
    if (name == "." || name.find("..") != std::string_view::npos) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

const char* GetSavePrePend()
{
    if (!g_savePrePend.empty()) return g_savePrePend.c_str();
    if (g_projectName.empty()) return "";
    if (!LoadSave_ValidProjectName(g_projectName.c_str())) {
        g_MainConsole->Output("Error! project name '%s' cannot name a save folder\n", g_projectName.c_str());
        return "";
    }
    std::string folder;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        folder = dataHome;
    } else if (home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.local/share";
    } else {
        return "";
    }
    g_savePrePend = Normalise(folder, "/");
    if (g_savePrePend != "/") g_savePrePend += '/';
    g_savePrePend += g_projectName;
    g_savePrePend += '/';
    g_MainConsole->Output("SavePrePend = %s\n", g_savePrePend.c_str());
    return g_savePrePend.c_str();
}

int LoadSave_ResolveReadPath(char* out, int outSize, const char* name)
{
    if (name == nullptr) {
        Emit(out, outSize, std::string(), -1);
        return -1;
    }
    const std::string cwd = Normalise("", CurrentDirectory());
    const std::string path = Normalise(name, cwd);
    const std::string program = ProgramFolder();
    std::string result;
    if (Within(path, cwd)) {
        result = Within(path, program) ? path : program + std::string(After(path, cwd));
    } else if (g_workingFolderSet && Within(path, g_workingFolder)) {
        result = program + std::string(After(path, g_workingFolder));
    } else if (g_sandboxOff || LoadSave_MatchAllowedPrefix(g_pReadAllowedPaths, path.c_str())) {
        result = path;
    }
    return Emit(out, outSize, result, 0);
}

int LoadSave_ResolveWritePath(char* out, int outSize, const char* name)
{
    if (name == nullptr || *name == '\0') {
        Emit(out, outSize, std::string(), -1);
        return -1;
    }
    const std::string cwd = Normalise("", CurrentDirectory());
    const std::string prefix = GetSavePrePend();
    std::string path;
    if (IsAbsolute(name)) {
        path = Normalise(name, cwd);
    } else if (!prefix.empty()) {
        path = Normalise(name, prefix);
    } else {
        path = Normalise(name, cwd);
        // Without a save area a relative name is taken in the current folder, never above it.
        if (Within(path, cwd)) return Emit(out, outSize, path, 0);
    }
    const bool listed = !path.empty() && LoadSave_MatchAllowedPrefix(g_pWriteAllowedPaths, path.c_str());

    if (!g_sandboxOff && !prefix.empty() && !path.empty()) {
        const std::string save = Normalise("", prefix);
        std::string result;
        bool inside = true;
        // The save area first: it may lie below the current or working folder.
        if (Within(path, save)) {
            result = path;
        } else if (Within(path, cwd)) {
            result = save + std::string(After(path, cwd));
        } else if (g_workingFolderSet && Within(path, g_workingFolder)) {
            result = save + std::string(After(path, g_workingFolder));
        } else {
            inside = false;
        }
        if (inside) {
            if (listed) g_MainConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
            return Emit(out, outSize, result, 0);
        }
    }
    if (!path.empty() && (g_sandboxOff || listed)) return Emit(out, outSize, path, 0);
    g_MainConsole->Output("Error! not allowing file operation with filename '%s'.\n",
                          path.empty() ? name : path.c_str());
    Emit(out, outSize, std::string(), -1);
    return -1;
}

bool LoadSave_FileExists(const char* name)
{
    char path[2048];
    LoadSave_ResolveReadPath(path, sizeof path, name);
    return File_Exists(path);
}

bool LoadSave_SaveFileExists(const char* name)
{
    char path[2048];
    if (LoadSave_ResolveWritePath(path, sizeof path, name) != 0) return false;
    return File_Exists(path);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int* sizeOut)
{
    char path[2048];
    LoadSave_ResolveReadPath(path, sizeof path, name);
    return LoadSave_ReadWholeFile(path, sizeOut);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int* sizeOut)
{
    char path[2048];
    if (LoadSave_ResolveWritePath(path, sizeof path, name) != 0) return nullptr;
    return LoadSave_ReadWholeFile(path, sizeOut);
}

uint8_t* LoadSave_ReadFile(const char* name, int* sizeOut)
{
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, sizeOut);
    if (LoadSave_FileExists(name)) return LoadSave_ReadBundleFile(name, sizeOut);
    return nullptr;
}

uint8_t* LoadSave_ReadWholeFile(const char* path, int* sizeOut)
{
    if (path == nullptr || *path == '\0') return nullptr;
    std::FILE* file = File_OpenUTF8(path, "rb");
    if (file == nullptr) return nullptr;
    uint8_t* block = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    // Sizes are reported as 32-bit counts: a larger file cannot be read whole.
    if (length >= 0 && length < 0x7FFFFFFF && std::fseek(file, 0, SEEK_SET) == 0) {
        block = static_cast<uint8_t*>(MM_ALLOC_RAW(size_t(length) + 1));
        if (block != nullptr) {
            const size_t got = std::fread(block, 1, size_t(length), file);
            block[got] = 0;
            if (sizeOut != nullptr) *sizeOut = int(got);
        }
    }
    std::fclose(file);
    return block;
}

void LoadSave_FreeBlock(void* block) { MM_FREE(block); }

namespace {

struct AsyncRead {
    char* path;
    LoadSaveReadCallback callback;
    void* user;
};

void RunAsyncRead(void* argument)
{
    auto* job = static_cast<AsyncRead*>(argument);
    int size = 0;
    uint8_t* block = LoadSave_ReadWholeFile(job->path, &size);
    job->callback(block, block != nullptr ? size : 0, job->user);
    MM_FREE(job->path);
    delete job;
}

} // namespace

bool LoadSave_ReadFileAsync(const char* name, LoadSaveReadCallback callback, void* user)
{
    if (name == nullptr || callback == nullptr) return false;
    char path[2048];
    LoadSave_ResolveReadPath(path, sizeof path, name);
    auto* job = new AsyncRead{MemoryManager::StrDup(path), callback, user};
    if (JobManager_SubmitToWorker(RunAsyncRead, 0, job, -1, nullptr, 0, false) >= 0) return true;
    MM_FREE(job->path);
    delete job;
    return false;
}

bool LoadSave_WriteSaveFile(const char* name, const void* data, int length)
{
    char path[2048];
    if (name == nullptr || LoadSave_ResolveWritePath(path, sizeof path, name) != 0) return false;
    File_CreateDirectoriesFor(path);
    return File_WriteReplacing(path, data, length > 0 ? size_t(length) : 0);
}

bool File_WriteReplacing(const char* path, const void* data, size_t length)
{
    static std::atomic<uint32_t> s_serial{0};
    std::string last;
    const int parent = OpenParentConfined(path, &last);
    if (parent < 0) return false;
    // A hidden name beside the target; long names are cut so the temporary still fits.
    const std::string stem = "." + last.substr(0, 160) + "." + std::to_string(getpid()) + ".";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary = stem + std::to_string(s_serial.fetch_add(1)) + ".tmp";
        fd = openat(parent, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        close(parent);
        return false;
    }
    // A link at the name is never replaced (it may have been planted to lead out of the folder).
    struct stat old;
    const bool exists = fstatat(parent, last.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
    bool ok = !exists || S_ISREG(old.st_mode);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; ok && done < length;) {
        const ssize_t n = write(fd, bytes + done, length - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && renameat(parent, temporary.c_str(), parent, last.c_str()) == 0;
    if (ok) {
        // The rename itself reaches the disk with the folder.
        const int folder = openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            fsync(folder);
            close(folder);
        }
    } else {
        unlinkat(parent, temporary.c_str(), 0);
    }
    close(parent);
    return ok;
}

bool LoadSave_DeleteSaveFile(const char* name)
{
    char path[2048];
    if (LoadSave_ResolveWritePath(path, sizeof path, name) != 0) return false;
    std::string last;
    const int parent = OpenParentConfined(path, &last);
    if (parent < 0) return false;
    const bool deleted = unlinkat(parent, last.c_str(), 0) == 0;
    close(parent);
    return deleted;
}

std::FILE* File_OpenUTF8(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr || *path == '\0') return nullptr;
    // The C modes: r, w, a, each with an optional '+' (and 'b', which changes nothing here).
    int flags = 0;
    switch (mode[0]) {
    case 'r': flags = 0; break;
    case 'w': flags = O_CREAT | O_TRUNC; break;
    case 'a': flags = O_CREAT | O_APPEND; break;
    default: return nullptr;
    }
    const bool update = std::strchr(mode, '+') != nullptr;
    flags |= update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    const int fd = OpenConfined(path, flags, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, mode);
    if (file == nullptr) {
        close(fd);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, 32 * 1024);
    return file;
}

namespace {
// The consoles' log files open confined like every other file.
const bool s_consoleOpenerInstalled = (Console_SetFileOpener(File_OpenUTF8), true);
} // namespace

bool File_Exists(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    const int fd = OpenConfined(path, O_PATH, 0);
    if (fd < 0) return false;
    struct stat info;
    const bool file = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
    close(fd);
    return file;
}

namespace {

// Makes the folder and its missing parents, each level inside the one before it, opened
// without leaving the sandbox; the error of the last failed level, or 0.
int CreateFolders(std::string folder)
{
    for (char& c : folder)
        if (c == '\\') c = '/';
    const bool absolute = !folder.empty() && folder[0] == '/';
    std::string done = absolute ? "/" : ".";
    int error = 0;
    for (const std::string& part : Components(folder)) {
        const int parent = OpenConfined(done.c_str(), O_PATH | O_DIRECTORY, 0);
        if (parent < 0) return errno;
        error = mkdirat(parent, part.c_str(), 0755) == 0 || errno == EEXIST ? 0 : errno;
        close(parent);
        done += (done == "/" ? "" : "/") + part;
    }
    return error;
}

uint32_t AttributesOf(const struct stat& info, const std::string& name)
{
    uint32_t attributes = S_ISDIR(info.st_mode) ? 16u : 32u;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= 1u;
    if (!name.empty() && name[0] == '.') attributes |= 2u;
    return attributes;
}

// '*' any run, '?' one character; byte for byte otherwise.
bool MatchWildcard(const char* pattern, const char* name)
{
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// As the folder searches games are written against: a pattern ending in ".*" also takes a
// name without any dot ("*.*" takes every name).
bool MatchFolderPattern(const std::string& pattern, const std::string& name)
{
    if (MatchWildcard(pattern.c_str(), name.c_str())) return true;
    const size_t n = pattern.size();
    if (n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return MatchWildcard(pattern.substr(0, n - 2).c_str(), name.c_str());
    return false;
}

// Empties the open folder; links are removed, never followed. False at the first failure.
bool EmptyFolder(int folder)
{
    const int listing = dup(folder);
    if (listing < 0) return false;
    DIR* dir = fdopendir(listing);
    if (dir == nullptr) {
        close(listing);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (S_ISDIR(info.st_mode)) {
            const int sub = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) return false;
            const bool emptied = EmptyFolder(sub);
            close(sub);
            if (!emptied || unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) return false;
        } else if (unlinkat(folder, name.c_str(), 0) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

void File_CreateDirectoriesFor(const char* path)
{
    if (path == nullptr) return;
    std::string folder(path);
    const size_t cut = folder.find_last_of("/\\");
    if (cut == std::string::npos) return;
    folder.resize(cut);
    CreateFolders(folder);
}

bool Directory_Exists(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    const int fd = OpenConfined(path, O_PATH | O_DIRECTORY, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool Directory_Create(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    if (Directory_Exists(path)) return true;
    const int error = CreateFolders(path);
    if (Directory_Exists(path)) return true;
    g_MainConsole->Output("Error creating directory %s (error code %u)\n", path, unsigned(error));
    return false;
}

bool Directory_Delete(const char* path)
{
    if (path == nullptr || *path == '\0') return false;
    const std::string normal = IsAbsolute(path) ? Normalise(path, "/") : Normalise(path, CurrentDirectory());
    // A folder the sandbox hands out (or the current one) is never deleted whole.
    if (normal == "/" || normal == ConfiningFolder(normal) || normal == Normalise("", CurrentDirectory()) ||
        (!g_programFolder.empty() && normal == g_programFolder))
        return false;
    std::string last;
    const int parent = OpenParentConfined(normal.c_str(), &last);
    if (parent < 0) return false;
    bool deleted = false;
    const int folder = openat(parent, last.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        deleted = EmptyFolder(folder);
        close(folder);
        deleted = deleted && unlinkat(parent, last.c_str(), AT_REMOVEDIR) == 0;
    }
    close(parent);
    return deleted;
}

int File_Rename(const char* from, const char* to)
{
    std::string fromName, toName;
    const int fromParent = OpenParentConfined(from, &fromName);
    if (fromParent < 0) return -1;
    const int toParent = OpenParentConfined(to, &toName);
    if (toParent < 0) {
        close(fromParent);
        return -1;
    }
    int result = renameat2(fromParent, fromName.c_str(), toParent, toName.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without the no-replace flag: test first.
        struct stat info;
        result = fstatat(toParent, toName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                     ? -1
                     : renameat(fromParent, fromName.c_str(), toParent, toName.c_str());
    }
    close(fromParent);
    close(toParent);
    return result == 0 ? 0 : -1;
}

bool File_GetAttributes(const char* path, uint32_t* attributes)
{
    std::string last;
    const int parent = OpenParentConfined(path, &last);
    if (parent < 0) return false;
    struct stat info;
    const bool found = fstatat(parent, last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    close(parent);
    if (found && attributes != nullptr) *attributes = AttributesOf(info, last);
    return found;
}

std::vector<FolderEntry> File_ListFolder(const char* folder, const char* pattern)
{
    std::vector<FolderEntry> entries;
    if (folder == nullptr || *folder == '\0' || pattern == nullptr) return entries;
    const int fd = OpenConfined(folder, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return entries;
    const int listing = dup(fd);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0) close(listing);
        close(fd);
        return entries;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name(entry->d_name);
        if (name == "." || name == ".." || !MatchFolderPattern(pattern, name)) continue;
        struct stat info;
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back(FolderEntry{name, AttributesOf(info, name)});
    }
    closedir(dir);
    close(fd);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

void LoadSave_AddAllowedPrefix(AllowedPath** list, const char* text, bool prefix)
{
    if (list == nullptr || text == nullptr) return;
    const std::string normal = NormaliseEntry(text);
    auto* entry = new AllowedPath{*list, MemoryManager::StrDup(normal.c_str()), prefix};
    *list = entry;
}

bool LoadSave_MatchAllowedPrefixUTF8(const AllowedPath* list, const char* path)
{
    if (path == nullptr) return false;
    const std::string normal = NormaliseEntry(path);
    for (const AllowedPath* e = list; e != nullptr; e = e->next)
        if (e->prefix && MatchPrefixEntry(e, normal)) return true;
    return false;
}

bool LoadSave_MatchAllowedPrefix(const AllowedPath* list, const char* path)
{
    if (path == nullptr) return false;
    const std::string normal = NormaliseEntry(path);
    for (const AllowedPath* e = list; e != nullptr; e = e->next)
        if (e->prefix ? MatchPrefixEntry(e, normal) : MatchFileEntry(e, normal)) return true;
    return false;
}
