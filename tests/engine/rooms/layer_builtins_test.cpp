// The layer table: whole-layer builtins, the target room, and each element
// kind's create / get / set / destroy in the current room and in a stored room.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/fonts.h"
#include "instances/instance.h"
#include "rooms/particles.h"
#include "rooms/layer_builtins.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "script/function_registry.h"
#include "sequences/sequence_instances.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

CRoom* g_layerCurrent = nullptr;
CRoom* LayerCurrentRoom() { return g_layerCurrent; }
CRoom* LayerNoLiveRoom(int32_t) { return nullptr; }

RValue Num(double v) { return TestValue_Real(v); }
RValue LayerStr(const char* s) { return TestValue_String(s); }

class LayerBuiltins : public ::testing::Test {
public:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        g_layerCurrent = new CRoom();
        Layer_SetRoomSources(LayerCurrentRoom, LayerNoLiveRoom);
        Layer_SetTargetRoomIndex(-1);
        g_RoomDefinitions.assign(2, RoomDefinition{});
        font = Font_Add(new CFontKV(), "fnt");
        CSequence* seq = SequenceManager::CreateSequence();
        seq->length = 60;
    }
    void TearDown() override
    {
        Layer_RemoveQueuedElements(g_layerCurrent);
        Room_ClearLayers(g_layerCurrent);
        Layer_AdoptPendingLayers(nullptr); // the UI layers the clear parked
        delete g_layerCurrent;
        g_layerCurrent = nullptr;
        Room_FreeStoredLayers();
        g_RoomDefinitions.clear();
        Layer_SetRoomSources(nullptr, nullptr);
        Layer_SetTargetRoomIndex(-1);
        Font_Init();
        SequenceManager::Shutdown();
        Function_FreeTable();
        Function_ClearNames();
    }
    RValue CallValue(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(Layer_AddFunctions, name, std::move(args));
    }
    double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallValue(name, std::move(args));
        double v = -999;
        if (r.Kind() == VALUE_REAL)
            v = r.real;
        else if (r.Kind() == VALUE_BOOL)
            v = r.real;
        else if (r.Kind() == VALUE_REF)
            v = double(int32_t(RefPayload_Index(r.bits)));
        RValue_FreeIfOwned(&r);
        return v;
    }
    // A named room layer in the target room.
    CLayer* NamedLayer(const char* name, int32_t depth = 0)
    {
        return Layer_FindById(Layer_GetTargetRoom(), int32_t(Call("layer_create", {Num(depth), LayerStr(name)})));
    }
    int32_t font = -1;
};

// One element kind: how to make it, a getter with its fresh value, a setter
// the getter reads back, and its destroy and exists builtins.
struct KindCase {
    const char* kind;
    const char* getter;
    double fresh;
    const char* setter;
    double value;
    const char* destroy; // null: the kind has none (removed by id instead)
    const char* exists;
};

const KindCase kKinds[] = {
    {"background", "layer_background_get_xscale", 1, "layer_background_xscale", 2.5, "layer_background_destroy",
     "layer_background_exists"},
    {"sequence", "layer_sequence_get_x", 100, "layer_sequence_x", 7, "layer_sequence_destroy", "layer_sequence_exists"},
    {"particle", "layer_particle_get_blend", 16777215, "layer_particle_blend", 4278190335.0, nullptr, nullptr},
    {"sprite", "layer_sprite_get_alpha", 1, "layer_sprite_alpha", 0.5, "layer_sprite_destroy", "layer_sprite_exists"},
    {"text", "layer_text_get_framew", -1, "layer_text_framew", 50, "layer_text_destroy", "layer_text_exists"},
    {"tile", "layer_tile_get_blend", 4294967295.0, "layer_tile_blend", 255, "layer_tile_destroy", "layer_tile_exists"},
};

