// The buffer builtins that reach the renderer: surface pixels into and out of
// script buffers, and script buffers made or filled from vertex buffers.
#include "render/buffer_graphics_builtins.h"

#include <algorithm>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "graphics/texture_table.h"
#include "render/surfaces.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_buffers.h"
#include "render/vertex_formats.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

// The buffer of a reference: outside the table the reference reader reports,
// a free slot inside it reports "Illegal Buffer Index".
IBuffer* GraphicsBufferArg(const RValue* args, int index)
{
    const int32_t slot = Arg_GetRefIndex(args, index, REFTYPE_BUFFER, Buffer_Capacity());
    IBuffer* b = Buffer_Get(slot);
    if (b == nullptr && slot >= 0 && slot < Buffer_Capacity()) Code_RaiseError("Illegal Buffer Index %d", slot);
    return b;
}

int32_t BufferSurfaceArg(const RValue* args, int index)
{
    return Arg_GetRefChecked(args, index, REFTYPE_SURFACE, nullptr, true, true);
}

// The surface of the call, or -1 with "surface does not exist".
int32_t ExistingSurface(const RValue* args, int index)
{
    const int32_t id = BufferSurfaceArg(args, index);
    if (GR_Surface_Exists(id)) return id;
    Code_RaiseError("surface does not exist %d", id);
    return -1;
}

// Appends width x height pixels row by row at the cursor; rows that do not
// fit a buffer that cannot grow are left out.
void AppendRows(IBuffer* b, const std::vector<uint8_t>& pixels, int32_t rowBytes, int32_t rows)
{
    for (int32_t y = 0; y < rows; ++y) {
        if (b->type != BUFFER_GROW && b->Remaining() < rowBytes) continue;
        b->WriteArray(BUFFER_U8, pixels.data() + size_t(y) * size_t(rowBytes), rowBytes);
    }
}

GRTexture* DepthTexture(int32_t surface)
{
    const int32_t index = GR_Surface_GetDepthTexture(surface);
    return index >= 0 ? GR_Texture_GetGPU(index) : nullptr;
}

void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* b = GraphicsBufferArg(args, 0);
    const int32_t surface = ExistingSurface(args, 1);
    if (b == nullptr || surface < 0) return;
    b->Seek(0, Arg_GetInt32(args, 2));
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    if (!GR_Surface_ReadPixels(surface, &width, &height, &pixels)) return;
    const int32_t rowBytes = width * Surface_BytesPerPixel(GR_Surface_GetFormat(surface));
    if (size_t(rowBytes) * size_t(height) > pixels.size()) return;
    AppendRows(b, pixels, rowBytes, height);
}

void F_BufferGetSurfaceDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetBool(result, false);
    IBuffer* b = GraphicsBufferArg(args, 0);
    const int32_t surface = ExistingSurface(args, 1);
    if (b == nullptr || surface < 0) return;
    b->Seek(0, Arg_GetInt32(args, 2));
    GRTexture* depth = DepthTexture(surface);
    if (depth == nullptr) return;
    const int32_t width = GR_Surface_GetWidth(surface), height = GR_Surface_GetHeight(surface);
    const std::vector<uint8_t> values = GR_Texture_ReadPixels(depth, 0, 0, width, height);
    if (values.size() < size_t(width) * size_t(height) * 4) return;
    AppendRows(b, values, width * 4, height);
    Result_SetBool(result, true);
}

// The offset at which a whole surface of rowBytes x rows fits the buffer, or -1.
int64_t FittingOffset(const IBuffer* b, int32_t offset, int64_t bytes)
{
    if (offset < 0 || int64_t(b->size) < int64_t(offset) + bytes) return -1;
    return offset;
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    IBuffer* b = GraphicsBufferArg(args, 0);
    const int32_t surface = ExistingSurface(args, 1);
    if (b == nullptr || surface < 0) return;
    const int32_t width = GR_Surface_GetWidth(surface), height = GR_Surface_GetHeight(surface);
    const int64_t bytes = int64_t(width) * height * Surface_BytesPerPixel(GR_Surface_GetFormat(surface));
    const int64_t at = FittingOffset(b, Arg_GetInt32(args, 2), bytes);
    if (at < 0) return;
    GR_Surface_UploadPixels(surface, b->data + at, width, height);
}

