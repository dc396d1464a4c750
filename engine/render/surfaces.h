// Surfaces: script-visible render targets kept under integer ids. Each holds
// a colour texture of a surface format and, while depth buffers are enabled, a
// depth texture of the same size, both texture-table entries. Drawing goes
// into a surface between GR_Surface_SetTarget and GR_Surface_ResetTarget;
// those nest through the 17-frame surface stack above the 9-level
// render-target stack, and each reset restores the targets, viewport, view and
// camera in force before its set.
// Invariants: ids come from a counter that only grows (an id is skipped while
// a record has it); every refusal leaves the current targets and both stacks
// as they were, except the full render-target stack, which keeps its frame.
#pragma once

#include <cstdint>
#include <vector>

// Surface texture format codes.
inline constexpr int32_t kSurfaceRGBA8 = 6;
inline constexpr int32_t kSurfaceR16Float = 9;
inline constexpr int32_t kSurfaceR32Float = 10;
inline constexpr int32_t kSurfaceRGBA4 = 11;
inline constexpr int32_t kSurfaceR8 = 12;
inline constexpr int32_t kSurfaceRG8 = 13;
inline constexpr int32_t kSurfaceRGBA16Float = 14;
inline constexpr int32_t kSurfaceRGBA32Float = 15;

inline constexpr int32_t kSurfaceStackSize = 17;
inline constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEADu);

struct SurfaceRecord {
    int32_t id = -1;
    int32_t texture = -1; // texture-table index of the colour texture
    int32_t depth = -1;   // texture-table index of the depth texture, -1 for none
    int32_t width = 0, height = 0;
};

// The script name of a format code ("surface_rgba8unorm" ...), "surface_unknown" for others.
const char* GR_SurfaceFormat_Name(int32_t format);
bool GR_SurfaceFormat_IsValid(int32_t format);

// A new surface (id -1) or the given one rebuilt at the size; -1 when the
// textures cannot be made or the id has no record.
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
// The application surface is freed only when forced.
void GR_Surface_Free(int32_t id, bool force);
// Frees every surface; the application surface id becomes kNoApplicationSurface.
void GR_Surface_FreeAll();
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
const SurfaceRecord* GR_Surface_ReleaseTextures(int32_t id);
const SurfaceRecord* GR_Surface_Get(int32_t id);
bool GR_Surface_Exists(int32_t id);
// -1 when there is no such surface.
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
int32_t GR_Surface_GetTexture(int32_t id);
int32_t GR_Surface_GetDepthTexture(int32_t id);
bool GR_Surface_HasDepth(int32_t id);
// The colour texture's format; 0 when missing.
int32_t GR_Surface_GetFormat(int32_t id);
bool GR_Surface_IsTarget(int32_t id);

// The application surface the room renderer draws into.
void GR_Surface_SetApplicationSurface(int32_t id);
int32_t GR_Surface_ApplicationSurface();
// surface_depth_disable: new surfaces get no depth texture while set.
void GR_Surface_SetDepthDisable(bool disable);
bool GR_Surface_GetDepthDisable();

// Pixel read-back of the whole surface (rows top to bottom, in its format);
// false, with nothing written, for a missing surface or one that cannot be read.
bool GR_Surface_ReadPixels(int32_t id, int32_t* width, int32_t* height, std::vector<uint8_t>* pixels);
// Fills the whole surface from pixels of its own format and size; false for a
// missing surface or a size that differs.
bool GR_Surface_UploadPixels(int32_t id, const void* pixels, int32_t width, int32_t height);
// A rectangle of an R8G8B8A8 surface as width x height x 4 bytes, zero where it
// leaves the surface; false when there is nothing to read.
bool GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                std::vector<uint8_t>* pixels);

// ---- Targets ----
bool GR_Surface_SetTarget(int32_t stage, int32_t id, int32_t depthId);
bool GR_Surface_ResetTarget();
int32_t GR_Surface_GetTarget();
int32_t GR_Surface_GetTargetExt(int32_t stage);
int32_t GR_Surface_GetTargetDepth();
int32_t GR_Surface_StackCount();
// The room renderer's GUI pass: while it runs, a reset that empties the
// surface stack restores the GUI view instead of the saved one.
using SurfaceGUIPassQuery = bool (*)();
using SurfaceGUIViewRestore = void (*)();
void GR_Surface_SetGUIHooks(SurfaceGUIPassQuery inGuiPass, SurfaceGUIViewRestore restoreGui);
// Frames that saved the camera restore no camera (-2).
void SurfaceStack_ForgetCamera(int32_t cameraId);
// Back to no surfaces, empty stacks and the starting counter (tests).
void GR_Surface_Reset();

// ---- Draws of a surface's colour texture (angles in degrees) ----
void GR_Surface_Draw(int32_t id, float x, float y);
void GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha);
void GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, uint32_t colour, float alpha);
void GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
// Tiles over the rectangle (left, top, width, height), see GR_Texture_DrawTiled.
void GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool htile, bool vtile, float left,
                          float top, float width, float height, uint32_t colour, float alpha);
