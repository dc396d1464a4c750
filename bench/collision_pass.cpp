// The per-frame collision pass over 1,000 or 10,000 moving instances and 200
// static solids in a 4,000 x 4,000 room, against a brute-force pairwise test
// of the same instances (1,000 only).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/sprites.h"
#include "host/game_end.h"
#include "host/room_switch.h"
#include "instances/collision_tree.h"
#include "instances/event_code.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/world.h"
#include "rooms/room.h"
#include "script/code.h"
#include "script/function_registry.h"
#include "script/object_table.h"

namespace {

constexpr int32_t kSolids = 200;

void EmptyEvent(CInstance*, CInstance*) {}

struct World {
    CSprite sprite;
    CSprite* items[1] = {&sprite};
    CompiledFunctionEntry entry{"krs_Object_bench", reinterpret_cast<void*>(&EmptyEvent), nullptr};
    std::unique_ptr<CCode> code{new CCode()};
    CRoom* room = new CRoom();
    std::vector<CInstance*> moving;
    std::vector<CInstance*> solids;
    uint32_t seed = 12345;

    float Random(float range)
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) * range;
    }

    explicit World(int32_t movers)
    {
        sprite.bboxRight = sprite.bboxBottom = 15;
        sprite.width = sprite.height = 16, sprite.xOrigin = sprite.yOrigin = 8, sprite.frameCount = 1;
        sprite.collisionKind = COLLISION_BOX;
        g_SpriteCount = 1;
        g_SpriteItems = items;
        if (g_ObjectTable != nullptr) ObjectTable_Free();
        ObjectTable_Create();
        auto* mover = new CObjectDef(0);
        auto* solid = new CObjectDef(1);
        ObjectTable_Insert(g_ObjectTable, 0, mover);
        ObjectTable_Insert(g_ObjectTable, 1, solid);
        mover->spriteIndex = solid->spriteIndex = 0;
        mover->flags |= OBJECTDEF_HAS_COLLISION_EVENTS;
        solid->flags |= OBJECTDEF_HAS_COLLISION_EVENTS | OBJECTDEF_SOLID;
        code->function = &entry;
        auto* event = new CEvent();
        event->code = code.get();
        mover->DefineEvent(EVENT_COLLISION, 1, event);
        g_CurrentRoom = room;
        RoomInstanceList = &room->active;
        g_PendingRoomSwitch = -1;
        Collision_ResetTrees();
        int32_t id = 100001;
        for (int32_t k = 0; k < kSolids; ++k) solids.push_back(Make(id++, 1, Random(4000), Random(4000)));
        for (int32_t k = 0; k < movers; ++k) moving.push_back(Make(id++, 0, Random(4000), Random(4000)));
    }
    CInstance* Make(int32_t id, int32_t object, float x, float y)
    {
        auto* i = new CInstance(x, y, id, object, true);
        RoomInstanceList_Append(&room->active, i);
        Instance_Register(i);
        i->RefreshCollision();
        return i;
    }
    void Move()
    {
        for (CInstance* i : moving) {
            i->xPrevious = i->x, i->yPrevious = i->y;
            float nx = i->x + 2, ny = i->y + 1;
            if (nx > 4000) nx -= 4000;
            if (ny > 4000) ny -= 4000;
            i->SetPosition(nx, ny);
        }
    }
    ~World()
    {
        Collision_ResetTrees();
        g_CurrentRoom = nullptr;
        RoomInstanceList = nullptr;
        delete room;
        ObjectTable_Free();
        g_SpriteCount = 0;
        g_SpriteItems = nullptr;
    }
};

void BM_CollisionPassTree(benchmark::State& state)
{
    World w(int32_t(state.range(0)));
    for (auto _ : state) {
        w.Move();
        Collision_Pass();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollisionPassTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Every moving instance against every other instance, each pair once.
void BM_CollisionBruteForce(benchmark::State& state)
{
    constexpr int32_t kMoving = 1000;
    World w(kMoving);
    std::vector<CInstance*> all(w.solids);
    all.insert(all.end(), w.moving.begin(), w.moving.end());
    int64_t hits = 0;
    for (auto _ : state) {
        w.Move();
        for (CInstance* i : all) i->EnsureBoundingBox(false);
        for (size_t a = kSolids; a < all.size(); ++a)
            for (size_t b = 0; b < a; ++b)
                if (all[a]->CollisionInstance(all[b], false)) ++hits;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kMoving);
}
BENCHMARK(BM_CollisionBruteForce)->Unit(benchmark::kMicrosecond);

} // namespace
