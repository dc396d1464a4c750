// Element runtimes at room start and room end, UI layers travelling between
// rooms on the pending list, and the per-frame layer update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/sprites.h"
#include "host/room_switch.h"
#include "instances/instance.h"
#include "rooms/particles.h"
#include "rooms/layer_runtime.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "sequences/sequence_instances.h"
#include "support/script_runtime.h"

namespace {

class LayerRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Layer_AdoptPendingLayers(nullptr); // UI layers other tests' rooms left pending
        room = new CRoom();
        saved = g_CurrentRoom;
        g_CurrentRoom = room;
        asset.index = 0;
        g_ParticleSystemAssets.push_back(&asset);
    }
    void TearDown() override
    {
        ParticleSystem_DestroyAll(); // while their elements' room is current
        // The room deletes the instances in its lists.
        for (CInstance* i : made) Instance_Unregister(i);
        delete room;
        Layer_AdoptPendingLayers(nullptr); // frees what a test left pending
        g_CurrentRoom = saved;
        g_ParticleSystemAssets.clear();
        SequenceManager::Shutdown();
    }

    // An instance in the id map; the test puts it into one of the room's lists.
    CInstance* Make(int32_t id, float depth = 0)
    {
        auto* i = new CInstance(0, 0, id, -1, false);
        i->depth = depth;
        Instance_Register(i);
        made.push_back(i);
        return i;
    }
    CLayerInstanceElement* Element(CLayer* layer, int32_t id)
    {
        auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        e->inst_id = id;
        Layer_AddElement(room, layer, e, false);
        return e;
    }
    static std::vector<int32_t> InstanceIds(const CLayer* layer)
    {
        std::vector<int32_t> out;
        for (const CLayerElement* e = layer->firstElement; e != nullptr; e = e->next)
            if (e->Kind() == LAYER_ELEMENT_INSTANCE)
                out.push_back(static_cast<const CLayerInstanceElement*>(e)->inst_id);
        return out;
    }

    CParticleSystemAsset asset;
    CRoom* room = nullptr;
    CRoom* saved = nullptr;
    std::vector<CInstance*> made;
};

