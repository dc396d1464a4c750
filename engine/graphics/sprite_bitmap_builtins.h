// Saving sprite frames as PNG files: sprite_save and sprite_save_strip.
#pragma once

// Adds the builtins to the resource table.
void SpriteBitmap_AddFunctions();
