// The demo game-data file: its header, options, code, objects and rooms. The demo
// command writes it; tests load the same bytes.
#pragma once

#include <cstdint>
#include <vector>

// Object indices of the demo's objects.
inline constexpr int32_t DEMO_OBJECT_WALKER = 0; // Create: x = 16; Step: x += 1
inline constexpr int32_t DEMO_OBJECT_RUNNER = 1; // child of the walker; Step: x += 2 (Create inherited)

// The two rooms, in room order: the keep places a walker; the yard places a
// walker whose creation code sets x = 40 and a runner, and its creation code
// sets the global DEMO_GLOBAL_NAME to DEMO_YARD_CODE_VALUE.
inline constexpr int32_t DEMO_ROOM_KEEP = 0;
inline constexpr int32_t DEMO_ROOM_YARD = 1;
inline constexpr int32_t DEMO_KEEP_WALKER_ID = 100001;
inline constexpr int32_t DEMO_YARD_WALKER_ID = 100002;
inline constexpr int32_t DEMO_YARD_RUNNER_ID = 100003;
inline constexpr const char* DEMO_GLOBAL_NAME = "yard_built";
inline constexpr int16_t DEMO_YARD_CODE_VALUE = 7;
// The yard's runner has pre-creation code that sets y to this.
inline constexpr int16_t DEMO_YARD_RUNNER_PRE_Y = 20;

std::vector<uint8_t> BuildDemoGame();
