// The shader table, compiled shaders, uniform writes and the pending/applied shader.
#include "render/shaders.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include "script/chunk_reader.h"
#include "render/gpu_device.h"
#include "render/gpu_state_builtins.h"
#include "render/matrices.h"
#include "render/render_states.h"
#include "render/vertex_batch.h"
#include "script/errors.h"

NamedAssets g_ShaderAssets;

const char* const kShaderBuiltinUniformNames[13] = {
    "kv_Matrices",        "kv_Lights_Direction", "kv_Lights_PosRange", "kv_Lights_Colour", "kv_AmbientColour",
    "kv_LightingEnabled", "kv_VS_FogEnabled",    "kv_PS_FogEnabled",   "kv_FogStart",      "kv_RcpFogRange",
    "kv_FogColour",       "kv_AlphaTestEnabled", "kv_AlphaRefValue"};

namespace {

std::vector<std::unique_ptr<ShaderRecord>> g_Shaders;
std::vector<std::unique_ptr<CompiledShader>> g_Compiled;
ShaderRecord* g_Pending = nullptr;
ShaderRecord* g_Applied = nullptr;
bool g_ShaderDirty = false;
int32_t g_BaseTextureStage = 0;

// Render states read at application.
constexpr int32_t kShAlphaTestEnable = 5, kShAlphaTestRef = 10, kShFogEnable = 13, kShFogColour = 15, kShFogStart = 17,
                  kShFogEnd = 18;

const ChunkReaderRegistrar g_shaderChunk(ChunkTag("SHDR"), ChunkPass::Second, Shader_Load);
// A game without shaders starts with none, and with the built-in drawing.
const bool g_shaderSteps = (GameData_RegisterLoadStep(LoadStep::ResetShaders, Shader_FreeAll), true);

// A blob's words and texts, each checked against the file.
struct ShBlobReader {
    uint32_t at; // the blob's file offset
    bool ok = true;
    uint32_t Word(uint32_t offset)
    {
        if (!GameData_InFile(uint64_t(at) + offset, 4)) {
            ok = false;
            return 0;
        }
        uint32_t v;
        std::memcpy(&v, GameData_Base() + at + offset, 4);
        return v;
    }
    std::string Text(uint32_t offset)
    {
        if (offset == 0) return {};
        const uint64_t start = uint64_t(at) + offset;
        std::string out;
        for (uint64_t i = start;; ++i) {
            if (!GameData_InFile(i, 1)) {
                ok = false;
                return {};
            }
            const char c = char(GameData_Base()[i]);
            if (c == 0) return out;
            out.push_back(c);
        }
    }
};

bool ShReadStage(uint32_t fileOffset, ShaderStageInfo& info)
{
    ShBlobReader r{fileOffset};
    info.reserved = r.Word(0);
    const uint32_t nBuffers = r.Word(4), nUniforms = r.Word(8), nSamplers = r.Word(12), nTextures = r.Word(16),
                   nInputs = r.Word(20), codeSize = r.Word(24);
    const uint32_t tBuffers = r.Word(28), tUniforms = r.Word(32), tSamplers = r.Word(36), tTextures = r.Word(40),
                   tInputs = r.Word(44), tCode = r.Word(48);
    if (!r.ok) return false;
    for (uint32_t i = 0; i < nBuffers && r.ok; ++i) {
        const uint32_t e = tBuffers + 20 * i;
        info.buffers.push_back({r.Text(r.Word(e)), r.Word(e + 4), r.Word(e + 16)});
    }
    for (uint32_t i = 0; i < nUniforms && r.ok; ++i) {
        const uint32_t e = tUniforms + 32 * i;
        info.uniforms.push_back({r.Text(r.Word(e)), r.Word(e + 4), r.Word(e + 8), r.Word(e + 12), r.Word(e + 16),
                                 r.Word(e + 20), r.Word(e + 24), r.Word(e + 28)});
    }
    for (uint32_t i = 0; i < nSamplers && r.ok; ++i) {
        const uint32_t e = tSamplers + 12 * i;
        info.samplers.push_back({r.Text(r.Word(e)), r.Word(e + 4)});
    }
    for (uint32_t i = 0; i < nTextures && r.ok; ++i) {
        const uint32_t e = tTextures + 12 * i;
        info.textures.push_back({r.Text(r.Word(e)), r.Word(e + 4)});
    }
    for (uint32_t i = 0; i < nInputs && r.ok; ++i) {
        const uint32_t e = tInputs + 20 * i;
        info.inputs.push_back({r.Text(r.Word(e)), r.Word(e + 4)});
    }
    if (!r.ok || !GameData_InFile(uint64_t(fileOffset) + tCode, codeSize)) return false;
    const uint8_t* code = GameData_Base() + fileOffset + tCode;
    info.bytecode.assign(code, code + codeSize);
    return true;
}

int32_t ShUsageOf(const std::string& semantic)
{
    static const char* const kNames[] = {"POSITION", "COLOR",   "NORMAL",   "TEXCOORD",   "BLENDWEIGHT", "BLENDINDICES",
                                         "PSIZE",    "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT",   "FOG"};
    for (int32_t i = 0; i < 12; ++i)
        if (strcasecmp(semantic.c_str(), kNames[i]) == 0) return i + 1;
    return 4;
}

uint32_t ShFileOffset(const uint8_t* p) { return uint32_t(p - GameData_Base()); }

bool ShCompile(ShaderRecord& r)
{
    if (r.vertexBlob == nullptr || r.pixelBlob == nullptr) {
        const uint8_t* present = r.vertexBlob != nullptr ? r.vertexBlob : r.pixelBlob;
        if (present == nullptr) return false;
        const char* text = GameData_String(ShFileOffset(present));
        r.error = text != nullptr ? text : "";
        r.hasError = true;
        r.errorStage = r.vertexBlob != nullptr ? 0 : 1;
        return false;
    }
    const int32_t index = CompiledShader_Create(r.vertexBlob, r.pixelBlob);
    if (index < 0) {
        r.hasError = true;
        r.errorStage = index == -1 ? 0 : 1;
        r.error = index == -1 ? "Vertex shader not compatible with this device"
                              : "Pixel shader not compatible with this device";
        return false;
    }
    r.compiled = index;
    return true;
}

bool ShPrepare(ShaderRecord& r)
{
    std::fill(std::begin(r.builtinUniforms), std::end(r.builtinUniforms), -1);
    if (!ShCompile(r)) return false;
    r.baseTextureSlot = Shader_GetSamplerIndex(&r, "kv_BaseTexture");
    for (int i = 0; i < 13; ++i) r.builtinUniforms[i] = Shader_GetUniform(&r, kShaderBuiltinUniformNames[i]);
    return true;
}

CompiledShader* ShAppliedCompiled() { return g_Applied != nullptr ? CompiledShader_Get(g_Applied->compiled) : nullptr; }

// What the fog, light and alpha-test parameters were last written from.
struct ShStateInputs {
    uint32_t states[6] = {};
    LightTable lights;
    bool operator==(const ShStateInputs&) const = default;
};
ShStateInputs g_WrittenInputs;

ShStateInputs ShCurrentInputs()
{
    ShStateInputs in;
    const int32_t read[6] = {kShFogEnable, kShFogStart, kShFogEnd, kShFogColour, kShAlphaTestEnable, kShAlphaTestRef};
    for (int i = 0; i < 6; ++i) in.states[i] = RenderStateManager::GetRenderState(read[i]);
    in.lights = GpuLights_Get();
    return in;
}

void ShWriteMatrices(const ShaderRecord& r, CompiledShader& c)
{
    if (r.builtinUniforms[0] < 0) return;
    float matrices[5 * 16];
    for (int32_t m = 0; m < 5; ++m) std::memcpy(matrices + 16 * m, GR_MatrixTable(m), 64);
    c.SetUniformData(r.builtinUniforms[0], matrices, sizeof matrices, r.kind);
}

// The lights, fog and alpha test into the shader (each skipped when the shader lacks it).
void ShWriteStates(const ShaderRecord& r, CompiledShader& c, const ShStateInputs& in)
{
    const int32_t* h = r.builtinUniforms;
    auto set = [&](int32_t handle, const void* data, uint32_t bytes) {
        if (handle >= 0) c.SetUniformData(handle, data, bytes, r.kind);
    };
    const LightTable& l = in.lights;
    float direction[8][4], posRange[8][4];
    for (int i = 0; i < 8; ++i) {
        std::memcpy(direction[i], l.direction[i], 12);
        direction[i][3] = l.enabled[i] * l.direction[i][3];
        std::memcpy(posRange[i], l.positionRange[i], 12);
        posRange[i][3] = l.enabled[i] * l.positionRange[i][3];
    }
    set(h[1], direction, sizeof direction);
    set(h[2], posRange, sizeof posRange);
    set(h[3], l.colour, sizeof l.colour);
    const float ambient[4] = {float(l.ambient & 0xFF) / 255.0f, float((l.ambient >> 8) & 0xFF) / 255.0f,
                              float((l.ambient >> 16) & 0xFF) / 255.0f, float(l.ambient >> 24) / 255.0f};
    set(h[4], ambient, sizeof ambient);
    const int32_t lighting = l.lighting ? 1 : 0;
    set(h[5], &lighting, 4);
    const int32_t fog = in.states[0] != 0 ? 1 : 0;
    set(h[6], &fog, 4);
    set(h[7], &fog, 4);
    float start, end;
    std::memcpy(&start, &in.states[1], 4);
    std::memcpy(&end, &in.states[2], 4);
    set(h[8], &start, 4);
    const float rcp = end - start > 0 ? 1.0f / (end - start) : 1.0f;
    set(h[9], &rcp, 4);
    const uint32_t colour = in.states[3];
    const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float((colour >> 16) & 0xFF) / 255.0f, float(colour >> 24) / 255.0f};
    set(h[10], rgba, sizeof rgba);
    const int32_t alphaTest = int32_t(in.states[4]);
    set(h[11], &alphaTest, 4);
    const float alphaRef = float(in.states[5]) / 255.0f;
    set(h[12], &alphaRef, 4);
}

