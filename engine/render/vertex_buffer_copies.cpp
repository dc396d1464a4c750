// Raw vertex bytes into vertex buffers: new buffers from script buffers, and
// updates of part of a buffer from a script buffer or another vertex buffer.
// Bytes move unchanged; each copy leaves the destination ended with a known
// format and a vertex count that covers what was written.
#include <algorithm>
#include <cstring>

#include "data/buffer.h"
#include "data/buffer_memory_copy.h"
#include "data/buffer_table.h"
#include "render/vertex_buffers.h"
#include "render/vertex_formats.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

void VertexBuffer_AddCopyFunctions();

namespace {

constexpr int64_t kMaxVertexBytes = 0x80000000ll; // past this an update is refused

IBuffer* ScriptBufferArg(const RValue* args, int index)
{
    return Buffer_Get(Arg_GetRefChecked(args, index, REFTYPE_BUFFER, nullptr, true, true));
}

int32_t VertexBufferArg(const RValue* args, int index)
{
    return Arg_GetRefChecked(args, index, REFTYPE_VERTEX_BUFFER, nullptr, true, true);
}

const VertexFormat* FormatArg(const RValue* args, int index)
{
    return VertexFormat_Find(uint32_t(Arg_GetRefChecked(args, index, REFTYPE_VERTEX_FORMAT, nullptr, true, true)));
}

void SetVertexRef(RValue& result, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_VERTEX_BUFFER, uint32_t(index));
}

bool FormatsEqual(const VertexFormat& a, const VertexFormat& b)
{
    if (a.elements.size() != b.elements.size()) return false;
    for (size_t i = 0; i < a.elements.size(); ++i) {
        const VertexElement &x = a.elements[i], &y = b.elements[i];
        if (x.offset != y.offset || x.type != y.type || x.usage != y.usage || x.bit != y.bit) return false;
    }
    return true;
}

// Whether a byte position falls on a component of one of the format's elements.
bool AlignedToElement(const VertexFormat& f, int64_t position)
{
    if (f.stride <= 0) return false;
    const int64_t r = int64_t(uint64_t(position) % uint64_t(f.stride));
    for (const VertexElement& e : f.elements) {
        const int32_t size = VertexElement_Size(e.type);
        if (r >= e.offset && r < e.offset + size && (r - e.offset) % 4 == 0) return true;
    }
    return false;
}

// Fills a new record from a script buffer: the whole used part (offset 0 and a
// negative count) or `count` vertices from `offset`.
bool FillFromBuffer(VertexBuffer* v, const IBuffer* b, const VertexFormat* f, int32_t offset, int32_t count)
{
    const int32_t stride = std::max(f->stride, 1);
    int32_t vertices = 0;
    uint32_t bytes = 0;
    if (offset == 0 && count < 0) {
        bytes = uint32_t(std::max(b->usedSize, 0));
        if (!v->Resize(bytes)) return false;
        if (bytes != 0) std::memcpy(v->data, b->data, bytes);
        vertices = int32_t(bytes / uint32_t(stride));
    } else {
        bytes = uint32_t(int64_t(stride) * count);
        if (!v->Resize(bytes)) return false;
        if (bytes != 0)
            Buffer_CopyOut(v->data, int32_t(bytes), b->data, b->size, offset, int32_t(bytes), b->type == BUFFER_WRAP);
        vertices = count;
    }
    v->used = bytes;
    v->EndWith(f, vertices);
    return true;
}

