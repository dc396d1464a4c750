// Layers and elements: ids, layer order, element order, removal at once and
// after the stage, the id maps, pools; and instances on layers by layer and
// by depth, depth changes and (de)activation.
#include <gtest/gtest.h>

#include <vector>

#include "host/room_switch.h"
#include "instances/instance.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "support/script_runtime.h"

namespace {

class Layers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        room = new CRoom();
        saved = g_CurrentRoom;
        g_CurrentRoom = room;
        Layer_SetInstanceDestroyer(RecordDestroy);
        destroyed().clear();
    }
    void TearDown() override
    {
        delete room;
        Layer_AdoptPendingLayers(nullptr); // the UI layers the room parked
        for (CInstance* i : made) delete i;
        g_CurrentRoom = saved;
        Layer_SetMaxStoredId(0);
        Layer_SetInstanceDestroyer(nullptr);
    }
    static std::vector<int32_t>& destroyed()
    {
        static std::vector<int32_t> ids;
        return ids;
    }
    static void RecordDestroy(int32_t id) { destroyed().push_back(id); }

    CInstance* Make(float depth = 0)
    {
        auto* i = new CInstance(0, 0, nextId++, -1, false);
        i->depth = depth;
        Instance_Register(i);
        made.push_back(i);
        return i;
    }
    // The kinds (and, for instances, the ids) of a layer's elements in order.
    static std::vector<int32_t> Contents(const CLayer* layer)
    {
        std::vector<int32_t> out;
        for (const CLayerElement* e = layer->firstElement; e != nullptr; e = e->next)
            out.push_back(e->Kind() == LAYER_ELEMENT_INSTANCE ? static_cast<const CLayerInstanceElement*>(e)->inst_id
                                                              : -e->Kind());
        return out;
    }
    std::vector<int32_t> Depths() const
    {
        std::vector<int32_t> out;
        for (const CLayer* l = room->firstLayer; l != nullptr; l = l->next) out.push_back(l->depth);
        return out;
    }

    CRoom* room = nullptr;
    CRoom* saved = nullptr;
    std::vector<CInstance*> made;
    int32_t nextId = 200001;
};

TEST_F(Layers, RunTimeIdsStartAboveTheStoredOnesAndNeverRepeat)
{
    Layer_SetMaxStoredId(1000000);
    const int32_t first = Layer_Create(room, 0, "a", LAYER_KIND_ROOM)->id;
    const int32_t second = Layer_CreateDynamic(room, 5)->id;
    EXPECT_EQ(first, 1000001);
    EXPECT_EQ(second, 1000002);
    Layer_Destroy(room, first);
    EXPECT_EQ(Layer_FindById(room, first), nullptr);
    EXPECT_EQ(Layer_Create(room, 0, nullptr, LAYER_KIND_ROOM)->id, 1000003);
}

TEST_F(Layers, LayerOrderPutsUiKindsFirstThenDepthThenCreation)
{
    CLayer* a = Layer_Create(room, 100, "a", LAYER_KIND_ROOM);
    CLayer* low = Layer_Create(room, -1000, "low", LAYER_KIND_ROOM);
    CLayer* b = Layer_Create(room, 100, "b", LAYER_KIND_ROOM);
    CLayer* ui = Layer_Create(room, 500, "ui", LAYER_KIND_UI_GUI);
    std::vector<CLayer*> order;
    for (CLayer* l = room->firstLayer; l != nullptr; l = l->next) order.push_back(l);
    EXPECT_EQ(order, (std::vector<CLayer*>{ui, low, a, b}));
    EXPECT_EQ(room->lastLayer, b);
    EXPECT_EQ(Layer_FindByName(room, "B"), b);
    EXPECT_EQ(Layer_FindByDepth(room, 100, false), a);
    EXPECT_EQ(Layer_FindByDepth(room, 100, true), nullptr);

    // Re-depthing walks among its own kind only.
    Layer_SetDepth(room, b, -2000, false);
    EXPECT_EQ(Depths(), (std::vector<int32_t>{500, -2000, -1000, 100}));
    Layer_SetDepth(room, b, 50, false);
    EXPECT_EQ(Depths(), (std::vector<int32_t>{500, -1000, 50, 100}));
}

