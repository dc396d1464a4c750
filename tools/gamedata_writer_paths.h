// The path chunk (PATH): a slot table, then each path's name, kind, closed
// flag, precision and control points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct PathPointDesc {
    float x = 0, y = 0, speed = 100;
};
struct PathDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;
    int32_t kind = 0;
    bool closed = false;
    int32_t precision = 4;
    std::vector<PathPointDesc> points;
};
ChunkWriter& WritePaths(GameDataWriter& writer, const std::vector<PathDesc>& paths);
