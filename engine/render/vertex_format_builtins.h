// Vertex formats and vertex buffers as scripts make them: a format is built
// element by element between vertex_format_begin and vertex_format_end; a
// vertex buffer starts empty. Handles are table indices and are never reused.
#pragma once

#include <cstdint>

void VertexFormat_AddFunctions();

// The byte size of a finished format's vertex, or -1 for an unknown format.
int32_t VertexFormat_Stride(int32_t format);
int32_t VertexBuffer_Count();
