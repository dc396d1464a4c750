// The error text (where an error happened and what it was), the show path that
// boxes, logs and records it, and the "Code Error" box.
#pragma once

#include <cstdint>
#include <string>

#include "script/value.h"

struct ErrorDialogRecord;
class TErrStreamConsole;

// How shown errors behave. The command line ("-noerrors", "-headless") and the game
// option that makes every error end the game are read where they live.
struct ErrorShowState {
    bool gameEnding = false;   // set by the first fatal error; no box after it
    bool breakOnError = false; // debug_event "BreakOnError"
};
extern ErrorShowState g_ErrorShow;

// Set by the shader compile report while it raises the compile text.
struct ShaderErrorContext {
    const char* shaderName = nullptr;
    bool fragmentFailed = false;
};
extern ShaderErrorContext g_ShaderErrorContext;

// error_last and error_occurred: the last shown text (a string value) and whether
// any error was shown.
extern RValue g_ErrorLast;
extern bool g_ErrorOccurred;

// Where the running interpreter frame is in its source, for error texts.
struct ErrorSourcePosition {
    bool running = false;  // an interpreter frame runs
    bool hasLines = false; // it has line data and source text
    int32_t line = -1;     // the source line at its current instruction
    std::string lineText;  // that line's text
    std::string codeName;  // the name of the code there ("#line"), else the frame's name
};
ErrorSourcePosition Error_GetSourcePosition();

// The script an error names: the innermost stack-trace frame's name, else the
// running interpreter frame's, else null.
const char* Error_ScriptName();

// Appends the error text for a message to the console: the head that says where
// the error happened, then "\n", then the running interpreter frame's script
// and source line. Texts are cut at 32,767 bytes.
void Error_BuildText(TErrStreamConsole& out, const char* message);

// The show path: box (unless headless or "-noerrors"), input cleared, error_last,
// the console line and error_occurred; with abort the game ends.
// Off the main thread the text waits for the main thread, which shows it at its
// next frame or error (the first one waiting is kept).
void Error_ShowText(const char* text, bool abort);
// On the main thread: shows the error another thread left waiting, if any.
void Error_ShowPendingFromThreads();

// What the error text and the end after a fatal error need of the areas above the runtime: the
// names of the current room, a time line and an object, and the host's clearing of the input and
// ending of the game. The host installs them at start-up; one not installed names nothing or does
// nothing.
struct ErrorBoxHooks {
    const char* (*currentRoomName)() = nullptr;
    const char* (*timeLineName)(int32_t index) = nullptr;
    const char* (*objectName)(int32_t index) = nullptr;
    void (*clearInput)() = nullptr;
    void (*endGame)() = nullptr;
};
void ErrorBox_SetHooks(const ErrorBoxHooks& hooks);

// The box layout of a text: a rule line, tabs as 7 spaces, "\r\n" line ends.
std::string ErrorBox_FormatText(const char* text);
// Shows the box; true when the user chose Abort.
bool ErrorBox_Show(const char* text, bool canIgnore);
// Runs the dialog modally: 1 for Abort, 0 for Ignore.
int ErrorDialog_Run(ErrorDialogRecord* record);
// The one dialog record of the run.
ErrorDialogRecord* ErrorDialog_GetRecord();
