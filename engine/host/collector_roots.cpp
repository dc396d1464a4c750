#include "host/collector_roots.h"

#include "host/room_switch.h"
#include "instances/camera.h"
#include "instances/instance.h"
#include "rooms/layer_scripts.h"
#include "rooms/room.h"
#include "script/gc.h"
#include "script/object.h"

namespace {

void QueueRoomInstances(const CRoom* room)
{
    if (room == nullptr) return;
    for (const RoomInstanceListState* list : {&room->active, &room->deactivated})
        for (CInstance* i = list->first; i != nullptr; i = i->roomNext) GC_QueueObject(i, true);
}

// Never in the collector's table: it is a root, not a collected object. Its
// trace queues every instance the engine holds, whatever its generation, so
// an instance lives until the engine lets it go and a young struct in an old
// instance's variable is reached by a young collection too.
class EngineInstanceRoots : public DVObjectBase {
public:
    EngineInstanceRoots() : DVObjectBase(0) {}
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override
    {
        if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
        if (InstanceIdMap.buckets != nullptr)
            for (int32_t b = 0; b <= InstanceIdMap.mask; ++b)
                for (const InstanceIdEntry* e = InstanceIdMap.buckets[b].first; e != nullptr; e = e->next)
                    GC_QueueObject(e->instance, true);
        QueueRoomInstances(g_CurrentRoom);
        for (const CRoom* room : g_LiveRooms.rooms)
            if (room != g_CurrentRoom) QueueRoomInstances(room);
        // Only the first `count` entries are carried; the rest are stale.
        for (int32_t k = 0; k < g_Carried.count && size_t(k) < g_Carried.instances.size(); ++k)
            GC_QueueObject(g_Carried.instances[size_t(k)], true);
        for (CInstance* created : PendingInstanceLists.created) GC_QueueObject(created, true);
        return true;
    }
};

EngineInstanceRoots& InstanceRoots()
{
    static EngineInstanceRoots* roots = new EngineInstanceRoots();
    return *roots;
}

} // namespace

int Runner_CollectorRoots(DVObjectBase** out, int max)
{
    DVObjectBase* roots[] = {&InstanceRoots(), Layer_ScriptInstance(), g_CameraManager.scriptInstance};
    int n = 0;
    for (DVObjectBase* root : roots)
        if (root != nullptr && n < max) out[n++] = root;
    return n;
}

void Runner_InstallCollectorRoots() { GC_SetRootSource(Runner_CollectorRoots); }