// The engine's parameters that every application feeds the shader.
void ShWriteBuiltins(const ShaderRecord& r)
{
    CompiledShader* c = CompiledShader_Get(r.compiled);
    if (c == nullptr) return;
    ShWriteMatrices(r, *c);
    g_WrittenInputs = ShCurrentInputs();
    ShWriteStates(r, *c, g_WrittenInputs);
}

} // namespace

void Shader_FreeAll()
{
    Shaders_ReleaseAll();
    g_Compiled.clear();
    g_Shaders.clear();
    g_ShaderAssets.Clear();
    g_Pending = g_Applied = nullptr;
    g_ShaderDirty = false;
    g_BaseTextureStage = 0;
}

bool Shader_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    Shader_FreeAll();
    ChunkCursor cursor(payload, length);
    const uint32_t count = cursor.U32();
    if (GameData_Refused()) return false;
    std::vector<uint32_t> entries;
    for (uint32_t i = 0; i < count && !GameData_Refused(); ++i) entries.push_back(cursor.U32());
    if (GameData_Refused()) return false;
    g_Shaders.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        g_ShaderAssets.Add("");
        if (entries[i] == 0) {
            g_ShaderAssets.Remove(int32_t(i));
            continue;
        }
        ShBlobReader e{entries[i]};
        auto r = std::make_unique<ShaderRecord>();
        r->id = int32_t(i);
        r->name = GameData_String(e.Word(0));
        const uint32_t kind = e.Word(4);
        r->kind = int32_t(kind & 0x7FFFFFFFu);
        for (int s = 0; s < 6; ++s) r->sources[s] = GameData_String(e.Word(8 + 4 * s));
        const uint32_t vb = e.Word(32), pb = e.Word(36), n = e.Word(40);
        if (!e.ok || !GameData_InFile(uint64_t(entries[i]) + 44, uint64_t(n) * 4)) {
            GameData_RefuseChunk("shader %u lies outside the file", i);
            return false;
        }
        r->vertexBlob = vb != 0 ? base + vb : nullptr;
        r->pixelBlob = pb != 0 ? base + pb : nullptr;
        for (uint32_t a = 0; a < n; ++a) r->attributes.push_back(GameData_String(e.Word(44 + 4 * a)));
        if (kind & 0x80000000u) {
            const uint32_t version = e.Word(44 + 4 * n);
            if (version > 0)
                for (uint32_t x = 0; x < 4; ++x) {
                    const uint32_t off = e.Word(48 + 4 * n + 8 * x);
                    r->extensions[x] = {off != 0 ? base + off : nullptr, e.Word(52 + 4 * n + 8 * x)};
                }
        }
        if (!e.ok || GameData_Refused()) {
            GameData_RefuseChunk("shader %u lies outside the file", i);
            return false;
        }
        g_ShaderAssets.Restore(int32_t(i), r->name != nullptr ? r->name : "");
        ShaderRecord& rec = *r;
        g_Shaders[i] = std::move(r);
        if (!ShPrepare(rec) && !rec.hasError) {
            Render_Log("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                       rec.name != nullptr ? rec.name : "");
            rec.hasError = true;
            rec.error = "Invalid shader";
        }
    }
    return true;
}

