// steam_initialised () -> bool and steam_current_game_language () -> text,
// answered by the platform's Steam stand-in.
#include "net/steam_functions.h"

#include "platform/dynamic_library.h"
#include "platform/steam.h"
#include "script/builtin_result.h"
#include "script/string.h"

namespace {

void F_SteamInitialised(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetBool(result, Steam_Initialised());
}

void F_SteamCurrentGameLanguage(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitStringCopy(&result, Steam_CurrentGameLanguage().c_str());
}

const DynamicLibraryExport kSteamExports[] = {
    {"?steam_initialised@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z", reinterpret_cast<void*>(F_SteamInitialised)},
    {"?steam_current_game_language@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z",
     reinterpret_cast<void*>(F_SteamCurrentGameLanguage)},
};

} // namespace

void Steam_RegisterModule()
{
    DynamicLibrary_RegisterModule(kSteamworksLibrary, kSteamExports, sizeof kSteamExports / sizeof kSteamExports[0]);
}
