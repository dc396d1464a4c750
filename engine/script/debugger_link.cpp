// Remote-debugger link state.
#include "script/debugger_link.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/console.h"

namespace {
std::atomic<bool> s_connected{false};
std::mutex s_logLock;
std::string s_logText;
// Text that would pass this is dropped until the next packet takes the log.
constexpr size_t kMaxLogText = 32766;
} // namespace

bool Debug_IsConnected() { return s_connected.load(std::memory_order_acquire); }

void Debug_SetConnected(bool connected) { s_connected.store(connected, std::memory_order_release); }

void Debug_AppendLogText(const char* text)
{
    const size_t length = std::strlen(text);
    std::lock_guard<std::mutex> hold(s_logLock);
    if (s_logText.size() + length > kMaxLogText) return;
    s_logText.append(text, length);
}

namespace {
void AppendConsoleLineWhileConnected(const char* text)
{
    if (Debug_IsConnected()) Debug_AppendLogText(text);
}
const bool s_consoleLogInstalled = (Console_SetDebuggerLog(AppendConsoleLineWhileConnected), true);
} // namespace

bool Debugger_WaitRequested = false;

// No debug server exists yet: nothing to poll, arm or send.
void Debug_NetworkUpdate() {}
void Debug_ArmBreakpoints() {}
void Debug_AddEventMessage(int, const char*, ...) {}
