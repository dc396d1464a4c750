// GIF recording: gif_open starts an animated GIF, gif_add_surface appends a
// surface's pixels as a frame, gif_save and gif_save_buffer finish it into a
// file or a script buffer. giflib writes the file; frames are kept until the
// finish. A frame's pixels map to the fixed colour cube (8 red x 8 green x 4
// blue levels, the global map) or, with a sampling factor, to a colour map
// of its own learnt by NeuQuant. gif_save answers -1 when the file could not
// be written; the GIF is finished and its slot freed all the same.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// The cube entry of a colour whose red, green and blue are 8-bit.
int32_t Gif_CubeIndex(uint8_t red, uint8_t green, uint8_t blue);
// The colour of cube entry r * 32 + g * 4 + b.
void Gif_CubeColour(int32_t index, uint8_t rgb[3]);
// Frees every open GIF and its buffer (game end, tests).
void Gif_CloseAll();

void F_GifOpen(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GifAddSurface(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GifSave(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_GifSaveBuffer(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
