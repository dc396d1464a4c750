// The vertex-format builtins over the format registry, and the creation of
// empty vertex buffers (their contents and drawing are not built yet).
#include "render/vertex_format_builtins.h"

#include "render/vertex_formats.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

enum class Element { Position3D, Normal, Colour, TexCoord };

int32_t g_buffers = 0;

template <Element E> void F_AddElement(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    static const char* const kNames[] = {"vertex_format_add_position_3d", "vertex_format_add_normal",
                                         "vertex_format_add_colour", "vertex_format_add_texcoord"};
    static const int32_t kTypes[] = {kVertexFloat3, kVertexFloat3, kVertexColour, kVertexFloat2};
    static const int32_t kUsages[] = {kUsagePosition, kUsageNormal, kUsageColour, kUsageTexCoord};
    RValue_InitUndefined(&result);
    if (!VertexFormat_Building()) {
        Code_RaiseError("%s(): haven't started a new format.", kNames[size_t(E)]);
        return;
    }
    if (VertexFormat_NextBit() == 0) {
        Code_RaiseError("%s(): Too many elements", kNames[size_t(E)]);
        return;
    }
    VertexFormat_AddToBuild(kTypes[size_t(E)], kUsages[size_t(E)]);
}

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    VertexFormat_BeginBuild();
    RValue_InitUndefined(&result);
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, VertexFormat_Building() ? double(VertexFormat_EndBuild()) : -1.0);
}

void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(&result, double(g_buffers++));
}

} // namespace

int32_t VertexFormat_Stride(int32_t format)
{
    const VertexFormat* f = format < 0 ? nullptr : VertexFormat_Find(uint32_t(format));
    return f != nullptr ? f->stride : -1;
}

int32_t VertexBuffer_Count() { return g_buffers; }

void VertexFormat_AddFunctions()
{
    Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, false);
    Function_Add("vertex_format_add_position_3d", F_AddElement<Element::Position3D>, 0, false);
    Function_Add("vertex_format_add_normal", F_AddElement<Element::Normal>, 0, false);
    Function_Add("vertex_format_add_colour", F_AddElement<Element::Colour>, 0, false);
    Function_Add("vertex_format_add_color", F_AddElement<Element::Colour>, 0, false);
    Function_Add("vertex_format_add_texcoord", F_AddElement<Element::TexCoord>, 0, false);
    Function_Add("vertex_format_end", F_VertexFormatEnd, 0, false);
    Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0, false);
}
