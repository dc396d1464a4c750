#include "host/window.h"

#include "host/console.h"
#include "platform/window.h"

void Window_HandleMessage(const MSG& msg)
{
    if (msg.message == WM_CLOSE) {
        // The window stays; the game ends at the next pump.
        g_OutputConsole->Output("###game_end###254\n");
        PostMessage(nullptr, WM_QUIT, 0, 0);
    }
}

void Window_InstallHandler() { Messages_SetDispatcher(Window_HandleMessage); }
