// The eight texture stages the pixel shader reads, and pixel transfer between
// textures and the CPU: read-back, depth read and write, rectangle writes and
// uploads, a region copy drawn into the current target; the remembered
// viewport and scissor.
// Invariants: a stage never holds a texture the top render-target level draws
// into (while a surface is set); an empty stage shows the white texture;
// every read-back and write flushes the vertex batch first.
#pragma once

#include <cstdint>
#include <vector>

struct GRTexture;

void GR_SetTexture(int32_t stage, GRTexture* texture);
void GR_SetTextureStage(int32_t stage, GRTexture* texture, bool force);
void GR_ResetTextureStages();
GRTexture* GR_TextureStage(int32_t stage);
// Every stage holding the texture becomes empty (a target bind, a free).
void GR_TextureStages_Unbind(const GRTexture* texture);
void GR_TextureStages_Forget(const GRTexture* texture);
int32_t GR_TextureStages_BindCount();

// Width x height x bytes-per-pixel bytes, zero where the rectangle leaves the
// texture; empty when nothing of it can be read.
std::vector<uint8_t> GR_Texture_ReadPixels(GRTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
std::vector<uint8_t> GR_FrameTarget_ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* format);
// Depth as floats in 0..1, row by row; empty when it cannot be read.
std::vector<float> GR_Texture_ReadDepth(GRTexture* texture);
bool GR_Texture_WriteDepth(const float* depths, GRTexture* texture);
void GR_Texture_WriteRect(const void* pixels, GRTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
bool GR_Texture_UploadRect(GRTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
void GR_Texture_CopyRegion(GRTexture* destination, int32_t x, int32_t y, GRTexture* source, int32_t sx, int32_t sy,
                           int32_t width, int32_t height);

void GR_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_SetViewportAndScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_GetScissor(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Back to empty stages and no remembered rectangles (tests, shut-down).
void GR_TextureStages_Reset();
