#include "script/error_box.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "script/runner_state.h"
#include "platform/console.h"
#include "script/game_header.h"
#include "script/event_context.h"
#include "platform/dialog.h"
#include "platform/threads.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/event_names.h"
#include "script/line_table.h"
#include "script/string.h"
#include "script/vm_exec.h"

ErrorShowState g_ErrorShow;
static ErrorBoxHooks s_errorBoxHooks;

void ErrorBox_SetHooks(const ErrorBoxHooks& hooks) { s_errorBoxHooks = hooks; }
ShaderErrorContext g_ShaderErrorContext;
RValue g_ErrorLast = [] {
    RValue value;
    RValue_InitUndefined(&value);
    return value;
}();
bool g_ErrorOccurred = false;

namespace {

constexpr size_t kErrorTextSize = 32768;
constexpr size_t kRuleLength = 43;

ErrorDialogRecord g_ErrorDialogRecord;

const char* NameOrUndefined(const char* name) { return name ? name : "<undefined>"; }

// Whether a native debugger is attached to the process.
bool NativeDebuggerAttached()
{
    FILE* status = fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    bool attached = false;
    while (fgets(line, sizeof line, status)) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            attached = strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    fclose(status);
    return attached;
}

// Appends to a text that may not grow past limit bytes.
void AppendCut(std::string& to, const char* text, size_t length, size_t limit)
{
    if (to.size() >= limit) return;
    to.append(text, std::min(length, limit - to.size()));
}

// The number the trailing digits of an object event's code name form (its
// action), or -1 when the name is no such name or ends in no digit.
int TrailingActionNumber(const std::string& name)
{
    if (name.compare(0, 10, "krs_Object") != 0) return -1;
    size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == name.size()) return -1;
    return std::atoi(name.c_str() + start);
}

} // namespace

ErrorSourcePosition Error_GetSourcePosition()
{
    ErrorSourcePosition position;
    // The executor is the main thread's: other threads raising errors leave it alone.
    const VMExec* vm = g_VMCurrent;
    if (!vm || (Thread_HasMain() && !Thread_IsMain())) return position;
    position.running = true;
    position.codeName = vm->name ? vm->name : "";
    if (!vm->lineData || !vm->source) return position;
    position.hasLines = true;
    const LineDataPair* pair = Code_FindLineEntry(vm->lineData, vm->currentInstruction);
    char* file = nullptr;
    position.line = Code_GetSourceLineNumber(pair, vm->source, &file);
    if (file) {
        position.codeName = file;
        Code_Free(file);
    }
    position.lineText = Code_GetSourceLineText(pair, vm->source);
    return position;
}

const char* Error_ScriptName()
{
    if (g_StackTraceHead && g_StackTraceHead->name) return g_StackTraceHead->name;
    return g_VMCurrent && g_VMCurrent->name ? g_VMCurrent->name : nullptr;
}

void Error_BuildText(TErrStreamConsole& out, const char* message)
{
    if (!message) message = "";
    const EventContext& context = g_EventContext;
    int actionNumber = context.actionNumber + 1;
    const ErrorSourcePosition position = Error_GetSourcePosition();
    if (position.hasLines) {
        const int action = TrailingActionNumber(position.codeName);
        if (action >= 0) actionNumber = action;
    }

    // snprintf cuts each step at the buffer's size less its terminator.
    char head[kErrorTextSize];
    switch (context.type) {
    case EVENT_CONTEXT_ROOM_CREATION:
        snprintf(head, sizeof head, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                 NameOrUndefined(s_errorBoxHooks.currentRoomName ? s_errorBoxHooks.currentRoomName() : nullptr),
                 message);
        break;
    case EVENT_CONTEXT_TIMELINE:
        snprintf(head, sizeof head, "%sERROR in action number %d\nat time step%d of time line %s:\n%s", "",
                 actionNumber, context.subtype,
                 s_errorBoxHooks.timeLineName ? s_errorBoxHooks.timeLineName(context.objectIndex) : nullptr, message);
        break;
    case EVENT_CONTEXT_SHADER_COMPILE:
        snprintf(head, sizeof head, "%s%s\n\n\n%s\n",
                 g_ShaderErrorContext.fragmentFailed ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                                     : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                 NameOrUndefined(g_ShaderErrorContext.shaderName), message);
        break;
    default:
        snprintf(head, sizeof head, "%sERROR in action number %d\nof %s for object %s:\n%s", "", actionNumber,
                 Event_GetName(context.type, context.subtype),
                 s_errorBoxHooks.objectName ? s_errorBoxHooks.objectName(context.objectIndex) : nullptr, message);
        break;
    }
    out.Append("%s\n", head);

    // The interpreter frame's part: which script, and where in it.
    if (!position.running) return;
    if (position.hasLines) {
        const char* script = Error_ScriptName();
        out.Append(" at %s (line %d) - %s\n", script ? script : "", position.line, position.lineText.c_str());
    } else {
        out.Append("at %s\n", position.codeName.c_str());
    }
}