namespace {

// The device's shaders and constant buffers, then the sampler, uniform and input tables from the
// stage information; 0, or -1 / -2 when the vertex / pixel shader is refused (nothing kept).
int32_t ShBuildObjects(CompiledShader& c)
{
    GpuDevice* device = GR_D3D_Device();
    c.generation = GR_D3D_DeviceGeneration();
    if (device != nullptr) {
        if (device->CreateVertexShader(c.vertex.bytecode.data(), c.vertex.bytecode.size(), &c.vertexShader) != kGpuOk) {
            c.vertexShader = 0;
            return -1;
        }
        if (device->CreatePixelShader(c.pixel.bytecode.data(), c.pixel.bytecode.size(), &c.pixelShader) != kGpuOk) {
            device->Release(c.vertexShader);
            c.vertexShader = c.pixelShader = 0;
            return -2;
        }
        for (ConstantBufferSlot& b : c.buffers) {
            GpuBufferDesc desc;
            desc.size = b.size;
            desc.bind = kGpuBindConstant;
            b.buffer = 0;
            D3D_REPORT(device->CreateBuffer(desc, nullptr, &b.buffer), "GR_D3D_Device->CreateBuffer");
            b.dirty = true;
        }
    }
    for (int stage = 0; stage < 2; ++stage)
        for (const auto& s : (stage == 0 ? c.vertex : c.pixel).samplers)
            c.samplers.push_back({s.name, s.slot, uint8_t(stage)});
    const size_t vertexBuffers = c.vertex.buffers.size();
    for (int stage = 0; stage < 2; ++stage)
        for (const auto& u : (stage == 0 ? c.vertex : c.pixel).uniforms) {
            const uint64_t global = uint64_t(u.buffer) + (stage == 1 ? vertexBuffers : 0);
            if (global >= c.buffers.size()) continue;
            c.uniforms.push_back({u.name, int32_t(global), u.offset, u.size, u.kind, u.columns, u.rows, u.elements});
        }
    for (const auto& in : c.vertex.inputs) c.inputUsages.emplace_back(ShUsageOf(in.semantic), in.index);
    return 0;
}

} // namespace

