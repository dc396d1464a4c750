// The particle builtins.
#pragma once

#include <cstdint>

#include "script/value.h"

class CInstance;

// Adds the particle builtins to the builtin table.
void Particle_AddFunctions();

// The description struct of a live system (isSystem) or of a system asset.
void Particle_BuildInfoStruct(RValue& result, int32_t index, bool isSystem);

// The asset builtins (particle_info.cpp).
void F_ParticleAdd(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ParticleDelete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ParticleExists(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ParticleGetInfo(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
