// Telling instances that a sprite's box or masks changed, and the builtin that
// changes a sprite's collision mask.
#pragma once

#include <cstdint>

// Flags the box of every instance of the current room (active, then
// deactivated) whose mask sprite is `sprite` out of date and queues it for
// the collision pass.
void Sprite_InvalidateInstanceBBoxes(int32_t sprite);

// sprite_collision_mask; it joins the resource table ahead of the script builtins.
void SpriteMask_AddFunctions();
