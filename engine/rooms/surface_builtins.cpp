// Surface builtins over the surface layer. The application surface's resize is
// only requested here; the room draw applies it at the start of its next frame.
#include "rooms/surface_builtins.h"

#include <cstring>
#include <vector>

#include "data/buffer_table.h"
#include "render/pixel_values.h"
#include "render/png_writer.h"
#include "render/render_states.h"
#include "render/surfaces.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "graphics/texture_table.h"
#include "rooms/room_draw.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/debugger_link.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/game_header.h"
#include "script/value.h"

namespace {

constexpr int32_t kMaxSurfaceSide = 8192;

bool DebuggerEvents() { return g_GameHeader.debugOff == 0; }

int32_t SurfaceId(const RValue* args, int index) { return Arg_GetRefChecked(args, index, REFTYPE_SURFACE, nullptr); }

// The id of an existing surface, or -1 after "Trying to use non-existing surface.".
int32_t ExistingSurface(const RValue* args, int index)
{
    const int32_t id = SurfaceId(args, index);
    if (GR_Surface_Exists(id)) return id;
    Code_RaiseError("Trying to use non-existing surface.");
    return -1;
}

GRTexture* SurfaceGPU(int32_t id) { return GR_Texture_GetGPU(GR_Surface_GetTexture(id)); }

void F_SurfaceCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t width = Arg_GetInt32(args, 0), height = Arg_GetInt32(args, 1);
    if (width <= 0 || height <= 0)
        return Code_RaiseError(
            "Can't create a surface with either a width or height with a value less than or equal to zero");
    const int32_t format = argc > 2 ? Arg_GetInt32(args, 2) : kSurfaceRGBA8;
    if (argc > 2) {
        if (!GR_SurfaceFormat_IsValid(format))
            return Code_RaiseError("Surface can't be created with format %d\n", format);
        if (!GR_IsFormatSupported(uint32_t(format)))
            return Code_RaiseError("Platform doesn't support surface created with format %d\n", format);
    }
    const int32_t id = GR_Surface_Create(width, height, -1, format);
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_SURFACE, uint32_t(id));
    if (DebuggerEvents()) Debug_AddEventMessage(4, "Create %ix%i surface (id %i)", width, height, id);
}

void F_SurfaceCreateExt(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, -1);
    Code_RaiseError("surface_create_ext() not supported");
}

void F_SurfaceFormatIsSupported(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t format = Arg_GetInt32(args, 0);
    Result_SetNumber(result, GR_SurfaceFormat_IsValid(format) && GR_IsFormatSupported(uint32_t(format)) ? 1 : 0);
}

void F_SurfaceGetFormat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceId(args, 0);
    Result_SetNumber(result, GR_Surface_Exists(id) ? GR_Surface_GetFormat(id) : 0);
}

void F_SurfaceResize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceId(args, 0);
    const int32_t width = Arg_GetInt32(args, 1), height = Arg_GetInt32(args, 2);
    if (width < 1 || width > kMaxSurfaceSide || height < 1 || height > kMaxSurfaceSide)
        return Code_RaiseError("Invalid surface dimensions");
    if (id == GR_Surface_ApplicationSurface()) {
        AppSurface_RequestResize(width, height);
        Result_SetNumber(result, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) return Code_RaiseError("Surface does not exist");
    if (!GR_Surface_Resize(id, width, height)) return;
    Result_SetNumber(result, 1);
    if (DebuggerEvents()) Debug_AddEventMessage(4, "Resize surface to %ix%i (id %i)", width, height, id);
}

void F_SurfaceFree(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (args[0].Kind() == VALUE_UNDEFINED) return;
    const int32_t id = SurfaceId(args, 0);
    if (id < 0) return;
    if (GR_Surface_IsTarget(id))
        return Code_RaiseError("Surface in use via surface_set_target(). It can not be freed until it has been "
                               "removed from the surface stack.");
    GR_Surface_Free(id, false);
    if (DebuggerEvents()) Debug_AddEventMessage(4, "Free surface (id %i)", id);
}

void F_SurfaceExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, GR_Surface_Exists(Arg_GetRefChecked(args, 0, REFTYPE_SURFACE, nullptr, true)) ? 1 : 0);
}

void F_SurfaceGetWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceId(args, 0);
    Result_SetNumber(result, GR_Surface_Exists(id) ? GR_Surface_GetWidth(id) : -1);
}

