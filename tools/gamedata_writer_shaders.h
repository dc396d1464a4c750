// The shader chunk (SHDR): a slot table, then each shader's name, kind, source texts, its two
// stage blobs (reflection tables and code) and its vertex attribute names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct ShaderBufferDesc {
    std::string name;
    uint32_t slot = 0, size = 0;
};
struct ShaderUniformDesc {
    std::string name;
    uint32_t buffer = 0, offset = 0, size = 0, kind = 0, columns = 1, rows = 1, elements = 0;
};
struct ShaderSlotDesc {
    std::string name;
    uint32_t slot = 0;
};
struct ShaderInputDesc {
    std::string semantic;
    uint32_t index = 0;
};
struct ShaderStageDesc {
    std::vector<ShaderBufferDesc> buffers;
    std::vector<ShaderUniformDesc> uniforms;
    std::vector<ShaderSlotDesc> samplers, textures;
    std::vector<ShaderInputDesc> inputs;
    std::string code; // written after "GLSL"
};
struct ShaderDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;
    int32_t kind = 2;
    // A stage absent from the entry; the other one then holds `error` as its text.
    bool noVertex = false, noPixel = false;
    std::string error;
    ShaderStageDesc vertex, pixel;
    std::vector<std::string> attributes;
    // The extension block: written when set (top bit of kind), with `version`.
    bool extension = false;
    uint32_t version = 0;
};

// The blob of one stage, offsets relative to its first byte.
std::vector<uint8_t> ShaderStageBlob(const ShaderStageDesc& stage);
ChunkWriter& WriteShaders(GameDataWriter& writer, const std::vector<ShaderDesc>& shaders);
