// Command-line parsing into the runtime's switches, and the relaunch.
#include "host/command_line.h"

#include <cstdlib>
#include <cstring>

#include "data/ds_grid_builtins.h"
#include "data/sandbox.h"
#include "debug/debug_overlay.h"
#include "platform/console.h"
#include "host/entry.h"
#include "host/version.h"
#include "platform/clock.h"
#include "render/vertex_buffers.h"
#include "script/gc.h"

namespace {

std::vector<std::string> s_parameters;

// Separators are spaces and control characters. Bytes of 0x80 and up are text,
// so an unquoted UTF-8 path stays one token.
inline bool IsSeparator(unsigned char c) { return c != 0 && c <= 32; }

void AddParameter(const std::string& token)
{
    if (s_parameters.size() < kCommandLineMaxParameters) s_parameters.push_back(token);
}

class TokenCursor {
public:
    explicit TokenCursor(const std::vector<std::string>& tokens) : m_tokens(tokens) {}
    bool More() const { return m_next < m_tokens.size(); }
    const std::string& Next() { return m_tokens[m_next++]; }
    // An option's value; one missing at the end of the line is empty.
    std::string Value() { return More() ? Next() : std::string(); }
    bool NextIsNumber() const
    {
        if (!More()) return false;
        const std::string& t = m_tokens[m_next];
        return !t.empty() &&
               t.find_first_not_of("0123456789", t[0] == '-' || t[0] == '+' ? 1 : 0) == std::string::npos &&
               t.size() > (t[0] == '-' || t[0] == '+' ? 1u : 0u);
    }
    // A file name that may be left out: the next token unless it is the next option.
    std::string OptionalFile() { return More() && m_tokens[m_next].rfind('-', 0) != 0 ? Next() : std::string(); }

private:
    const std::vector<std::string>& m_tokens;
    size_t m_next = 0;
};

void ParseMonitor(const std::string& value)
{
    RunnerOptions& o = g_RunnerOptions;
    if (value == "span") {
        o.monitor = MonitorChoice::Span;
    } else if (value == "main") {
        o.monitor = MonitorChoice::Main;
    } else {
        o.monitor = MonitorChoice::Index;
        o.monitorIndex = std::atoi(value.c_str());
    }
}

// Options that only switch a flag.
struct FlagOption {
    const char* name;
    bool RunnerOptions::*flag;
    bool value;
};
constexpr FlagOption kFlagOptions[] = {
    {"-trace", &RunnerOptions::trace, true},
    {"-vmtrace", &RunnerOptions::vmTrace, true},
    {"-ext", &RunnerOptions::ext, true},
    {"-noerrors", &RunnerOptions::noErrors, true},
    {"-oldexec", &RunnerOptions::codeExecution, false},
    {"-noaudio", &RunnerOptions::noAudio, true},
    {"-inawindow", &RunnerOptions::inAWindow, true},
    {"-minidump", &RunnerOptions::miniDump, true},
    {"-fullminidump", &RunnerOptions::fullMiniDump, true},
    {"-steam", &RunnerOptions::steam, true},
    {"-networkdebug", &RunnerOptions::networkDebug, true},
    {"-multivb", &RunnerOptions::noVertexBufferChoice, true},
    {"-novb", &RunnerOptions::noVertexBufferChoice, true},
    {"-manualvsync", &RunnerOptions::manualVSync, true},
    {"-nodirectinput", &RunnerOptions::noDirectInput, true},
    {"-wallpaper", &RunnerOptions::wallpaper, true},
    {"-normalprocesspriority", &RunnerOptions::normalProcessPriority, true},
};

// Options that take a file or folder, some also switching a flag on.
struct PathOption {
    const char* name;
    std::string RunnerOptions::*path;
    bool RunnerOptions::*flag;
};
constexpr PathOption kPathOptions[] = {
    {"-minidumpdir", &RunnerOptions::miniDumpDir, nullptr},
    {"-exit", &RunnerOptions::exitPath, nullptr},
    {"-record", &RunnerOptions::recordFile, &RunnerOptions::record},
    {"-playback", &RunnerOptions::playbackFile, &RunnerOptions::playback},
};

bool ApplyTableOption(const std::string& option, TokenCursor& cursor)
{
    RunnerOptions& o = g_RunnerOptions;
    for (const FlagOption& f : kFlagOptions) {
        if (option == f.name) {
            o.*f.flag = f.value;
            return true;
        }
    }
    for (const PathOption& p : kPathOptions) {
        if (option == p.name) {
            o.*p.path = cursor.Value();
            if (p.flag) o.*p.flag = true;
            return true;
        }
    }
    return false;
}

void ApplyOptions(TokenCursor& cursor)
{
    RunnerOptions& o = g_RunnerOptions;
    while (cursor.More()) {
        const std::string& option = cursor.Next();
        if (ApplyTableOption(option, cursor)) continue;
        if (option == "-debug") {
            if (Runner_GameDataPath().empty()) DebugOverlay_Flags[0] = DebugOverlay_Flags[1] = kDebugOverlayOpenMain;
        } else if (option == "-outputdebugstring") {
            Console_SetOutputDebugString(true);
        } else if (option == "-game") {
            Runner_SetGameDataPath(cursor.Value());
        } else if (option == "-dir" || option == "-dvdebugpath") {
            cursor.Value();
        } else if (option == "-audiodebug") {
            DebugOverlay_Flags[0] += kDebugOverlayAudioWindow;
        } else if (option == "-output") {
            Console_SetLogFile(ConsoleLogFile::Output, cursor.Value().c_str());
        } else if (option == "-debugoutput") {
            const std::string file = cursor.OptionalFile();
            Console_SetLogFile(ConsoleLogFile::DebugOutput, file.empty() ? nullptr : file.c_str());
            Console_SetTraceEnabled(true);
        } else if (option == "-headless") {
            o.headless = true;
            GC_Enabled = false;
        } else if (option == "-profiledump") {
            o.profileDumpFile = cursor.Value();
            // The interval may be left out: the next option is not taken for it.
            o.profileFrames = cursor.NextIsNumber() ? std::atoi(cursor.Value().c_str()) : 0;
        } else if (option == "-sleepmargin") {
            Timing_SetSleepMargin(std::atoi(cursor.Value().c_str()));
            o.sleepMarginGiven = true;
        } else if (option == "-monitor") {
            ParseMonitor(cursor.Value());
        }
        // "-software", "-intel", "-vanillaGFX", "-compresstextures", "-runTest" and
        // anything unknown are accepted and stay program parameters only.
    }
}

// Prints the banner and resets what each pass starts without.
void BeginPass()
{
    g_OutputConsole->Output("\n***************************************\n *     Kelvrin v%d.%d.%d.%d    *\n"
                            "***************************************\n",
                            kKelvrinVersionMajor, kKelvrinVersionMinor, kKelvrinVersionPatch, kKelvrinVersionBuild);
    RunnerOptions& o = g_RunnerOptions;
    o.codeExecution = true;
    DebugOverlay_Flags[0] = 0;
    o.ext = false;
    o.record = false;
    o.playback = false;
    o.noAudio = false;
    o.inAWindow = false;
}

} // namespace