double Create(LayerBuiltins& t, const std::string& kind)
{
    if (kind == "background") return t.Call("layer_background_create", {LayerStr("L"), Num(3)});
    if (kind == "sequence") return t.Call("layer_sequence_create", {LayerStr("L"), Num(100), Num(50), Num(0)});
    if (kind == "sprite") return t.Call("layer_sprite_create", {LayerStr("L"), Num(10), Num(20), Num(3)});
    if (kind == "text")
        return t.Call("layer_text_create", {LayerStr("L"), Num(1), Num(2), Num(t.font), LayerStr("hi")});
    if (kind == "tile")
        return t.Call("layer_tile_create", {LayerStr("L"), Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(7)});
    CRoom* room = Layer_GetTargetRoom();
    return Layer_AddElement(room, Layer_FindByName(room, "L"), Layer_NewParticleElement(), false);
}

class LayerElementKinds : public LayerBuiltins, public ::testing::WithParamInterface<std::tuple<KindCase, bool>> {};

TEST_P(LayerElementKinds, CreateGetSetDestroyInTheTargetRoom)
{
    const auto& [k, stored] = GetParam();
    if (stored) Call("layer_set_target_room", {Num(1)});
    CRoom* room = Layer_GetTargetRoom();
    ASSERT_EQ(room == g_layerCurrent, !stored);
    CLayer* layer = NamedLayer("L");
    ASSERT_NE(layer, nullptr);

    const double id = Create(*this, k.kind);
    ASSERT_GE(id, 0) << k.kind;
    EXPECT_EQ(Layer_FindElementById(room, int32_t(id), nullptr)->layer, layer);
    EXPECT_EQ(Layer_FindElementById(g_layerCurrent, int32_t(id), nullptr) != nullptr, !stored) << k.kind;
    EXPECT_EQ(Call(k.getter, {Num(id)}), k.fresh) << k.kind;
    EXPECT_EQ(Call(k.setter, {Num(id), Num(k.value)}), -1) << k.kind;
    EXPECT_EQ(Call(k.getter, {Num(id)}), k.value) << k.kind;
    // Another kind's id is not this kind's element.
    const double other = Layer_AddElement(room, layer, Layer_NewElement(LAYER_ELEMENT_TILEMAP), false);
    EXPECT_EQ(Call(k.setter, {Num(other), Num(1)}), -1);
    EXPECT_EQ(Call("layer_get_element_type", {Num(other)}), LAYER_ELEMENT_TILEMAP);
    if (k.exists != nullptr) {
        EXPECT_EQ(Call(k.exists, {LayerStr("L"), Num(id)}), 1) << k.kind;
        EXPECT_EQ(Call(k.exists, {LayerStr("L"), Num(other)}), 0) << k.kind;
    }
    if (k.destroy == nullptr) return;

    Call(k.destroy, {Num(id)});
    if (!stored) {
        // Queued: still linked, no longer of its kind, removed after the stage.
        EXPECT_NE(Layer_FindElementById(room, int32_t(id), nullptr), nullptr);
        EXPECT_EQ(Call(k.exists, {LayerStr("L"), Num(id)}), 0) << k.kind;
        Layer_RemoveQueuedElements(g_layerCurrent);
    }
    EXPECT_EQ(Layer_FindElementById(room, int32_t(id), nullptr), nullptr) << k.kind;
    EXPECT_EQ(Call(k.getter, {Num(id)}) == k.value, false) << k.kind;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LayerElementKinds, ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).kind) +
                                    (std::get<1>(info.param) ? "_StoredRoom" : "_CurrentRoom");
                         });

TEST_F(LayerBuiltins, BackgroundDestroyAndTileExistsCheckTheKind)
{
    NamedLayer("L");
    const double sprite = Call("layer_sprite_create", {LayerStr("L"), Num(0), Num(0), Num(1)});
    const double tile =
        Call("layer_tile_create", {LayerStr("L"), Num(0), Num(0), Num(1), Num(0), Num(0), Num(8), Num(8)});
    Call("layer_background_destroy", {Num(sprite)});
    Call("layer_tile_destroy", {Num(sprite)});
    EXPECT_EQ(Layer_QueuedElementCount(), 0);
    EXPECT_EQ(Call("layer_sprite_exists", {LayerStr("L"), Num(sprite)}), 1);
    EXPECT_EQ(Call("layer_tile_exists", {Num(sprite)}), 0);
    EXPECT_EQ(Call("layer_tile_exists", {Num(tile)}), 1);
    EXPECT_EQ(Call("layer_tile_exists", {LayerStr("L"), Num(sprite)}), 0);
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("layer_tile_exists", {Num(1), Num(2), Num(3)});
              }),
              "layer_tile_exists() - takes one or two parameters");
    // The sprite destroy removes any kind.
    Call("layer_sprite_destroy", {Num(tile)});
    Layer_RemoveQueuedElements(g_layerCurrent);
    EXPECT_EQ(Call("layer_tile_exists", {Num(tile)}), 0);
}

