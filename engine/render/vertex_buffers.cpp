// Vertex buffers: the table, writing (validating and fast forms), ending,
// freezing, submitting, deleting and the small queries.
#include "render/vertex_buffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "platform/console.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "render/vertex_formats.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/memory.h"
#include "script/value.h"

void VertexBuffer_AddCopyFunctions(); // the copies, registered among these builtins

namespace {

std::vector<VertexBuffer*> g_VertexBuffers;

// The stride the fast writers grow by, fixed at vertex_begin (the format
// record may go while a buffer is being written).
std::vector<int32_t> g_WritingStride;

VertexBuffer* LiveBuffer(int32_t index) { return VertexBuffer_Get(index); }

int32_t BufferArg(const RValue* args, int index)
{
    return Arg_GetRefChecked(args, index, REFTYPE_VERTEX_BUFFER, nullptr, true, true);
}

void SetRef(RValue& result, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_VERTEX_BUFFER, uint32_t(index));
}

// capacity + capacity / 2 + stride, as the writers grow; false when that
// cannot be had.
bool GrowForVertex(VertexBuffer* b, uint32_t stride)
{
    const uint64_t grown = uint64_t(b->capacity) + b->capacity / 2 + stride;
    if (grown > 0xFFFFFFFFull) return false;
    return b->Resize(uint32_t(grown));
}

void FreeRecord(VertexBuffer* b)
{
    if (b == nullptr) return;
    MM_FREE(b->data);
    if (b->gpuBuffer != nullptr) {
        b->gpuBuffer->Release();
        delete b->gpuBuffer;
    }
    delete b;
}

uint32_t ColourWord(uint32_t colour, float alpha)
{
    const float product = alpha * 255.0f;
    uint32_t a = 0;
    if (product >= 256.0f)
        a = 255;
    else if (product >= 0.0f)
        a = uint32_t(product);
    return (colour & 0xFFFFFFu) | a << 24;
}

// ---- Writers ----

// One writer: its name and argument count, the element it looks up and how
// the values are stored.
enum class WriterStore { Floats, Colour, Argb, UBytes };
struct WriterDesc {
    const char* name;
    int32_t argc;
    int32_t usage; // 0: by type alone
    int32_t type;
    WriterStore store;
    int32_t count; // floats or bytes stored
};

constexpr WriterDesc kPositionW{"vertex_position", 3, kUsagePosition, kVertexFloat2, WriterStore::Floats, 2};
constexpr WriterDesc kPosition3DW{"vertex_position_3d", 4, kUsagePosition, kVertexFloat3, WriterStore::Floats, 3};
constexpr WriterDesc kColourW{"vertex_colour", 3, kUsageColour, kVertexColour, WriterStore::Colour, 1};
constexpr WriterDesc kArgbW{"vertex_argb", 2, kUsageColour, kVertexColour, WriterStore::Argb, 1};
constexpr WriterDesc kTexcoordW{"vertex_texcoord", 3, kUsageTexCoord, kVertexFloat2, WriterStore::Floats, 2};
constexpr WriterDesc kNormalW{"vertex_normal", 4, kUsageNormal, kVertexFloat3, WriterStore::Floats, 3};
constexpr WriterDesc kFloat1W{"vertex_float1", 2, 0, kVertexFloat1, WriterStore::Floats, 1};
constexpr WriterDesc kFloat2W{"vertex_float2", 3, 0, kVertexFloat2, WriterStore::Floats, 2};
constexpr WriterDesc kFloat3W{"vertex_float3", 4, 0, kVertexFloat3, WriterStore::Floats, 3};
constexpr WriterDesc kFloat4W{"vertex_float4", 5, 0, kVertexFloat4, WriterStore::Floats, 4};
constexpr WriterDesc kUByte4W{"vertex_ubyte4", 5, 0, kVertexUByte4, WriterStore::UBytes, 4};

