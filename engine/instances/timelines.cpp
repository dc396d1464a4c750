#include "instances/timelines.h"

NamedAssets g_TimeLineAssets;

int32_t TimeLine_FindByName(const char* name) { return g_TimeLineAssets.Find(name); }
bool TimeLine_Exists(int32_t index) { return g_TimeLineAssets.Exists(index); }

const char* TimeLine_GetName(int32_t index)
{
    const char* name = g_TimeLineAssets.GetName(index);
    return name != nullptr ? name : "<undefined>";
}

void TimeLine_ListIds(std::vector<int32_t>& out) { g_TimeLineAssets.ListIds(out); }