void F_CreateFromBuffer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetVertexRef(result, -1);
    if (argc != 2) return Code_RaiseError("vertex_create_buffer_from_buffer: Illegal argument count");
    const IBuffer* b = ScriptBufferArg(args, 0);
    if (b == nullptr) return Code_RaiseError("vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    const VertexFormat* f = FormatArg(args, 1);
    if (f == nullptr) return Code_RaiseError("vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
    const int32_t index = VertexBuffer_Create(uint32_t(std::max(256, b->usedSize)));
    VertexBuffer* v = VertexBuffer_Get(index);
    if (v == nullptr) return Code_RaiseError("vertex_create_buffer_from_buffer: could not create vertex buffer");
    if (!FillFromBuffer(v, b, f, 0, -1))
        return Code_RaiseError("vertex_create_buffer_from_buffer: could not create vertex buffer");
    (void)VertexBuffer_NeedsConversion();
    SetVertexRef(result, index);
}

// A negative count with a non-zero offset, or a size past 2^31, is refused.
void F_CreateFromBufferExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    SetVertexRef(result, -1);
    if (argc != 4) return Code_RaiseError("vertex_create_buffer_from_buffer_ext: Illegal argument count");
    const IBuffer* b = ScriptBufferArg(args, 0);
    if (b == nullptr) return Code_RaiseError("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists");
    const VertexFormat* f = FormatArg(args, 1);
    if (f == nullptr)
        return Code_RaiseError("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
    const int32_t offset = Arg_GetInt32(args, 2), count = Arg_GetInt32(args, 3);
    const bool whole = offset == 0 && count < 0;
    const int64_t bytes = whole ? std::max(256, b->usedSize) : int64_t(f->stride) * count;
    if (!whole && (count < 0 || bytes >= kMaxVertexBytes))
        return Code_RaiseError("vertex_create_buffer_from_buffer_ext: vertex count out of range");
    const int32_t index = VertexBuffer_Create(uint32_t(bytes));
    VertexBuffer* v = VertexBuffer_Get(index);
    if (v == nullptr) return Code_RaiseError("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
    if (!FillFromBuffer(v, b, f, offset, count))
        return Code_RaiseError("vertex_create_buffer_from_buffer_ext: could not create vertex buffer");
    (void)VertexBuffer_NeedsConversion();
    SetVertexRef(result, index);
}

// Grows the destination to hold `end` bytes, copies, and ends it with its
// format, the vertex count covering the end.
bool WriteInto(VertexBuffer* v, const VertexFormat* f, int64_t at, const uint8_t* from, int64_t bytes)
{
    const int64_t end = at + bytes;
    if (v->capacity < end && !v->Resize(uint32_t(end))) return false;
    std::memmove(v->data + at, from, size_t(bytes));
    v->used = std::max<uint32_t>(v->used, uint32_t(end));
    v->EndWith(f, std::max<int32_t>(v->vertexCount, int32_t(end / std::max(f->stride, 1))));
    (void)VertexBuffer_NeedsConversion();
    return true;
}

void F_UpdateFromBuffer(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 3 || argc > 5) return Code_RaiseError("vertex_update_buffer_from_buffer: Illegal argument count");
    VertexBuffer* v = VertexBuffer_Get(VertexBufferArg(args, 0));
    if (v == nullptr) return Code_RaiseError("vertex_update_buffer_from_buffer: Vertex Buffer index is out of range");
    const int32_t dest = Arg_GetInt32(args, 1);
    if (dest < 0)
        return Code_RaiseError("vertex_update_buffer_from_buffer: destination offset must be a positive number");
    const IBuffer* b = ScriptBufferArg(args, 2);
    if (b == nullptr) return Code_RaiseError("vertex_update_buffer_from_buffer: specified buffer doesn't exists");
    const int32_t src = argc >= 4 ? Arg_GetInt32(args, 3) : 0;
    if (src < 0) return Code_RaiseError("vertex_update_buffer_from_buffer: source offset must be a positive number");
    if (v->frozen) return Code_RaiseError("vertex_update_buffer_from_buffer: cannot update a frozen vertex buffer");
    const VertexFormat* f = v->format == -1 ? nullptr : VertexFormat_Find(uint32_t(v->format));
    if (f == nullptr) return Code_RaiseError("vertex_update_buffer_from_buffer: unknown vertex buffer format");
    int64_t n = b->usedSize;
    if (argc == 5 && Arg_GetInt32(args, 4) >= 0) n = Arg_GetInt32(args, 4);
    n = std::min<int64_t>(n, int64_t(b->usedSize) - src);
    if (n <= 0) return;
    if (!AlignedToElement(*f, dest))
        return Code_RaiseError(
            "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element");
    if (!AlignedToElement(*f, int64_t(dest) + n))
        return Code_RaiseError(
            "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element");
    if (int64_t(dest) + n >= kMaxVertexBytes)
        return Code_RaiseError("vertex_update_buffer_from_buffer: destination end out of range");
    WriteInto(v, f, dest, b->data + src, n);
}

void F_UpdateFromVertex(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 3 || argc > 5) return Code_RaiseError("vertex_update_buffer_from_vertex: Illegal argument count");
    const int32_t dstIndex = VertexBufferArg(args, 0);
    VertexBuffer* dst = VertexBuffer_Get(dstIndex);
    if (dst == nullptr)
        return Code_RaiseError("vertex_update_buffer_from_vertex: destination vertex buffer index is out of range");
    const int32_t dv = Arg_GetInt32(args, 1);
    if (dv < 0)
        return Code_RaiseError("vertex_update_buffer_from_buffer: destination vertex must be a positive number");
    const VertexBuffer* src = VertexBuffer_Get(VertexBufferArg(args, 2));
    if (src == nullptr)
        return Code_RaiseError("vertex_update_buffer_from_vertex: source vertex buffer index is out of range");
    if (src == dst)
        return Code_RaiseError(
            "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
    if (dst->frozen)
        return Code_RaiseError("vertex_update_buffer_from_vertex: destination vertex buffer cannot be frozen");
    if (src->frozen) return Code_RaiseError("vertex_update_buffer_from_vertex: source vertex buffer cannot be frozen");
    const VertexFormat* f = src->format == -1 ? nullptr : VertexFormat_Find(uint32_t(src->format));
    if (f == nullptr) return Code_RaiseError("vertex_update_buffer_from_vertex: unknown source vertex buffer format");
    if (dst->format != -1) {
        const VertexFormat* own = VertexFormat_Find(uint32_t(dst->format));
        if (own == nullptr || !FormatsEqual(*own, *f))
            return Code_RaiseError("vertex_update_buffer_from_vertex: source and destination vertex buffers must use "
                                   "the same vertex format");
    }
    const int32_t sv = argc >= 4 ? Arg_GetInt32(args, 3) : 0;
    if (sv < 0) return Code_RaiseError("vertex_update_buffer_from_buffer: source vertex must be a positive number");
    const int64_t stride = f->stride;
    int64_t c = src->vertexCount;
    if (argc == 5 && Arg_GetInt32(args, 4) >= 0) c = Arg_GetInt32(args, 4);
    // Only whole vertices inside the source's block are read.
    const int64_t held = std::min<int64_t>(src->vertexCount, stride > 0 ? src->capacity / stride : 0);
    const int64_t bytes = std::min(c * stride, held * stride - int64_t(sv) * stride);
    if (bytes <= 0) return;
    const int64_t at = int64_t(dv) * stride;
    if (at + bytes >= kMaxVertexBytes)
        return Code_RaiseError("vertex_update_buffer_from_vertex: destination end out of range");
    WriteInto(dst, f, at, src->data + int64_t(sv) * stride, bytes);
}

} // namespace

void VertexBuffer_AddCopyFunctions()
{
    Function_Add("vertex_create_buffer_from_buffer", F_CreateFromBuffer, 2, false);
    Function_Add("vertex_create_buffer_from_buffer_ext", F_CreateFromBufferExt, 4, false);
    Function_Add("vertex_update_buffer_from_buffer", F_UpdateFromBuffer, -1, false);
    Function_Add("vertex_update_buffer_from_vertex", F_UpdateFromVertex, -1, false);
}
