// The orthographic camera states the room draw reuses: sixteen slots, each
// holding a camera's view (matrices, rectangle and angle) stamped with the
// render frame of its last use. A request whose rectangle and angle match a
// slot's within the scripts' comparison epsilon takes that slot's matrices
// instead of building them again.
//
// Invariants: a slot with stamp -1 is empty; a state is only ever stored in
// the first empty slot or, when none is empty, in the slot with the smallest
// stamp (the first such slot on ties).
#pragma once

#include <cstdint>

class CCamera;

inline constexpr int32_t CAMERA_CACHE_SLOTS = 16;

// Points an orthographic camera at the rectangle through the cache, applying
// its matrices.
void CameraCache_SetOrtho(float x, float y, float width, float height, float angle, CCamera* camera);
// The stamp of a slot (-1 empty), its rectangle and angle (for tests and the overlay).
int64_t CameraCache_Stamp(int32_t slot);
void CameraCache_Rect(int32_t slot, float out[5]);
// Hits and fills since the last reset.
int64_t CameraCache_Hits();
int64_t CameraCache_Fills();
void CameraCache_Reset();

// The render statistics counter: microseconds the room draw spent in its
// clears and in popping the application surface; the overlay reads and resets it.
void RenderStats_Add(int64_t microseconds);
uint64_t RenderStats_Get();
void RenderStats_Reset();
