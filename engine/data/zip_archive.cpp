#include "data/zip_archive.h"

#include <zip.h>

#include <strings.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_async.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/gc.h"
#include "script/jobs.h"
#include "script/method.h"

namespace {

constexpr size_t kMaxPath = 1024;
constexpr uint32_t kUnixFileTypeMask = 0170000;
constexpr uint32_t kUnixLink = 0120000;

void PostResult(int32_t id, int32_t status)
{
    Async_PostMapEvent(CreateDsMap(2, "id", double(id), nullptr, "status", double(status), nullptr),
                       kSaveLoadEventSubtype);
}

// A new grow buffer holding the bytes with its in-use count raised, or -1.
int32_t BufferHolding(const std::vector<uint8_t>& bytes)
{
    const int32_t index = Buffer_Create(0, BUFFER_GROW, 1);
    MutexLock hold(Buffer_AllocLock());
    IBuffer* b = Buffer_Get(index);
    if (!b) return -1;
    if (!bytes.empty()) Buffer_CopyMemory(b, bytes.data(), int32_t(bytes.size()), 0, -1, 0, true, false, false);
    ++b->inUseCount;
    return index;
}

// The buffer's used bytes, or false when it is gone.
bool BufferBytes(int32_t index, const uint8_t** data, int32_t* size)
{
    MutexLock hold(Buffer_AllocLock());
    const IBuffer* b = Buffer_Get(index);
    if (!b) return false;
    *data = b->data;
    *size = b->usedSize;
    return true;
}

void FreeBuffer(int32_t* index)
{
    if (*index >= 0) Buffer_Free(*index);
    *index = -1;
}

// ---- libzip over memory ----------------------------------------------------------

zip_t* OpenFromMemory(const void* data, size_t size)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = nullptr;
    if (zip_source_t* source = zip_source_buffer_create(data, size, 0, &error)) {
        archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!archive) zip_source_free(source);
    }
    zip_error_fini(&error);
    return archive;
}

// Bytes free for an unprivileged writer where `path` (or its nearest existing parent) lies;
// the largest value when that cannot be told.
uint64_t FreeBytesAt(std::string path)
{
    struct statvfs info;
    while (true) {
        if (!path.empty() && statvfs(path.c_str(), &info) == 0) return uint64_t(info.f_bavail) * info.f_frsize;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/") return UINT64_MAX;
        path.resize(slash == 0 ? 1 : slash);
    }
}

// The most bytes an entry can unpack to from `packed` bytes: a stored entry holds
// its bytes as they are, deflate gives at most 1032 bytes a byte (plus its last block).
uint64_t MostUnpacked(const zip_stat_t& info, uint64_t archiveBytes)
{
    const uint64_t packed = (info.valid & ZIP_STAT_COMP_SIZE) != 0 ? info.comp_size : archiveBytes;
    if (packed > archiveBytes) return 0;
    if ((info.valid & ZIP_STAT_COMP_METHOD) == 0) return UINT64_MAX;
    if (info.comp_method == ZIP_CM_STORE) return packed;
    if (info.comp_method == ZIP_CM_DEFLATE) return packed * 1032 + 258;
    return UINT64_MAX;
}

