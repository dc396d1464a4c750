// The script face of surfaces: create, resize, free, size and format queries,
// render-target binding, copies between surfaces, pixel reads and PNG saves.
#pragma once

void SurfaceBuiltins_AddFunctions();
