#include "sequences/sequence_assets.h"

NamedAssets g_SequenceAssets;
NamedAssets g_AnimCurveAssets;

int32_t Sequence_FindByName(const char* name) { return g_SequenceAssets.Find(name); }
bool Sequence_Exists(int32_t index) { return g_SequenceAssets.Exists(index); }
const char* Sequence_GetName(int32_t index) { return g_SequenceAssets.GetName(index); }
void Sequence_ListIds(std::vector<int32_t>& out) { g_SequenceAssets.ListIds(out); }

int32_t AnimCurve_FindByName(const char* name) { return g_AnimCurveAssets.Find(name); }
bool AnimCurve_Exists(int32_t index) { return g_AnimCurveAssets.Exists(index); }
const char* AnimCurve_GetName(int32_t index) { return g_AnimCurveAssets.GetName(index); }
void AnimCurve_ListIds(std::vector<int32_t>& out) { g_AnimCurveAssets.ListIds(out); }
