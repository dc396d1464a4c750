// The command line: options of the runtime, program parameters, relaunch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Wallpaper monitor choice ("-monitor").
enum class MonitorChoice : uint8_t { Default, Span, Main, Index };

// Switches and paths set by the command line. Paths are empty when not given.
struct RunnerOptions {
    bool codeExecution = true; // cleared by "-oldexec"
    bool trace = false;        // "-trace": every script call is logged
    bool vmTrace = false;      // "-vmtrace"
    bool ext = false;          // "-ext": native extension calls return at once
    bool noErrors = false;     // "-noerrors": no error dialogs until the game loads
    bool noAudio = false;
    bool inAWindow = false; // start-fullscreen bits are ignored
    bool miniDump = false;
    bool fullMiniDump = false;
    std::string miniDumpDir;
    std::string exitPath; // game file to run after this one ("-exit")
    bool record = false;
    std::string recordFile;
    bool steam = false;
    bool networkDebug = false;
    bool playback = false;
    std::string playbackFile;
    bool headless = false;
    std::string profileDumpFile;
    int32_t profileFrames = 0;
    bool sleepMarginGiven = false;     // "options.ini" then leaves the margin alone
    bool noVertexBufferChoice = false; // "-multivb" / "-novb"
    bool manualVSync = false;
    bool noDirectInput = false;
    bool wallpaper = false;
    MonitorChoice monitor = MonitorChoice::Default;
    int32_t monitorIndex = 0;
    bool normalProcessPriority = false;
    bool releaseMode = false; // set by Runner_SetReleaseMode
};

extern RunnerOptions g_RunnerOptions;

// A token holds at most this many bytes; the parameter table this many entries.
inline constexpr size_t kCommandLineMaxToken = 4095;
inline constexpr size_t kCommandLineMaxParameters = 100;

// Parses a command line (may be null): prints the banner, resets the per-pass
// switches, records every token as a program parameter and applies the options.
void CommandLine_Parse(const char* line);
// The same over tokens already split (the relaunch hands its tokens this way).
void CommandLine_ParseTokens(const std::vector<std::string>& tokens);

// Reads the token at line[position]; returns the position after it. The token
// (quotes removed) goes to *token and is appended to the parameter table.
size_t CommandLine_NextToken(size_t position, const char* line, std::string* token);

// Joins arguments into one line that CommandLine_NextToken splits back into them.
std::string CommandLine_Join(int argc, const char* const* argv);

// The program parameters of the last parse, in command-line order.
int32_t CommandLine_ParameterCount();
const char* CommandLine_Parameter(int32_t index);

// After shut-down: when "-exit" named a game file, the next pass runs it.
void Runner_Relaunch();

void Runner_SetReleaseMode(bool release);
