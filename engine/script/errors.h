// Runtime errors, warnings and script exceptions.
//
// Every error of the runtime goes through Code_RaiseError. On the main thread, once the
// runtime can throw, the error becomes a DVKRSException that compiled try/catch blocks
// catch; elsewhere it is shown and ends the game.
#pragma once

#include <cstdarg>
#include <string>

#ifndef KELVRIN_PRINTF
#define KELVRIN_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#endif

// The native exception that carries a thrown script value through compiled frames.
class DVKRSException {
public:
    explicit DVKRSException(std::string message) : m_message(std::move(message)) {}

    // The error text of a runtime error ("" for other thrown values).
    const char* Message() const { return m_message.c_str(); }

private:
    std::string m_message;
};

// Main-thread flags of the error path.
extern bool g_ErrorProbe;      // while set, errors are only recorded
extern bool g_ErrorRecorded;   // set by every error raised while probing
extern bool g_ErrorOnWarning;  // warnings become errors
extern int g_ExitCode;         // set once, by the unhandled path

// Raises a runtime error with a printf-style message (cut at 1,024 bytes).
void Code_RaiseError(const char* format, ...) KELVRIN_PRINTF(1, 2);
void Code_RaiseErrorV(const char* format, va_list args);
// Raises an error whose message is the given text, never read as a format.
void Code_RaiseErrorText(const char* text);
// A warning: an error when error-on-warning is set, else a console line.
void Code_Warning(const char* format, ...) KELVRIN_PRINTF(1, 2);
// The console print handed to native extensions (cut at 1,024 bytes).
void Extension_ConsolePrint(const char* format, ...) KELVRIN_PRINTF(1, 2);

// Throws a script exception for the text, or shows it (and ends the game when abort holds).
void Error_Report(const char* text, bool abort, bool noThrow);
// The show path alone, for a finished text.
void Error_ShowText(const char* text, bool abort);

// The top-level end of an uncaught script exception; never returns.
[[noreturn]] void Exception_HandleUnhandled(DVKRSException& exception);