void StoreValues(uint8_t* at, const WriterDesc& w, const RValue* args)
{
    switch (w.store) {
    case WriterStore::Floats:
        for (int32_t i = 0; i < w.count; ++i) {
            const float f = Arg_GetFloat(args, i + 1);
            std::memcpy(at + 4 * i, &f, 4);
        }
        break;
    case WriterStore::Colour: {
        const uint32_t word = ColourWord(Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2));
        std::memcpy(at, &word, 4);
        break;
    }
    case WriterStore::Argb: {
        const uint32_t word = Arg_GetUInt32(args, 1);
        std::memcpy(at, &word, 4);
        break;
    }
    case WriterStore::UBytes:
        for (int32_t i = 0; i < 4; ++i) at[i] = uint8_t(Arg_GetUInt32(args, i + 1));
        break;
    }
}

// The place of the next unwritten element of the usage and type (by type
// alone with usage 0), or null with the error reported.
uint8_t* ReserveElement(VertexBuffer* b, const VertexFormat* f, const WriterDesc& w)
{
    bool skipped = false;
    for (const VertexElement& e : f->elements) {
        if (e.type != w.type || (w.usage != 0 && e.usage != w.usage)) continue;
        if ((b->writtenMask & e.bit) != 0) {
            skipped = true;
            continue;
        }
        b->writtenMask |= e.bit;
        if (w.usage != 0)
            for (uint32_t lower = 1; lower != 0 && lower < e.bit; lower <<= 1)
                if ((b->writtenMask & lower) == 0)
                    g_MainConsole->Output("warning - %s - vertex buffer is being filled out of order, should be filled "
                                          "in same order as format declaration\n",
                                          w.name);
        uint8_t* at = b->data + b->used + uint32_t(e.offset);
        if (b->writtenMask == f->allElements) {
            b->writtenMask = 0;
            ++b->vertexCount;
            b->used += uint32_t(f->stride);
        }
        return at;
    }
    if (skipped)
        Code_RaiseError("VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    else
        Code_RaiseError("VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

template <const WriterDesc& W> void F_WriterChecked(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, 0);
    if (argc != W.argc) return Code_RaiseError("VERTEX BUILDER: Illegal argument count");
    VertexBuffer* b = LiveBuffer(BufferArg(args, 0));
    if (b == nullptr || b->frozen) return Code_RaiseError("VERTEX BUILDER: Illegal vertex buffer specified.");
    if (b->writingFormat == -1)
        return Code_RaiseError("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    const VertexFormat* f = VertexFormat_Find(uint32_t(b->writingFormat));
    if (f == nullptr) return Code_RaiseError("VERTEX BUILDER: vertex format invalid\n\n");
    const uint32_t stride = uint32_t(f->stride);
    if (b->writtenMask == 0 && b->capacity < uint64_t(b->used) + stride && !GrowForVertex(b, stride)) return;
    if (uint8_t* at = ReserveElement(b, f, W)) StoreValues(at, W, args);
}

// The fast form's element write: room for the element, then the values at
// `used`. Growth also covers an element wider than the vertex, so a wrong
// writer never stores past the block.
uint8_t* FastReserve(int32_t index, uint32_t size)
{
    VertexBuffer* b = LiveBuffer(index);
    if (b == nullptr || b->writingFormat == -1 || b->frozen) return nullptr;
    const uint32_t stride = uint32_t(g_WritingStride[size_t(index)]);
    const uint32_t need = std::max(stride, size);
    while (b->capacity < uint64_t(b->used) + need) {
        if (b->capacity / 2 + stride == 0 || !GrowForVertex(b, need)) return nullptr;
    }
    uint8_t* at = b->data + b->used;
    b->used += size;
    if (++b->elementsInVertex == b->elementsPerVertex) {
        ++b->vertexCount;
        b->elementsInVertex = 0;
    }
    return at;
}

void FastFloats(int32_t index, const float* values, int32_t n)
{
    if (uint8_t* at = FastReserve(index, uint32_t(4 * n))) std::memcpy(at, values, size_t(4 * n));
}

void FastWord(int32_t index, uint32_t word)
{
    if (uint8_t* at = FastReserve(index, 4)) std::memcpy(at, &word, 4);
}

template <const WriterDesc& W> void F_WriterFast(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = BufferArg(args, 0);
    switch (W.store) {
    case WriterStore::Floats: {
        float values[4];
        for (int32_t i = 0; i < W.count; ++i) values[i] = Arg_GetFloat(args, i + 1);
        FastFloats(index, values, W.count);
        break;
    }
    case WriterStore::Colour: FastWord(index, ColourWord(Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2))); break;
    case WriterStore::Argb: FastWord(index, Arg_GetUInt32(args, 1)); break;
    case WriterStore::UBytes: {
        uint32_t word = 0;
        for (int32_t i = 0; i < 4; ++i) word |= (Arg_GetUInt32(args, i + 1) & 0xFF) << (8 * i);
        FastWord(index, word);
        break;
    }
    }
}

// ---- Begin, end, freeze, submit, delete, queries ----

void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    SetRef(result, -1);
    if (argc != 0) return Code_RaiseError("vertex_create_buffer: Illegal argument count");
    SetRef(result, VertexBuffer_Create(32768));
}

// A negative size (read unsigned, about 4 GB) or one past 2^31 is refused.
void F_VertexCreateBufferExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetRef(result, -1);
    const double asked = Arg_GetReal(args, 0);
    if (!(asked > -1.0 && asked < 2147483648.0))
        return Code_RaiseError("vertex_create_buffer_ext: size must be between 0 and 2147483647");
    const uint32_t size = Arg_GetUInt32(args, 0);
    SetRef(result, VertexBuffer_Create(std::max<uint32_t>(size, 256)));
}

