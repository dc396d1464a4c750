// The game table's placement, position and collision builtins, the two
// distance builtins and move_and_collide.
#pragma once

void Collision_AddFunctions();
