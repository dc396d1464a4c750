// One description to tables and GLSL (see shader_generator.h).
#include "shader_generator.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "render/vertex_formats.h"

namespace {

struct GenLayout {
    uint32_t align = 4, size = 4, kind = 0, columns = 1, rows = 1;
    bool matrix = false;
};

GenLayout GenTypeLayout(const std::string& type)
{
    if (type == "float" || type == "int") return {4, 4, 0, 1, 1};
    if (type == "vec2" || type == "ivec2") return {8, 8, 1, 2, 1};
    if (type == "vec3" || type == "ivec3") return {16, 12, 1, 3, 1};
    if (type == "vec4" || type == "ivec4") return {16, 16, 1, 4, 1};
    // Row-major: one 16-byte register per row.
    if (type == "mat2") return {16, 32, 5, 2, 2, true};
    if (type == "mat3") return {16, 48, 5, 3, 3, true};
    if (type == "mat4") return {16, 64, 5, 4, 4, true};
    throw std::invalid_argument("shader generator: unknown uniform type " + type);
}

uint32_t GenRoundUp(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

// The stage's block and tables; the code starts with the version line.
ShaderStageDesc GenStageOf(const GenStage& in, const char* block, const std::vector<GenInput>* inputs)
{
    ShaderStageDesc out;
    std::string code = "#version 330 core\n";
    if (!in.uniforms.empty()) {
        code += "layout(std140) uniform " + std::string(block) + " {\n";
        uint32_t at = 0;
        for (const GenUniform& u : in.uniforms) {
            const GenLayout l = GenTypeLayout(u.type);
            // std140: an array's elements (and so the array) sit on 16-byte strides.
            const uint32_t align = u.count > 0 ? 16 : l.align;
            const uint32_t stride = u.count > 0 ? GenRoundUp(l.size, 16) : l.size;
            at = GenRoundUp(at, align);
            const uint32_t size = u.count > 0 ? stride * u.count : l.size;
            out.uniforms.push_back({u.name, 0, at, size, l.kind, l.columns, l.rows, u.count});
            code += std::string("    ") + (l.matrix ? "layout(row_major) " : "") + u.type + " " + u.name;
            if (u.count > 0) code += "[" + std::to_string(u.count) + "]";
            code += ";\n";
            at += size;
        }
        code += "};\n";
        out.buffers.push_back({block, 0, std::max<uint32_t>(GenRoundUp(at, 16), 16)});
    }
    for (size_t s = 0; s < in.samplers.size(); ++s) {
        out.samplers.push_back({"sampler__" + in.samplers[s], uint32_t(s)});
        code += "uniform sampler2D sampler" + std::to_string(s) + ";\n#define " + in.samplers[s] + " sampler" +
                std::to_string(s) + "\n";
    }
    if (inputs != nullptr) {
        static const char* const kSemantics[] = {"POSITION", "COLOR", "NORMAL", "TEXCOORD"};
        for (const GenInput& i : *inputs) {
            int32_t usage = 0;
            for (int32_t k = 0; k < 4; ++k)
                if (i.semantic == kSemantics[k]) usage = k + 1;
            const int32_t location = VertexUsage_Location(usage, int32_t(i.index));
            if (location < 0) throw std::invalid_argument("shader generator: no location for input " + i.name);
            out.inputs.push_back({i.semantic, i.index});
            code += "layout(location = " + std::to_string(location) + ") in " + i.type + " " + i.name + ";\n";
        }
    }
    out.code = code + in.body;
    return out;
}

} // namespace

ShaderDesc Shader_Generate(const GenShader& shader)
{
    ShaderDesc d;
    d.name = shader.name;
    d.kind = shader.kind;
    d.vertex = GenStageOf(shader.vertex, "VSConstants0", &shader.inputs);
    d.pixel = GenStageOf(shader.pixel, "PSConstants0", nullptr);
    for (const GenInput& i : shader.inputs) d.attributes.push_back(i.name);
    return d;
}
