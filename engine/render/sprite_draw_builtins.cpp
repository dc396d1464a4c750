// Sprite and surface drawing builtins (see sprite_draw_builtins.h).
#include "render/sprite_draw_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/sprites.h"
#include "graphics/graphics_assets.h"
#include "graphics/texture_table.h"
#include "render/textures.h"
#include "script/builtin_result.h"
#include "platform/console.h"
#include "instances/instance.h"
#include "render/draw_builtins.h"
#include "render/display.h"
#include "render/pixel_values.h"
#include "render/png_writer.h"
#include "render/surfaces.h"
#include "render/texture_stages.h"
#include "render/vertex_batch.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "script/args.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

CInstance* g_currentInstance = nullptr;
ScreenReadHost g_host;

constexpr uint32_t kWhite = 0xFFFFFF;

// The sprite of a sprite argument (its index in *id when asked); null (after
// the message) when there is none.
const CSprite* SpriteArg(const RValue* args, int index, int32_t* idOut = nullptr)
{
    const int32_t id =
        Arg_GetRefIndex(args, index, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
    if (idOut != nullptr) *idOut = id;
    const CSprite* sprite = Sprite_Data(id);
    if (sprite == nullptr) g_MainConsole->Output("Unable to render sprite %d\n", id);
    return sprite;
}

// A negative frame index from an instance is its own image index.
float FrameArg(CInstance* self, float subImage)
{
    CInstance* instance = AsInstance(AsObject(self));
    return instance != nullptr && subImage < 0 ? instance->GetImageIndex() : subImage;
}

bool IsVector(const CSprite* s) { return s->kind == SPRITE_KIND_VECTOR || s->kind == SPRITE_KIND_VECTOR2; }

// The vector and skeleton refusals of a builtin; true when refused.
bool Refused(const CSprite* s, const char* name)
{
    if (IsVector(s)) {
        Code_RaiseError("%s: not supported for vector sprites", name);
        return true;
    }
    if (s->kind == SPRITE_KIND_SKELETON) {
        Code_RaiseError("%s: not supported for skeleton based sprites", name);
        return true;
    }
    return false;
}

// Skeleton sprites are reported on the console but still drawn.
void ReportSkeleton(const CSprite* s, const char* name)
{
    if (s->kind == SPRITE_KIND_SKELETON) g_MainConsole->Output("%s: not supported for skeleton based sprites\n", name);
}

// The current room's size, false without a room.
bool RoomArea(float* width, float* height)
{
    const CRoom* room = Layer_CurrentRoom();
    if (room == nullptr) return false;
    *width = float(room->width);
    *height = float(room->height);
    return true;
}

// Sets the current instance for one draw and puts the previous one back.
class CurrentInstanceScope {
public:
    explicit CurrentInstanceScope(CInstance* instance) : m_previous(g_currentInstance) { g_currentInstance = instance; }
    ~CurrentInstanceScope() { g_currentInstance = m_previous; }
    CurrentInstanceScope(const CurrentInstanceScope&) = delete;
    CurrentInstanceScope& operator=(const CurrentInstanceScope&) = delete;

private:
    CInstance* m_previous;
};

// draw_self and its direct entry: the instance's own sprite as it stands,
// its pending frame offset spent.
void DrawSelf(CInstance* self)
{
    CInstance* instance = AsInstance(AsObject(self));
    if (instance == nullptr) {
        g_MainConsole->Output("draw_self() can only be called from an instance\n");
        return;
    }
    const CSprite* sprite = Sprite_Data(instance->spriteIndex);
    if (sprite == nullptr) return;
    const float frame = instance->GetImageIndex() + instance->imageWrapCarry;
    instance->imageWrapCarry = 0;
    g_currentInstance = instance;
    sprite->Draw(frame, instance->x, instance->y, instance->imageXScale, instance->imageYScale, instance->imageAngle,
                 instance->imageBlend, instance->imageAlpha);
    g_currentInstance = nullptr;
}

// draw_sprite_ext and its direct entry.
void DrawSpriteExt(CInstance* self, int32_t spriteId, const CSprite* sprite, float subImage, float x, float y,
                   float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    CInstance* instance = AsInstance(AsObject(self));
    CInstance* own = instance != nullptr && instance->spriteIndex == spriteId ? instance : nullptr;
    CurrentInstanceScope scope(own);
    sprite->Draw(subImage, x, y, xScale, yScale, angle, colour & 0xFFFFFFu, alpha);
}

// The direct entries' refusal of a negative index outside an instance.
bool DirectFrame(CInstance* self, float* subImage, const char* name)
{
    if (*subImage >= 0) return true;
    CInstance* instance = AsInstance(AsObject(self));
    if (instance == nullptr) {
        g_MainConsole->Output("%s() can only be called with a negative index from an instance\n", name);
        return false;
    }
    *subImage = instance->GetImageIndex();
    return true;
}

const CSprite* DirectSprite(int32_t id)
{
    const CSprite* sprite = Sprite_Data(id);
    if (sprite == nullptr) g_MainConsole->Output("Unable to render sprite %d\n", id);
    return sprite;
}

// ---- Sprite builtins ----

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int32_t, RValue*) { DrawSelf(self); }

