// Joins arbitrary argument lists into one command line and splits it again. A list without
// quote characters comes back as it was; with them, every argument keeps its place and only
// loses its quote characters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Arguments are separated by NUL bytes; the tokenizer keeps up to its buffer's size of each.
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += char(data[i]);
    }
    if (arguments.size() > kCommandLineMaxParameters) return 0;
    for (const std::string& a : arguments)
        if (a.size() > kCommandLineMaxToken) return 0;

    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    const std::string line = CommandLine_Join(int(argv.size()), argv.data());

    std::vector<std::string> tokens;
    std::string token;
    for (size_t position = 0; line[position] != 0;) {
        position = CommandLine_NextToken(position, line.c_str(), &token);
        tokens.push_back(token);
    }
    // A lone empty argument joins to "\"\"", which splits back into one empty token.
    if (tokens.size() != arguments.size()) std::abort();
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string expected;
        for (char c : arguments[i])
            if (c != '"') expected += c;
        if (tokens[i] != expected) std::abort();
    }
    return 0;
}
