// steam_initialised () -> bool and steam_current_game_language () -> text,
// answered by the platform's Steam stand-in.
#include "net/steam_functions.h"

#include "script/extensions.h"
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

} // namespace

void Steam_AddExtensionFunctions()
{
    Extension_AddRuntimeFunction("steam_initialised", F_SteamInitialised);
    Extension_AddRuntimeFunction("steam_current_game_language", F_SteamCurrentGameLanguage);
}
