// The run's switches and its pending game flow: the command line's options and the room switch
// the frame loop carries out next. The host sets them; every area may read them.
#pragma once

#include <cstdint>
#include <string>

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

// The pending room-switch code: -1 none, -100 end the game, -200 restart,
// -300 load the queued save, -400 end after a fatal error, 0+ a room index.
extern int32_t g_PendingRoomSwitch;