void F_VertexDeleteBuffer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) return Code_RaiseError("vertex_delete_buffer: Illegal argument count");
    const int32_t index = BufferArg(args, 0);
    VertexBuffer* b = LiveBuffer(index);
    if (b == nullptr) return Code_RaiseError("vertex_delete_buffer: Invalid vertex buffer specified");
    FreeRecord(b);
    g_VertexBuffers[size_t(index)] = nullptr;
}

void F_VertexBegin(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Vertex_BeginDirect(BufferArg(args, 0), Arg_GetRefChecked(args, 1, REFTYPE_VERTEX_FORMAT, nullptr, true, true));
}

void F_VertexEnd(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Vertex_EndDirect(BufferArg(args, 0)); }

void F_VertexFreezeChecked(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) return Code_RaiseError("vertex_freeze: Illegal argument count");
    VertexBuffer* b = LiveBuffer(BufferArg(args, 0));
    if (b == nullptr || b->frozen) return Code_RaiseError("vertex_freeze: Illegal vertex buffer specified.");
    if (b->writingFormat != -1) return Code_RaiseError("vertex_freeze: must end the vertex builder first");
    Result_SetNumber(result, VertexBuffer_Freeze(b));
}

void F_VertexFreezeFast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    VertexBuffer* b = LiveBuffer(BufferArg(args, 0));
    if (b != nullptr && !b->frozen) Result_SetNumber(result, VertexBuffer_Freeze(b));
}

// The checks of the validating submits; false (reported) when one fails.
bool SubmitChecks(const char* name, const RValue* args, int32_t kind)
{
    const VertexBuffer* b = LiveBuffer(BufferArg(args, 0));
    if (b == nullptr) {
        Code_RaiseError("%s: Illegal vertex buffer specified.", name);
        return false;
    }
    if (b->format == -1) {
        Code_RaiseError("%s: Must finish with vertex_end() before submitting.", name);
        return false;
    }
    if (kind < kPrimitivePointList || kind > (b->frozen ? kPrimitiveTriangleStrip : kPrimitiveTriangleFan)) {
        Code_RaiseError("%s: Primitive type error.", name);
        return false;
    }
    return true;
}

void F_VertexSubmitChecked(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 3) return Code_RaiseError("vertex_submit: Illegal argument count");
    const int32_t kind = Arg_GetInt32(args, 1);
    if (!SubmitChecks("vertex_submit", args, kind)) return;
    Vertex_SubmitDirect(BufferArg(args, 0), kind, &args[2], 0, -1);
}

