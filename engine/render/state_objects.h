// The device-side copy of the render and sampler states: the blend,
// depth-stencil, rasterizer and sampler objects made from them, and the four
// constant buffers of the built-in shaders (matrices, vertex material, lights,
// pixel material). Everything is applied lazily, just before a draw.
// Invariants: an object is remade only when its dirty flag is set; constant
// buffers are written only for fixed-function draws, and their flags stay set
// across user-shader draws so the next fixed-function draw uploads them.
#pragma once

#include <cstdint>

inline constexpr uint32_t kStateDirtyMatrices = 0x1;
inline constexpr uint32_t kStateDirtyBlend = 0x2;
inline constexpr uint32_t kStateDirtyDepthStencil = 0x4;
inline constexpr uint32_t kStateDirtyRasterizer = 0x8;
inline constexpr uint32_t kStateDirtySampler0 = 0x10; // << stage
inline constexpr uint32_t kStateDirtyPixelMaterial = 0x1000;
inline constexpr uint32_t kStateDirtyVertexMaterial = 0x2000;
inline constexpr uint32_t kStateDirtyLights = 0x4000;
inline constexpr uint32_t kStateDirtyAllObjects = 0x3FFE;

// Sizes of the built-in shaders' constant buffers in bytes.
inline constexpr uint32_t kMatrixBufferSize = 192;
inline constexpr uint32_t kVertexMaterialSize = 16;
inline constexpr uint32_t kLightingBufferSize = 528;
inline constexpr uint32_t kPixelMaterialSize = 32;

void StateManager_SetRenderState(int32_t state, uint32_t value);
// Whether the states sent so far let a textured draw in white write its texels
// unchanged: no blending, all channels, no depth, stencil, alpha test, fog or
// lighting, solid fill, no culling.
bool StateManager_WritesTexelsUnchanged();
void StateManager_SetSamplerState(int32_t stage, int32_t state, uint32_t value);
// A texture was bound to (or taken from) a stage; binding marks its sampler dirty.
void StateManager_SetStageBound(int32_t stage, bool bound);
void StateManager_Apply(bool fixedFunction);
int32_t StateManager_CreateSamplers();
void StateManager_Release();
void StateManager_SetDefaults();
void StateManager_SaveState();
void StateManager_RestoreState();
void StateManager_SetDirectionalLight(int32_t light, float dx, float dy, float dz, uint32_t colour);
void StateManager_SetPointLight(int32_t light, float x, float y, float z, float range, uint32_t colour);
void StateManager_EnableLight(int32_t light, bool on);
void StateManager_SetAmbient(uint32_t colour);

// Every object and constant buffer is remade at the next draw (device re-creation).
void StateManager_SetAllDirty();
void StateManager_MarkMatricesDirty();
// The four built-in constant buffers are uploaded and bound again at the next fixed-function draw.
void StateManager_MarkConstantBuffersDirty();
uint32_t StateManager_DirtyFlags();

// The constant buffers' bytes as they are uploaded.
void StateManager_PackMatrices(uint8_t out[kMatrixBufferSize]);
void StateManager_PackVertexMaterial(uint8_t out[kVertexMaterialSize]);
void StateManager_PackLighting(uint8_t out[kLightingBufferSize]);
void StateManager_PackPixelMaterial(uint8_t out[kPixelMaterialSize]);
