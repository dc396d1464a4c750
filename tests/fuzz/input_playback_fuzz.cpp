// Plays arbitrary bytes back as a -playback record file: every whole record is latched as
// one frame's input and read back through the input queries; the part of a record cut
// short at the end of the file is ignored. No record may make a query read outside its
// tables.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/command_line.h"
#include "platform/console.h"
#include "host/input.h"
#include "platform/threads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        Thread_TagAsMain();
        Console_SetStdOut(std::fopen("/dev/null", "w"));
        char pattern[] = "/tmp/kelvrin-playback-fuzz-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        static std::string name = pattern;
        std::atexit([] { std::remove(name.c_str()); });
        return name;
    }();
    if (size > (1u << 20)) return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    g_RunnerOptions = RunnerOptions{};
    g_RunnerOptions.playback = true;
    g_RunnerOptions.playbackFile = path;
    IO_Init();
    int64_t seen = 0;
    for (int frame = 0; frame < 64; ++frame) {
        IO_Update();
        const int32_t key = IO_GetLastKey();
        seen += int64_t(key) + IO_GetKey() + IO_KeyDown(key) + IO_KeyPressed(key) + IO_KeyReleased(key);
        seen += int64_t(IO_GetLastChar().size() + IO_GetKeyboardString().size());
        for (int32_t device = 0; device < 2; ++device) {
            const int32_t button = IO_GetMouseButton(device);
            seen += int64_t(button) + IO_GetMouseLastButton(device) + IO_MouseButtonDown(button, device) +
                    IO_MouseButtonPressed(button, device) + IO_MouseButtonReleased(button, device) +
                    IO_MouseWheelUp(device) + IO_MouseWheelDown(device) + IO_GetDeviceX(device) + IO_GetDeviceY(device);
        }
    }
    volatile int64_t sink = seen; // keeps the queries
    (void)sink;
    IO_Shutdown();
    g_RunnerOptions = RunnerOptions{};
    return 0;
}