size_t CommandLine_NextToken(size_t position, const char* line, std::string* token)
{
    token->clear();
    while (IsSeparator(static_cast<unsigned char>(line[position]))) ++position;
    bool quoted = false;
    for (char c; (c = line[position]) != 0; ++position) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(static_cast<unsigned char>(c))) break;
        // Bytes past the token buffer are dropped; the token still ends where the line says.
        if (token->size() < kCommandLineMaxToken) token->push_back(c);
    }
    AddParameter(*token);
    return position;
}

void CommandLine_Parse(const char* line)
{
    BeginPass();
    if (!line || !*line) return;
    s_parameters.clear();
    std::vector<std::string> tokens;
    std::string token;
    for (size_t position = 0; line[position] != 0;) {
        position = CommandLine_NextToken(position, line, &token);
        tokens.push_back(token);
    }
    TokenCursor cursor(tokens);
    ApplyOptions(cursor);
}

void CommandLine_ParseTokens(const std::vector<std::string>& tokens)
{
    BeginPass();
    if (tokens.empty()) return;
    s_parameters.clear();
    for (const std::string& token : tokens) AddParameter(token.substr(0, kCommandLineMaxToken));
    TokenCursor cursor(tokens);
    ApplyOptions(cursor);
}

std::string CommandLine_Join(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        // A double quote cannot be carried inside a token; it is dropped. What is left is
        // quoted when it is empty or holds a separator, so every argument stays one token
        // in its place, an argument made only of quotes included.
        std::string text;
        for (const char* p = argv[i]; *p; ++p)
            if (*p != '"') text += *p;
        bool needsQuotes = text.empty();
        for (char c : text) needsQuotes = needsQuotes || IsSeparator(static_cast<unsigned char>(c));
        if (needsQuotes) line += '"';
        line += text;
        if (needsQuotes) line += '"';
    }
    return line;
}

int32_t CommandLine_ParameterCount() { return static_cast<int32_t>(s_parameters.size()); }

const char* CommandLine_Parameter(int32_t index)
{
    if (index < 0 || index >= CommandLine_ParameterCount()) return nullptr;
    return s_parameters[index].c_str();
}

void Runner_Relaunch()
{
    RunnerOptions& o = g_RunnerOptions;
    if (o.exitPath.empty()) return;
    // The next line is built as tokens, so no text in the path can add options.
    g_Runner.relaunchTokens = {"-game", o.exitPath};
    // The next game finds its own folders.
    LoadSave_SetWorkingFolder(nullptr);
    g_Runner.restart = true;
    o.exitPath.clear();
    LoadSave_ResetSavePrePend();
    LoadSave_SetProjectName("", false);
}

// Release mode turns the argument checks off: the grid accessors switch to their unguarded natives.
void Runner_SetReleaseMode(bool release)
{
    g_RunnerOptions.releaseMode = release;
    DS_GridSwitch(!release);
    Vertex_InstallWriters(!release);
}