void F_DrawSprite(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    if (const CSprite* s = SpriteArg(args, 0))
        s->DrawSimple(FrameArg(self, Arg_GetFloat(args, 1)), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    int32_t id = -1;
    const CSprite* s = SpriteArg(args, 0, &id);
    if (s == nullptr) return;
    DrawSpriteExt(self, id, s, FrameArg(self, Arg_GetFloat(args, 1)), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                  Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetUInt32(args, 7),
                  Arg_GetFloat(args, 8));
}

void F_DrawSpritePos(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t id =
        Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
    const CSprite* s = Sprite_Data(id);
    if (s == nullptr) {
        Code_RaiseError("Trying to draw non-existing sprite.");
        return;
    }
    if (Refused(s, "draw_sprite_pos")) return;
    float p[8];
    for (int i = 0; i < 8; ++i) p[i] = Arg_GetFloat(args, 2 + i);
    s->DrawPos(FrameArg(self, Arg_GetFloat(args, 1)), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], kWhite,
               Arg_GetFloat(args, 10));
}

void DrawStretchedBuiltin(CInstance* self, RValue* args, bool ext)
{
    const CSprite* s = SpriteArg(args, 0);
    if (s == nullptr) return;
    ReportSkeleton(s, ext ? "draw_sprite_stretched_ext" : "draw_sprite_stretched");
    const uint32_t colour = ext ? Arg_GetUInt32(args, 6) : kWhite;
    const float alpha = ext ? Arg_GetFloat(args, 7) : Draw_GetAlpha();
    s->DrawStretched(FrameArg(self, Arg_GetFloat(args, 1)), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                     Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), colour, alpha);
}
void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    DrawStretchedBuiltin(self, args, false);
}
void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    DrawStretchedBuiltin(self, args, true);
}

void DrawPartBuiltin(CInstance* self, RValue* args, bool ext)
{
    const CSprite* s = SpriteArg(args, 0);
    if (s == nullptr || Refused(s, ext ? "draw_sprite_part_ext" : "draw_sprite_part")) return;
    const float xScale = ext ? Arg_GetFloat(args, 8) : 1, yScale = ext ? Arg_GetFloat(args, 9) : 1;
    const uint32_t colour = ext ? Arg_GetUInt32(args, 10) : kWhite;
    const float alpha = ext ? Arg_GetFloat(args, 11) : Draw_GetAlpha();
    s->DrawPart(FrameArg(self, Arg_GetFloat(args, 1)), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), xScale,
                yScale, colour, alpha);
}
void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    DrawPartBuiltin(self, args, false);
}
void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    DrawPartBuiltin(self, args, true);
}

void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const CSprite* s = SpriteArg(args, 0);
    if (s == nullptr || Refused(s, "draw_sprite_general")) return;
    float f[9];
    for (int i = 0; i < 9; ++i) f[i] = Arg_GetFloat(args, 2 + i);
    s->DrawGeneral(FrameArg(self, Arg_GetFloat(args, 1)), f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8],
                   Arg_GetUInt32(args, 11), Arg_GetUInt32(args, 12), Arg_GetUInt32(args, 13), Arg_GetUInt32(args, 14),
                   Arg_GetFloat(args, 15));
}