TEST_F(LayerRuntime, RoomStartBindsBuildsAndCleansUpAndRoomEndReleases)
{
    CLayer* main = Layer_Create(room, 0, "Instances", LAYER_KIND_ROOM);
    CLayer* onlyGhosts = Layer_CreateDynamic(room, 10);
    CLayer* assets = Layer_Create(room, 20, "Assets", LAYER_KIND_ROOM);
    CInstance* a = Make(100001);
    CInstance* sleeper = Make(100003);
    sleeper->instanceFlags |= INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVATED_LIST;
    RoomInstanceList_Append(&room->active, a);
    RoomInstanceList_Append(&room->deactivated, sleeper);
    Element(main, 100002); // no such instance
    Element(main, 100001);
    Element(main, 100003);
    const int32_t ghost = Element(onlyGhosts, 100009)->id;
    CLayerSequenceElement* sequence = Layer_NewSequenceElement();
    sequence->sequence = 3;
    sequence->headPosition = 12;
    Layer_AddElement(room, assets, sequence, false);
    CLayerParticleElement* particles = Layer_NewParticleElement();
    particles->asset = 0;
    Layer_AddElement(room, assets, particles, false);
    CLayerParticleElement* noAsset = Layer_NewParticleElement();
    noAsset->asset = 5;
    Layer_AddElement(room, assets, noAsset, false);
    // Made before their room: one with no layer, one naming a layer of this room.
    CInstance* loose = Make(100010, 5);
    CInstance* named = Make(100011);
    named->layerId = assets->id;
    RoomInstanceList_Append(&room->active, loose);
    RoomInstanceList_Append(&room->active, named);

    Room_BuildLayerRuntime(room);

    EXPECT_EQ(room->instanceMap.Find(100001)->instance, a);
    EXPECT_EQ(a->layerId, main->id);
    EXPECT_NE(a->instanceFlags & INSTANCE_MANAGED_LAYER, 0u);
    // The unbound element went, the deactivated instance's element is last.
    EXPECT_EQ(InstanceIds(main), (std::vector<int32_t>{100001, 100003}));
    EXPECT_EQ(Layer_FindElementById(room, ghost, nullptr), nullptr);
    EXPECT_EQ(Layer_FindById(room, onlyGhosts->id), nullptr); // emptied dynamic layer destroyed
    // Layers after it were still processed.
    ASSERT_EQ(sequence->runtimeBuilt, 1);
    const CSequenceInstance* player = SequenceInstance_Data(sequence->instance);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->sequenceIndex, 3);
    EXPECT_EQ(player->headPosition, 12.0f);
    EXPECT_EQ(room->sequenceElementIds, (std::vector<int32_t>{sequence->id}));
    ASSERT_NE(ParticleSystem_Find(particles->system), nullptr);
    EXPECT_EQ(ParticleSystem_Find(particles->system)->element, particles->id);
    EXPECT_EQ(noAsset->runtimeBuilt, 1); // built flag without a system
    EXPECT_EQ(noAsset->system, -1);
    EXPECT_EQ(named->layerId, assets->id);
    CLayer* dynamic = Layer_FindById(room, loose->layerId);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->depth, 5);
    EXPECT_EQ(dynamic->dynamic, 1);

    const int32_t player_id = sequence->instance;
    Room_ReleaseLayerRuntime(room);
    EXPECT_EQ(a->instanceFlags & INSTANCE_MANAGED_LAYER, 0u);
    EXPECT_EQ(a->layerId, -1);
    EXPECT_EQ(SequenceInstance_Data(player_id), nullptr);
    EXPECT_TRUE(room->sequenceElementIds.empty());
    EXPECT_EQ(sequence->runtimeBuilt, 0);

    // Entering again rebinds the same instances to the kept elements.
    Room_BuildLayerRuntime(room);
    EXPECT_EQ(room->instanceMap.Find(100001)->instance, a);
    EXPECT_EQ(a->layerId, main->id);
    EXPECT_EQ(sequence->runtimeBuilt, 1);

    // One destroyed in the room goes with its element when the room ends (the room end removes
    // dead instances), and the next entry binds the others as before.
    CInstance* doomed = Make(100004);
    RoomInstanceList_Append(&room->active, doomed);
    Layer_AddInstance(room, main, doomed, 0);
    ASSERT_NE(room->instanceMap.Find(100004), nullptr);
    doomed->Destroy();
    made.erase(std::find(made.begin(), made.end(), doomed));
    room->RemoveDeadInstances(0);
    Room_ReleaseLayerRuntime(room);
    Room_BuildLayerRuntime(room);
    EXPECT_EQ(InstanceIds(main), (std::vector<int32_t>{100001, 100003}));
    EXPECT_EQ(room->instanceMap.Find(100004), nullptr);
    EXPECT_EQ(room->instanceMap.Find(100003)->instance, sleeper);
}