int32_t CompiledShader_Create(const uint8_t* vertexBlob, const uint8_t* pixelBlob)
{
    auto c = std::make_unique<CompiledShader>();
    if (!ShReadStage(ShFileOffset(vertexBlob), c->vertex)) return -1;
    if (!ShReadStage(ShFileOffset(pixelBlob), c->pixel)) return -2;
    for (int stage = 0; stage < 2; ++stage)
        for (const auto& b : (stage == 0 ? c->vertex : c->pixel).buffers) {
            // No device makes a larger constant buffer: the stage is refused before anything is made.
            if (b.size > kGpuMaxConstantBufferBytes) return stage == 0 ? -1 : -2;
            ConstantBufferSlot slot;
            slot.slot = b.slot;
            slot.size = b.size;
            slot.stage = uint8_t(stage);
            slot.data.assign(b.size, 0);
            c->buffers.push_back(std::move(slot));
        }
    if (const int32_t refused = ShBuildObjects(*c); refused != 0) return refused;
    g_Compiled.push_back(std::move(c));
    return int32_t(g_Compiled.size() - 1);
}

void Shaders_ReleaseAll()
{
    for (auto& c : g_Compiled) {
        if (c == nullptr) continue;
        // Ids made by an earlier device are only forgotten: this one may use them for other objects.
        GpuDevice* device = c->generation == GR_D3D_DeviceGeneration() ? GR_D3D_Device() : nullptr;
        auto release = [&](GpuId& id) {
            if (id != 0 && device != nullptr) device->Release(id);
            id = 0;
        };
        release(c->vertexShader);
        release(c->pixelShader);
        for (ConstantBufferSlot& b : c->buffers) release(b.buffer);
        for (auto& layout : c->layouts) release(layout.second);
        c->layouts.clear();
        c->lastLayout = -1;
        c->samplers.clear();
        c->uniforms.clear();
        c->inputUsages.clear();
        c->released = true;
    }
}

