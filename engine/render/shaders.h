// The shader table: records read from the game data, their compiled forms with CPU copies of
// the constant buffers, uniform and sampler look-up, and the pending/applied shader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "script/named_assets.h"

// The names of the shaders by id, kept in step with the records by the SHDR reader.
extern NamedAssets g_ShaderAssets;

struct ShaderStageInfo {
    struct Buffer {
        std::string name;
        uint32_t slot = 0, size = 0;
    };
    struct Uniform {
        std::string name;
        uint32_t buffer = 0, offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
    };
    struct Slot {
        std::string name;
        uint32_t slot = 0;
    };
    struct Input {
        std::string semantic;
        uint32_t index = 0;
    };
    uint32_t reserved = 0;
    std::vector<Buffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Slot> samplers, textures;
    std::vector<Input> inputs;
    std::vector<uint8_t> bytecode;
};

struct ConstantBufferSlot {
    uint32_t slot = 0, size = 0;
    uint8_t stage = 0; // 0 vertex, 1 pixel
    std::vector<uint8_t> data;
    GpuId buffer = 0;
    bool dirty = true;
};

struct ShaderUniform {
    std::string name;
    int32_t buffer = 0;
    uint32_t offset = 0, size = 0, kind = 0, columns = 0, rows = 0, elements = 0;
};

struct ShaderSampler {
    std::string name;
    uint32_t slot = 0;
    uint8_t stage = 0;
};

struct CompiledShader {
    GpuId vertexShader = 0, pixelShader = 0;
    ShaderStageInfo vertex, pixel;
    std::vector<ConstantBufferSlot> buffers;
    std::vector<ShaderSampler> samplers;
    std::vector<ShaderUniform> uniforms;
    std::vector<std::pair<int32_t, uint32_t>> inputUsages; // {usage, semantic index}
    std::vector<std::pair<uint32_t, GpuId>> layouts;       // {vertex format id, layout or 0}
    int32_t lastLayout = -1;
    bool released = false;   // device objects and tables dropped on device loss
    uint32_t generation = 0; // of the device that made the objects

    // Writes into the uniform's CPU copy and marks its buffer dirty; false for a bad handle.
    bool SetUniformData(int32_t handle, const void* data, uint32_t bytes, int32_t shaderKind);
};

struct ShaderRecord {
    int32_t id = -1;
    const char* name = nullptr;
    int32_t kind = 0;
    const char* sources[6] = {};
    const uint8_t* vertexBlob = nullptr;
    const uint8_t* pixelBlob = nullptr;
    std::pair<const uint8_t*, uint32_t> extensions[4] = {};
    std::string error; // empty: usable
    bool hasError = false;
    uint8_t errorStage = 0;
    std::vector<const char*> attributes;
    int32_t compiled = -1;
    int32_t baseTextureSlot = -1;
    int32_t builtinUniforms[13];
};

// The names of the built-in parameters, in the order of ShaderRecord::builtinUniforms.
extern const char* const kShaderBuiltinUniformNames[13];

// Reads the SHDR payload, replacing the shader table.
bool Shader_Load(uint8_t* payload, uint32_t length, uint8_t* base);
void Shader_FreeAll();

ShaderRecord* Shader_Get(int32_t id);
int32_t Shader_Count();
CompiledShader* CompiledShader_Get(int32_t index);
// The compiled shader's index, -1 (vertex stage refused) or -2 (pixel stage refused).
int32_t CompiledShader_Create(const uint8_t* vertexBlob, const uint8_t* pixelBlob);

// The shader's index, or -1 when no shader has that exact name.
int32_t Shader_FindByName(const char* name);
bool Shader_Exists(int32_t index);
// The shader's name, or null when no shader has that index.
const char* Shader_GetName(int32_t index);
// Appends the index of every existing shader.
void Shader_ListIds(std::vector<int32_t>& out);

int32_t Shader_GetUniform(const ShaderRecord* record, const char* name);
int32_t Shader_GetSamplerIndex(const ShaderRecord* record, const char* name);

// The pending and applied shader.
void Shader_SetPending(ShaderRecord* record);
void Shader_SetDirect(int32_t id);
void Shader_ResetDirect();
int32_t Shader_GetCurrent();
ShaderRecord* Shader_GetApplied();
void Shader_ApplyCurrent();
bool Shader_ChangePending();
// The texture stage that the batch binds its texture to (-1: none).
int32_t Shader_BaseTextureStage();

// Uploads the dirty constant buffers of the applied shader and binds them all (before a draw);
// fog, lights and alpha test changed since the shader's application are written first.
void CompiledShader_CommitConstantBuffers(CompiledShader& shader);
// The applied shader's objects for a draw, or null while the built-in drawing is on.
CompiledShader* Shader_AppliedCompiled();

// The setters on the applied shader; false for a bad handle or no compiled shader.
bool Shader_SetUniformFVec(int32_t handle, int32_t count, const float* values);
bool Shader_SetUniformIVec(int32_t handle, int32_t count, const int32_t* values);
bool Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values);
bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values);
bool Shader_SetUniformMatrixArray(int32_t handle, int32_t count, const float* matrices);

// shader_set_uniform_f / _i for compiled scripts: the handle, then up to four components.
struct RValue;
void Shader_SetUniformF(int32_t argc, const RValue* args);
void Shader_SetUniformI(int32_t argc, const RValue* args);

// The five current matrices into the applied shader's kv_Matrices (after a matrix is set).
void Shader_WriteMatrices();

// Device loss: every compiled shader drops its device objects and tables, keeping its stage
// information and the CPU copies of its constant buffers; RecreateAll builds them again.
void Shaders_ReleaseAll();
void Shaders_RecreateAll();
