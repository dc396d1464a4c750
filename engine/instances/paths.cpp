// The path table and the PATH chunk reader.
#include "instances/paths.h"

#include <cstdio>
#include <memory>

#include "script/chunk_reader.h"
#include "script/errors.h"

NamedAssets g_PathAssets;

namespace {

std::vector<std::unique_ptr<CPath>> g_Paths;

bool InRange(int32_t index) { return index >= 0 && size_t(index) < g_Paths.size(); }

int32_t AppendNamed(std::unique_ptr<CPath> path)
{
    const int32_t index = int32_t(g_Paths.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    g_PathAssets.Add(name);
    g_Paths.push_back(std::move(path));
    return index;
}

const ChunkReaderRegistrar g_pathChunk(ChunkTag("PATH"), ChunkPass::Second, Path_Load);
const bool g_pathSteps = (GameData_RegisterLoadStep(LoadStep::ResetPaths, Path_FreeAll), true);

} // namespace

int32_t Path_FindByName(const char* name) { return g_PathAssets.Find(name); }
bool Path_Exists(int32_t index) { return Path_Data(index) != nullptr; }
const char* Path_GetName(int32_t index) { return Path_Exists(index) ? g_PathAssets.GetName(index) : nullptr; }
void Path_ListIds(std::vector<int32_t>& out) { g_PathAssets.ListIds(out); }

int32_t Path_Create() { return AppendNamed(std::make_unique<CPath>()); }

int32_t Path_Duplicate(int32_t index)
{
    const CPath* source = Path_Data(index);
    if (source == nullptr) return -1;
    auto copy = std::make_unique<CPath>();
    copy->Assign(*source);
    return AppendNamed(std::move(copy));
}

bool Path_Assign(int32_t target, int32_t source)
{
    const CPath* from = Path_Data(source);
    if (from == nullptr || !InRange(target)) return false;
    if (target == source) {
        Code_RaiseError("ERROR: Can not assign a path to itself!");
        return false;
    }
    if (g_Paths[size_t(target)] == nullptr) {
        g_Paths[size_t(target)] = std::make_unique<CPath>();
        char name[256];
        std::snprintf(name, sizeof name, "__newpath%d", target);
        g_PathAssets.Restore(target, name);
    }
    g_Paths[size_t(target)]->Assign(*from);
    return true;
}

bool Path_Delete(int32_t index)
{
    if (Path_Data(index) == nullptr) return false;
    g_Paths[size_t(index)].reset();
    g_PathAssets.Remove(index);
    return true;
}

CPath* Path_Data(int32_t index) { return InRange(index) ? g_Paths[size_t(index)].get() : nullptr; }
int32_t Path_Count() { return int32_t(g_Paths.size()); }

int32_t Path_CountLive()
{
    int32_t live = 0;
    for (const auto& p : g_Paths) live += p != nullptr;
    return live;
}

void Path_FreeAll()
{
    g_Paths.clear();
    g_PathAssets.Clear();
}

bool Path_Load(uint8_t* payload, uint32_t length, uint8_t*)
{
    Path_FreeAll();
    ChunkCursor cursor(payload, length);
    const uint32_t count = cursor.U32();
    if (!cursor.Ok() || !cursor.Has(count, 4)) return true;
    for (uint32_t i = 0; i < count && !GameData_Refused(); ++i) {
        const uint32_t entry = cursor.U32();
        if (entry == 0 || !GameData_InFile(entry, 20)) {
            if (entry != 0) GameData_RefuseChunk("path %u lies outside the file", i);
            g_PathAssets.Add("");
            g_PathAssets.Remove(int32_t(i));
            g_Paths.emplace_back();
            continue;
        }
        const uint8_t* e = GameData_Base() + entry;
        const char* name = GameData_String(LoadU32(e));
        const int32_t kind = int32_t(LoadU32(e + 4));
        const bool closed = LoadU32(e + 8) != 0;
        const int32_t precision = int32_t(LoadU32(e + 12));
        const uint32_t pointCount = LoadU32(e + 16);
        std::vector<PathPoint> points;
        if (!GameData_InFile(uint64_t(entry) + 20, uint64_t(pointCount) * 12)) {
            GameData_RefuseChunk("path %u: %u points run past the end of the file", i, pointCount);
        } else {
            points.resize(pointCount);
            ChunkCursor read(e + 20, pointCount * 12);
            for (PathPoint& point : points) point = {read.F32(), read.F32(), read.F32()};
        }
        auto path = std::make_unique<CPath>();
        path->Load(kind, closed, precision, points);
        g_PathAssets.Add(name != nullptr ? name : "");
        g_Paths.push_back(std::move(path));
    }
    return true;
}