TEST_F(LayerBuiltins, CreateIntoAMissingLayerReportsByKind)
{
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("layer_sprite_create", {LayerStr("nope"), Num(0), Num(0), Num(0)});
              }),
              "layer_sprite_create() - could not find specified layer in current room\n");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("layer_text_create", {LayerStr("nope"), Num(0), Num(0), Num(font), LayerStr("")});
              }),
              "layer_textitem_create() - could not find specified layer in current room\n");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("layer_background_create", {LayerStr("nope"), Num(0)});
              }),
              "layer_background_create() - could not find specified layer in current room");
    // A tile only warns.
    EXPECT_EQ(Call("layer_tile_create", {LayerStr("nope"), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)}),
              -1);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("layer_background_get_alpha", {}); }),
              "layer_background_get_alpha() - wrong number of arguments");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("layer_tile_get_x", {}); }),
              "\"layer_tile_get_x\"() - wrong number of arguments");
}

TEST_F(LayerBuiltins, DefaultsOfIdsThatNameNoElementOfTheKind)
{
    struct Case {
        const char* getter;
        double fallback;
    };
    const Case cases[] = {
        {"layer_background_get_visible", 1}, {"layer_background_get_xscale", 1}, {"layer_background_get_index", -1},
        {"layer_background_get_sprite", -1}, {"layer_background_get_alpha", 0},  {"layer_particle_get_xscale", 1},
        {"layer_particle_get_alpha", 0},     {"layer_sprite_get_x", -1},         {"layer_text_get_x", 0},
        {"layer_text_get_angle", -1},        {"layer_tile_get_x", -1},           {"layer_sequence_get_headdir", 1},
        {"layer_sequence_get_headpos", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.getter, {Num(424242)}), c.fallback) << c.getter;
}

TEST_F(LayerBuiltins, BackgroundsTakeTheirCreateValuesAndWrapTheIndex)
{
    NamedLayer("bg");
    const double id = Call("layer_background_create", {LayerStr("bg"), Num(-1)});
    EXPECT_EQ(Call("layer_background_get_blend", {Num(id)}), 4294967295.0);
    EXPECT_EQ(Call("layer_background_get_speed", {Num(id)}), 1);
    EXPECT_EQ(Call("layer_background_get_index", {Num(id)}), 0);
    EXPECT_EQ(Call("layer_background_get_visible", {Num(id)}), 1);
    Call("layer_background_index", {Num(id), Num(7)}); // no sprite: stored as given
    EXPECT_EQ(Call("layer_background_get_index", {Num(id)}), 7);
    // A new element goes to the front, so the first background stays nearest the end,
    // unless a background is named like its layer.
    const double later = Call("layer_background_create", {LayerStr("bg"), Num(-1)});
    EXPECT_EQ(Call("layer_background_get_id", {LayerStr("bg")}), id);
    Layer_FindElementById(g_layerCurrent, int32_t(later), nullptr)->name = "BG";
    EXPECT_EQ(Call("layer_background_get_id", {LayerStr("bg")}), later);
    Layer_FindElementById(g_layerCurrent, int32_t(later), nullptr)->name = nullptr;
}

