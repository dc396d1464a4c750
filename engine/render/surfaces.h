// Surfaces as the engine sees them before a GPU renderer: each id holds a
// CPU-side pixel block of its format. What reads or fills a surface goes
// through the calls below (pixel read-back and upload), so a GPU renderer
// takes them over by backing the same ids with textures.
//
// Ids are never reused while the process runs; a freed id stays invalid.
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

// The script name of a format code ("surface_rgba8unorm" ...), "unknown" for others.
const char* GR_Surface_FormatName(int32_t format);

// A new surface of the size and format under a new id (id -1) or the given
// one; -1 for a size below 1 or an unknown format. The pixels start cleared.
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
// The application surface (id 0 by convention) is freed only when forced.
void GR_Surface_Free(int32_t id, bool force);
bool GR_Surface_Exists(int32_t id);
// -1 when there is no such surface.
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
int32_t GR_Surface_GetFormat(int32_t id);
// Pixel read-back: the surface's size and its pixels (rows top to bottom, in
// the surface's format). False, with nothing written, for a missing surface.
bool GR_Surface_ReadPixels(int32_t id, int32_t* width, int32_t* height, std::vector<uint8_t>* pixels);
// Fills the whole surface from pixels of its own format and size; false for a
// missing surface or a size that differs.
bool GR_Surface_UploadPixels(int32_t id, const void* pixels, int32_t width, int32_t height);
// Frees every surface (shut-down, graphics reset).
void GR_Surface_FreeAll();