TEST_F(Layers, ElementOrderOnRoomAndUiLayers)
{
    CLayer* layer = Layer_Create(room, 0, nullptr, LAYER_KIND_ROOM);
    CInstance* a = Make();
    CInstance* b = Make();
    CInstance* c = Make();
    c->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_DEACTIVATED;
    Layer_AddElement(room, layer, Layer_NewElement(LAYER_ELEMENT_TILEMAP), false);
    Layer_AddInstance(room, layer, c, 0);
    Layer_AddInstance(room, layer, b, 0);
    Layer_AddInstance(room, layer, a, 0);
    Layer_AddElement(room, layer, Layer_NewSpriteElement(), false);
    EXPECT_EQ(Contents(layer),
              (std::vector<int32_t>{a->id, b->id, -LAYER_ELEMENT_SPRITE, -LAYER_ELEMENT_TILEMAP, c->id}));
    EXPECT_EQ(layer->elementCount, 5);

    CLayer* ui = Layer_Create(room, 0, nullptr, LAYER_KIND_UI_VIEW);
    std::vector<CLayerElement*> added;
    for (int32_t key : {3, 5, 3, 3}) {
        CLayerElement* e = Layer_NewTextElement();
        e->orderKey = key;
        Layer_AddElement(room, ui, e, false);
        added.push_back(e);
    }
    std::vector<CLayerElement*> order;
    for (CLayerElement* e = ui->firstElement; e != nullptr; e = e->next) order.push_back(e);
    EXPECT_EQ(order, (std::vector<CLayerElement*>{added[1], added[0], added[2], added[3]}));
}

TEST_F(Layers, AddingAtADepthTakesOnlyDynamicLayersWhenCreating)
{
    CLayer* named = Layer_Create(room, 40, "named", LAYER_KIND_ROOM);
    CLayerElement* e = Layer_NewSpriteElement();
    EXPECT_EQ(Layer_AddElementAtDepth(room, 7, e, false, false), -1);
    EXPECT_EQ(e->layer, nullptr);
    EXPECT_GE(Layer_AddElementAtDepth(room, 40, e, false, false), 0);
    EXPECT_EQ(e->layer, named);
    CLayerElement* f = Layer_NewSpriteElement();
    Layer_AddElementAtDepth(room, 40, f, false, true);
    ASSERT_NE(f->layer, named);
    EXPECT_EQ(f->layer->dynamic, 1);
    EXPECT_EQ(named->next, f->layer);
}

TEST_F(Layers, RemovingTheLastElementDestroysOnlyDynamicLayers)
{
    CLayer* dyn = Layer_CreateDynamic(room, 10);
    CLayer* named = Layer_Create(room, 20, "kept", LAYER_KIND_ROOM);
    const int32_t dynId = dyn->id;
    const int32_t e1 = Layer_AddElement(room, dyn, Layer_NewSpriteElement(), false);
    const int32_t e2 = Layer_AddElement(room, named, Layer_NewSpriteElement(), false);
    EXPECT_NE(Layer_FindElementById(room, e1, nullptr), nullptr);
    Layer_RemoveElementById(room, e1, true, false, true);
    Layer_RemoveElementById(room, e2, true, false, true);
    EXPECT_EQ(Layer_FindById(room, dynId), nullptr);
    EXPECT_EQ(Layer_FindById(room, named->id), named);
    EXPECT_EQ(named->elementCount, 0);
    EXPECT_EQ(Layer_FindElementById(room, e1, nullptr), nullptr);
    EXPECT_EQ(room->elementMap.count, 0);
}

TEST_F(Layers, DestroyingALayerDestroysItsInstances)
{
    CLayer* layer = Layer_Create(room, 0, "doomed", LAYER_KIND_ROOM);
    CInstance* a = Make();
    CInstance* b = Make();
    Layer_AddInstance(room, layer, a, 0);
    Layer_AddInstance(room, layer, b, 0);
    Layer_AddElement(room, layer, Layer_NewSpriteElement(), false);
    const int32_t id = layer->id;
    Layer_Destroy(room, id);
    EXPECT_EQ(Layer_FindById(room, id), nullptr);
    EXPECT_EQ(destroyed(), (std::vector<int32_t>{b->id, a->id}));
    EXPECT_EQ(a->instanceFlags & INSTANCE_MANAGED_LAYER, 0u);
    EXPECT_EQ(a->layerId, -1);
    EXPECT_EQ(room->instanceMap.count, 0);
}

