// State objects and the built-in shaders' constant buffers (see state_objects.h).
#include "render/state_objects.h"

#include <cstring>
#include <limits>

#include "platform/gpu.h"
#include "render/gpu_device.h"
#include "render/matrices.h"

namespace {

struct Light {
    int32_t kind = 0; // 0 directional, 1 point
    bool enabled = false;
    float posdir[3] = {};
    float range = 0;
    float colour[4] = {};
};

struct SamplerValues {
    uint32_t magFilter = 1, minFilter = 1, mipFilter = 1, addressU = 1, addressV = 1;
    float minLod = 0, maxLod = 16, bias = 0;
    uint32_t maxAnisotropy = 16;
};

struct Values {
    uint32_t srcBlend = 2, dstBlend = 1, srcBlendAlpha = 2, dstBlendAlpha = 1, blendOp = 0, blendOpAlpha = 0;
    uint32_t writeMask = 15;
    bool blendEnable = false;
    bool depthEnable = true;
    uint32_t depthFunc = 4;
    bool depthWrite = true;
    bool lighting = true;
    uint32_t cull = 0, fill = 3;
    SamplerValues samplers[8];
    bool alphaTest = false;
    uint32_t alphaRef = 0;
    bool fog = false;
    uint32_t fogColour = 0;
    float fogStart = 0, fogEnd = 1;
    bool stencilEnable = false;
    uint32_t stencilRef = 0, stencilReadMask = 0xFF, stencilWriteMask = 0xFF;
    uint32_t stencilFail = 1, stencilDepthFail = 1, stencilPass = 1, stencilFunc = 8;
};

struct Cache {
    uint32_t dirty = kStateDirtyAllObjects;
    GpuId blend = 0, raster = 0, depth = 0;
    GpuId samplers[8] = {};
    GpuId buffers[4] = {}; // matrices, vertex material, lights, pixel material
    Values values;
    Values saved;
    bool bound[8] = {};
    Light lights[8];
    float ambient[4] = {0, 0, 0, 1};
};

Cache g_c;

float FloatOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

uint8_t ColourFactor(uint32_t code)
{
    return (code >= 2 && code <= 11) || code == 14 || code == 15 ? uint8_t(code) : 1;
}

uint8_t AlphaFactor(uint32_t code)
{
    switch (code) {
    case 2: return 2;
    case 3:
    case 5: return 5;
    case 4:
    case 6: return 6;
    case 7:
    case 9: return 7;
    case 8:
    case 10: return 8;
    case 11:
    case 14:
    case 15: return uint8_t(code);
    default: return 1;
    }
}

// Render-state equations (0 add, 1 reverse subtract, 2 subtract, 3 min, 4 max) in the device's numbering.
uint8_t BlendOperation(uint32_t op)
{
    switch (op) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 4;
    case 4: return 5;
    default: return 1;
    }
}

uint8_t ComparisonOf(uint32_t c) { return c >= 1 && c <= 7 ? uint8_t(c) : 8; }
uint8_t StencilOpOf(uint32_t op) { return op >= 2 && op <= 8 ? uint8_t(op) : 1; }

void ColourOf(uint32_t bgr, float out[4])
{
    out[0] = float(bgr & 0xFF) / 255.0f;
    out[1] = float((bgr >> 8) & 0xFF) / 255.0f;
    out[2] = float((bgr >> 16) & 0xFF) / 255.0f;
    out[3] = 1.0f;
}

void Put(uint8_t* out, size_t offset, const void* data, size_t size) { std::memcpy(out + offset, data, size); }
void PutI(uint8_t* out, size_t offset, int32_t v) { Put(out, offset, &v, 4); }
void PutF(uint8_t* out, size_t offset, float v) { Put(out, offset, &v, 4); }

struct BufferSpec {
    uint32_t flag;
    uint32_t size;
    GpuStage stage;
    uint32_t slot;
    void (*pack)(uint8_t*);
};

