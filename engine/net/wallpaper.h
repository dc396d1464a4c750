// The live-wallpaper link as the script runtime sees it.
#pragma once

// Registers the read-only builtin variables `wallpaper_config` and
// `wallpaper_subscription_data`.
void Wallpaper_AddVariables();