void F_VertexSubmitExtChecked(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 5) return Code_RaiseError("vertex_submit_ext: Illegal argument count");
    const int32_t kind = Arg_GetInt32(args, 1);
    if (!SubmitChecks("vertex_submit_ext", args, kind)) return;
    const int32_t first = Arg_GetInt32(args, 3);
    if (first < 0) return Code_RaiseError("vertex_submit_ext: offset cannot be a negative number!");
    Vertex_SubmitDirect(BufferArg(args, 0), kind, &args[2], first, Arg_GetInt32(args, 4));
}

void F_VertexSubmitFast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, -1);
    Vertex_SubmitDirect(BufferArg(args, 0), Arg_GetInt32(args, 1), &args[2], 0, -1);
}

void F_VertexSubmitExtFast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, -1);
    const int32_t first = Arg_GetInt32(args, 3);
    if (first < 0) return Code_RaiseError("vertex_submit_ext: offset cannot be a negative number!");
    Vertex_SubmitDirect(BufferArg(args, 0), Arg_GetInt32(args, 1), &args[2], first, Arg_GetInt32(args, 4));
}

void F_VertexGetNumber(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, 0);
    if (argc != 1) return Code_RaiseError("vertex_get_number: Illegal argument count");
    const VertexBuffer* b = LiveBuffer(BufferArg(args, 0));
    if (b == nullptr) return Code_RaiseError("vertex_get_number: specified vertex buffer doesn't exists");
    Result_SetNumber(result, b->vertexCount);
}

void F_VertexGetBufferSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const VertexBuffer* b = LiveBuffer(BufferArg(args, 0));
    if (b == nullptr) {
        Result_SetNumber(result, -1);
        return Code_RaiseError("Vertex Buffer index is out of range");
    }
    Result_SetNumber(result, b->capacity);
}

void F_VertexBufferExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetBool(result, LiveBuffer(BufferArg(args, 0)) != nullptr);
}

const TexturePageEntry* HandedOutEntry(int64_t value) { return Texture_HandedOutEntry(value); }

// The GPU texture of a script texture value; false (reported) when it names none.
bool ResolveTexture(const RValue* value, GRTexture** texture)
{
    *texture = nullptr;
    const int64_t v = Arg_GetNumberOrPtr(value, 0);
    if (v >= INT32_MIN && v <= INT32_MAX && Texture_RequestLoad(int32_t(v), false, false, false, true)) {
        const TextureTableEntry* e = GR_Texture_Get(int32_t(v));
        *texture = e != nullptr ? e->texture : nullptr;
        return true;
    }
    if (v == -1) return true;
    if (v >= int64_t(Texture_GetCount()))
        if (const TexturePageEntry* page = HandedOutEntry(v))
            if (const TextureTableEntry* e = GR_Texture_Get(page->texture)) {
                *texture = e->texture;
                return true;
            }
    Code_RaiseError("vertex_submit: trying to use a texture that does not exist");
    return false;
}

void InstallWriters(bool validating)
{
#define KRS_VB_WRITER(name, desc) Function_Replace(name, validating ? F_WriterChecked<desc> : F_WriterFast<desc>)
    KRS_VB_WRITER("vertex_position", kPositionW);
    KRS_VB_WRITER("vertex_position_3d", kPosition3DW);
    KRS_VB_WRITER("vertex_colour", kColourW);
    KRS_VB_WRITER("vertex_color", kColourW);
    KRS_VB_WRITER("vertex_argb", kArgbW);
    KRS_VB_WRITER("vertex_texcoord", kTexcoordW);
    KRS_VB_WRITER("vertex_normal", kNormalW);
    KRS_VB_WRITER("vertex_float1", kFloat1W);
    KRS_VB_WRITER("vertex_float2", kFloat2W);
    KRS_VB_WRITER("vertex_float3", kFloat3W);
    KRS_VB_WRITER("vertex_float4", kFloat4W);
    KRS_VB_WRITER("vertex_ubyte4", kUByte4W);
#undef KRS_VB_WRITER
    Function_Replace("vertex_submit", validating ? F_VertexSubmitChecked : F_VertexSubmitFast);
    Function_Replace("vertex_submit_ext", validating ? F_VertexSubmitExtChecked : F_VertexSubmitExtFast);
    Function_Replace("vertex_freeze", validating ? F_VertexFreezeChecked : F_VertexFreezeFast);
}

} // namespace