const BufferSpec kBuffers[4] = {
    {kStateDirtyMatrices, kMatrixBufferSize, GpuStage::Vertex, 0, StateManager_PackMatrices},
    {kStateDirtyVertexMaterial, kVertexMaterialSize, GpuStage::Vertex, 1, StateManager_PackVertexMaterial},
    {kStateDirtyLights, kLightingBufferSize, GpuStage::Vertex, 2, StateManager_PackLighting},
    {kStateDirtyPixelMaterial, kPixelMaterialSize, GpuStage::Pixel, 0, StateManager_PackPixelMaterial},
};

void UploadConstantBuffers(GpuDevice& device)
{
    // Applied in the order matrices, vertex material, lights, pixel material.
    for (int i = 0; i < 4; ++i) {
        const BufferSpec& spec = kBuffers[i];
        if ((g_c.dirty & spec.flag) == 0) continue;
        if (g_c.buffers[i] == 0) {
            GpuBufferDesc desc;
            desc.size = spec.size;
            desc.bind = kGpuBindConstant;
            const GpuResult hr = device.CreateBuffer(desc, nullptr, &g_c.buffers[i]);
            D3D_REPORT(hr, "GR_D3D_Device->CreateBuffer");
            if (Gpu_Failed(hr)) continue;
        }
        uint8_t bytes[kLightingBufferSize] = {};
        spec.pack(bytes);
        device.UpdateSubresource(g_c.buffers[i], 0, nullptr, bytes, 0);
        device.SetConstantBuffer(spec.stage, spec.slot, g_c.buffers[i]);
    }
}

void MakeBlend(GpuDevice& device)
{
    device.Release(g_c.blend);
    g_c.blend = 0;
    const Values& v = g_c.values;
    GpuBlendDesc d;
    d.enable = v.blendEnable;
    d.srcColour = ColourFactor(v.srcBlend);
    d.dstColour = ColourFactor(v.dstBlend);
    d.colourOp = BlendOperation(v.blendOp);
    d.srcAlpha = AlphaFactor(v.srcBlendAlpha);
    d.dstAlpha = AlphaFactor(v.dstBlendAlpha);
    d.alphaOp = BlendOperation(v.blendOpAlpha);
    d.writeMask = uint8_t(v.writeMask & 0xF);
    const GpuResult hr = device.CreateBlendState(d, &g_c.blend);
    D3D_REPORT(hr, "GR_D3D_Device->CreateBlendState");
    if (Gpu_Failed(hr)) return;
    const float factor[4] = {0, 0, 0, 0};
    device.SetBlendState(g_c.blend, factor, 0xFFFFFFFFu);
}

void MakeDepthStencil(GpuDevice& device)
{
    device.Release(g_c.depth);
    g_c.depth = 0;
    const Values& v = g_c.values;
    GpuDepthStencilDesc d;
    d.depthEnable = v.depthEnable;
    d.depthWrite = v.depthWrite;
    d.depthFunc = ComparisonOf(v.depthFunc);
    d.stencilEnable = v.stencilEnable;
    d.readMask = uint8_t(v.stencilReadMask);
    d.writeMask = uint8_t(v.stencilWriteMask);
    d.front = {StencilOpOf(v.stencilFail), StencilOpOf(v.stencilDepthFail), StencilOpOf(v.stencilPass),
               ComparisonOf(v.stencilFunc)};
    d.back = d.front;
    const GpuResult hr = device.CreateDepthStencilState(d, &g_c.depth);
    D3D_REPORT(hr, "GR_D3D_Device->CreateDepthStencilState");
    if (!Gpu_Failed(hr)) device.SetDepthStencilState(g_c.depth, v.stencilRef);
}

