// The vertex-format builtins and the creation of empty vertex buffers. A
// format records its elements and their byte sizes; the renderer reads them
// when it draws a buffer, which is not built yet.
#include "render/vertex_format_builtins.h"

#include <string>
#include <vector>

#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

constexpr size_t kMaxElements = 64;

enum class VertexElement : uint8_t { Position3D, Normal, Colour, TexCoord };

int32_t ElementBytes(VertexElement e)
{
    switch (e) {
    case VertexElement::Position3D:
    case VertexElement::Normal: return 12;
    case VertexElement::Colour: return 4;
    case VertexElement::TexCoord: return 8;
    }
    return 0;
}

struct VertexFormats {
    bool building = false;
    std::vector<VertexElement> pending;
    std::vector<std::vector<VertexElement>> formats;
    int32_t buffers = 0;
};

VertexFormats& Formats()
{
    static VertexFormats formats;
    return formats;
}

void AddElement(const char* builtin, VertexElement element)
{
    VertexFormats& f = Formats();
    if (!f.building) {
        Code_RaiseError("%s(): haven't started a new format.", builtin);
        return;
    }
    if (f.pending.size() >= kMaxElements) {
        Code_RaiseError("%s(): Too many elements", builtin);
        return;
    }
    f.pending.push_back(element);
}

template <VertexElement E> void F_AddElement(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    static const char* const kNames[] = {"vertex_format_add_position_3d", "vertex_format_add_normal",
                                         "vertex_format_add_colour", "vertex_format_add_texcoord"};
    AddElement(kNames[size_t(E)], E);
    RValue_InitUndefined(&result);
}

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    VertexFormats& f = Formats();
    f.building = true;
    f.pending.clear();
    RValue_InitUndefined(&result);
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    VertexFormats& f = Formats();
    if (!f.building) {
        RValue_InitReal(&result, -1);
        return;
    }
    f.formats.push_back(f.pending);
    f.pending.clear();
    f.building = false;
    RValue_InitReal(&result, double(f.formats.size() - 1));
}

void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, double(Formats().buffers++));
}

} // namespace

int32_t VertexFormat_Stride(int32_t format)
{
    const VertexFormats& f = Formats();
    if (format < 0 || size_t(format) >= f.formats.size()) return -1;
    int32_t bytes = 0;
    for (VertexElement e : f.formats[size_t(format)]) bytes += ElementBytes(e);
    return bytes;
}

int32_t VertexFormat_Count() { return int32_t(Formats().formats.size()); }
int32_t VertexBuffer_Count() { return Formats().buffers; }
void VertexFormat_FreeAll() { Formats() = VertexFormats{}; }

void VertexFormat_AddFunctions()
{
    Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, false);
    Function_Add("vertex_format_add_position_3d", F_AddElement<VertexElement::Position3D>, 0, false);
    Function_Add("vertex_format_add_normal", F_AddElement<VertexElement::Normal>, 0, false);
    Function_Add("vertex_format_add_colour", F_AddElement<VertexElement::Colour>, 0, false);
    Function_Add("vertex_format_add_color", F_AddElement<VertexElement::Colour>, 0, false);
    Function_Add("vertex_format_add_texcoord", F_AddElement<VertexElement::TexCoord>, 0, false);
    Function_Add("vertex_format_end", F_VertexFormatEnd, 0, false);
    Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0, false);
}
