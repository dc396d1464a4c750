// Start-up and shut-down of a life of the runtime.
#include "host/startup.h"

#include "host/gamedata.h"
#include "host/entry.h"
#include "platform/threads.h"
#include "script/errors.h"

void Runner_StartUp()
{
    Thread_TagAsMain();
    // Without a game there is nothing to run; the pass ends with the loader's code.
    int exitCode = 0;
    if (!RunnerLoadGame(&exitCode))
        g_ExitCode = exitCode;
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
