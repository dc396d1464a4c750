// The demo game-data file: its header, options, code, picture, objects and rooms. The demo
// command writes it; tests load the same bytes.
#pragma once

#include <cstdint>
#include <vector>

// The demo's one sprite: a DEMO_SQUARE_SIZE square of one colour (bytes R, G,
// B, A) with its origin at its centre, on texture page 0 of its own.
inline constexpr int32_t DEMO_SPRITE_SQUARE = 0;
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
inline constexpr const char* DEMO_GLOBAL_NAME = "yard_built";
inline constexpr int16_t DEMO_YARD_CODE_VALUE = 7;
// The yard's runner has pre-creation code that sets y to this.
inline constexpr int16_t DEMO_YARD_RUNNER_PRE_Y = 20;

std::vector<uint8_t> BuildDemoGame();