void MakeRasterizer(GpuDevice& device)
{
    device.Release(g_c.raster);
    g_c.raster = 0;
    const Values& v = g_c.values;
    GpuRasterizerDesc d;
    d.wireframe = v.fill == 1 || v.fill == 2;
    d.cull = v.cull == 1 ? GpuCull::Front : v.cull == 2 ? GpuCull::Back : GpuCull::None;
    d.frontClockwise = true;
    d.depthClip = true;
    d.scissor = true;
    d.multisample = false;
    const GpuResult hr = device.CreateRasterizerState(d, &g_c.raster);
    D3D_REPORT(hr, "GR_D3D_Device->CreateRasterizerState");
    if (!Gpu_Failed(hr)) device.SetRasterizerState(g_c.raster);
}

} // namespace

bool StateManager_WritesTexelsUnchanged()
{
    const Values& v = g_c.values;
    return !v.blendEnable && v.writeMask == 15 && !v.depthEnable && v.fill == 3 && v.cull == 0 && !v.alphaTest &&
           !v.fog && !v.lighting && !v.stencilEnable;
}

void StateManager_SetRenderState(int32_t state, uint32_t value)
{
    Values& v = g_c.values;
    switch (state) {
    case 1:
        v.depthEnable = value != 0;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 2:
        v.fill = value;
        g_c.dirty |= kStateDirtyRasterizer;
        break;
    case 4:
        v.depthWrite = value != 0;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 5:
        v.alphaTest = value != 0;
        g_c.dirty |= kStateDirtyPixelMaterial;
        break;
    case 6:
        v.srcBlend = value;
        g_c.dirty |= kStateDirtyBlend;
        break;
    case 7:
        v.dstBlend = value;
        g_c.dirty |= kStateDirtyBlend;
        break;
    case 8:
        v.cull = value;
        g_c.dirty |= kStateDirtyRasterizer;
        break;
    case 9:
        v.depthFunc = value;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 10:
        v.alphaRef = value;
        g_c.dirty |= kStateDirtyPixelMaterial;
        break;
    case 12:
        v.blendEnable = value != 0;
        g_c.dirty |= kStateDirtyBlend;
        break;
    case 13:
        v.fog = value != 0;
        g_c.dirty |= kStateDirtyPixelMaterial | kStateDirtyVertexMaterial;
        break;
    case 15:
        v.fogColour = value;
        g_c.dirty |= kStateDirtyPixelMaterial;
        break;
    case 17:
        v.fogStart = FloatOf(value);
        g_c.dirty |= kStateDirtyVertexMaterial;
        break;
    case 18:
        v.fogEnd = FloatOf(value);
        g_c.dirty |= kStateDirtyVertexMaterial;
        break;
    case 21:
        v.lighting = value != 0;
        g_c.dirty |= kStateDirtyVertexMaterial;
        break;
    case 24:
        v.writeMask = value;
        g_c.dirty |= kStateDirtyBlend;
        break;
    case 25:
        v.stencilEnable = value != 0;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 26:
        v.stencilFail = value;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 27:
        v.stencilDepthFail = value;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 28:
        v.stencilPass = value;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 29:
        v.stencilFunc = value;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 30:
        v.stencilRef = value;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 31:
        v.stencilReadMask = value;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 32:
        v.stencilWriteMask = value;
        g_c.dirty |= kStateDirtyDepthStencil;
        break;
    case 34:
        v.srcBlendAlpha = value;
        g_c.dirty |= kStateDirtyBlend;
        break;
    case 35:
        v.dstBlendAlpha = value;
        g_c.dirty |= kStateDirtyBlend;
        break;
    case 36:
        v.blendOp = value;
        g_c.dirty |= kStateDirtyBlend;
        break;
    case 37:
        v.blendOpAlpha = value;
        g_c.dirty |= kStateDirtyBlend;
        break;
    default: break;
    }
}

void StateManager_SetSamplerState(int32_t stage, int32_t state, uint32_t value)
{
    if (stage < 0 || stage > 7 || state < 0 || state > 8) return;
    SamplerValues& s = g_c.values.samplers[stage];
    switch (state) {
    case 0: s.magFilter = value; break;
    case 1: s.minFilter = value; break;
    case 2: s.addressU = value; break;
    case 3: s.addressV = value; break;
    case 4: s.mipFilter = value; break;
    case 5: s.minLod = FloatOf(value); break;
    case 6: s.maxLod = FloatOf(value); break;
    case 7: s.bias = FloatOf(value); break;
    case 8: s.maxAnisotropy = value; break;
    default: break;
    }
    if (g_c.bound[stage]) g_c.dirty |= kStateDirtySampler0 << stage;
}