void DrawTiledBuiltin(CInstance* self, RValue* args, bool ext)
{
    float roomWidth = 0, roomHeight = 0;
    if (!RoomArea(&roomWidth, &roomHeight)) return;
    const CSprite* s = SpriteArg(args, 0);
    if (s == nullptr) return;
    ReportSkeleton(s, ext ? "draw_sprite_tiled_ext" : "draw_sprite_tiled");
    const float xScale = ext ? Arg_GetFloat(args, 4) : 1, yScale = ext ? Arg_GetFloat(args, 5) : 1;
    const uint32_t colour = ext ? Arg_GetUInt32(args, 6) : kWhite;
    const float alpha = ext ? Arg_GetFloat(args, 7) : Draw_GetAlpha();
    s->DrawTiled(FrameArg(self, Arg_GetFloat(args, 1)), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), xScale, yScale,
                 true, true, 0, 0, roomWidth, roomHeight, colour, alpha);
}
void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    DrawTiledBuiltin(self, args, false);
}
void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int32_t, RValue* args)
{
    DrawTiledBuiltin(self, args, true);
}

// ---- Surface builtins ----

// The surface of a surface argument; -1 (after the error) when it does not exist.
int32_t SurfaceArg(const RValue* args)
{
    const int32_t id = Arg_GetRefChecked(args, 0, REFTYPE_SURFACE, nullptr);
    if (GR_Surface_Exists(id)) return id;
    Code_RaiseError("Trying to use non-existing surface.");
    return -1;
}

void F_DrawSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceArg(args);
    if (id >= 0) GR_Surface_Draw(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceArg(args);
    if (id >= 0)
        GR_Surface_DrawExt(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                           Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetUInt32(args, 6), Arg_GetFloat(args, 7));
}

void DrawSurfaceStretched(RValue* args, bool ext)
{
    const int32_t id = SurfaceArg(args);
    if (id < 0) return;
    GR_Surface_DrawStretched(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                             Arg_GetFloat(args, 4), ext ? Arg_GetUInt32(args, 5) : kWhite,
                             ext ? Arg_GetFloat(args, 6) : Draw_GetAlpha());
}
void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DrawSurfaceStretched(args, false);
}
void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DrawSurfaceStretched(args, true);
}

void DrawSurfacePart(RValue* args, bool ext)
{
    const int32_t id = SurfaceArg(args);
    if (id < 0) return;
    float f[6];
    for (int i = 0; i < 6; ++i) f[i] = Arg_GetFloat(args, 1 + i);
    const float xScale = ext ? Arg_GetFloat(args, 7) : 1, yScale = ext ? Arg_GetFloat(args, 8) : 1;
    const uint32_t colour = ext ? Arg_GetUInt32(args, 9) : kWhite;
    const float alpha = ext ? Arg_GetFloat(args, 10) : Draw_GetAlpha();
    // A missing surface is reported by the draw itself.
    GR_Surface_DrawPart(id, f[0], f[1], f[2], f[3], f[4], f[5], xScale, yScale, colour, alpha);
}
void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { DrawSurfacePart(args, false); }
void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { DrawSurfacePart(args, true); }

void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceArg(args);
    if (id < 0) return;
    float f[9];
    for (int i = 0; i < 9; ++i) f[i] = Arg_GetFloat(args, 1 + i);
    GR_Surface_DrawGeneral(id, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], Arg_GetUInt32(args, 10),
                           Arg_GetUInt32(args, 11), Arg_GetUInt32(args, 12), Arg_GetUInt32(args, 13),
                           Arg_GetFloat(args, 14));
}

void DrawSurfaceTiled(RValue* args, bool ext)
{
    const int32_t id = SurfaceArg(args);
    float roomWidth = 0, roomHeight = 0;
    if (id < 0 || !RoomArea(&roomWidth, &roomHeight)) return;
    const float xScale = ext ? Arg_GetFloat(args, 3) : 1, yScale = ext ? Arg_GetFloat(args, 4) : 1;
    GR_Surface_DrawTiled(id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), xScale, yScale, true, true, 0, 0, roomWidth,
                         roomHeight, ext ? Arg_GetUInt32(args, 5) : kWhite,
                         ext ? Arg_GetFloat(args, 6) : Draw_GetAlpha());
}
void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { DrawSurfaceTiled(args, false); }
void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { DrawSurfaceTiled(args, true); }

// ---- Screen reads ----