void Shaders_RecreateAll()
{
    if (GR_D3D_Device() == nullptr) return;
    for (auto& c : g_Compiled)
        if (c != nullptr && c->released && ShBuildObjects(*c) == 0) c->released = false;
}

bool CompiledShader::SetUniformData(int32_t handle, const void* data, uint32_t bytes, int32_t shaderKind)
{
    if (handle < 0 || size_t(handle) >= uniforms.size()) return false;
    const ShaderUniform& u = uniforms[size_t(handle)];
    ConstantBufferSlot& b = buffers[size_t(u.buffer)];
    // Everything below stays inside the buffer's CPU copy.
    const uint64_t room = u.offset < b.data.size() ? b.data.size() - u.offset : 0;
    const uint64_t s = std::min<uint64_t>(u.size, room);
    uint8_t* dst = b.data.data() + std::min<size_t>(u.offset, b.data.size());
    const auto* src = static_cast<const uint8_t*>(data);
    const uint32_t c = u.columns, r = u.rows, k = u.kind;
    if (c != 4 && u.elements != 0 && r == 1 && c != 0) {
        const uint32_t width = c * 4, f = bytes / width;
        if (f == 0) {
            Render_Log("Trying to set too little data for shader uniform %s...\n", u.name.c_str());
            return true;
        }
        if (uint64_t(u.size) < uint64_t(f) * 16 + width - 16) {
            Render_Log("Trying to set too much data for shader uniform %s...\n", u.name.c_str());
            return true;
        }
        for (uint32_t i = 0; i < f; ++i)
            if (uint64_t(i) * 16 + width <= s) std::memcpy(dst + i * 16, src + i * width, width);
        const uint32_t left = bytes - f * width;
        if (left > 0 && uint64_t(f) * 16 + left <= s) std::memcpy(dst + f * 16, src + f * width, left);
    } else if (shaderKind == 1 && k == 5 && c == r && (c == 4 || c == 3 || c == 2)) {
        const uint32_t n = c, per = n * n * 4;
        const uint64_t fit = s / (uint64_t(n) * 16);
        const uint64_t count = std::min<uint64_t>(bytes / per, fit);
        for (uint64_t m = 0; m < count; ++m) {
            float in[16], out[16] = {};
            std::memcpy(in, src + m * per, per);
            for (uint32_t row = 0; row < n; ++row)
                for (uint32_t col = 0; col < n; ++col) out[row * 4 + col] = in[col * n + row];
            std::memcpy(dst + m * n * 16, out, n * 16);
        }
    } else {
        std::memcpy(dst, src, size_t(std::min<uint64_t>(bytes, s)));
    }
    b.dirty = true;
    return true;
}