TEST_F(LayerRuntime, UILayersLeaveWithTheirElementsAndJoinTheNextRoomByDepth)
{
    CRoom next;
    Layer_Create(&next, 0, "Ground", LAYER_KIND_ROOM);
    Layer_Create(&next, -100, "Sky", LAYER_KIND_ROOM);
    CLayer* u1 = Layer_Create(room, 5, "Hud", LAYER_KIND_UI_GUI);
    CLayer* u2 = Layer_Create(room, -5, "Map", LAYER_KIND_UI_VIEW);
    Layer_Create(room, 0, "Stays", LAYER_KIND_ROOM);
    CLayerSpriteElement* icon = Layer_NewSpriteElement();
    Layer_AddElement(room, u1, icon, false);
    icon->runtimeBuilt = 1;
    const int32_t iconId = icon->id;

    // The persistent path detaches them; a cleared room parks its UI layers.
    Layer_DetachUILayers(room);
    EXPECT_EQ(room->layerCount, 1);
    EXPECT_EQ(Layer_FindById(room, u1->id), nullptr);
    EXPECT_EQ(Layer_PendingLayerCount(), 2);
    Layer_AdoptPendingLayers(&next);
    EXPECT_EQ(Layer_PendingLayerCount(), 0);

    std::vector<const char*> names;
    for (const CLayer* l = next.firstLayer; l != nullptr; l = l->next) names.push_back(l->name);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_STREQ(names[0], "Map");
    EXPECT_STREQ(names[1], "Hud");
    EXPECT_STREQ(names[2], "Sky");
    EXPECT_STREQ(names[3], "Ground");
    EXPECT_EQ(Layer_FindById(&next, u2->id), u2);
    CLayer* holder = nullptr;
    EXPECT_EQ(Layer_FindElementById(&next, iconId, &holder), icon);
    EXPECT_EQ(holder, u1);
    EXPECT_EQ(icon->runtimeBuilt, 1); // still built

    Room_ClearLayers(&next);
    EXPECT_EQ(Layer_PendingLayerCount(), 2);
    EXPECT_EQ(next.layerCount, 0);
    Layer_AdoptPendingLayers(room);
    EXPECT_EQ(Layer_FindElementById(room, iconId, nullptr), icon);
}

// ---- The per-frame update ----

class LayerUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedItems = g_SpriteItems, savedCount = g_SpriteCount;
        sprite.frameCount = 4;
        items[0] = &sprite;
        g_SpriteItems = items, g_SpriteCount = 1;
    }
    void TearDown() override { g_SpriteItems = savedItems, g_SpriteCount = savedCount; }
    CSprite sprite;
    CSprite* items[1] = {};
    CSprite** savedItems = nullptr;
    int32_t savedCount = 0;
};

TEST_F(LayerUpdate, LayersScrollAndBackgroundsAdvanceAndWrap)
{
    const struct {
        const char* what;
        float start, speed;
        int32_t speedType;
        double gameSpeed;
        float expected;
    } cases[] = {
        {"per second at 60", 0, 0.5f, 0, 60, 0.5f / 60},
        {"per frame, wraps past the end", 3.9f, 0.2f, 1, 60, 0.1f},
        {"backwards below 0", 0.1f, -0.5f, 1, 60, 3.6f},
        {"per second at game speed 0 stays", 1, 0.5f, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRoom room;
        CLayer* layer = Layer_Create(&room, 0, "bg", LAYER_KIND_ROOM);
        layer->hspeed = 2, layer->vspeed = -1;
        auto* bg = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        bg->settings = new LayerBackgroundData();
        bg->settings->spriteIndex = 0;
        bg->settings->imageIndex = c.start, bg->settings->imageSpeed = c.speed, bg->settings->speedType = c.speedType;
        Layer_AddElement(&room, layer, bg, false);
        room.UpdateLayers(c.gameSpeed);
        EXPECT_NEAR(bg->settings->imageIndex, c.expected, 1e-5);
        EXPECT_EQ(layer->xoffset, 2.0f);
        EXPECT_EQ(layer->yoffset, -1.0f);
    }
}

TEST_F(LayerUpdate, SpriteElementsFollowTheirSpritesSpeed)
{
    CRoom room;
    CLayer* layer = Layer_Create(&room, 0, "a", LAYER_KIND_ROOM);
    CLayerSpriteElement* e = Layer_NewSpriteElement();
    e->sprite_index = 0;
    e->image_index = 3.5f, e->image_speed = 2;
    Layer_AddElement(&room, layer, e, false);
    sprite.playbackSpeed = 30, sprite.playbackSpeedType = 0; // frames per second
    room.UpdateLayers(60);
    EXPECT_NEAR(e->image_index, 0.5f, 1e-5); // 3.5 + 30 / 60 x 2, wrapped
}

} // namespace