void F_BufferSetSurfaceDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetBool(result, false);
    IBuffer* b = GraphicsBufferArg(args, 0);
    const int32_t surface = ExistingSurface(args, 1);
    if (b == nullptr || surface < 0) return;
    GRTexture* depth = DepthTexture(surface);
    if (depth == nullptr) return;
    const int32_t width = GR_Surface_GetWidth(surface), height = GR_Surface_GetHeight(surface);
    const int64_t at = FittingOffset(b, Arg_GetInt32(args, 2), int64_t(width) * height * 4);
    if (at < 0) return;
    GR_Texture_WriteRect(b->data + at, depth, 0, 0, width, height);
    depth->flags &= ~kTexClearOnBind;
    Result_SetBool(result, true);
}

// ---- From vertex buffers ----

// The checks shared by the vertex-buffer builtins; the record and its format,
// or null with the builtin's message reported.
struct VertexSource {
    const VertexBuffer* buffer = nullptr;
    const VertexFormat* format = nullptr;
    int32_t vertices = 0; // whole vertices the data holds
};

bool ReadVertexSource(const RValue* args, const char* name, const char* missing, const char* frozen, const char* empty,
                      VertexSource* out)
{
    out->buffer = VertexBuffer_Get(Arg_GetRefChecked(args, 0, REFTYPE_VERTEX_BUFFER, nullptr, true, true));
    if (out->buffer == nullptr) {
        Code_RaiseError("%s: %s", name, missing);
        return false;
    }
    if (out->buffer->frozen) {
        Code_RaiseError("%s: %s", name, frozen);
        return false;
    }
    if (out->buffer->vertexCount <= 0 || out->buffer->format == -1) {
        Code_RaiseError("%s: %s", name, empty);
        return false;
    }
    out->format = VertexFormat_Find(uint32_t(out->buffer->format));
    if (out->format != nullptr && out->format->stride > 0)
        out->vertices =
            std::min<int32_t>(out->buffer->vertexCount, int32_t(out->buffer->capacity / uint32_t(out->format->stride)));
    return true;
}

// A new buffer of `count` vertices from `first`: its reference, or -1 reported.
void NewBufferFromVertices(RValue& result, const VertexSource& src, int32_t type, int32_t alignment, int32_t first,
                           int32_t count)
{
    const int64_t bytes = int64_t(count) * src.format->stride;
    const int32_t index = bytes > 0x7FFFFFFF ? -1 : Buffer_Create(int32_t(bytes), type, alignment);
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr || b->size < bytes) {
        if (b != nullptr) Buffer_Free(index);
        return Code_RaiseError("buffer_create_from_vertex_buffer: Error occurred created buffer");
    }
    if (bytes > 0)
        Buffer_CopyMemory(b, src.buffer->data + int64_t(first) * src.format->stride, int32_t(bytes), 0, int32_t(bytes),
                          0, false, false, false);
    (void)VertexBuffer_NeedsConversion();
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_BUFFER, uint32_t(index));
}

void SetBufferRef(RValue& result, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_BUFFER, uint32_t(index));
}

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    constexpr const char* kName = "buffer_create_from_vertex_buffer";
    SetBufferRef(result, -1);
    VertexSource src;
    if (!ReadVertexSource(args, kName, "Specified vertex buffer doesn't exist.",
                          "Can't create buffer from frozen vertex buffer.",
                          "Can't create buffer from empty vertex buffer.", &src))
        return;
    const int32_t type = Arg_GetInt32(args, 1), alignment = Arg_GetInt32(args, 2);
    if (alignment < 1 || alignment > 1024) return Code_RaiseError("%s: Illegal alignment size", kName);
    if (src.format == nullptr) return Code_RaiseError("%s: Can't create buffer from empty vertex buffer.", kName);
    NewBufferFromVertices(result, src, type, alignment, 0, src.vertices);
}