bool Texture_FromScriptValue(int64_t value, GRTexture** texture, float* texelWidth, float* texelHeight,
                             bool* pageAbsent)
{
    *pageAbsent = false;
    const auto accepts = [](int64_t i) {
        return i >= 0 && i <= INT32_MAX && Texture_RequestLoad(int32_t(i), false, false, false, true);
    };
    int32_t index = -1;
    if (accepts(value)) {
        index = int32_t(value);
    } else if (value != -1 && value >= int64_t(Texture_GetCount())) {
        const TexturePageEntry* page = HandedOutEntry(value);
        if (page != nullptr && !accepts(page->texture)) *pageAbsent = true;
        if (page != nullptr && accepts(page->texture)) index = page->texture;
    }
    const TextureTableEntry* e = index >= 0 ? GR_Texture_Get(index) : nullptr;
    if (e == nullptr) return false;
    *texture = e->texture;
    *texelWidth = e->texelWidth;
    *texelHeight = e->texelHeight;
    return true;
}

// ---- Records and the table ----

bool VertexBuffer::Resize(uint32_t bytes)
{
    if (bytes == capacity) return true;
    if (bytes == 0) {
        MM_FREE(data);
        data = nullptr;
        capacity = 0;
        return true;
    }
    auto* grown = static_cast<uint8_t*>(MM_REALLOC(data, bytes));
    if (grown == nullptr) return false;
    if (bytes > capacity) std::memset(grown + capacity, 0, bytes - capacity);
    data = grown;
    capacity = bytes;
    return true;
}

void VertexBuffer::EndWith(const VertexFormat* fmt, int32_t vertices)
{
    writtenMask = 0;
    writingFormat = -1;
    elementsInVertex = 0;
    elementsPerVertex = uint32_t(fmt->elements.size());
    writingFormatRecord = nullptr;
    format = int32_t(fmt->id);
    vertexCount = vertices;
}

int32_t VertexBuffer_Create(uint32_t size)
{
    auto* b = new VertexBuffer;
    if (size != 0) {
        b->data = static_cast<uint8_t*>(MM_ALLOC(size));
        if (b->data == nullptr) {
            delete b;
            return -1;
        }
    }
    b->capacity = size;
    auto empty = std::find(g_VertexBuffers.begin(), g_VertexBuffers.end(), nullptr);
    size_t slot = size_t(empty - g_VertexBuffers.begin());
    if (empty == g_VertexBuffers.end()) {
        slot = g_VertexBuffers.size();
        g_VertexBuffers.resize(slot == 0 ? 32 : slot * 2, nullptr);
        g_WritingStride.resize(g_VertexBuffers.size(), 0);
    }
    g_VertexBuffers[slot] = b;
    g_WritingStride[slot] = 0;
    return int32_t(slot);
}

VertexBuffer* VertexBuffer_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_VertexBuffers.size()) return nullptr;
    return g_VertexBuffers[size_t(index)];
}

int32_t VertexBuffer_TableSize() { return int32_t(g_VertexBuffers.size()); }

int32_t VertexBuffer_Freeze(VertexBuffer* b)
{
    b->gpuBuffer = new GPUVertexBuffer;
    if (!b->gpuBuffer->Create(uint32_t(b->format), b->vertexCount, 0)) {
        b->gpuBuffer->Release();
        delete b->gpuBuffer;
        b->gpuBuffer = nullptr;
        return -1;
    }
    b->gpuBuffer->Upload(b->data, int32_t(b->used));
    b->frozen = true;
    MM_FREE(b->data);
    b->data = nullptr;
    return 0;
}