ShaderRecord* Shader_Get(int32_t id)
{
    return id >= 0 && size_t(id) < g_Shaders.size() ? g_Shaders[size_t(id)].get() : nullptr;
}
int32_t Shader_Count() { return int32_t(g_Shaders.size()); }
CompiledShader* CompiledShader_Get(int32_t index)
{
    return index >= 0 && size_t(index) < g_Compiled.size() ? g_Compiled[size_t(index)].get() : nullptr;
}

int32_t Shader_FindByName(const char* name) { return g_ShaderAssets.Find(name); }
bool Shader_Exists(int32_t index) { return g_ShaderAssets.Exists(index); }
const char* Shader_GetName(int32_t index) { return g_ShaderAssets.GetName(index); }
void Shader_ListIds(std::vector<int32_t>& out) { g_ShaderAssets.ListIds(out); }

int32_t Shader_GetUniform(const ShaderRecord* record, const char* name)
{
    const CompiledShader* c = record != nullptr ? CompiledShader_Get(record->compiled) : nullptr;
    if (c == nullptr || name == nullptr) return -1;
    const std::string underscored = std::string("_") + name;
    for (size_t i = 0; i < c->uniforms.size(); ++i)
        if (c->uniforms[i].name == name || c->uniforms[i].name == underscored) return int32_t(i);
    return -1;
}

int32_t Shader_GetSamplerIndex(const ShaderRecord* record, const char* name)
{
    const CompiledShader* c = record != nullptr ? CompiledShader_Get(record->compiled) : nullptr;
    if (c == nullptr || name == nullptr) return -1;
    const std::string prefixed = std::string("sampler__") + name;
    for (const ShaderSampler& s : c->samplers)
        if (s.name == name || s.name == prefixed) return int32_t(s.slot);
    return -1;
}

void Shader_SetPending(ShaderRecord* record)
{
    if (record != g_Pending) g_Pending = record;
    g_ShaderDirty = g_Pending != g_Applied;
}

void Shader_SetDirect(int32_t id)
{
    if (id == -1) {
        Shader_SetPending(nullptr);
    } else if (id < 0 || id >= Shader_Count()) {
        return Code_RaiseError("Illegal shader handle");
    } else if (g_Shaders[size_t(id)] != nullptr && g_Shaders[size_t(id)].get() != g_Pending) {
        Shader_SetPending(g_Shaders[size_t(id)].get());
    }
    if (g_ShaderDirty) Shader_ApplyCurrent();
}

void Shader_ResetDirect()
{
    VertexBuilder_Flush();
    if (g_Pending != nullptr) Shader_SetPending(nullptr);
    if (g_ShaderDirty) Shader_ApplyCurrent();
}

int32_t Shader_GetCurrent() { return g_Pending != nullptr ? g_Pending->id : -1; }
ShaderRecord* Shader_GetApplied() { return g_Applied; }
int32_t Shader_BaseTextureStage() { return g_BaseTextureStage; }

bool Shader_ChangePending() { return g_ShaderDirty; }