namespace {
// Errors shown off the main thread wait here for the main thread, which alone
// owns the box, error_last and the end of the game. The first one is kept.
Mutex& ThreadErrorMutex()
{
    static Mutex mutex("ErrorShowMutex");
    return mutex;
}
std::string s_threadErrorText;
bool s_threadErrorPending = false;
bool s_threadErrorAbort = false;
} // namespace

void Error_ShowPendingFromThreads()
{
    if (!Thread_IsMain()) return;
    std::string text;
    bool abort;
    {
        MutexLock lock(ThreadErrorMutex());
        if (!s_threadErrorPending) return;
        text.swap(s_threadErrorText);
        abort = s_threadErrorAbort;
        s_threadErrorPending = false;
    }
    Error_ShowText(text.c_str(), abort);
}

void Error_ShowText(const char* text, bool abort)
{
    if (!text) text = "";
    if (Thread_HasMain() && !Thread_IsMain()) {
        MutexLock lock(ThreadErrorMutex());
        if (!s_threadErrorPending) {
            s_threadErrorText = text;
            s_threadErrorAbort = abort;
            s_threadErrorPending = true;
        }
        return;
    }
    Error_ShowPendingFromThreads();
    ErrorShowState& show = g_ErrorShow;
    if (show.gameEnding) return;
    abort = abort || g_GameOptions.Flag(kOptErrorsEndGame);

    // Before a modal box the window would be prepared; nothing to do on this platform.
    if (!g_RunnerOptions.headless && !g_RunnerOptions.noErrors) {
        if (abort)
            ErrorBox_Show(text, false);
        else
            abort = ErrorBox_Show(text, true);
    }
    if (s_errorBoxHooks.clearInput != nullptr) s_errorBoxHooks.clearInput();

    RValue_SetStringCopy(&g_ErrorLast, text);
    if (!g_ErrorProbe) g_MainConsole->Output("ERROR!!! :: %s\n", text);
    g_ErrorOccurred = true;

    if (abort) {
        show.gameEnding = true;
        g_PendingRoomSwitch = -400;
        if (s_errorBoxHooks.endGame != nullptr) s_errorBoxHooks.endGame();
    }
}

std::string ErrorBox_FormatText(const char* text)
{
    if (!text) text = "";
    size_t length = strlen(text);
    // Every buffer of the box holds 2 * length + 256 bytes, terminator included.
    size_t limit = 2 * length + 256 - 1;

    std::string box;
    box.reserve(std::min<size_t>(limit, length + 64));
    char rule[kRuleLength + 1];
    memset(rule, '_', kRuleLength);
    rule[kRuleLength] = '\0';
    char head[kRuleLength + 8];
    int headLength = snprintf(head, sizeof head, "\r\n%s\r\n", rule);
    AppendCut(box, head, size_t(headLength), limit);

    std::string line;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '\t') {
            AppendCut(line, "       ", 7, limit);
        } else if (c == '\n' || c == '\r') {
            AppendCut(box, line.data(), line.size(), limit);
            AppendCut(box, "\r\n", 2, limit);
            line.clear();
            // A pair of line-end characters makes one line end.
            if (p[1] == '\n' || p[1] == '\r') ++p;
        } else {
            AppendCut(line, &c, 1, limit);
        }
    }
    AppendCut(box, line.data(), line.size(), limit);
    return box;
}

bool ErrorBox_Show(const char* text, bool canIgnore)
{
    std::string box = ErrorBox_FormatText(text);
    ErrorDialogRecord* record = ErrorDialog_GetRecord();
    record->canIgnore = canIgnore ? 1 : 0;
    record->text = box.data();
    bool abort = ErrorDialog_Run(record) == kErrorDialogAbort;
    record->text = nullptr;
    return abort;
}

int ErrorDialog_Run(ErrorDialogRecord* record)
{
    if (g_ErrorShow.breakOnError && NativeDebuggerAttached()) raise(SIGTRAP);
    return Dialog_GetBackend().RunErrorDialog(*record);
}

ErrorDialogRecord* ErrorDialog_GetRecord() { return &g_ErrorDialogRecord; }
