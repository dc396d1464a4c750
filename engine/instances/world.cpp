#include "instances/world.h"

#include "instances/camera.h"
#include "rooms/room.h"

void Instances_BeginFrame(CRoom*, bool* anyTimeline, bool* anyPath)
{
    // No instance carries a timeline or a path yet.
    *anyTimeline = false;
    *anyPath = false;
}

void Instances_ApplyMotion(CRoom* room)
{
    for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) i->ApplyFrictionAndGravity();
}

bool CollisionTreeMode = false;

void Collision_Pass() {}
void Collision_RebuildTrees(bool) {}
void Collision_ClearTrees() {}
void CameraManager_Reset() { g_CameraManager.FreeAll(); }
void CameraManager_RoomStart() { g_CameraManager.RoomStart(); }

void CameraManager_DropUnkept(CRoom* room)
{
    for (const CView& view : room->views)
        if (CCamera* camera = g_CameraManager.GetCamera(view.cameraId)) camera->kept = room->persistent;
    g_CameraManager.RoomEnd();
}
void InstanceCounts_Invalidate() {}
void TimeSources_AdvanceRoots(int64_t) {}
void TimeSources_ResetThird() {}
void TimeSources_Update() {}