void Shader_ApplyCurrent()
{
    VertexBuilder_Flush();
    g_Applied = g_Pending;
    g_ShaderDirty = false;
    if (g_Applied == nullptr) {
        g_BaseTextureStage = 0;
        return;
    }
    g_BaseTextureStage = g_Applied->baseTextureSlot;
    if (g_Applied->hasError) {
        Code_RaiseError("FATAL ERROR in %s Shader compilation\n\nShaderName: %s\n\n\n%s",
                        g_Applied->errorStage == 0 ? "Vertex" : "Fragment",
                        g_Applied->name != nullptr ? g_Applied->name : "", g_Applied->error.c_str());
    }
    ShWriteBuiltins(*g_Applied);
}

bool Shader_SetUniformFVec(int32_t handle, int32_t count, const float* values)
{
    CompiledShader* c = ShAppliedCompiled();
    return c != nullptr && c->SetUniformData(handle, values, uint32_t(std::clamp(count, 0, 4)) * 4, g_Applied->kind);
}

bool Shader_SetUniformIVec(int32_t handle, int32_t count, const int32_t* values)
{
    CompiledShader* c = ShAppliedCompiled();
    return c != nullptr && c->SetUniformData(handle, values, uint32_t(std::clamp(count, 0, 4)) * 4, g_Applied->kind);
}

namespace {
template <typename T> bool ShSetArray(int32_t handle, int32_t count, const T* values, const char* name)
{
    CompiledShader* c = ShAppliedCompiled();
    if (c == nullptr || handle < 0 || size_t(handle) >= c->uniforms.size() || count < 0) return false;
    const ShaderUniform& u = c->uniforms[size_t(handle)];
    const bool tooLarge = uint64_t(count) > uint64_t(u.columns) * u.rows * std::max<uint32_t>(u.elements, 1);
    // The (bounded) write goes ahead before the error, which may end the script.
    const bool written = c->SetUniformData(handle, values, uint32_t(count) * 4, g_Applied->kind);
    if (tooLarge) Code_RaiseError("%s: Array too large for shader", name);
    return written;
}
} // namespace

bool Shader_SetUniformFArray(int32_t handle, int32_t count, const float* values)
{
    return ShSetArray(handle, count, values, "shader_set_uniform_f_array");
}

bool Shader_SetUniformIArray(int32_t handle, int32_t count, const int32_t* values)
{
    return ShSetArray(handle, count, values, "shader_set_uniform_i_array");
}

bool Shader_SetUniformMatrixArray(int32_t handle, int32_t count, const float* matrices)
{
    CompiledShader* c = ShAppliedCompiled();
    return c != nullptr && count >= 0 && c->SetUniformData(handle, matrices, uint32_t(count) * 64, g_Applied->kind);
}

CompiledShader* Shader_AppliedCompiled() { return ShAppliedCompiled(); }

void CompiledShader_CommitConstantBuffers(CompiledShader& shader)
{
    // Fog, lights and alpha test changed while the shader stayed applied reach it before this draw.
    if (g_Applied != nullptr && ShAppliedCompiled() == &shader) {
        const ShStateInputs now = ShCurrentInputs();
        if (!(now == g_WrittenInputs)) {
            g_WrittenInputs = now;
            ShWriteStates(*g_Applied, shader, now);
        }
    }
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    for (ConstantBufferSlot& b : shader.buffers) {
        if (b.buffer == 0) continue;
        if (b.dirty) {
            const GpuRect range{0, 0, int32_t(b.size), 1};
            device->UpdateSubresource(b.buffer, 0, &range, b.data.data(), b.size);
            b.dirty = false;
        }
        device->SetConstantBuffer(b.stage == 1 ? GpuStage::Pixel : GpuStage::Vertex, b.slot, b.buffer);
    }
}

void Shader_WriteMatrices()
{
    if (CompiledShader* c = ShAppliedCompiled()) ShWriteMatrices(*g_Applied, *c);
}
