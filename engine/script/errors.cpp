#include "script/errors.h"

#include <cstdio>
#include <cstdlib>

bool g_ErrorProbe = false;
bool g_ErrorRecorded = false;
bool g_ErrorOnWarning = false;
int g_ExitCode = 0;

namespace {

constexpr size_t kMessageSize = 1024;

void FormatMessage(char (&buffer)[kMessageSize], const char* format, va_list args)
{
    // vsnprintf cuts long text and always terminates it.
    vsnprintf(buffer, sizeof buffer, format ? format : "", args);
}

}  // namespace

void Code_RaiseErrorV(const char* format, va_list args)
{
    if (g_ErrorProbe) {
        g_ErrorRecorded = true;
        return;
    }
    char text[kMessageSize];
    FormatMessage(text, format, args);
    Error_Report(text, true, false);
}

void Code_RaiseError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Code_RaiseErrorV(format, args);
    va_end(args);
}

void Code_RaiseErrorText(const char* text)
{
    if (g_ErrorProbe) {
        g_ErrorRecorded = true;
        return;
    }
    Error_Report(text ? text : "", true, false);
}

void Code_Warning(const char* format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    FormatMessage(text, format, args);
    va_end(args);
    if (g_ErrorOnWarning) {
        Code_RaiseErrorText(text);
        return;
    }
    printf("Warning! - %s(%d) : %s\n", "<unknown>", 0, text);
}

void Extension_ConsolePrint(const char* format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    FormatMessage(text, format, args);
    va_end(args);
    fputs(text, stdout);
}

void Error_Report(const char* text, bool abort, bool noThrow)
{
    if (!noThrow)
        throw DVKRSException(text ? text : "");
    Error_ShowText(text, abort);
}

void Error_ShowText(const char* text, bool abort)
{
    if (!g_ErrorProbe)
        printf("ERROR!!! :: %s\n", text ? text : "");
}

void Exception_HandleUnhandled(DVKRSException& exception)
{
    std::string rule(92, '#');
    printf("%s\n%s\n%s\n", rule.c_str(), exception.Message(), rule.c_str());
    fflush(stdout);
    g_ExitCode = 1;
    std::exit(g_ExitCode);
}
