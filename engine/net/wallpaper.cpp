#include "net/wallpaper.h"

#include "script/builtin_variables.h"

namespace {

// Neither message has been built yet: the reads fail and leave the value unset.
bool GetConfig(CInstance*, int32_t, RValue*) { return false; }
bool GetSubscriptionData(CInstance*, int32_t, RValue*) { return false; }

} // namespace

void Wallpaper_AddVariables()
{
    Variable_BuiltIn_Add("wallpaper_config", GetConfig, nullptr);
    Variable_BuiltIn_Add("wallpaper_subscription_data", GetSubscriptionData, nullptr);
}
