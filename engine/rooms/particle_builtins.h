// The particle builtins.
#pragma once

// Adds the particle builtins to the builtin table.
void Particle_AddFunctions();
