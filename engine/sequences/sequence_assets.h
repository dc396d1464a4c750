// The sequence and animation-curve assets by index and name.
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_SequenceAssets;
extern NamedAssets g_AnimCurveAssets;

// Index by exact name, or -1.
int32_t Sequence_FindByName(const char* name);
bool Sequence_Exists(int32_t index);
// The name, or null when no asset has that index.
const char* Sequence_GetName(int32_t index);
// Appends every existing index.
void Sequence_ListIds(std::vector<int32_t>& out);

int32_t AnimCurve_FindByName(const char* name);
bool AnimCurve_Exists(int32_t index);
const char* AnimCurve_GetName(int32_t index);
void AnimCurve_ListIds(std::vector<int32_t>& out);
