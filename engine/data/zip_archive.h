// Zip archives: extraction into the save area, at once or in the background,
// and archives built from files and written in the background. The archive
// format itself is libzip's.
//
// Every background operation ends with exactly one event of subtype 72 whose
// map is {"id": the id the starting call returned, "status": 0 or -1}. File
// reads and writes go through the asynchronous buffer requests, whose own
// completions deliver no event. Background workers touch only their own
// object, job record and the buffers whose in-use count they raised.
//
// Entries whose names climb out of the target folder, are absolute, or are
// links are never extracted.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "script/object.h"

struct ZipEntry {
    std::string name;   // inside the archive
    std::string source; // file to read
    int32_t flags = 0;  // kept, not read
    int32_t buffer = -1;
};

class DVZipFile final : public DVObjectBase {
public:
    explicit DVZipFile(int32_t compressionLevel);
    ~DVZipFile() override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;

    int32_t asyncId = -1;
    int32_t compressionLevel = 0; // kept, not read
    std::atomic<int32_t> pendingLoads{0};
    std::atomic<bool> saving{false};
    std::string outputPath;
    int32_t archiveBuffer = -1;
    int32_t status = 0;
    std::vector<ZipEntry> entries;
};

// The zip builtins' work. Errors of the arguments are raised by the builtins.
// Starts a save: the async id, or -1 (nothing started, no event).
int32_t Zip_Save(DVZipFile* zip, const char* outputPath);
// Extracts at once; the number of entries in the archive, 0 when it cannot be opened.
int32_t Zip_Unzip(const char* zipName, const char* targetFolder);
// Starts a background extraction: its async id, or -1.
int32_t Zip_UnzipAsync(const char* zipName, const char* targetFolder);

// Whether an entry's target lies strictly inside the folder with no ".." on the way.
bool Zip_TargetInsideFolder(const char* folder, const char* target);

void Zip_AddFunctions();
