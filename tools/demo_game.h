// The demo game-data file: its header, options, code, picture, SDF font shaders, objects and rooms. The demo
// command writes it; tests load the same bytes.
#pragma once

#include <cstdint>
#include <vector>

// The demo's one sprite: a DEMO_SQUARE_SIZE square of one colour (bytes R, G,
// B, A) with its origin at its centre, on texture page 0 of its own.
inline constexpr int32_t DEMO_SPRITE_SQUARE = 0;
// The chunk font: the digits as one-pixel columns of the square's page.
inline constexpr int32_t DEMO_FONT_DIGITS = 0;
inline constexpr int32_t DEMO_SQUARE_SIZE = 16;
inline constexpr uint8_t DEMO_SQUARE_RGBA[4] = {0xE0, 0x80, 0x20, 0xFF};

// Object indices of the demo's objects.
inline constexpr int32_t DEMO_OBJECT_WALKER = 0; // shows the square; Create: x = 16; Step: x += 1
inline constexpr int32_t DEMO_OBJECT_RUNNER = 1; // child of the walker; Step: x += 2 (Create inherited)

// The two rooms, in room order: the keep has a background layer of one colour
// (BGR, alpha in the top byte) and an instance layer with its walker; the yard places a
// walker whose creation code sets x = 40 and a runner, and its creation code
// sets the global DEMO_GLOBAL_NAME to DEMO_YARD_CODE_VALUE.
inline constexpr int32_t DEMO_ROOM_KEEP = 0;
inline constexpr int32_t DEMO_ROOM_YARD = 1;
inline constexpr int32_t DEMO_KEEP_WALKER_ID = 100001;
inline constexpr uint32_t DEMO_KEEP_BACKGROUND_COLOUR = 0xFF483028u;
inline constexpr int32_t DEMO_KEEP_BACKGROUND_LAYER_ID = 1, DEMO_KEEP_INSTANCE_LAYER_ID = 2;
inline constexpr int32_t DEMO_YARD_WALKER_ID = 100002;
inline constexpr int32_t DEMO_YARD_RUNNER_ID = 100003;
// The one sequence, placed in the yard (its "Sequence" layer): a banner of the square.
inline constexpr int32_t DEMO_SEQUENCE_BANNER = 0;
inline constexpr const char* DEMO_SEQUENCE_BANNER_NAME = "seq_banner";
inline constexpr float DEMO_SEQUENCE_BANNER_LENGTH = 90;
inline constexpr const char* DEMO_GLOBAL_NAME = "yard_built";
inline constexpr int16_t DEMO_YARD_CODE_VALUE = 7;
// The yard's runner has pre-creation code that sets y to this.
inline constexpr int16_t DEMO_YARD_RUNNER_PRE_Y = 20;

// Two tile sets of the same picture on one texture page: tiles of
// DEMO_TILE_SIZE pixels with a border of DEMO_TILE_BORDER pixels around each,
// DEMO_TILE_COUNT tiles in a row (tile 0 empty). The first shows the page
// untrimmed; the second's full frame has extra empty rows below, so its page
// entry is trimmed. The keep has a tilemap layer of each, the same cells,
// both at layer x offset DEMO_TILE_LAYER_X, one under the other.
inline constexpr int32_t DEMO_TILESET_UNTRIMMED = 0, DEMO_TILESET_TRIMMED = 1;
inline constexpr int32_t DEMO_TILE_SIZE = 8, DEMO_TILE_BORDER = 1, DEMO_TILE_COUNT = 4;
inline constexpr int32_t DEMO_TILE_TRIMMED_EXTRA_ROWS = 4;
inline constexpr int32_t DEMO_TILEMAP_WIDTH = 4, DEMO_TILEMAP_HEIGHT = 2;
inline constexpr uint32_t DEMO_TILEMAP_CELLS[DEMO_TILEMAP_WIDTH * DEMO_TILEMAP_HEIGHT] = {
    1,
    1 | 0x10000000u,
    1 | 0x20000000u,
    1 | 0x40000000u, // plain, mirrored, flipped, turned
    2 | 0x30000000u,
    0x10000000u,
    3 | 0x50000000u,
    3 | 0x60000000u}; // both, empty, turned mirrored, turned flipped
inline constexpr float DEMO_TILE_LAYER_X = 100;
inline constexpr float DEMO_UNTRIMMED_TILE_LAYER_Y = 200, DEMO_TRIMMED_TILE_LAYER_Y = 240;
inline constexpr int32_t DEMO_UNTRIMMED_TILE_LAYER_ID = 3, DEMO_TRIMMED_TILE_LAYER_ID = 4;
// The keep's particle system: an asset layer DEMO_KEEP_PARTICLE_LAYER_NAME in
// front of the instances holds an element of system asset DEMO_PARTICLE_SYSTEM
// at (DEMO_KEEP_PARTICLE_X, DEMO_KEEP_PARTICLE_Y). Its three emitters: a stream
// of disks from an ellipse, a burst of the square sprite at once, and a thin
// stream of additive flares; none reaches farther than DEMO_KEEP_PARTICLE_REACH
// pixels from the element.
inline constexpr int32_t DEMO_PARTICLE_SYSTEM = 0;
inline constexpr int32_t DEMO_KEEP_PARTICLE_LAYER_ID = 5;
inline constexpr const char* DEMO_KEEP_PARTICLE_LAYER_NAME = "Effects";
inline constexpr int32_t DEMO_KEEP_PARTICLE_SYSTEM_ID = 0x800001;
inline constexpr float DEMO_KEEP_PARTICLE_X = 480, DEMO_KEEP_PARTICLE_Y = 100;
inline constexpr int32_t DEMO_KEEP_PARTICLE_REACH = 80;

// The colour of a tile's pixel (x, y inside the tile, -1 and DEMO_TILE_SIZE on
// the border) as 0xRRGGBB: each quarter of a tile has its own colour, the
// border is magenta and tile 0 is empty (0: transparent).
uint32_t DemoTilePixel(int32_t tile, int32_t x, int32_t y);

std::vector<uint8_t> BuildDemoGame();