// The whole entry, read in chunks so that nothing is held beyond what the archive gave;
// false when it cannot be read. A declared size the archive cannot hold, or one larger than
// the free space where it would be written, refuses the entry before anything is read.
bool ReadEntry(zip_t* archive, zip_uint64_t index, uint64_t archiveBytes, const std::string& target,
               std::vector<uint8_t>* out)
{
    constexpr size_t kChunk = 64 * 1024;
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(archive, index, 0, &info) != 0 || (info.valid & ZIP_STAT_SIZE) == 0) return false;
    out->clear();
    if (info.size == 0) return true;
    if (info.size > 0x7FFFFFFF || info.size > MostUnpacked(info, archiveBytes)) {
        g_MainConsole->Output("UNZIP: zip entry %s claims %llu bytes, more than the archive holds; it is skipped\n",
                              target.c_str(), static_cast<unsigned long long>(info.size));
        return false;
    }
    const uint64_t free = FreeBytesAt(target.substr(0, target.find_last_of('/')));
    if (info.size > free) {
        g_MainConsole->Output("UNZIP: zip entry %s needs %llu bytes but only %llu are free; it is skipped\n",
                              target.c_str(), static_cast<unsigned long long>(info.size),
                              static_cast<unsigned long long>(free));
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return false;
    size_t got = 0;
    while (got < info.size) {
        const size_t ask = size_t(std::min<zip_uint64_t>(kChunk, info.size - got));
        out->resize(got + ask);
        const zip_int64_t n = zip_fread(file, out->data() + got, ask);
        if (n <= 0) break;
        got += size_t(n);
    }
    zip_fclose(file);
    out->resize(got);
    if (got < info.size) g_MainConsole->Output("read underflow detected\n");
    return true;
}

bool AbsoluteName(const char* name)
{
    return name[0] == '/' || name[0] == '\\' || (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

bool IsLink(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixFileTypeMask) == kUnixLink;
}

// Walks the archive: each entry that is safe to extract and not empty is read
// and handed to take(target, bytes). Answers the entry count.
template <typename Take>
int32_t ExtractEntries(zip_t* archive, uint64_t archiveBytes, const std::string& folder, Take take)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_UNCHANGED);
        std::string target = folder + "/" + (name ? name : "");
        if (target.size() > kMaxPath - 1) target.resize(kMaxPath - 1);
        if (!name || AbsoluteName(name) || IsLink(archive, zip_uint64_t(i)) ||
            !Zip_TargetInsideFolder(folder.c_str(), target.c_str())) {
            g_MainConsole->Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", target.c_str());
            continue;
        }
        std::vector<uint8_t> bytes;
        if (!ReadEntry(archive, zip_uint64_t(i), archiveBytes, target, &bytes) || bytes.empty()) continue;
        take(target, bytes);
    }
    return int32_t(count);
}

// The archive of the entries' names and bytes; false when it cannot be made.
bool BuildArchive(const std::vector<std::pair<std::string, std::pair<const uint8_t*, int32_t>>>& entries,
                  const char* outputPath, std::vector<uint8_t>* out)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (memory) zip_source_free(memory);
        g_MainConsole->Output("Couldn't start creation of zip: %s\n", outputPath);
        return false;
    }
    zip_source_keep(memory);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.first, zip_uint64_t(bytes.second), 0);
        if (source && zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0)
            zip_source_free(source);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(memory);
        g_MainConsole->Output("Couldn't finish creation of zip: %s\n", outputPath);
        return false;
    }
    bool read = false;
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_source_open(memory) == 0) {
        if (zip_source_stat(memory, &info) == 0 && (info.valid & ZIP_STAT_SIZE) != 0 && info.size <= 0x7FFFFFFF) {
            out->assign(size_t(info.size), 0);
            read = zip_source_read(memory, out->data(), info.size) == zip_int64_t(info.size);
        }
        zip_source_close(memory);
    }
    zip_source_free(memory);
    if (!read) g_MainConsole->Output("Couldn't finish creation of zip: %s\n", outputPath);
    return read;
}