void F_SurfaceGetHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceId(args, 0);
    Result_SetNumber(result, GR_Surface_Exists(id) ? GR_Surface_GetHeight(id) : -1);
}

void SetInt64(RValue& result, int64_t v)
{
    RValue_Free(&result);
    RValue_InitInt64(&result, v);
}

void F_SurfaceGetTexture(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceId(args, 0);
    SetInt64(result, GR_Surface_Exists(id) ? GR_Surface_GetTexture(id) : -1);
}

void F_SurfaceGetTextureDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceId(args, 0);
    SetInt64(result, GR_Surface_Exists(id) ? GR_Surface_GetDepthTexture(id) : -1);
}

void F_SurfaceGetTarget(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, GR_Surface_GetTarget());
}
void F_SurfaceGetTargetDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, GR_Surface_GetTargetDepth());
}
void F_SurfaceGetTargetExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t stage = Arg_GetInt32(args, 0);
    Result_SetNumber(result, stage >= 0 && stage <= 3 ? GR_Surface_GetTargetExt(stage) : -1);
}

void F_SurfaceSetTarget(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t id = SurfaceId(args, 0);
    const int32_t depth = argc > 1 ? SurfaceId(args, 1) : id;
    Result_SetNumber(result, GR_Surface_SetTarget(0, id, depth) ? 1 : 0);
}
void F_SurfaceSetTargetExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t stage = Arg_GetInt32(args, 0);
    Result_SetNumber(result, GR_Surface_SetTarget(stage, SurfaceId(args, 1), -1) ? 1 : 0);
}
void F_SurfaceResetTarget(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, GR_Surface_ResetTarget() ? 1 : 0);
}

void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GR_Surface_SetDepthDisable(Arg_GetBool(args, 0));
}
void F_SurfaceGetDepthDisable(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, GR_Surface_GetDepthDisable() ? 1 : 0);
}
void F_SurfaceHasDepth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceId(args, 0);
    Result_SetBool(result, false);
    if (!GR_Surface_Exists(id)) return Code_RaiseError("surface_has_depth() - surface does not exist!");
    Result_SetBool(result, GR_Surface_HasDepth(id));
}

// One pixel by the surface's format; false (result left alone) when nothing was read.
void SurfacePixel(RValue& result, RValue* args)
{
    Result_SetNumber(result, 0);
    const int32_t id = ExistingSurface(args, 0);
    if (id < 0) return;
    const int32_t format = GR_Surface_GetFormat(id);
    const std::vector<uint8_t> pixel =
        GR_Texture_ReadPixels(SurfaceGPU(id), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), 1, 1);
    if (pixel.empty()) return;
    RValue value;
    if (PixelToValue(&value, pixel.data(), format) != 0) {
        RValue_Free(&value);
        return Code_RaiseError("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                               GR_SurfaceFormat_Name(format));
    }
    RValue_Free(&result);
    result = value;
}

void F_SurfaceGetPixelExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { SurfacePixel(result, args); }

void F_SurfaceGetPixel(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SurfacePixel(result, args);
    if (result.Kind() == VALUE_REAL) {
        result.real = double(int64_t(result.real) & 0xFFFFFF);
    } else if (result.Kind() == VALUE_ARRAY) {
        const RValueArray* a = result.arr;
        const double r = a->ElementAt(0)->real, g = a->ElementAt(1)->real, b = a->ElementAt(2)->real;
        RValue_Free(&result);
        Array_FromReals(&result, 3, r, g, b);
    }
}

bool IsBufferIndex(int32_t index) { return Buffer_Get(index) != nullptr; }

// surface_save and surface_save_part: the rectangle as PNG to a file or a buffer.
void Save(RValue* args, bool part, const char* who)
{
    const int32_t id = ExistingSurface(args, 0);
    if (id < 0) return;
    const char* fileName = nullptr;
    int32_t buffer = -1;
    if (args[1].Kind() == VALUE_STRING)
        fileName = Arg_GetString(args, 1);
    else if ((buffer = Arg_GetRefChecked(args, 1, REFTYPE_BUFFER, IsBufferIndex)) < 0 || !IsBufferIndex(buffer))
        return;
    const int32_t format = GR_Surface_GetFormat(id);
    if (format != kSurfaceRGBA8)
        return Code_RaiseError("%s: surface format is %s but must be %s", who, GR_SurfaceFormat_Name(format),
                               GR_SurfaceFormat_Name(kSurfaceRGBA8));
    const int32_t x = part ? Arg_GetInt32(args, 2) : 0, y = part ? Arg_GetInt32(args, 3) : 0;
    const int32_t w = part ? Arg_GetInt32(args, 4) : GR_Surface_GetWidth(id);
    const int32_t h = part ? Arg_GetInt32(args, 5) : GR_Surface_GetHeight(id);
    if (w <= 0 || h <= 0) return;
    const std::vector<uint8_t> pixels = GR_Texture_ReadPixels(SurfaceGPU(id), x, y, w, h);
    if (pixels.size() < size_t(w) * size_t(h) * 4) return;
    write_png_file(fileName, pixels.data(), w, h, buffer);
}

