// The process-wide vertex batch every draw of the engine goes through. A
// caller reserves n vertices of a primitive kind, texture and format, writes
// them, and goes on; the batch appends while nothing that affects the draw
// changes and submits one draw when something does. Submission copies into a
// ring of dynamic GPU vertex buffers (a fan becomes a triangle list on the
// way) and draws with one of the four built-in shader pairs.
// Invariants: main thread only; a reservation is valid until the next batch
// call; strips and fans are never extended; a ring buffer is rewritten from
// the start only when it was last used in an earlier batch frame.
#pragma once

#include <cstdint>

#include "platform/gpu.h"

struct GRTexture;

// Primitive kinds; any other value draws as a point list.
inline constexpr int32_t kPrimitivePointList = 1, kPrimitiveLineList = 2, kPrimitiveLineStrip = 3,
                         kPrimitiveTriangleList = 4, kPrimitiveTriangleStrip = 5, kPrimitiveTriangleFan = 6;
// The built-in layouts, named by their stride: {x, y, z, colour}, {u, v, colour, x, y, z},
// {x, y, z, nx, ny, nz, colour, u, v}.
inline constexpr uint32_t kFormatColour = 16, kFormatTextured = 24, kFormatNormal = 36;

struct BatchVertex16 {
    float x, y, z;
    uint32_t colour;
};
struct BatchVertex24 {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
struct BatchVertex36 {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// Room for n vertices; the caller writes exactly n there before the next batch call.
void* VertexBuilder_Begin(int32_t kind, GRTexture* texture, uint32_t formatId, int32_t n);
// Submits what is pending; always ends by sending dirty render states.
void VertexBuilder_Flush();
// Takes back the last n reserved vertices.
void VertexBuilder_Unreserve(int32_t n);
int32_t VertexBuilder_GetMaxVertices();
int32_t VertexBuilder_GetMaxBytes();
bool VertexBuilder_CanDrawKindFromBuffer(int32_t kind);
bool VertexBuilder_GPUBuffersPersist();
// The stride of a format id: 16, 24, 36, a script format's stride, or 1 (with a
// console message) for a script id that names no format.
int32_t VertexBuilder_Stride(uint32_t formatId);
// Draws count vertices of `buffer` from byteOffset with the shaders and layout for the format.
void VertexBuilder_DrawPrimitives(int32_t kind, int32_t count, uint32_t byteOffset, uint32_t formatId, GpuId buffer);

// A GPU vertex buffer: the batch's ring buffers (flags 2) and frozen vertex buffers.
struct GPUVertexBuffer {
    GPUVertexBuffer* next = nullptr;
    uint32_t flags = 0;
    GpuId buffer = 0;
    uint32_t formatId = 0;
    int32_t stride = 0;
    int32_t bytesUsed = 0;
    int32_t byteSize = 0;
    uint64_t lastUse = 0;

    // Bit 2 of flags: dynamic with CPU writes; otherwise default usage.
    bool Create(uint32_t formatId, int32_t count, uint32_t flags);
    void Upload(const void* data, int32_t bytes);
    void Release();
};
// Flushes, binds the texture and draws a range straight from a GPU buffer; nothing without one.
void VertexBuilder_DrawBuffer(int32_t kind, int32_t count, uint32_t byteOffset, uint32_t formatId, GRTexture* texture,
                              GPUVertexBuffer* buffer);

// Frame and device life cycle.
void VertexBuilder_EndFrame();
void VertexBuilder_CreateDeviceObjects();
void VertexBuilder_ReleaseDeviceObjects();
// Back to the start-up state: device objects released, nothing pending, no
// staging and no sink.
void VertexBuilder_Reset();
// A flushed or freed texture stops being the batch's texture.
void VertexBuilder_ForgetTexture(const GRTexture* texture);
// A deleted script format: its cached input layouts go.
void VertexBuilder_ForgetFormat(uint32_t formatId);

// The counters the debug overlay shows: Begin calls and batches drawn.
int32_t VertexBuilder_BeginCount();
int32_t VertexBuilder_BatchCount();
void VertexBuilder_ResetCounters();
uint64_t VertexBuilder_Frame();
int32_t VertexBuilder_RingSize();
int32_t VertexBuilder_StagingCapacity();

// Sees every submitted batch as it was requested (before fan conversion), with or
// without a device; null removes it.
using VertexBatchSink = void (*)(int32_t kind, GRTexture* texture, uint32_t formatId, const uint8_t* vertices,
                                 int32_t count);
void VertexBuilder_SetSink(VertexBatchSink sink);
