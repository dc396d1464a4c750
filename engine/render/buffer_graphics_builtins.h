// Buffer builtins over the renderer's surfaces and the vertex buffers:
// buffer_get_surface and kin, and buffers made or filled from vertex buffers.
#pragma once

#include <cstdint>

void BufferGraphics_AddFunctions();
// Bytes per pixel of a surface format (1 for formats not listed).
int32_t Surface_BytesPerPixel(int32_t format);