// The unzip builtins' paths: the archive's name as the loads find it, the folder in the save area.
std::string ResolveFolder(const char* folder)
{
    char path[kMaxPath];
    if (LoadSave_ResolveWritePath(path, sizeof path, folder) != 0) return std::string();
    std::string result = path;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

uint8_t* ReadArchiveFile(const char* name, int* size)
{
    if (LoadSave_SaveFileExists(name)) return LoadSave_ReadSaveFile(name, size);
    if (LoadSave_FileExists(name)) return LoadSave_ReadBundleFile(name, size);
    return LoadSave_ReadSaveFile(name, size);
}

// ---- zip_save --------------------------------------------------------------------

void EndSave(DVZipFile* zip, bool postFailure)
{
    if (postFailure) PostResult(zip->asyncId, -1);
    if (zip->archiveBuffer >= 0) Buffer_ReleaseInUse(zip->archiveBuffer);
    zip->saving.store(false);
    DVObject_Unregister(zip);
}

int32_t ZipWriteDone(HTTP_REQ_CONTEXT* base, int32_t* map)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    auto* zip = static_cast<DVZipFile*>(request->entries->user);
    *map = -1;
    const bool live = Buffer_Get(zip->archiveBuffer) != nullptr;
    if (request->status == 0) {
        g_MainConsole->Output("Couldn't write file: %s\n", zip->outputPath.c_str());
        zip->status = -1;
        if (!live)
            g_MainConsole->Output("Couldn't write file: %s - buffer %d no longer exists\n", zip->outputPath.c_str(),
                                  zip->archiveBuffer);
    } else if (!live) {
        g_MainConsole->Output("File %s written, but buffer %d no longer exists\n", zip->outputPath.c_str(),
                              zip->archiveBuffer);
        zip->status = -1;
    }
    PostResult(zip->asyncId, zip->status);
    EndSave(zip, false);
    return -1;
}

// Job worker: the archive from the loaded sources, then its write.
void BuildJob(void* argument)
{
    auto* zip = static_cast<DVZipFile*>(argument);
    std::vector<std::pair<std::string, std::pair<const uint8_t*, int32_t>>> sources;
    for (const ZipEntry& entry : zip->entries) {
        const uint8_t* data = nullptr;
        int32_t size = 0;
        if (entry.buffer >= 0 && BufferBytes(entry.buffer, &data, &size)) sources.push_back({entry.name, {data, size}});
    }
    std::vector<uint8_t> archive;
    bool ok = Buffer_Get(zip->archiveBuffer) != nullptr;
    if (!ok) g_MainConsole->Output("Couldn't save buffers for zip: %s\n", zip->outputPath.c_str());
    ok = ok && BuildArchive(sources, zip->outputPath.c_str(), &archive);
    for (const ZipEntry& entry : zip->entries)
        if (entry.buffer >= 0) Buffer_ReleaseInUse(entry.buffer);
    if (ok) {
        MutexLock hold(Buffer_AllocLock());
        IBuffer* b = Buffer_Get(zip->archiveBuffer);
        ok = b && (archive.empty() ||
                   Buffer_CopyMemory(b, archive.data(), int32_t(archive.size()), 0, -1, 0, true, false, false) >= 0);
    }
    if (ok && Buffer_SaveAsync(zip->archiveBuffer, zip->outputPath.c_str(), 0, -1, ZipWriteDone, zip, nullptr, false,
                               "") < 0) {
        g_MainConsole->Output("Unable to start job to write zip file %s\n", zip->outputPath.c_str());
        ok = false;
    }
    if (!ok) {
        zip->status = -1;
        EndSave(zip, true);
    }
}

int32_t ZipLoadDone(HTTP_REQ_CONTEXT* base, int32_t* map)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    const AsyncBufferEntry* entry = request->entries;
    auto* zip = static_cast<DVZipFile*>(entry->user);
    *map = -1;
    if (request->status == 0) {
        g_MainConsole->Output("Couldn't load file: %s to add to zip: %s\n", entry->name, zip->outputPath.c_str());
        zip->status = -1;
    } else if (!Buffer_Get(entry->buffer)) {
        g_MainConsole->Output("Couldn't load file: %s, as buffer %d no longer exists\n", entry->name, entry->buffer);
        zip->status = -1;
    }
    if (zip->pendingLoads.fetch_sub(1) != 1) return -1;
    if (zip->status == 0 && JobManager_SubmitToWorker(BuildJob, 0, zip, -1, nullptr, 0, false) >= 0) return -1;
    for (const ZipEntry& e : zip->entries)
        if (e.buffer >= 0) Buffer_ReleaseInUse(e.buffer);
    zip->status = -1;
    EndSave(zip, true);
    return -1;
}