void VertexBuffer_ReleaseAllGPUBuffers()
{
    for (VertexBuffer* b : g_VertexBuffers)
        if (b != nullptr && b->gpuBuffer != nullptr) {
            b->gpuBuffer->Release();
            delete b->gpuBuffer;
            b->gpuBuffer = nullptr;
        }
}

void VertexBuffers_FreeAll()
{
    for (VertexBuffer* b : g_VertexBuffers) FreeRecord(b);
    g_VertexBuffers.clear();
    g_WritingStride.clear();
}

// ---- Direct entries ----

void Vertex_BeginDirect(int32_t index, int32_t formatId)
{
    VertexBuffer* b = LiveBuffer(index);
    if (b == nullptr || b->frozen) return Code_RaiseError("Illegal vertex buffer specified");
    VertexFormat* f = VertexFormat_Find(uint32_t(formatId));
    if (f == nullptr) return Code_RaiseError("Illegal vertex format specified");
    b->writtenMask = 0;
    b->writingFormat = int32_t(f->id);
    b->used = 0;
    b->vertexCount = 0;
    b->elementsInVertex = 0;
    b->elementsPerVertex = uint32_t(f->elements.size());
    b->writingFormatRecord = f;
    g_WritingStride[size_t(index)] = f->stride;
}

void Vertex_EndDirect(int32_t index)
{
    VertexBuffer* b = LiveBuffer(index);
    if (b == nullptr || b->frozen) return Code_RaiseError("Illegal vertex buffer specified.");
    if (b->writtenMask != 0) return Code_RaiseError("Must finish writing vertex before end.");
    b->format = b->writingFormat;
    b->writingFormat = -1;
    b->writtenMask = 0;
    b->writingFormatRecord = nullptr;
}

void Vertex_PositionDirect(int32_t buffer, float x, float y)
{
    const float v[2] = {x, y};
    FastFloats(buffer, v, 2);
}

void Vertex_Position3DDirect(int32_t buffer, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    FastFloats(buffer, v, 3);
}

void Vertex_NormalDirect(int32_t buffer, float nx, float ny, float nz)
{
    const float v[3] = {nx, ny, nz};
    FastFloats(buffer, v, 3);
}

void Vertex_ColourDirect(int32_t buffer, uint32_t colour, float alpha) { FastWord(buffer, ColourWord(colour, alpha)); }
void Vertex_ArgbDirect(int32_t buffer, uint32_t argb) { FastWord(buffer, argb); }

void Vertex_TexcoordDirect(int32_t buffer, float u, float v)
{
    const float values[2] = {u, v};
    FastFloats(buffer, values, 2);
}

void Vertex_Float2Direct(int32_t buffer, float f1, float f2)
{
    const float values[2] = {f1, f2};
    FastFloats(buffer, values, 2);
}

