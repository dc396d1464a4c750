// Writes a shader's two stages from one description: the reflection tables the engine reads and
// GLSL 3.30 that matches them. Each stage's uniforms live in one std140 block ("VSConstants0" or
// "PSConstants0") whose member offsets are the tables' offsets, matrices row-major; sampler slot s
// is the GLSL sampler "sampler<s>", reached in the body by its script name; vertex inputs sit at
// the attribute locations the engine binds their usages to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer_shaders.h"

struct GenUniform {
    std::string name;   // the name scripts look up, and the GLSL member's name
    std::string type;   // float, int, vec2, vec3, vec4, ivec4, mat2, mat3, mat4
    uint32_t count = 0; // 0: not an array
};
struct GenInput {
    std::string name;     // the GLSL attribute
    std::string type;     // vec2, vec3, vec4
    std::string semantic; // POSITION, COLOR, NORMAL, TEXCOORD
    uint32_t index = 0;
};
struct GenStage {
    std::vector<GenUniform> uniforms;
    std::vector<std::string> samplers; // slot = place in the list; the table says "sampler__" + name
    std::string body;                  // declarations after the generated ones, with main()
};
struct GenShader {
    std::string name;
    int32_t kind = 2;
    std::vector<GenInput> inputs;
    GenStage vertex, pixel;
};

// The shader entry for the SHDR writer.
ShaderDesc Shader_Generate(const GenShader& shader);
