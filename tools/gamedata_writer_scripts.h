// The script chunk (SCPT): one record per script, {name; code index}, where
// the code index's top bit marks a constructor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct ScriptDesc {
    std::string name;
    uint32_t codeIndex = 0;
    bool constructor = false;
};

ChunkWriter& WriteScripts(GameDataWriter& writer, const std::vector<ScriptDesc>& scripts);
