// The texture and texture-group builtins: prefetch, flush and readiness of
// pages and groups, group loading, status and member lists, the loader's mode
// and the texture debug messages.
#pragma once

void Texture_AddFunctions();
