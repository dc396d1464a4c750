// The classic effects: ready-made particle recipes in three sizes.
#pragma once

#include <cstdint>

// The global below (depth 50) and above (depth -15000) systems when missing,
// and the effect types when not made in this life of the type table.
void Effect_InitSystems();
// One effect of the kind (0 explosion .. 11 snow; others nothing) in the system.
void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour);
// The step scaling of the recipes for game speeds above 30.
float Effect_SpeedFactor();
// Removes the particles of the two global systems (effect_clear, each room start).
void Effect_ClearGlobal();
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// The effect_* builtins.
void Effect_AddFunctions();
