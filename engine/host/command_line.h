// The command line: options of the runtime, program parameters, relaunch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/runner_state.h"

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