TEST_F(LayerBuiltins, SequencesBuildOnlyInTheCurrentRoom)
{
    NamedLayer("L");
    const double id = Call("layer_sequence_create", {LayerStr("L"), Num(100), Num(50), Num(0)});
    EXPECT_EQ(Call("layer_sequence_get_headpos", {Num(id)}), 0);
    EXPECT_EQ(Call("layer_sequence_get_speedscale", {Num(id)}), 1);
    EXPECT_EQ(Call("layer_sequence_is_paused", {Num(id)}), 0);
    EXPECT_EQ(Call("sequence_instance_exists", {Num(0)}), 1);
    EXPECT_EQ(Call("sequence_instance_exists", {Num(1)}), 0);
    Call("layer_sequence_headpos", {Num(id), Num(-5)});
    EXPECT_EQ(Call("layer_sequence_get_headpos", {Num(id)}), 0);
    Call("layer_sequence_headpos", {Num(id), Num(500)});
    EXPECT_EQ(Call("layer_sequence_get_headpos", {Num(id)}), 60);
    auto* e = static_cast<CLayerSequenceElement*>(Layer_FindElementById(g_layerCurrent, int32_t(id), nullptr));
    e->changeMask = 0;
    Call("layer_sequence_headpos", {Num(id), Num(60)});
    EXPECT_EQ(e->changeMask, 0u);
    Call("layer_sequence_pause", {Num(id)});
    EXPECT_EQ(Call("layer_sequence_is_paused", {Num(id)}), 1);
    CSequenceInstance* inst = SequenceInstance_Data(e->instance);
    inst->finished = true;
    inst->headDirection = -1;
    Call("layer_sequence_play", {Num(id)});
    EXPECT_EQ(Call("layer_sequence_get_headpos", {Num(id)}), 59);
    EXPECT_EQ(Call("layer_sequence_is_paused", {Num(id)}), 0);
    EXPECT_EQ(Call("layer_sequence_exists", {LayerStr("L"), TestValue_Kind(VALUE_UNDEFINED)}), 0);
    // Removal ends the instance.
    const int32_t slot = e->instance;
    Call("layer_sequence_destroy", {Num(id)});
    Layer_RemoveQueuedElements(g_layerCurrent);
    EXPECT_EQ(SequenceInstance_Data(slot), nullptr);
    EXPECT_EQ(Call("sequence_instance_exists", {Num(0)}), 0);

    // A stored room gets the element without an instance.
    Call("layer_set_target_room", {Num(1)});
    NamedLayer("L");
    const double storedId = Call("layer_sequence_create", {LayerStr("L"), Num(1), Num(2), Num(0)});
    EXPECT_GE(storedId, 0);
    EXPECT_EQ(Call("layer_sequence_get_headpos", {Num(storedId)}), -1);
    EXPECT_EQ(Call("layer_sequence_get_x", {Num(storedId)}), 1);
}

TEST_F(LayerBuiltins, ParticleSystemAndInstanceReferences)
{
    CLayer* layer = NamedLayer("L");
    CLayerParticleElement* e = Layer_NewParticleElement();
    e->system = 77;
    const int32_t id = Layer_AddElement(g_layerCurrent, layer, e, false);
    EXPECT_EQ(Call("layer_particle_get_instance", {Num(id)}), 77);
    EXPECT_EQ(Call("layer_particle_get_system", {Num(id)}), -1);
    ASSERT_EQ(ParticleSystem_Create(-1, true, nullptr, 77), 77);
    ParticleSystem_Find(77)->asset = 4;
    EXPECT_EQ(Call("layer_particle_get_system", {Num(id)}), 4);
    ParticleSystem_Destroy(77);
}

TEST_F(LayerBuiltins, TextAlignmentBytesAndTextCopies)
{
    NamedLayer("L");
    const double id = Call("layer_text_create", {LayerStr("L"), Num(1), Num(2), Num(font), LayerStr("hello")});
    Call("layer_text_halign", {Num(id), Num(1)});
    Call("layer_text_valign", {Num(id), Num(2)});
    RValue h = CallValue("layer_text_get_halign", {Num(id)});
    EXPECT_EQ(h.Kind(), VALUE_INT32); // an int32, not a real
    EXPECT_EQ(h.i32, 1);
    Call("layer_text_halign", {Num(id), Num(258)});
    RValue v = CallValue("layer_text_get_valign", {Num(id)});
    RValue h2 = CallValue("layer_text_get_halign", {Num(id)});
    EXPECT_EQ(v.i32, 2);
    EXPECT_EQ(h2.i32, 2);
    Call("layer_text_text", {Num(id), LayerStr("bye")});
    RValue text = CallValue("layer_text_get_text", {Num(id)});
    EXPECT_STREQ(RValue_StringText(&text), "bye");
    RValue_Free(&text);
}

