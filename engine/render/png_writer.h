// PNG output of 32-bit RGBA pixels (rows top to bottom, stride width × 4),
// to a file in the save area or at the cursor of a script buffer. Screenshots,
// surface saves and sprite saves write through it.
// Invariant: every failure answers false with its console message; what was
// written so far stays (the file is still closed, the buffer keeps its bytes).
#pragma once

#include <cstdint>

// With a file name the buffer index is ignored; with null the PNG bytes go to
// the script buffer of that index.
bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height, int32_t bufferIndex);
