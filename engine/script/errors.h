// Runtime errors, warnings and script exceptions.
//
// Every error of the runtime goes through Code_RaiseError. On the main thread, once
// the variable tables exist, the error becomes a DVKRSException that compiled
// try/catch blocks catch; elsewhere (or before linking) it is shown and ends the game.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "script/value.h"

// The native exception that carries one thrown script value through compiled
// frames. It holds a copy of the value with a reference; copies of the exception
// take their own.
class DVKRSException {
public:
    explicit DVKRSException(const RValue* thrown);
    DVKRSException(const DVKRSException& other);
    DVKRSException& operator=(const DVKRSException&) = delete;
    ~DVKRSException();

    static RValue* GetThrownValue(DVKRSException* exception) { return &exception->m_value; }
    RValue* GetThrownValue() { return &m_value; }
    const RValue* GetThrownValue() const { return &m_value; }

    // The "message" of a runtime error's exception struct; "" for other values.
    const char* Message() const;

private:
    RValue m_value;
};

// ---- Main-thread flags of the error path ------------------------------------

extern bool g_ErrorProbe;     // while set, errors are only recorded
extern bool g_ErrorRecorded;  // set by every error raised while probing
extern bool g_ErrorOnWarning; // debug_event "ErrorOnWarning": warnings become errors
extern int32_t g_ExitCode;    // the process exit code: the unhandled path, or a game file that failed to load
// The game's unhandled-exception handler (undefined when none).
extern RValue g_UnhandledHandler;

// Sets the probe flag (and clears error-recorded) for a scope, restoring both.
class ErrorProbeScope {
public:
    ErrorProbeScope() : m_probe(g_ErrorProbe), m_recorded(g_ErrorRecorded)
    {
        g_ErrorProbe = true;
        g_ErrorRecorded = false;
    }
    ~ErrorProbeScope()
    {
        g_ErrorProbe = m_probe;
        g_ErrorRecorded = m_recorded;
    }
    ErrorProbeScope(const ErrorProbeScope&) = delete;
    ErrorProbeScope& operator=(const ErrorProbeScope&) = delete;
    // Whether an error was raised inside the scope.
    bool Failed() const { return g_ErrorRecorded; }

private:
    bool m_probe;
    bool m_recorded;
};

// ---- Raising -----------------------------------------------------------------

// Raises a runtime error with a printf-style message (cut at 1,024 bytes).
void Code_RaiseError(const char* format, ...) KELVRIN_PRINTF(1, 2);
void Code_RaiseErrorV(const char* format, va_list args);
// Raises an error whose message is the given text, never read as a format.
void Code_RaiseErrorText(const char* text);
// A warning: an error when error-on-warning is set, else a console line.
void Code_Warning(const char* format, ...) KELVRIN_PRINTF(1, 2);
// The console print handed to native extensions (cut at 1,024 bytes).
void Extension_ConsolePrint(const char* format, ...) KELVRIN_PRINTF(1, 2);

// Builds the error text; throws a script exception for it when allowed (main
// thread, variable tables made, noThrow clear), otherwise shows it.
void Error_Report(const char* text, bool abort, bool noThrow);
// Whether an error raised now would be thrown as a script exception.
bool Error_CanThrow();

// ---- The exception struct ----------------------------------------------------

// Builds the struct of class "DVKRSException" into out (its old payload released).
// Takes ownership of the count stack-trace strings (Code_Alloc blocks) and frees them.
void DVKRSException_Create(RValue* out, DVObjectBase* self, DVObjectBase* other, const char* message,
                           const char* longMessage, const char* scriptName, int32_t line, char** stackTrace,
                           int32_t count);
// Whether a value is a struct of class "DVKRSException".
bool DVKRSException_IsStruct(const RValue* value);

// The top-level end of an uncaught script exception: the game's handler or the
// error box decide the exit code, then the host's end-run hook stops the run.
// It returns to its caller, the host's top-level catch, which lets the entry run
// the normal shut-down and return the code. Exceptions handed to it after that
// (thrown by shut-down) are swallowed.
void Exception_HandleUnhandled(DVKRSException& exception);
// The host's hook that stops the current run after an unhandled exception.
void Exception_SetEndRun(void (*endRun)());
// Whether an unhandled exception ended the current run; cleared for a new run.
bool Exception_RunEndedUnhandled();
void Exception_ResetUnhandled();

// exception_unhandled_handler (fn): installs the handler, answers the previous one.
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// $FAIL, $ERROR, ERROR, testFailed (text): raise the argument's text as an error.
void F_RaiseErrorText(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// ---- The console that collects error text -----------------------------------

class TErrStreamConsole final : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    void Output(const char* format, ...) override KELVRIN_PRINTF(2, 3);
    // Appends formatted text (cut at 16,384 bytes); answers the appended part.
    const char* Append(const char* format, ...) KELVRIN_PRINTF(2, 3);
    const char* AppendV(const char* format, va_list args);
    const char* GetText() const { return m_text; }
    uint32_t Length() const { return m_length; }

private:
    char* m_text;
    uint32_t m_capacity;
    uint32_t m_length = 0;
};
