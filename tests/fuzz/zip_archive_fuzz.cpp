// Extracts arbitrary bytes as a zip archive with zip_unzip's path, into a save area of a
// temporary folder: every entry is either extracted, skipped as suspicious or refused for
// a size the archive cannot hold; none may be written outside the target folder, and no
// entry may make the reader hold more than the archive gives.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/sandbox.h"
#include "data/zip_archive.h"
#include "platform/console.h"
#include "platform/threads.h"

namespace {

std::string g_zipRoot;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Thread_TagAsMain();
        Console_SetStdOut(std::fopen("/dev/null", "w"));
        char pattern[] = "/tmp/kelvrin-zip-fuzz-XXXXXX";
        g_zipRoot = mkdtemp(pattern);
        std::filesystem::create_directories(g_zipRoot + "/bundle");
        std::filesystem::create_directories(g_zipRoot + "/data");
        setenv("XDG_DATA_HOME", (g_zipRoot + "/data").c_str(), 1);
        LoadSave_SetProgramFolder((g_zipRoot + "/bundle").c_str());
        LoadSave_SetWorkingFolder((g_zipRoot + "/bundle").c_str());
        LoadSave_SetProjectName("ZipFuzz", false);
        LoadSave_ResetSavePrePend();
        LoadSave_SetSandboxOff(false);
        std::atexit([] { std::filesystem::remove_all(g_zipRoot); });
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;
    const std::string area = g_zipRoot + "/data/ZipFuzz";
    std::filesystem::remove_all(area);
    if (!LoadSave_WriteSaveFile("in.zip", data, int(size))) return 0;
    Zip_Unzip("in.zip", "out/inner");
    // Nothing lands beside the target folder: only the archive (with any temporary of its write)
    // and out/inner are there.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(area)) {
        const std::string path = entry.path().string();
        if (path.rfind(area + "/in.zip", 0) != 0 && path != area + "/out" && path.rfind(area + "/out/inner", 0) != 0)
            std::abort();
    }
    return 0;
}