TEST_F(Layers, QueuedRemovalWaitsForTheStageOnTheCurrentRoomOnly)
{
    CLayer* layer = Layer_Create(room, 0, nullptr, LAYER_KIND_ROOM);
    const int32_t id = Layer_AddElement(room, layer, Layer_NewSpriteElement(), false);
    CLayerElement* e = Layer_FindElementById(room, id, nullptr);
    Layer_QueueElementRemoval(room, room, id);
    EXPECT_NE(e->typeWord, uint32_t(LAYER_ELEMENT_SPRITE)); // hidden from kind checks at once
    EXPECT_EQ(layer->elementCount, 1);
    EXPECT_EQ(Layer_QueuedElementCount(), 1);
    Layer_RemoveQueuedElements(room);
    EXPECT_EQ(layer->elementCount, 0);
    EXPECT_EQ(Layer_QueuedElementCount(), 0);

    CRoom other;
    CLayer* elsewhere = Layer_Create(&other, 0, nullptr, LAYER_KIND_ROOM);
    const int32_t id2 = Layer_AddElement(&other, elsewhere, Layer_NewSpriteElement(), false);
    Layer_QueueElementRemoval(&other, room, id2);
    EXPECT_EQ(elsewhere->elementCount, 0);
    EXPECT_EQ(Layer_QueuedElementCount(), 0);
}

TEST_F(Layers, PoolsHandOutTheRecordReturnedLast)
{
    CLayer* layer = Layer_Create(room, 0, nullptr, LAYER_KIND_ROOM);
    CLayerSpriteElement* s = Layer_NewSpriteElement();
    s->image_alpha = 0.25f;
    const int32_t id = Layer_AddElement(room, layer, s, false);
    const int32_t freeBefore = Layer_PoolFreeCount(LAYER_ELEMENT_SPRITE);
    Layer_RemoveElementById(room, id, false, false, true);
    EXPECT_EQ(Layer_PoolFreeCount(LAYER_ELEMENT_SPRITE), freeBefore + 1);
    CLayerSpriteElement* again = Layer_NewSpriteElement();
    EXPECT_EQ(again, s);
    EXPECT_EQ(again->image_alpha, 1.0f);
    EXPECT_EQ(again->id, -1);
    EXPECT_EQ(again->layer, nullptr);
    Layer_AddElement(room, layer, again, false); // back to the room, so the room returns it
}

// ---- Instances on layers ----

TEST_F(Layers, InstancesByDepthShareDynamicLayersAndPassNamedOnes)
{
    CLayer* named = Layer_Create(room, 150, "named", LAYER_KIND_ROOM);
    CInstance* a = Make(150.7f);
    CInstance* b = Make(150.2f);
    CInstance* c = Make(-0.5f);
    for (CInstance* i : {a, b, c}) Layer_AddInstanceByDepth(room, i);
    CLayer* dyn = Layer_FindById(room, a->layerId);
    ASSERT_NE(dyn, nullptr);
    EXPECT_NE(dyn, named);
    EXPECT_EQ(dyn->depth, 150);
    EXPECT_EQ(dyn->dynamic, 1);
    EXPECT_EQ(named->next, dyn);
    EXPECT_EQ(b->layerId, a->layerId);
    EXPECT_EQ(a->depth, 150.0f);
    EXPECT_EQ(Layer_FindById(room, c->layerId)->depth, 0);
    EXPECT_EQ(Layer_GetInstanceLayerId(room, b->id), dyn->id);

    // A recorded layer wins over the depth, and lends its depth.
    CInstance* d = Make(3);
    d->layerId = named->id;
    Layer_AddInstanceByDepth(room, d);
    EXPECT_EQ(d->layerId, named->id);
    EXPECT_EQ(d->depth, 150.0f);
}

TEST_F(Layers, ADepthChangeCarriesALoneInstancesLayerOrMovesTheInstance)
{
    CInstance* lone = Make(100);
    Layer_AddInstanceByDepth(room, lone);
    CLayer* layer = Layer_FindById(room, lone->layerId);
    lone->depth = 110;
    Layer_OnInstanceDepthChanged(room, lone);
    EXPECT_EQ(lone->layerId, layer->id);
    EXPECT_EQ(layer->depth, 110);
    const int32_t oldId = layer->id;
    lone->depth = 130;
    Layer_OnInstanceDepthChanged(room, lone);
    EXPECT_NE(lone->layerId, oldId);
    EXPECT_EQ(Layer_FindById(room, oldId), nullptr);
    EXPECT_EQ(Layer_FindById(room, lone->layerId)->depth, 130);

    CInstance* x = Make(130);
    Layer_AddInstanceByDepth(room, x);
    ASSERT_EQ(x->layerId, lone->layerId);
    x->depth = 131;
    Layer_OnInstanceDepthChanged(room, x);
    EXPECT_NE(x->layerId, lone->layerId);
    EXPECT_EQ(Layer_FindById(room, lone->layerId)->depth, 130);
    EXPECT_EQ(Layer_FindById(room, x->layerId)->depth, 131);
}

