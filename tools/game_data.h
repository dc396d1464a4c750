// The game's data file, built from the game's registries: its header, every
// object the game's code declares (with its events and parent), every script
// function and constructor, and the list of global scripts the runtime runs at
// start-up. Code indices are places in the game's function table, which the
// loaded game links in the same order.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> BuildGameData();
