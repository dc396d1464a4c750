// The Steam stand-in: no client, so nothing to connect to; the state is the
// switch that tests turn.
#include "platform/steam.h"

namespace {

struct SteamState {
    bool running = false;
    std::string language;
};

SteamState& State()
{
    static SteamState state;
    return state;
}

} // namespace

bool Steam_Initialised() { return State().running; }

std::string Steam_CurrentGameLanguage() { return State().running ? State().language : std::string(); }

void Steam_SetRunning(bool running, const std::string& gameLanguage)
{
    State().running = running;
    State().language = running ? gameLanguage : std::string();
}
