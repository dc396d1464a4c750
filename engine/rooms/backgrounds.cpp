#include "rooms/backgrounds.h"

#include <memory>

NamedAssets g_BackgroundAssets;

namespace {

std::vector<std::unique_ptr<CBackground>>& Records()
{
    static std::vector<std::unique_ptr<CBackground>> records;
    return records;
}

} // namespace

uint32_t CBackground::TileId(uint32_t tile, int32_t frame) const
{
    const uint64_t at = uint64_t(tile) * uint64_t(framesPerTile > 0 ? framesPerTile : 1) + uint64_t(frame);
    return frame >= 0 && at < tileIds.size() ? tileIds[size_t(at)] : 0;
}

int32_t Background_FindByName(const char* name) { return g_BackgroundAssets.Find(name); }
bool Background_Exists(int32_t index) { return g_BackgroundAssets.Exists(index); }
const char* Background_GetName(int32_t index) { return g_BackgroundAssets.GetName(index); }
void Background_ListIds(std::vector<int32_t>& out) { g_BackgroundAssets.ListIds(out); }

CBackground* Background_Data(int32_t index)
{
    auto& records = Records();
    return index >= 0 && size_t(index) < records.size() ? records[size_t(index)].get() : nullptr;
}

void Background_SetData(int32_t index, CBackground* record)
{
    if (index < 0) {
        delete record;
        return;
    }
    auto& records = Records();
    if (size_t(index) >= records.size()) records.resize(size_t(index) + 1);
    records[size_t(index)].reset(record);
}

void Background_ClearData() { Records().clear(); }
