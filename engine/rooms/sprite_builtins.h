// The script functions on sprites: properties, copies, merges, deletion and
// texture prefetching.
#pragma once

// Adds them to the resource table.
void SpriteBuiltins_AddFunctions();
// sphere_is_visible, which joins the game table.
void SpriteSphere_AddFunctions();
