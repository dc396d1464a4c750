// The demo game-data file: its header, options, code and objects. The demo
// command writes it; tests load the same bytes.
#pragma once

#include <cstdint>
#include <vector>

// Object indices of the demo's objects.
inline constexpr int32_t DEMO_OBJECT_WALKER = 0; // Create: x = 16; Step: x += 1
inline constexpr int32_t DEMO_OBJECT_RUNNER = 1; // child of the walker; Step: x += 2 (Create inherited)

std::vector<uint8_t> BuildDemoGame();