TEST_F(LayerBuiltins, TilesAndLayerOffsets)
{
    CLayer* layer = NamedLayer("L");
    const double id =
        Call("layer_tile_create", {LayerStr("L"), Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(7)});
    EXPECT_EQ(Call("layer_tile_get_visible", {Num(id)}), 1);
    Call("layer_tile_visible", {Num(id), Num(0.5)});
    EXPECT_EQ(Call("layer_tile_get_visible", {Num(id)}), 1);
    Call("layer_tile_visible", {Num(id), Num(0)});
    EXPECT_EQ(Call("layer_tile_get_visible", {Num(id)}), 0);
    RValue region = CallValue("layer_tile_get_region", {Num(id)});
    ASSERT_EQ(region.Kind(), VALUE_ARRAY);
    EXPECT_EQ(region.arr->length, 4);
    EXPECT_EQ(region.arr->ElementAt(2)->real, 6);
    RValue_Free(&region);
    Call("layer_x", {LayerStr("L"), Num(30)});
    Call("layer_vspeed", {LayerStr("L"), Num(2)});
    EXPECT_EQ(Call("layer_get_x", {LayerStr("L")}), 30);
    EXPECT_EQ(Call("layer_get_vspeed", {LayerStr("L")}), 2);
    EXPECT_EQ(layer->xoffset, 30);
}

TEST_F(LayerBuiltins, LayersByDepthNameAndTarget)
{
    CLayer* a = NamedLayer("a", 0);
    CLayer* b = NamedLayer("b", 100);
    CLayer* c = NamedLayer("c", 200);
    const double made = Call("layer_create", {Num(100)});
    CLayer* m = Layer_FindById(g_layerCurrent, int32_t(made));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(b->next, m);
    EXPECT_EQ(m->next, c);
    char expected[32];
    std::snprintf(expected, sizeof expected, "_layer_%x", unsigned(m->id));
    EXPECT_STREQ(m->name, expected);
    RValue all = CallValue("layer_get_all", {});
    EXPECT_EQ(all.arr->length, 4);
    RValue_Free(&all);
    Layer_CreateDynamic(g_layerCurrent, 300);
    RValue none = CallValue("layer_get_id_at_depth", {Num(300)});
    EXPECT_EQ(none.arr->length, 1);
    RValue_Free(&none);
    EXPECT_EQ(Call("layer_get_id", {LayerStr("A")}), a->id);
    CLayer* five = NamedLayer("5");
    EXPECT_EQ(Call("layer_get_id", {Num(5)}), five->id);
    EXPECT_EQ(Call("layer_exists", {Num(c->id)}), 1);
    const double ui = Call("layer_create", {Num(10), LayerStr("my_gui_layer")});
    EXPECT_EQ(Call("layer_get_type", {Num(ui)}), LAYER_KIND_UI_VIEW);
    Call("layer_force_draw_depth", {TestValue_Bool(true), Num(20000)});
    EXPECT_EQ(Call("layer_get_forced_depth", {}), 16000);
    Call("layer_force_draw_depth", {TestValue_Bool(false), Num(0)});
    // Aiming at a stored room leaves the current room alone.
    Call("layer_set_target_room", {Num(1)});
    EXPECT_EQ(Call("layer_get_target_room", {}), 1);
    EXPECT_EQ(Call("layer_exists", {LayerStr("a")}), 0);
    NamedLayer("stored");
    EXPECT_EQ(Layer_FindByName(g_layerCurrent, "stored"), nullptr);
    EXPECT_NE(Layer_FindByName(Room_StoredLayers(1), "stored"), nullptr);
    Call("layer_reset_target_room", {});
    EXPECT_EQ(Call("layer_exists", {LayerStr("a")}), 1);
}

