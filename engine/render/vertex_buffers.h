// Script vertex buffers: blocks of vertices written element by element against
// a vertex format, optionally frozen into a GPU vertex buffer, and submitted
// to the vertex batch (or drawn straight from the GPU buffer when frozen).
// A buffer's index is its slot in the table; the table starts with 32 slots
// and doubles when full; deleted slots are reused lowest first.
// Invariants: `used` <= `capacity`; a frozen buffer has no data and a GPU
// buffer; `writingFormat` is -1 outside vertex_begin .. vertex_end.
// Main thread only.
#pragma once

#include <cstdint>

struct GPUVertexBuffer;
struct GRTexture;
struct RValue;
struct VertexFormat;

struct VertexBuffer {
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
    uint32_t elementsInVertex = 0;
    uint32_t elementsPerVertex = 0;
    uint32_t writtenMask = 0;
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t writingFormat = -1;
    int32_t format = -1;
    VertexFormat* writingFormatRecord = nullptr;
    GPUVertexBuffer* gpuBuffer = nullptr;

    // The capacity becomes exactly `bytes`, new bytes zero; false (nothing
    // changed) when the memory cannot be had.
    bool Resize(uint32_t bytes);
    // Ends the buffer with the format and vertex count (the copies' ending).
    void EndWith(const VertexFormat* fmt, int32_t vertices);
};

// A new buffer of `size` zero bytes in the first free slot; -1 when the
// memory cannot be had.
int32_t VertexBuffer_Create(uint32_t size);
VertexBuffer* VertexBuffer_Get(int32_t index);
int32_t VertexBuffer_TableSize();
// 0, or -1 when no GPU buffer could be made (the buffer stays unfrozen).
int32_t VertexBuffer_Freeze(VertexBuffer* buffer);
// Frees every GPU buffer (graphics shut-down); records and flags stay.
void VertexBuffer_ReleaseAllGPUBuffers();
// Deletes every buffer and empties the table (game end, tests).
void VertexBuffers_FreeAll();
// Vertex data copied between buffers never needs its byte order changed here.
inline bool VertexBuffer_NeedsConversion() { return false; }

// The 27 vertex builtins, in their order.
void VertexBuilder_AddFunctions();
// Installs the validating writers (true) or the fast ones (release mode).
void Vertex_InstallWriters(bool validating);

// Entries for compiled scripts: no checks beyond what the fast writers make.
void Vertex_BeginDirect(int32_t buffer, int32_t formatId);
void Vertex_EndDirect(int32_t buffer);
void Vertex_PositionDirect(int32_t buffer, float x, float y);
void Vertex_Position3DDirect(int32_t buffer, float x, float y, float z);
void Vertex_NormalDirect(int32_t buffer, float nx, float ny, float nz);
void Vertex_ColourDirect(int32_t buffer, uint32_t colour, float alpha);
void Vertex_ArgbDirect(int32_t buffer, uint32_t argb);
void Vertex_TexcoordDirect(int32_t buffer, float u, float v);
void Vertex_Float2Direct(int32_t buffer, float f1, float f2);
void Vertex_SubmitDirect(int32_t buffer, int32_t kind, const RValue* texture, int32_t first, int32_t count);

// The texture a script texture value names: a texture index the table accepts, or the address
// of a page entry the engine handed out (a sprite frame, the fallback image), whose page is then
// taken; false (nothing stored) for any other value, with `pageAbsent` set when it was such a
// page entry whose page the table does not accept.
bool Texture_FromScriptValue(int64_t value, GRTexture** texture, float* texelWidth, float* texelHeight,
                             bool* pageAbsent);