void Vertex_SubmitDirect(int32_t index, int32_t kind, const RValue* textureValue, int32_t first, int32_t count)
{
    const VertexBuffer* b = LiveBuffer(index);
    if (b == nullptr) return Code_RaiseError("Vertex Submit being passed an invalid buffer index");
    if (first < 0) return Code_RaiseError("vertex_submit: offset cannot be a negative number!");
    int64_t n = count < 0 ? b->vertexCount : count;
    if (int64_t(first) + n > b->vertexCount) n = int64_t(b->vertexCount) - first;
    if (n <= 0) return;
    GRTexture* texture = nullptr;
    if (!ResolveTexture(textureValue, &texture)) return;
    const VertexFormat* f = VertexFormat_Find(uint32_t(b->format));
    if (b->frozen) {
        if (!VertexBuilder_CanDrawKindFromBuffer(kind)) return;
        if (f == nullptr) return Code_RaiseError("vertex_submit: vertex format invalid");
        VertexBuilder_Flush();
        VertexBuilder_DrawBuffer(kind, int32_t(n), uint32_t(first) * uint32_t(f->stride), f->id, texture, b->gpuBuffer);
        return;
    }
    if (f == nullptr) return Code_RaiseError("vertex_submit: vertex format invalid");
    // No user shaders exist, so the built-in shaders always draw.
    if (!VertexFormat_HasPositionAndColour(f->usageMask))
        return Code_RaiseError("vertex_submit: vertex format not supported by fixed function emulation (at a minimum "
                               "you need position and colour)");
    const size_t stride = size_t(f->stride);
    // Fast writers of the wrong element sizes can count more vertices than the
    // data holds: only whole vertices inside the block are read.
    if (stride == 0) return;
    if (uint64_t(first) + uint64_t(n) > b->capacity / stride) {
        n = int64_t(b->capacity / stride) - first;
        if (n <= 0) return;
    }
    const uint8_t* from = b->data + size_t(first) * stride;
    const int32_t maxBytes = VertexBuilder_GetMaxBytes(), maxVertices = VertexBuilder_GetMaxVertices();
    if (uint64_t(n) * stride < uint64_t(maxBytes) && n < maxVertices) {
        void* into = VertexBuilder_Begin(kind, texture, f->id, int32_t(n));
        std::memcpy(into, from, size_t(n) * stride);
        return;
    }
    int32_t granularity = 0;
    if (kind == kPrimitivePointList) granularity = 1;
    if (kind == kPrimitiveLineList) granularity = 2;
    if (kind == kPrimitiveTriangleList) granularity = 3;
    if (granularity == 0) {
        g_MainConsole->Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int32_t piece = std::min(int32_t(size_t(maxBytes) / stride), maxVertices);
    piece -= piece % granularity;
    if (piece <= 0) return;
    while (n > 0) {
        const int32_t take = int32_t(std::min<int64_t>(n, piece));
        void* into = VertexBuilder_Begin(kind, texture, f->id, take);
        std::memcpy(into, from, size_t(take) * stride);
        from += size_t(take) * stride;
        n -= take;
    }
}

void Vertex_InstallWriters(bool validating) { InstallWriters(validating); }

void VertexBuilder_AddFunctions()
{
    Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0, false);
    Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, false);
    Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1, false);
    Function_Add("vertex_begin", F_VertexBegin, 2, false);
    Function_Add("vertex_end", F_VertexEnd, 1, false);
    Function_Add("vertex_position", F_WriterChecked<kPositionW>, 3, false);
    Function_Add("vertex_position_3d", F_WriterChecked<kPosition3DW>, 4, false);
    Function_Add("vertex_colour", F_WriterChecked<kColourW>, 3, false);
    Function_Add("vertex_color", F_WriterChecked<kColourW>, 3, false);
    Function_Add("vertex_argb", F_WriterChecked<kArgbW>, 2, false);
    Function_Add("vertex_texcoord", F_WriterChecked<kTexcoordW>, 3, false);
    Function_Add("vertex_normal", F_WriterChecked<kNormalW>, 4, false);
    Function_Add("vertex_float1", F_WriterChecked<kFloat1W>, 2, false);
    Function_Add("vertex_float2", F_WriterChecked<kFloat2W>, 3, false);
    Function_Add("vertex_float3", F_WriterChecked<kFloat3W>, 4, false);
    Function_Add("vertex_float4", F_WriterChecked<kFloat4W>, 5, false);
    Function_Add("vertex_ubyte4", F_WriterChecked<kUByte4W>, 5, false);
    Function_Add("vertex_submit", F_VertexSubmitChecked, 3, false);
    Function_Add("vertex_submit_ext", F_VertexSubmitExtChecked, 5, false);
    Function_Add("vertex_freeze", F_VertexFreezeChecked, 1, false);
    Function_Add("vertex_get_number", F_VertexGetNumber, 1, false);
    Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1, false);
    VertexBuffer_AddCopyFunctions();
    Function_Add("vertex_buffer_exists", F_VertexBufferExists, 1, false);
}
