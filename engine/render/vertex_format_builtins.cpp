// The vertex-format builtins.
#include "render/vertex_format_builtins.h"

#include "render/vertex_formats.h"
#include "script/args.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/value.h"

namespace {

struct NamedElement {
    const char* name; // the name its messages use
    int32_t type, usage;
};

constexpr NamedElement kPosition{"vertex_format_add_position", kVertexFloat2, kUsagePosition};
constexpr NamedElement kPosition3D{"vertex_format_add_position_3d", kVertexFloat3, kUsagePosition};
constexpr NamedElement kColour{"vertex_format_add_colour", kVertexColour, kUsageColour};
constexpr NamedElement kNormal{"vertex_format_add_normal", kVertexFloat3, kUsageNormal};
constexpr NamedElement kTexCoord{"vertex_format_add_textcoord", kVertexFloat2, kUsageTexCoord};

template <const NamedElement& E> void F_AddElement(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    if (!VertexFormat_Building()) return Code_RaiseError("%s(): haven't started a new format.", E.name);
    if (VertexFormat_NextBit() == 0) return Code_RaiseError("%s(): Too many elements", E.name);
    VertexFormat_AddToBuild(E.type, E.usage);
}

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    RValue_InitReal(&result, -1.0);
    if (argc != 0) return Code_RaiseError("vertex_format_begin(): Illegal argument count");
    if (VertexFormat_Building())
        return Code_RaiseError("vertex_format_begin(): Can't start a new format, still creating another one.");
    VertexFormat_BeginBuild();
}

// No limit on elements here: past 32 they get bit 0.
void F_VertexFormatAddCustom(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 0);
    int32_t usage = Arg_GetInt32(args, 1);
    if (type < kVertexFloat1 || type > kVertexUByte4)
        return Code_RaiseError("vertex_format_add_custom(): illegal types");
    if (usage < 1 || usage > 14) return Code_RaiseError("vertex_format_add_custom(): illegal usage");
    if (!VertexFormat_Building()) return Code_RaiseError("vertex_format_add_custom(): haven't started a new format.");
    if (usage == 5 || usage == 6) usage = kUsageTexCoord;
    VertexFormat_AddToBuild(type, usage);
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (!VertexFormat_Building())
        return Code_RaiseError("vertex_format_end(): Can't end format, you haven't started one yet.");
    RValue_InitRef(&result, REFTYPE_VERTEX_FORMAT, VertexFormat_EndBuild());
}

void F_VertexFormatDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    VertexFormat_Delete(uint32_t(Arg_GetInt32(args, 0)));
}

void F_VertexFormatExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitBool(&result, VertexFormat_Find(uint32_t(Arg_GetInt32(args, 0))) != nullptr);
}

DVObjectBase* NewStruct(RValue* value)
{
    DVObjectBase* object = DVObjectBase_AllocStruct(8, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue_InitObject(value, object);
    Struct_InitGeneric(value);
    return object;
}

void F_VertexFormatGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int64_t ref = Arg_GetRefOfType(args, 0, REFTYPE_VERTEX_FORMAT);
    const VertexFormat* format = VertexFormat_Find(uint32_t(ref));
    if (format == nullptr) return;
    RValue elements;
    RValue_InitUndefined(&elements);
    for (size_t i = 0; i < format->elements.size(); ++i) {
        const VertexElement& e = format->elements[i];
        DVObjectBase* element = NewStruct(Array_SlotForWrite(&elements, int32_t(i)));
        element->AddRealByName("usage", double(e.usage));
        element->AddRealByName("type", double(e.type));
        element->AddRealByName("size", double(VertexElement_Size(e.type)));
        element->AddRealByName("offset", double(e.offset));
    }
    // An empty format still answers an (empty) array of elements.
    if (elements.Kind() != VALUE_ARRAY) Array_FromReals(&elements, 0);
    DVObjectBase* info = NewStruct(&result);
    info->AddRealByName("stride", double(format->stride));
    info->AddRealByName("num_elements", double(format->elements.size()));
    info->AddValueByName("elements", &elements);
    RValue_FreeIfOwned(&elements);
}

} // namespace

void VertexFormat_Register()
{
    Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, false);
    Function_Add("vertex_format_add_position", F_AddElement<kPosition>, 0, false);
    Function_Add("vertex_format_add_position_3d", F_AddElement<kPosition3D>, 0, false);
    Function_Add("vertex_format_add_colour", F_AddElement<kColour>, 0, false);
    Function_Add("vertex_format_add_color", F_AddElement<kColour>, 0, false);
    Function_Add("vertex_format_add_normal", F_AddElement<kNormal>, 0, false);
    Function_Add("vertex_format_add_textcoord", F_AddElement<kTexCoord>, 0, false);
    Function_Add("vertex_format_add_texcoord", F_AddElement<kTexCoord>, 0, false);
    Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2, false);
    Function_Add("vertex_format_end", F_VertexFormatEnd, 0, false);
    Function_Add("vertex_format_delete", F_VertexFormatDelete, 1, false);
    Function_Add("vertex_format_exists", F_VertexFormatExists, 1, false);
    Function_Add("vertex_format_get_info", F_VertexFormatGetInfo, 1, false);
}