// ---- zip_unzip_async ---------------------------------------------------------

struct ZipUnzipJob {
    int32_t asyncId = -1;
    std::string zipPath;
    std::string folder;
    int32_t buffer = -1;
    std::atomic<int32_t> pendingWrites{0};
    std::atomic<int32_t> status{0};
    std::vector<std::pair<std::string, int32_t>> extracted; // target, buffer

    ~ZipUnzipJob()
    {
        for (auto& [target, index] : extracted) FreeBuffer(&index);
        FreeBuffer(&buffer);
    }
};

void FinishUnzip(ZipUnzipJob* job)
{
    PostResult(job->asyncId, job->status.load());
    delete job;
}

int32_t UnzipWriteDone(HTTP_REQ_CONTEXT* base, int32_t* map)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    const AsyncBufferEntry* entry = request->entries;
    auto* job = static_cast<ZipUnzipJob*>(entry->user);
    *map = -1;
    if (request->status == 0) {
        g_MainConsole->Output("Couldn't write file: %s\n", entry->name);
        job->status = -1;
    }
    Buffer_ReleaseInUse(entry->buffer);
    if (job->pendingWrites.fetch_sub(1) == 1) FinishUnzip(job);
    return -1;
}

// Job worker: the entries into buffers, then their writes.
void ExtractJob(void* argument)
{
    auto* job = static_cast<ZipUnzipJob*>(argument);
    const uint8_t* data = nullptr;
    int32_t size = 0;
    zip_t* archive = BufferBytes(job->buffer, &data, &size) ? OpenFromMemory(data, size_t(size)) : nullptr;
    if (!archive) {
        g_MainConsole->Output("Unable to open %s for decompression\n", job->zipPath.c_str());
        job->status = -1;
        FinishUnzip(job);
        return;
    }
    ExtractEntries(archive, uint64_t(size), job->folder,
                   [&](const std::string& target, const std::vector<uint8_t>& bytes) {
                       const int32_t index = BufferHolding(bytes);
                       if (index < 0)
                           g_MainConsole->Output("Couldn't allocate buffer for file %s in zip %s\n", target.c_str(),
                                                 job->zipPath.c_str());
                       else
                           job->extracted.push_back({target, index});
                   });
    zip_close(archive);
    Buffer_ReleaseInUse(job->buffer);
    FreeBuffer(&job->buffer);
    if (job->extracted.empty()) {
        FinishUnzip(job); // nothing to write: the event comes at once
        return;
    }
    // Every write counts itself off, including one that cannot start.
    job->pendingWrites = int32_t(job->extracted.size());
    const auto targets = job->extracted;
    for (const auto& [target, index] : targets) {
        if (Buffer_SaveAsync(index, target.c_str(), 0, -1, UnzipWriteDone, job, nullptr, false, "") >= 0) continue;
        job->status = -1;
        Buffer_ReleaseInUse(index);
        if (job->pendingWrites.fetch_sub(1) == 1) FinishUnzip(job);
    }
}

int32_t UnzipLoadDone(HTTP_REQ_CONTEXT* base, int32_t* map)
{
    auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    auto* job = static_cast<ZipUnzipJob*>(request->entries->user);
    *map = -1;
    const bool live = Buffer_Get(job->buffer) != nullptr;
    if (request->status != 0 && live && JobManager_SubmitToWorker(ExtractJob, 0, job, -1, nullptr, 0, false) >= 0)
        return -1;
    g_MainConsole->Output("Couldn't load zip file: %s\n", job->zipPath.c_str());
    if (!live)
        g_MainConsole->Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", job->zipPath.c_str(),
                              job->buffer);
    if (live) Buffer_ReleaseInUse(job->buffer);
    job->status = -1;
    FinishUnzip(job);
    return -1;
}

} // namespace

// ---- the object ------------------------------------------------------------------

DVZipFile::DVZipFile(int32_t level) : DVObjectBase(0, OBJECT_DEFAULT_MEMBER_KIND), compressionLevel(level)
{
    GC_RegisterObject(this);
    kind = OBJECT_KIND_ZIP_FILE;
}