// The pixel of the frame under a room position, as a number or an array.
void ReadPixel(RValue& result, RValue* args)
{
    RValue_InitReal(&result, 0.0);
    if (g_host.roomToPortPixel == nullptr) return;
    int32_t px = 0, py = 0;
    g_host.roomToPortPixel(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), &px, &py);
    GR_ReadScreenPixel(px, py, &result);
}

void F_DrawGetPixelExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { ReadPixel(result, args); }

void F_DrawGetPixel(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ReadPixel(result, args);
    if (result.Kind() == VALUE_REAL)
        result.real = double(uint32_t(int64_t(result.real)) & 0xFFFFFFu);
    else if (result.Kind() == VALUE_ARRAY)
        Array_Resize(result.arr, 3);
}

// Saves a rectangle of the frame as a PNG file with opaque pixels.
void SaveFrameRegion(const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height, const char* name)
{
    VertexBuilder_Flush();
    uint32_t format = 0;
    std::vector<uint8_t> pixels = GR_FrameTarget_ReadPixels(x, y, width, height, &format);
    if (pixels.empty()) return;
    if (int32_t(format) != kSurfaceRGBA8) {
        Code_RaiseError("%s() trying to save screen from surface with unsupported format %s", name,
                        GR_SurfaceFormat_Name(int32_t(format)));
        return;
    }
    const int32_t count = int32_t(pixels.size() / 4);
    for (int32_t i = 0; i < count; ++i) pixels[size_t(i) * 4 + 3] = 0xFF;
    write_png_file(fileName, pixels.data(), width, height, -1);
}

void F_ScreenSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (g_host.applicationRect == nullptr) return;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    g_host.applicationRect(&x1, &y1, &x2, &y2);
    if (x2 - x1 <= 0 || y2 - y1 <= 0) return;
    SaveFrameRegion(Arg_GetString(args, 0), x1, y1, x2 - x1, y2 - y1, "screen_save");
}

void F_ScreenSavePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2), w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    int32_t windowWidth = 0, windowHeight = 0;
    if (g_host.windowSize != nullptr) g_host.windowSize(&windowWidth, &windowHeight);
    w = std::min(w, windowWidth - x);
    h = std::min(h, windowHeight - y);
    if (w <= 0 || h <= 0) return;
    SaveFrameRegion(Arg_GetString(args, 0), x, y, w, h, "screen_save_part");
}

} // namespace

CInstance* Draw_CurrentInstance() { return g_currentInstance; }
void Draw_SetCurrentInstance(CInstance* instance) { g_currentInstance = instance; }
void ScreenRead_SetHost(const ScreenReadHost& host) { g_host = host; }

void Draw_SelfDirect(CInstance* self) { DrawSelf(self); }

void Draw_SpriteDirect(CInstance* self, int32_t sprite, float subImage, float x, float y)
{
    if (!DirectFrame(self, &subImage, "draw_sprite")) return;
    if (const CSprite* s = DirectSprite(sprite)) s->DrawSimple(subImage, x, y);
}

void Draw_SpriteExt(CInstance* self, int32_t sprite, float subImage, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha)
{
    if (!DirectFrame(self, &subImage, "draw_sprite_ext")) return;
    if (const CSprite* s = DirectSprite(sprite))
        DrawSpriteExt(self, sprite, s, subImage, x, y, xScale, yScale, angle, colour, alpha);
}

void Draw_SpritePartDirect(CInstance* self, int32_t sprite, float subImage, float left, float top, float width,
                           float height, float x, float y)
{
    if (!DirectFrame(self, &subImage, "draw_sprite_part")) return;
    if (const CSprite* s = DirectSprite(sprite))
        s->DrawPart(subImage, left, top, width, height, x, y, 1, 1, kWhite, Draw_GetAlpha());
}

bool Surface_SetTarget(int32_t surface, int32_t depthSurface)
{
    return GR_Surface_SetTarget(0, surface, depthSurface == -1 ? surface : depthSurface);
}

int32_t Colour_MakeRGBDirect(int32_t r, int32_t g, int32_t b) { return r + g * 256 + b * 65536; }

