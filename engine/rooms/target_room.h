// The room the layer builtins act on: the current room unless a target room
// index is set, then that room's persistent live copy, else the layers stored
// for that room's definition (built when the room is next entered), else the
// current room. The host supplies the current room and the live copies.
//
// Invariants: the target index changes only through its setter; a room
// definition's stored layers are made once per index and live until
// Room_FreeStoredLayers.
#pragma once

#include <cstdint>

class CRoom;

using CurrentRoomSource = CRoom* (*)();
using LiveRoomSource = CRoom* (*)(int32_t index);
// Null sources give no current room and no live copies.
void Layer_SetRoomSources(CurrentRoomSource current, LiveRoomSource live);

CRoom* Layer_CurrentRoom();
// The live copy kept for a room index, or null.
CRoom* Layer_LiveRoom(int32_t index);
void Layer_SetTargetRoomIndex(int32_t index);
int32_t Layer_GetTargetRoomIndex();
CRoom* Layer_GetTargetRoom();

// The layers stored for a room definition, made on first use; null when no
// definition has that index.
CRoom* Room_StoredLayers(int32_t index);
void Room_FreeStoredLayers();
