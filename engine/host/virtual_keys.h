// Virtual keys: screen rectangles that press a key or a mouse button while a
// pointer is inside them. Each of the 128 slots can be pressed: the set of
// slots pressed last frame has one bit per slot.
#pragma once

#include <cstdint>

class IBuffer;

inline constexpr int32_t kVirtualKeyCount = 128;
inline constexpr uint16_t kVirtualKeyInUse = 1;
inline constexpr uint16_t kVirtualKeyVisible = 2;
// Tag of the virtual-key block in a saved game.
inline constexpr int32_t kVirtualKeyBlockTag = 854;

struct VirtualKey {
    uint16_t flags = 0;
    uint16_t id = 0;                                  // the slot index; scripts hold id + 1
    int32_t left = 0, top = 0, right = 0, bottom = 0; // GUI coordinates, right and bottom excluded
    int32_t width = 0, height = 0;
    int32_t reserved[2] = {};
    int32_t keyCode = 0;     // 1-255; 0 presses the mouse button instead
    int32_t mouseButton = 0; // 1-5
};

// Makes the table (every slot free, ids set) / drops it.
void VirtualKeys_Init();
void VirtualKeys_Free();
// The slot, or null outside 0-127 or without a table.
VirtualKey* VirtualKeys_Slot(int32_t slot);
// Takes the first free slot: the handle (slot + 1), or -1 when all are taken.
int32_t VirtualKeys_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key);
// Frees every slot (a room switch does this).
void VirtualKeys_ReleaseAll();
// After the frame body: the shown keys as white rectangles, through the vertex batch.
void IO_DrawVirtualKeys();
// Per frame after the input latch: active pointers inside keys become key and
// button transitions of the current input half.
void VirtualKeys_Update();
// The game-state block; Load fails on a wrong tag or a count above the table,
// and then leaves the table as it was.
bool VirtualKeys_Save(IBuffer* buffer);
bool VirtualKeys_Load(IBuffer* buffer);