void Sprite_GetTexture(RValue* out, int32_t sprite, int32_t subImage)
{
    const CSprite* s = Sprite_Data(sprite);
    if (s == nullptr) {
        g_MainConsole->Output("Trying to get texture from non-existing sprite.\n");
        return;
    }
    if (s->kind == SPRITE_KIND_VECTOR || s->kind == SPRITE_KIND_VECTOR2)
        g_MainConsole->Output("sprite_get_texture: not supported for vector sprites\n");
    else if (s->kind == SPRITE_KIND_SKELETON)
        g_MainConsole->Output("sprite_get_texture: not supported for skeleton based sprites\n");
    RValue_Free(out);
    out->ptr = reinterpret_cast<void*>(s->GetTexturePageEntry(subImage));
    out->flags = 0;
    out->kind = VALUE_PTR;
}

void ScreenRead_AddFunctions()
{
    Function_Add("screen_save", F_ScreenSave, 1, false);
    Function_Add("screen_save_part", F_ScreenSavePart, 5, false);
    Function_Add("draw_getpixel", F_DrawGetPixel, 2, false);
    Function_Add("draw_getpixel_ext", F_DrawGetPixelExt, 2, false);
}

void SpriteDraw_AddFunctions()
{
    Function_Add("draw_self", F_DrawSelf, 0, false);
    Function_Add("draw_sprite", F_DrawSprite, 4, false);
    Function_Add("draw_sprite_ext", F_DrawSpriteExt, 9, false);
    Function_Add("draw_sprite_pos", F_DrawSpritePos, 11, false);
    Function_Add("draw_sprite_stretched", F_DrawSpriteStretched, 6, false);
    Function_Add("draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8, false);
    Function_Add("draw_sprite_part", F_DrawSpritePart, 8, false);
    Function_Add("draw_sprite_part_ext", F_DrawSpritePartExt, 12, false);
    Function_Add("draw_sprite_general", F_DrawSpriteGeneral, 16, false);
    Function_Add("draw_sprite_tiled", F_DrawSpriteTiled, 4, false);
    Function_Add("draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8, false);
}

void SurfaceDraw_AddFunctions()
{
    Function_Add("draw_surface", F_DrawSurface, 3, false);
    Function_Add("draw_surface_ext", F_DrawSurfaceExt, 8, false);
    Function_Add("draw_surface_stretched", F_DrawSurfaceStretched, 5, false);
    Function_Add("draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, false);
    Function_Add("draw_surface_part", F_DrawSurfacePart, 7, false);
    Function_Add("draw_surface_part_ext", F_DrawSurfacePartExt, 11, false);
    Function_Add("draw_surface_general", F_DrawSurfaceGeneral, 15, false);
    Function_Add("draw_surface_tiled", F_DrawSurfaceTiled, 3, false);
    Function_Add("draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, false);
}

namespace {

// ---- Sprite frames and texture values ----

// {left, top, right, bottom, x offset, y offset, width ratio, height ratio};
// null gives the whole-texture default.
void UVArray(RValue& result, const TexturePageEntry* e)
{
    double v[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    // The page's own size: loaded now when it is not resident; a borrowed
    // substitute's size would give wrong coordinates.
    const TextureTableEntry* t = e != nullptr ? GR_Texture_Get(e->texture, false, false, true) : nullptr;
    if (t != nullptr && !t->substitute && t->width > 0 && t->height > 0) {
        const float rw = 1.0f / float(t->width), rh = 1.0f / float(t->height);
        v[0] = float(e->sourceX) * rw;
        v[1] = float(e->sourceY) * rh;
        v[2] = float(e->sourceX + e->sourceWidth) * rw;
        v[3] = float(e->sourceY + e->sourceHeight) * rh;
        v[4] = e->targetX;
        v[5] = e->targetY;
        v[6] = e->boundingWidth != 0 ? double(e->targetWidth) / double(e->boundingWidth) : 1.0;
        v[7] = e->boundingHeight != 0 ? double(e->targetHeight) / double(e->boundingHeight) : 1.0;
    }
    Result_NewArray(result);
    for (double d : v) {
        RValue n;
        RValue_InitReal(&n, d);
        Array_AppendValue(&result, &n);
    }
}

int32_t SpriteIndexArg(const RValue* args)
{
    return Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
}

void F_SpriteGetUVs(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SpriteIndexArg(args);
    int32_t frame = int32_t(Arg_GetReal(args, 1));
    if (frame < 0) {
        CInstance* instance = AsInstance(AsObject(self));
        if (instance == nullptr)
            return Code_RaiseError("sprite_get_uvs() can only be called with a negative index from an instance\n");
        frame = int32_t(std::floor(instance->GetImageIndex()));
    }
    const CSprite* s = Sprite_Data(id);
    if (s == nullptr) return Code_RaiseError("Trying to get texture from non-existing sprite.");
    if (s->kind != SPRITE_KIND_BITMAP) return Code_RaiseError("sprite_get_uvs: not supported for non-bitmap sprites");
    const int32_t count = int32_t(s->frames.size());
    const TexturePageEntry* e = nullptr;
    if (count > 0) {
        frame %= count;
        if (frame < 0) frame += count;
        e = s->frames[size_t(frame)];
    }
    UVArray(result, e);
}

void F_SpriteGetTexture(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SpriteIndexArg(args);
    const CSprite* s = Sprite_Data(id);
    if (s != nullptr && s->kind != SPRITE_KIND_BITMAP) {
        Result_SetNumber(result, -1);
        g_MainConsole->Output(s->kind == SPRITE_KIND_SKELETON
                                  ? "sprite_get_texture: not supported for skeleton based sprites\n"
                                  : "sprite_get_texture: not supported for vector sprites\n");
        return;
    }
    Sprite_GetTexture(&result, id, int32_t(Arg_GetReal(args, 1)));
}

template <bool Width> void F_TextureGetSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const intptr_t v = intptr_t(Arg_GetNumberOrPtr(args, 0));
    Result_SetNumber(result, Width ? GR_Texture_GetUVWidth(v) : GR_Texture_GetUVHeight(v));
}

void F_TextureGetUVs(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int64_t v = Arg_GetNumberOrPtr(args, 0);
    const TexturePageEntry* e = v >= int64_t(Texture_GetCount()) ? Texture_HandedOutEntry(v) : nullptr;
    UVArray(result, e);
}

// The texture index a script texture value names; -1 for none.
int32_t TextureIndexArg(const RValue* args)
{
    const int64_t v = Arg_GetNumberOrPtr(args, 0);
    if (v >= 0 && v < int64_t(Texture_GetCount())) return int32_t(v);
    const TexturePageEntry* e = Texture_HandedOutEntry(v);
    return e != nullptr ? e->texture : -1;
}

void F_TexturePreload(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = TextureIndexArg(args);
    if (index >= 0) GR_Texture_Preload(index);
}

void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = TextureIndexArg(args);
    (void)Arg_GetReal(args, 1);
    if (index >= 0) GR_Texture_Touch(index);
}

void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t scale = Arg_GetInt32(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0)
        return Code_RaiseError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    Texture_SetGlobalScale(scale);
}

} // namespace

// ---- Convex hull of a frame's opaque pixels ----

namespace {

struct HullPoint {
    float x, y, angle;
};

float HullEdge(const HullPoint& a, const HullPoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Merges the shortest edges (the first of equals) until `maxPoints` remain.
void ReduceHull(std::vector<HullPoint>& p, int32_t maxPoints)
{
    std::vector<float> len(p.size());
    const auto edgeAfter = [&](size_t j) { return HullEdge(p[j], p[j + 1 < p.size() ? j + 1 : 0]); };
    for (size_t j = 0; j < p.size(); ++j) len[j] = edgeAfter(j);
    while (p.size() > size_t(maxPoints)) {
        const size_t w = size_t(std::min_element(len.begin(), len.end()) - len.begin());
        size_t i;
        if (w + 1 < p.size()) {
            p[w].x = (p[w].x + p[w + 1].x) * 0.5f;
            p[w].y = (p[w].y + p[w + 1].y) * 0.5f;
            p.erase(p.begin() + std::ptrdiff_t(w + 1));
            len.erase(len.begin() + std::ptrdiff_t(w + 1));
            i = w;
        } else {
            p[w].x = (p[w].x + p[0].x) * 0.5f;
            p[w].y = (p[w].y + p[0].y) * 0.5f;
            p.erase(p.begin());
            len.erase(len.begin());
            i = p.size() - 1;
        }
        const size_t before = i == 0 ? p.size() - 1 : i - 1;
        len[before] = edgeAfter(before);
        len[i] = edgeAfter(i);
    }
}

std::vector<HullPoint> Sprite_GetConvexHull(int32_t sprite, int32_t maxPoints, int32_t subImage)
{
    std::vector<HullPoint> points;
    CSprite* s = Sprite_Data(sprite);
    if (s == nullptr || s->kind != SPRITE_KIND_BITMAP || subImage < 0 || subImage >= s->frameCount) return points;
    if (s->bitmaps.empty()) s->MakeBitmapsFromTextures(); // once; kept with the sprite
    if (size_t(subImage) >= s->bitmaps.size() || s->bitmaps[size_t(subImage)] == nullptr) return points;
    const SpriteBitmap& b = *s->bitmaps[size_t(subImage)];
    // The leftmost and rightmost opaque pixel of each row, bottom row first.
    for (int32_t r = int32_t(s->bboxBottom); float(r) >= s->bboxTop; --r) {
        int32_t first = -1, last = -1;
        for (int32_t c = int32_t(s->bboxLeft); float(c) <= s->bboxRight; ++c) {
            if (b.Alpha(c, r) == 0) continue;
            if (first < 0) first = c;
            last = c;
        }
        if (first < 0) continue;
        if (last != first) points.push_back({float(last), float(r), 0});
        points.push_back({float(first), float(r), 0});
    }
    if (points.empty()) return points;
    // Angles about the first point (lowest row, rightmost); its own row sorts last.
    const HullPoint pivot = points[0];
    points[0].angle = 8.0f;
    for (size_t k = 1; k < points.size(); ++k) {
        const float dy = points[k].y - pivot.y, dx = points[k].x - pivot.x;
        points[k].angle = dy != 0 ? std::atan2(dy, dx) : -6.2831855f;
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const HullPoint& a, const HullPoint& b) { return a.angle > b.angle; });
    std::vector<HullPoint> hull;
    for (const HullPoint& q : points) {
        while (hull.size() >= 2) {
            const HullPoint& last = hull[hull.size() - 1];
            const HullPoint& prev = hull[hull.size() - 2];
            const float cross = (q.y - last.y) * (last.x - prev.x) - (last.y - prev.y) * (q.x - last.x);
            if (cross < 0) break;
            hull.pop_back();
        }
        hull.push_back(q);
    }
    if (maxPoints > 0 && hull.size() > size_t(maxPoints)) ReduceHull(hull, maxPoints);
    return hull;
}

void F_SpriteGetConvexHull(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || argc > 3)
        return Code_RaiseError("sprite_get_convex_hull takes 1,2 or 3 parameters, called with %d\n", argc);
    const int32_t sprite = Arg_GetRefChecked(args, 0, REFTYPE_SPRITE, Sprite_IsValid);
    const int32_t maxPoints = argc >= 2 && args[1].Kind() != VALUE_UNDEFINED ? Arg_GetInt32(args, 1) : -1;
    const int32_t subImage = argc >= 3 && args[2].Kind() != VALUE_UNDEFINED ? Arg_GetInt32(args, 2) : 0;
    const std::vector<HullPoint> hull = Sprite_GetConvexHull(sprite, maxPoints, subImage);
    Result_NewArray(result);
    for (const HullPoint& p : hull) {
        RValue n;
        RValue_InitReal(&n, double(p.x));
        Array_AppendValue(&result, &n);
        RValue_InitReal(&n, double(p.y));
        Array_AppendValue(&result, &n);
    }
}

} // namespace

void SpriteTexture_AddFunctions()
{
    Function_Add("sprite_get_uvs", F_SpriteGetUVs, 2, false);
    Function_Add("sprite_get_texture", F_SpriteGetTexture, 2, false);
    Function_Add("sprite_get_convex_hull", F_SpriteGetConvexHull, -1, false);
    Function_Add("texture_get_width", F_TextureGetSize<true>, 1, false);
    Function_Add("texture_get_height", F_TextureGetSize<false>, 1, false);
    Function_Add("texture_preload", F_TexturePreload, 1, false);
    Function_Add("texture_set_priority", F_TextureSetPriority, 2, false);
    Function_Add("texture_global_scale", F_TextureGlobalScale, 1, false);
    Function_Add("texture_get_uvs", F_TextureGetUVs, 1, false);
}