void StateManager_SetStageBound(int32_t stage, bool bound)
{
    if (stage < 0 || stage > 7) return;
    g_c.bound[stage] = bound;
    if (bound) g_c.dirty |= kStateDirtySampler0 << stage;
}

void StateManager_Apply(bool fixedFunction)
{
    if (g_c.dirty == 0) return;
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return;
    if (fixedFunction) UploadConstantBuffers(*device);
    if (g_c.dirty & kStateDirtyBlend) MakeBlend(*device);
    if (g_c.dirty & kStateDirtyDepthStencil) MakeDepthStencil(*device);
    if (g_c.dirty & kStateDirtyRasterizer) MakeRasterizer(*device);
    if (g_c.dirty & 0xFF0) {
        const int32_t n = StateManager_CreateSamplers();
        if (n > 0) device->SetSamplers(0, uint32_t(n), g_c.samplers);
    }
    const uint32_t buffers =
        kStateDirtyMatrices | kStateDirtyPixelMaterial | kStateDirtyVertexMaterial | kStateDirtyLights;
    g_c.dirty = fixedFunction ? 0 : g_c.dirty & buffers;
}

int32_t StateManager_CreateSamplers()
{
    GpuDevice* device = GR_D3D_Device();
    int32_t highest = -1;
    for (int32_t stage = 0; stage < 8; ++stage) {
        if ((g_c.dirty & (kStateDirtySampler0 << stage)) == 0) continue;
        if (device != nullptr) {
            device->Release(g_c.samplers[stage]);
            g_c.samplers[stage] = 0;
            const SamplerValues& s = g_c.values.samplers[stage];
            GpuSamplerDesc d;
            d.anisotropic = s.mipFilter == 2;
            d.minLinear = s.minFilter == 1;
            d.magLinear = s.magFilter == 1;
            d.mipLinear = s.mipFilter == 1;
            d.wrapU = s.addressU == 0;
            d.wrapV = s.addressV == 0;
            d.mipBias = s.bias;
            d.maxAnisotropy = s.maxAnisotropy;
            d.minLod = s.minLod;
            d.maxLod = GR_D3D_FeatureLevel() <= kGpuLevel9_3 ? std::numeric_limits<float>::max() : s.maxLod;
            D3D_REPORT(device->CreateSamplerState(d, &g_c.samplers[stage]), "");
        }
        g_c.dirty &= ~(kStateDirtySampler0 << stage);
        highest = stage;
    }
    return highest + 1;
}

void StateManager_Release()
{
    GpuDevice* device = GR_D3D_Device();
    GpuId* objects[] = {&g_c.blend, &g_c.raster, &g_c.depth};
    for (GpuId* id : objects) {
        if (device != nullptr) device->Release(*id);
        *id = 0;
    }
    for (GpuId& id : g_c.samplers) {
        if (device != nullptr) device->Release(id);
        id = 0;
    }
    for (GpuId& id : g_c.buffers) {
        if (device != nullptr) device->Release(id);
        id = 0;
    }
}

void StateManager_SetDefaults()
{
    Values v;
    v.srcBlend = v.srcBlendAlpha = 2;
    v.dstBlend = v.dstBlendAlpha = 1;
    v.cull = 0;
    v.fill = 3;
    v.depthEnable = true;
    v.blendEnable = false;
    v.lighting = true;
    g_c.values = v;
    g_c.dirty |= kStateDirtyAllObjects;
}

void StateManager_SaveState() { g_c.saved = g_c.values; }

void StateManager_RestoreState()
{
    g_c.values = g_c.saved;
    g_c.dirty |= kStateDirtyAllObjects;
}