TEST_F(LayerBuiltins, ElementMoveKeepsTheIdAndGetAllElementsListsThem)
{
    CLayer* a = NamedLayer("a");
    CLayer* b = NamedLayer("b");
    const double id = Call("layer_sprite_create", {LayerStr("a"), Num(0), Num(0), Num(0)});
    Call("layer_element_move", {Num(id), LayerStr("b")});
    EXPECT_EQ(a->elementCount, 0);
    EXPECT_EQ(b->firstElement->id, int32_t(id));
    EXPECT_EQ(Call("layer_get_element_layer", {Num(id)}), b->id);
    RValue ids = CallValue("layer_get_all_elements", {LayerStr("b")});
    ASSERT_EQ(ids.arr->length, 1);
    EXPECT_EQ(ids.arr->ElementAt(0)->real, id);
    RValue_Free(&ids);
    Call("layer_sprite_destroy", {Num(id)});
    EXPECT_EQ(Call("layer_get_element_type", {Num(id)}), 65536 + LAYER_ELEMENT_SPRITE);
}

TEST_F(LayerBuiltins, InstancesOfALayerByDepthActivationAndMembership)
{
    CLayer* layer = NamedLayer("L", 10);
    std::vector<CInstance*> made;
    for (int32_t id : {100001, 100002}) {
        auto* i = new CInstance(0, 0, id, -1, false);
        Instance_Register(i);
        Layer_AddInstance(g_layerCurrent, layer, i, 0);
        made.push_back(i);
    }
    EXPECT_EQ(Call("layer_has_instance", {LayerStr("L"), Num(100001)}), 1);
    Call("instance_deactivate_layer", {LayerStr("L")});
    for (CInstance* i : made) EXPECT_NE(i->instanceFlags & INSTANCE_DEACTIVATED, 0u);
    Call("instance_activate_layer", {LayerStr("L")});
    for (CInstance* i : made) EXPECT_EQ(i->instanceFlags & INSTANCE_DEACTIVATED, 0u);
    Call("layer_depth", {LayerStr("L"), Num(-20)});
    EXPECT_EQ(layer->depth, -20);
    for (CInstance* i : made) EXPECT_EQ(i->depth, -20.0f);
    const double ui = Call("layer_create", {Num(0), LayerStr("x_gui_layer")});
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("layer_depth", {Num(ui), Num(5)}); }), "Can't set depth on a UI layer");
    for (CInstance* i : made) {
        Layer_RemoveInstance(g_layerCurrent, i);
        Instance_Unregister(i);
        delete i;
    }
}

} // namespace

namespace {

// The table registers its builtins in its fixed order: the position of a name
// among them, -1 when missing.
int32_t LayerTablePosition(const char* name)
{
    for (int32_t i = 0; i < Layer_TableSize(); ++i) {
        const char* n = nullptr;
        Function_GetInfo(i, &n, nullptr, nullptr);
        if (n != nullptr && std::string(n) == name) return i;
    }
    return -1;
}

TEST(LayerTable, RegistersEveryBuiltinInItsPlaceWithItsFixedCount)
{
    Function_FreeTable();
    Function_ClearNames();
    Layer_AddFunctions();
    EXPECT_EQ(Layer_TableSize(), 251);
    const char* last = nullptr;
    Function_GetInfo(250, &last, nullptr, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last, "layer_text_get_wrapmode");
    const char* past = nullptr;
    Function_GetInfo(251, &past, nullptr, nullptr);
    EXPECT_EQ(past, nullptr); // nothing registered beyond the table
    const struct {
        const char* name;
        int32_t position, count;
    } places[] = {{"layer_get_id", 0, 1},          {"layer_create", 3, 2},
                  {"tileset_get_texture", 104, 1}, {"tileset_get_uvs", 105, 1},
                  {"tileset_get_name", 106, 1},    {"tileset_get_info", 107, 1},
                  {"draw_tilemap", 122, 3},        {"draw_tile", 123, 5},
                  {"layer_tile_exists", 139, 2},   {"layer_instance_get_instance", 160, 1}};
    for (const auto& p : places) {
        EXPECT_EQ(LayerTablePosition(p.name), p.position) << p.name;
        int32_t count = -99;
        Function_GetInfo(p.position, nullptr, nullptr, &count);
        EXPECT_EQ(count, p.count) << p.name;
    }
    Function_FreeTable();
    Function_ClearNames();
}

} // namespace
