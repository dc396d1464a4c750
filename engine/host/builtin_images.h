// The executable's built-in images: fifteen 64 x 64 shapes (the fourteen
// particle shapes and a "missing image" checker), a 256 x 128 banner and a
// 32 x 32 PNG icon, drawn by code on first use into a table that lives for
// the whole process and is never written again.
#pragma once

#include <cstdint>

inline constexpr int32_t kBuiltinImageCount = 17;

// The table in the layout EmbeddedImage_Register reads.
const uint8_t* BuiltinImages_Table();
// Registers the table (process start, before any texture exists).
void BuiltinImages_Register();