DVZipFile::~DVZipFile()
{
    for (ZipEntry& entry : entries) FreeBuffer(&entry.buffer);
    FreeBuffer(&archiveBuffer);
}

void DVZipFile::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void DVZipFile::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

bool Zip_TargetInsideFolder(const char* folder, const char* target)
{
    const size_t length = std::strlen(folder);
    if (length == 0 || std::strlen(target) <= length) return false;
    if (target[length] != '/' && target[length] != '\\') return false;
    if (strncasecmp(folder, target, length) != 0) return false;
    const char* part = target + length + 1;
    while (true) {
        const size_t n = std::strcspn(part, "/\\");
        if (n == 2 && part[0] == '.' && part[1] == '.') return false;
        if (part[n] == '\0') return true;
        part += n + 1;
    }
}

int32_t Zip_Save(DVZipFile* zip, const char* outputPath)
{
    if (zip->saving.exchange(true)) return -1;
    GC_AddToRootContainer(zip);
    zip->outputPath = outputPath ? outputPath : "";
    zip->status = 0;
    zip->asyncId = -1;
    FreeBuffer(&zip->archiveBuffer);
    zip->archiveBuffer = Buffer_Create(0, BUFFER_GROW, 1);
    if (zip->archiveBuffer < 0) {
        zip->saving = false;
        DVObject_Unregister(zip);
        return -2;
    }
    Buffer_Get(zip->archiveBuffer)->inUseCount = 1;
    zip->pendingLoads = int32_t(zip->entries.size());
    for (ZipEntry& entry : zip->entries) {
        FreeBuffer(&entry.buffer);
        entry.buffer = Buffer_Create(0, BUFFER_GROW, 1);
        const int32_t id = entry.buffer < 0 ? -1
                                            : Buffer_LoadAsync(entry.buffer, entry.source.c_str(), 0, -1, ZipLoadDone,
                                                               zip, nullptr, false, "");
        if (id < 0) {
            --zip->pendingLoads;
            FreeBuffer(&entry.buffer);
        } else if (zip->asyncId < 0) {
            zip->asyncId = id;
        }
    }
    if (zip->asyncId >= 0) return zip->asyncId;
    Buffer_ReleaseInUse(zip->archiveBuffer);
    zip->saving = false;
    DVObject_Unregister(zip);
    return -1;
}

int32_t Zip_Unzip(const char* zipName, const char* targetFolder)
{
    int size = 0;
    uint8_t* block = zipName ? ReadArchiveFile(zipName, &size) : nullptr;
    zip_t* archive = block ? OpenFromMemory(block, size_t(size)) : nullptr;
    if (!archive) {
        g_MainConsole->Output("Unable to open %s for decompression\n", zipName ? zipName : "");
        LoadSave_FreeBlock(block);
        return 0;
    }
    const std::string folder = ResolveFolder(targetFolder);
    const int32_t count = ExtractEntries(
        archive, uint64_t(size), folder, [](const std::string& target, const std::vector<uint8_t>& bytes) {
            if (!LoadSave_WriteSaveFile(target.c_str(), bytes.data(), int(bytes.size())))
                g_MainConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
        });
    zip_close(archive);
    LoadSave_FreeBlock(block);
    return count;
}

int32_t Zip_UnzipAsync(const char* zipName, const char* targetFolder)
{
    auto* job = new ZipUnzipJob;
    job->zipPath = zipName ? zipName : "";
    job->folder = ResolveFolder(targetFolder);
    job->buffer = Buffer_Create(0, BUFFER_GROW, 1);
    const int32_t id = job->buffer < 0 ? -1
                                       : Buffer_LoadAsync(job->buffer, job->zipPath.c_str(), 0, -1, UnzipLoadDone, job,
                                                          nullptr, false, "");
    if (id < 0) {
        delete job;
        return -1;
    }
    job->asyncId = id;
    return id;
}
