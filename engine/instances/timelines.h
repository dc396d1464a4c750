// The timeline assets by index and name.
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_TimeLineAssets;

// The timeline's index, or -1 when no timeline has that exact name.
int32_t TimeLine_FindByName(const char* name);
bool TimeLine_Exists(int32_t index);
// The timeline's name, "<undefined>" when unknown.
const char* TimeLine_GetName(int32_t index);
// Appends the index of every existing timeline.
void TimeLine_ListIds(std::vector<int32_t>& out);