void F_SurfaceSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Save(args, false, "F_SurfaceSave"); }
void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Save(args, true, "F_SurfaceSavePart");
}

// The source rectangle onto the destination at (x, y), replacing its pixels.
void Copy(int32_t destination, int32_t x, int32_t y, int32_t source, int32_t sx, int32_t sy, int32_t w, int32_t h)
{
    if (!GR_Surface_SetTarget(0, destination, -1)) return;
    RenderStateManager::PushState();
    RenderStateManager::SetRenderState(12, 0);
    RenderStateManager::SetRenderState(1, 0);
    GR_Texture_CopyRegion(SurfaceGPU(destination), x, y, SurfaceGPU(source), sx, sy, w, h);
    RenderStateManager::PopState(true);
    GR_Surface_ResetTarget();
}

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t destination = SurfaceId(args, 0), source = SurfaceId(args, 3);
    if (!GR_Surface_Exists(destination) || !GR_Surface_Exists(source))
        return Code_RaiseError("Trying to use non-existing surface.");
    Copy(destination, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), source, 0, 0, GR_Surface_GetWidth(source),
         GR_Surface_GetHeight(source));
}

void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t destination = SurfaceId(args, 0), source = SurfaceId(args, 3);
    if (!GR_Surface_Exists(destination) || !GR_Surface_Exists(source))
        return Code_RaiseError("Trying to use non-existing surface.");
    Copy(destination, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), source, Arg_GetInt32(args, 4),
         Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

} // namespace

void SurfaceBuiltins_AddFunctions()
{
    Function_Add("surface_create", F_SurfaceCreate, -1, false);
    Function_Add("surface_create_ext", F_SurfaceCreateExt, 3, false);
    Function_Add("surface_format_is_supported", F_SurfaceFormatIsSupported, 1, false);
    Function_Add("surface_get_format", F_SurfaceGetFormat, 1, false);
    Function_Add("surface_resize", F_SurfaceResize, 3, false);
    Function_Add("surface_free", F_SurfaceFree, 1, false);
    Function_Add("surface_exists", F_SurfaceExists, 1, false);
    Function_Add("surface_get_width", F_SurfaceGetWidth, 1, false);
    Function_Add("surface_get_height", F_SurfaceGetHeight, 1, false);
    Function_Add("surface_get_texture", F_SurfaceGetTexture, 1, false);
    Function_Add("surface_get_texture_depth", F_SurfaceGetTextureDepth, 1, false);
    Function_Add("surface_get_target", F_SurfaceGetTarget, 0, false);
    Function_Add("surface_get_target_depth", F_SurfaceGetTargetDepth, 0, false);
    Function_Add("surface_get_target_ext", F_SurfaceGetTargetExt, 1, false);
    Function_Add("surface_set_target", F_SurfaceSetTarget, -1, false);
    Function_Add("surface_set_target_ext", F_SurfaceSetTargetExt, 2, false);
    Function_Add("surface_reset_target", F_SurfaceResetTarget, 0, false);
    Function_Add("surface_depth_disable", F_SurfaceDepthDisable, 1, false);
    Function_Add("surface_get_depth_disable", F_SurfaceGetDepthDisable, 0, false);
    Function_Add("surface_has_depth", F_SurfaceHasDepth, 1, false);
    Function_Add("surface_save", F_SurfaceSave, 2, false);
    Function_Add("surface_save_part", F_SurfaceSavePart, 6, false);
    Function_Add("surface_getpixel", F_SurfaceGetPixel, 3, false);
    Function_Add("surface_getpixel_ext", F_SurfaceGetPixelExt, 3, false);
    Function_Add("surface_copy", F_SurfaceCopy, 4, false);
    Function_Add("surface_copy_part", F_SurfaceCopyPart, 8, false);
}