void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    constexpr const char* kName = "buffer_create_from_vertex_buffer_ext";
    SetBufferRef(result, -1);
    VertexSource src;
    if (!ReadVertexSource(args, kName, "Specified vertex buffer doesn't exist.",
                          "Can't create buffer from frozen vertex buffer.",
                          "Can't create buffer from empty vertex buffer.", &src))
        return;
    const int32_t type = Arg_GetInt32(args, 1), alignment = Arg_GetInt32(args, 2);
    if (alignment < 1 || alignment > 1024) return Code_RaiseError("%s: Illegal alignment size", kName);
    const int32_t first = Arg_GetInt32(args, 3);
    int32_t count = Arg_GetInt32(args, 4);
    if (count <= 0) return Code_RaiseError("%s: Specified number of verts invalid.", kName);
    if (first < 0 || first >= src.buffer->vertexCount)
        return Code_RaiseError("%s: Specified start vertex out of range.", kName);
    if (src.format == nullptr) return Code_RaiseError("%s: vertex format is invalid.", kName);
    count = std::min(count, src.vertices - first);
    if (count <= 0) return;
    NewBufferFromVertices(result, src, type, alignment, first, count);
}

void F_BufferCopyFromVertexBuffer(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    constexpr const char* kName = "buffer_copy_from_vertex_buffer";
    VertexSource src;
    if (!ReadVertexSource(args, kName, "Illegal Vertex Buffer Index", "Can't copy from frozen vertex buffer.",
                          "Can't copy from empty vertex buffer.", &src))
        return;
    const int32_t first = Arg_GetInt32(args, 1);
    int32_t count = Arg_GetInt32(args, 2);
    if (count <= 0) return Code_RaiseError("%s: Specified number of verts invalid.", kName);
    if (first < 0 || first >= src.buffer->vertexCount)
        return Code_RaiseError("%s: Specified start vertex out of range.", kName);
    if (src.format == nullptr) return Code_RaiseError("%s: vertex format is invalid.", kName);
    IBuffer* destination = Buffer_Get(Arg_GetRefChecked(args, 3, REFTYPE_BUFFER, nullptr, true, true));
    if (destination == nullptr) return Code_RaiseError("%s: Illegal Destination Buffer Index", kName);
    count = std::min(count, src.vertices - first);
    if (count <= 0) return;
    const int64_t bytes = int64_t(count) * src.format->stride;
    Buffer_CopyMemory(destination, src.buffer->data + int64_t(first) * src.format->stride, int32_t(bytes), 0,
                      int32_t(bytes), std::max(0, Arg_GetInt32(args, 4)), destination->type == BUFFER_GROW,
                      destination->type == BUFFER_WRAP, false);
    (void)VertexBuffer_NeedsConversion();
}

} // namespace

int32_t Surface_BytesPerPixel(int32_t format)
{
    switch (format) {
    case kSurfaceRGBA8:
    case kSurfaceR32Float:
    case 8: return 4;
    case kSurfaceR16Float:
    case kSurfaceRGBA4:
    case kSurfaceRG8: return 2;
    case kSurfaceRGBA16Float: return 8;
    case kSurfaceRGBA32Float: return 16;
    default: return 1;
    }
}

void BufferGraphics_AddFunctions()
{
    Function_Add("buffer_get_surface", F_BufferGetSurface, 3, false);
    Function_Add("buffer_get_surface_depth", F_BufferGetSurfaceDepth, 3, false);
    Function_Add("buffer_set_surface", F_BufferSetSurface, 3, false);
    Function_Add("buffer_set_surface_depth", F_BufferSetSurfaceDepth, 3, false);
    Function_Add("buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3, false);
    Function_Add("buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5, false);
    Function_Add("buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5, false);
}