void StateManager_SetDirectionalLight(int32_t light, float dx, float dy, float dz, uint32_t colour)
{
    if (light < 0 || light > 7) return;
    Light& l = g_c.lights[light];
    l.kind = 0;
    l.posdir[0] = dx;
    l.posdir[1] = dy;
    l.posdir[2] = dz;
    ColourOf(colour, l.colour);
    g_c.dirty |= kStateDirtyLights;
}

void StateManager_SetPointLight(int32_t light, float x, float y, float z, float range, uint32_t colour)
{
    if (light < 0 || light > 7) return;
    Light& l = g_c.lights[light];
    l.kind = 1;
    l.posdir[0] = x;
    l.posdir[1] = y;
    l.posdir[2] = z;
    l.range = range;
    ColourOf(colour, l.colour);
    g_c.dirty |= kStateDirtyLights;
}

void StateManager_EnableLight(int32_t light, bool on)
{
    if (light < 0 || light > 7) return;
    g_c.lights[light].enabled = on;
    g_c.dirty |= kStateDirtyLights;
}

void StateManager_SetAmbient(uint32_t colour)
{
    ColourOf(colour, g_c.ambient);
    g_c.dirty |= kStateDirtyLights;
}

void StateManager_SetAllDirty() { g_c.dirty |= kStateDirtyAllObjects | kStateDirtyMatrices; }
void StateManager_MarkMatricesDirty() { g_c.dirty |= kStateDirtyMatrices; }
void StateManager_MarkConstantBuffersDirty()
{
    g_c.dirty |= kStateDirtyMatrices | kStateDirtyPixelMaterial | kStateDirtyVertexMaterial | kStateDirtyLights;
}
uint32_t StateManager_DirtyFlags() { return g_c.dirty; }

void StateManager_PackMatrices(uint8_t out[kMatrixBufferSize])
{
    const Mat4& world = GR_Matrix_Get(MatrixKind::World);
    Mat4 worldView, wvp;
    Mat4_Multiply(&worldView, world, GR_Matrix_Get(MatrixKind::View));
    Mat4_Multiply(&wvp, worldView, GR_Matrix_Get(MatrixKind::Projection));
    Put(out, 0, world.m, 64);
    Put(out, 64, worldView.m, 64);
    Put(out, 128, wvp.m, 64);
}

void StateManager_PackVertexMaterial(uint8_t out[kVertexMaterialSize])
{
    const Values& v = g_c.values;
    const float range = v.fogEnd - v.fogStart;
    PutI(out, 0, v.lighting ? 1 : 0);
    PutI(out, 4, v.fog ? 1 : 0);
    PutF(out, 8, v.fogStart);
    PutF(out, 12, range > 0 ? 1.0f / range : 1.0f);
}

void StateManager_PackLighting(uint8_t out[kLightingBufferSize])
{
    static const float kNone[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    Put(out, 0, g_c.ambient, 16);
    for (int32_t i = 0; i < 8; ++i) {
        Put(out, 16 + size_t(i) * 32, kNone, 32);
        Put(out, 272 + size_t(i) * 32, kNone, 32);
        const Light& l = g_c.lights[i];
        if (!l.enabled) continue;
        const size_t at = (l.kind == 0 ? 16 : 272) + size_t(i) * 32;
        Put(out, at, l.posdir, 12);
        PutF(out, at + 12, l.range);
        Put(out, at + 16, l.colour, 16);
    }
}

void StateManager_PackPixelMaterial(uint8_t out[kPixelMaterialSize])
{
    const Values& v = g_c.values;
    std::memset(out, 0, kPixelMaterialSize);
    float fog[4];
    ColourOf(v.fogColour, fog);
    PutI(out, 0, v.fog ? 1 : 0);
    Put(out, 4, fog, 12);
    PutI(out, 16, v.alphaTest ? 1 : 0);
    PutF(out, 20, float(v.alphaRef) / 255.0f);
}