TEST_F(Layers, ALoneInstanceMovingOntoAnotherDynamicLayerMergesIntoIt)
{
    CInstance* a = Make(10);
    CInstance* b = Make(15);
    Layer_AddInstanceByDepth(room, a);
    Layer_AddInstanceByDepth(room, b);
    const int32_t from = b->layerId;
    b->depth = 10;
    Layer_OnInstanceDepthChanged(room, b);
    EXPECT_EQ(Layer_FindById(room, from), nullptr);
    EXPECT_EQ(b->layerId, a->layerId);
    CLayer* merged = Layer_FindById(room, a->layerId);
    EXPECT_EQ(merged->elementCount, 2);
    EXPECT_EQ(Contents(merged), (std::vector<int32_t>{b->id, a->id}));
    EXPECT_EQ(room->layerCount, 1);
}

TEST_F(Layers, UiFlagsFollowTheLayersKindAndRemovalClearsThem)
{
    CLayer* gui = Layer_Create(room, 0, "gui", LAYER_KIND_UI_GUI);
    CLayer* roomLayer = Layer_Create(room, 0, "room", LAYER_KIND_ROOM);
    CInstance* i = Make();
    Layer_AddInstance(room, gui, i, 0);
    EXPECT_EQ(i->instanceFlags & (INSTANCE_UI_LAYER | INSTANCE_UI_LAYER_GUI),
              INSTANCE_UI_LAYER | INSTANCE_UI_LAYER_GUI);
    // A second add is refused (the flag says it is on a layer already).
    Layer_AddInstance(room, roomLayer, i, 0);
    EXPECT_EQ(i->layerId, gui->id);
    Layer_RemoveInstance(room, i);
    Layer_AddInstance(room, roomLayer, i, 0);
    EXPECT_EQ(i->instanceFlags & (INSTANCE_UI_LAYER | INSTANCE_UI_LAYER_GUI), 0u);
    EXPECT_EQ(gui->elementCount, 0);

    // A layer id that no longer exists: only the instance's own record is cleared.
    Layer_Destroy(room, roomLayer->id);
    CInstance* j = Make();
    j->instanceFlags |= INSTANCE_MANAGED_LAYER | INSTANCE_UI_LAYER;
    j->layerId = 424242;
    Layer_RemoveInstance(room, j);
    EXPECT_EQ(j->layerId, -1);
    EXPECT_EQ(j->instanceFlags & (INSTANCE_MANAGED_LAYER | INSTANCE_UI_LAYER), 0u);
}

TEST_F(Layers, DeactivationMovesTheElementBehindTheOthers)
{
    CLayer* layer = Layer_Create(room, 0, nullptr, LAYER_KIND_ROOM);
    CInstance* a = Make();
    CInstance* b = Make();
    Layer_AddInstance(room, layer, b, 0);
    Layer_AddInstance(room, layer, a, 0);
    Layer_AddElement(room, layer, Layer_NewSpriteElement(), false);
    a->instanceFlags |= INSTANCE_DEACTIVATED;
    Layer_ResortInstanceElement(room, a);
    EXPECT_EQ(Contents(layer), (std::vector<int32_t>{b->id, -LAYER_ELEMENT_SPRITE, a->id}));
    a->instanceFlags &= ~INSTANCE_DEACTIVATED;
    Layer_ResortInstanceElement(room, a);
    EXPECT_EQ(Contents(layer), (std::vector<int32_t>{a->id, b->id, -LAYER_ELEMENT_SPRITE}));
}

TEST_F(Layers, AnElementFromRoomDataTakesOverTheInstancesOtherElement)
{
    CInstance* i = Make(77);
    Layer_AddInstanceByDepth(room, i);
    CLayer* dyn = Layer_FindById(room, i->layerId);
    CLayer* stored = Layer_Create(room, 5, "stored", LAYER_KIND_UI_VIEW);
    auto* element = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    element->inst_id = i->id;
    Layer_AddElement(room, stored, element, false);
    EXPECT_EQ(element->instance, nullptr);
    Layer_BindInstanceElement(room, stored, element);
    EXPECT_EQ(element->instance, i);
    EXPECT_EQ(element->runtimeBuilt, 1);
    EXPECT_EQ(i->layerId, stored->id);
    EXPECT_NE(i->instanceFlags & INSTANCE_UI_LAYER, 0u);
    EXPECT_EQ(i->depth, 77.0f); // binding keeps the instance's depth
    EXPECT_EQ(dyn->elementCount, 0);
    EXPECT_EQ(room->instanceMap.Find(i->id), element);
    EXPECT_EQ(room->elementMap.count, 1);
}

} // namespace
