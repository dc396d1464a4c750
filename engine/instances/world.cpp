#include "instances/world.h"

#include "instances/camera.h"
#include "instances/events.h"
#include "rooms/room.h"

void Instances_BeginFrame(CRoom* room, bool* anyTimeline, bool* anyPath)
{
    *anyTimeline = false;
    *anyPath = false;
    for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) {
        PathTimelineState* s = i->pathTimeline;
        if (s == nullptr) continue;
        s->pathPositionPrevious = s->pathPosition;
        *anyPath = *anyPath || s->pathIndex >= 0;
        *anyTimeline = *anyTimeline || (s->timelineIndex >= 0 && (i->instanceFlags & INSTANCE_TIMELINE_RUNNING) != 0);
    }
}

void Instances_ApplyMotion(CRoom* room)
{
    // Instances made by an End Of Path event join after the last one here.
    CInstance* last = room->active.last;
    for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) {
        i->ApplyFrictionAndGravity();
        if (i->IsLive() && i->AdvancePath()) Perform_Event(i, i, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
        i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
        if (i == last) break;
    }
}

bool CollisionTreeMode = false;

void CameraManager_Reset() { g_CameraManager.FreeAll(); }
void CameraManager_RoomStart() { g_CameraManager.RoomStart(); }

void CameraManager_DropUnkept(CRoom* room)
{
    for (const CView& view : room->views)
        if (CCamera* camera = g_CameraManager.GetCamera(view.cameraId)) camera->kept = room->persistent;
    g_CameraManager.RoomEnd();
}
void InstanceCounts_Invalidate() {}
