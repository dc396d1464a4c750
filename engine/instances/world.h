// The per-frame and per-room services of the instance world: motion,
// collisions, cameras, time sources and the object lists.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// The frame's first update stage over the room's active instances: previous
// positions, image animation; reports running timelines and paths.
void Instances_BeginFrame(CRoom* room, bool* anyTimeline, bool* anyPath);
// Friction, gravity, paths and positions of the active instances (rooms without a physics world).
void Instances_ApplyMotion(CRoom* room);
void PhysicsWorld_Step(CRoom* room, int32_t gameSpeed, bool anyPath);
void Collision_Pass();
// While set the room's collision trees hold every instance (the collision
// queries switch it on, room start off).
extern bool CollisionTreeMode;
void Collision_RebuildTrees(bool reset);
void Collision_ClearTrees();
// Game data (re)loaded: every camera goes.
void CameraManager_Reset();
// Room start: the camera-script instance and the view-camera slots.
void CameraManager_RoomStart();
// Room end: the room's view cameras are kept when it is persistent; unkept clones go.
void CameraManager_DropUnkept(CRoom* room);
void InstanceCounts_Invalidate();

// The time-source roots: the frame advances the first and the third.
void TimeSources_AdvanceRoots(int64_t elapsedMicros);
void TimeSources_ResetThird();
void TimeSources_Update();
