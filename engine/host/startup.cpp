// Start-up and shut-down of a life of the runtime.
#include "host/startup.h"

#include <cstdio>

#include "host/command_line.h"
#include "host/console.h"
#include "host/entry.h"
#include "platform/threads.h"
#include "script/errors.h"

void Runner_StartUp()
{
    Thread_TagAsMain();

    // Without a game there is nothing to run; the pass ends with code 1.
    const std::string& path = Runner_GameDataPath();
    if (path.empty()) {
        g_ExitCode = 1;
        return;
    }
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
        return;
    }
    g_MainConsole->Output("Unable to find game!!: %s\n", path.c_str());
    g_ExitCode = 1;
}

void Run_DoFrame()
{
}

void Runner_EndGame()
{
}

void Runner_StopInput()
{
}

void Runner_Shutdown()
{
}

void Runner_InitGameState()
{
    g_Runner.running = false;
    g_Runner.quitReceived = false;
}

void Runner_ReleaseGameState()
{
}
