// Layer scripts and what goes with them: storing and reading begin and end
// scripts, the layer's collector proxy, the script instance, the room draw's
// layer pass with view-space UI layers, and the layer builtins that put
// instances on layers, show and hide layers and give UI-layer nodes and
// sequence objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instances/camera.h"
#include "script/event_context.h"
#include "instances/instance.h"
#include "platform/gpu.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "rooms/layer_builtins.h"
#include "rooms/layer_draw.h"
#include "rooms/room_draw.h"
#include "render/surfaces.h"
#include "platform/window.h"
#include "rooms/layer_scripts.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "rooms/ui_layers.h"
#include "script/function_registry.h"
#include "script/gc_proxy.h"
#include "script/method.h"
#include "script/script.h"
#include "sequences/sequence_instances.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

CRoom* g_current = nullptr;
CRoom* LayerScriptsCurrentRoom() { return g_current; }
CRoom* LayerScriptsNoLiveRoom(int32_t) { return nullptr; }

RValue LayerScriptsNum(double v) { return TestValue_Real(v); }
RValue Str(const char* s) { return TestValue_String(s); }

// What a layer script saw when it ran.
struct ScriptRun {
    std::string tag;
    CInstance* self;
    CInstance* other;
    uint32_t flags;
    int32_t layerId;
    int32_t viewport[4];
    float cameraX, cameraY;
    float depth;
    int32_t owner; // the running event's owner
};
std::vector<ScriptRun> g_runs;

void Record(const char* tag, CInstance* self, CInstance* other)
{
    ScriptRun run{tag, self, other,        self ? self->instanceFlags : 0u, self ? self->layerId : -2, {},
                  0,   0,    GR_DrawDepth, g_EventContext.objectIndex};
    GR_GetViewport(&run.viewport[0], &run.viewport[1], &run.viewport[2], &run.viewport[3]);
    if (CCamera* c = g_CameraManager.GetActiveCamera()) {
        run.cameraX = c->viewX;
        run.cameraY = c->viewY;
    }
    g_runs.push_back(run);
}

RValue* BeginScript(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    Record("begin", self, other);
    return result;
}
RValue* EndScript(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    Record("end", self, other);
    return result;
}
void MethodNative(RValue&, CInstance* self, CInstance* other, int32_t, RValue*) { Record("method", self, other); }

// Destroys the layers named in g_victims, then records.
std::vector<int32_t> g_victims;
RValue* DestroyingScript(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    for (int32_t id : g_victims) Layer_Destroy(g_current, id);
    Record("destroyer", self, other);
    return result;
}

class LayerScripts : public ::testing::Test {
public:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject();
        g_current = new CRoom();
        Layer_SetRoomSources(LayerScriptsCurrentRoom, LayerScriptsNoLiveRoom);
        Layer_SetTargetRoomIndex(-1);
        g_RoomDefinitions.assign(2, RoomDefinition{});
        Layer_DropScriptInstance();
        g_runs.clear();
        Script_FreeTable();
        auto add = [this](const char* name, ScriptFunction f) {
            auto* s = new CScript();
            s->name = name;
            s->function = f;
            scripts.push_back(s);
            return Script_Add(s);
        };
        beginIndex = add("begin_script", BeginScript);
        endIndex = add("end_script", EndScript);
        destroyerIndex = add("destroying_script", DestroyingScript);
        g_victims.clear();
    }
    void TearDown() override
    {
        Layer_RemoveQueuedElements(g_current);
        Room_ClearLayers(g_current);
        Layer_AdoptPendingLayers(nullptr); // the UI layers the clear parked
        delete g_current;
        g_current = nullptr;
        Room_FreeStoredLayers();
        g_RoomDefinitions.clear();
        Layer_SetRoomSources(nullptr, nullptr);
        Layer_SetTargetRoomIndex(-1);
        Layer_DropScriptInstance();
        UILayers_Free();
        SequenceManager::Shutdown();
        Script_FreeTable();
        for (CScript* s : scripts) delete s;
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
        if (r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL)
            v = r.real;
        else if (r.Kind() == VALUE_REF)
            v = double(int32_t(RefPayload_Index(r.bits)));
        RValue_FreeIfOwned(&r);
        return v;
    }
    CLayer* NamedLayer(const char* name, int32_t depth = 0)
    {
        return Layer_FindById(Layer_GetTargetRoom(),
                              int32_t(Call("layer_create", {LayerScriptsNum(depth), Str(name)})));
    }
    static RValue Method()
    {
        auto* m = new CScriptRef();
        m->builtinNative = MethodNative;
        RValue v;
        RValue_InitObject(&v, m);
        return v;
    }

    int32_t beginIndex = -1, endIndex = -1, destroyerIndex = -1;
    std::vector<CScript*> scripts;
};

TEST_F(LayerScripts, StoredScriptsAreReadBackAndCountByTheirValue)
{
    CLayer* layer = NamedLayer("L");
    // Never set: the real -1 the layer holds; no layer: a script reference -1.
    RValue unset = CallValue("layer_get_script_begin", {Str("L")});
    EXPECT_EQ(unset.Kind(), VALUE_REAL);
    EXPECT_EQ(unset.real, -1);
    RValue missing = CallValue("layer_get_script_end", {Str("nope")});
    ASSERT_EQ(missing.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(missing.bits), REFTYPE_SCRIPT);
    EXPECT_EQ(int32_t(RefPayload_Index(missing.bits)), -1);

    // Begin -1 and end 0: 0 is a valid script index.
    Call("layer_script_begin", {Str("L"), LayerScriptsNum(-1)});
    EXPECT_EQ(Layer_ScriptInstance(), nullptr);
    Call("layer_script_end", {Str("L"), LayerScriptsNum(0)});
    EXPECT_FALSE(layer->HasBeginScript());
    EXPECT_TRUE(layer->HasEndScript());
    ASSERT_NE(Layer_ScriptInstance(), nullptr);
    EXPECT_EQ(Layer_ScriptInstance()->id, 0);
    EXPECT_EQ(Call("layer_get_script_end", {Str("L")}), 0);

    // A script reference counts by its index.
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_SCRIPT, 3);
    Call("layer_script_begin", {Str("L"), ref});
    EXPECT_TRUE(layer->HasBeginScript());
    RValue back = CallValue("layer_get_script_begin", {Str("L")});
    ASSERT_EQ(back.Kind(), VALUE_REF);
    EXPECT_EQ(back.bits, ref.bits);

    // A struct is no script: refused, and the stored script stays.
    RValue plain = TestValue_NewStruct();
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("layer_script_begin", {Str("L"), plain});
              }),
              "layer_script_begin :: invalid script reference");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("layer_script_end", {Str("L"), Str("x")});
              }),
              "layer_script_end :: invalid script reference");
    EXPECT_TRUE(layer->HasBeginScript());
    EXPECT_EQ(Call("layer_get_script_end", {Str("L")}), 0);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("layer_script_begin", {Str("L")}); }),
              "layer_script_begin() - wrong number of arguments");
    // A struct effect is kept, though it is no script.
    layer->SetEffect(&plain);
    EXPECT_EQ(layer->effect.obj, plain.obj);
    EXPECT_NE(layer->proxy, nullptr);
}

TEST_F(LayerScripts, AMethodScriptGivesTheLayerOneProxyUntilTheLayerGoes)
{
    CLayer* layer = NamedLayer("L");
    EXPECT_EQ(layer->proxy, nullptr);
    Call("layer_script_begin", {Str("L"), LayerScriptsNum(beginIndex)});
    EXPECT_EQ(layer->proxy, nullptr); // numbers need no proxy
    RValue method = Method();
    Call("layer_script_begin", {Str("L"), method});
    GC_OwnerProxy* proxy = layer->proxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->owner, layer);
    EXPECT_TRUE(g_RootContainer->Contains(proxy));
    EXPECT_TRUE(layer->HasBeginScript());
    RValue back = CallValue("layer_get_script_begin", {Str("L")});
    EXPECT_EQ(back.obj, method.obj);
    // A script index afterwards keeps the proxy.
    Call("layer_script_begin", {Str("L"), LayerScriptsNum(beginIndex)});
    Call("layer_script_end", {Str("L"), Method()});
    EXPECT_EQ(layer->proxy, proxy);
    // The layer's release unregisters it and it forgets the layer.
    Call("layer_destroy", {Str("L")});
    EXPECT_EQ(proxy->owner, nullptr);
    EXPECT_FALSE(g_RootContainer->Contains(proxy));
}

TEST_F(LayerScripts, WhatALayerHoldsSurvivesCollectionsUntilTheLayerGoes)
{
    GC_SetThreadMode(false);
    GC_SetTargetFrameTime(1000000000);
    auto collect = [] {
        GC_RequestCollection();
        GC_Step(-1);
    };
    CLayer* layer = NamedLayer("L");
    DVObjectBase* effect = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue value;
    RValue_InitObject(&value, effect);
    layer->SetEffect(&value);
    collect();
    EXPECT_GE(effect->tableIndex, 0); // reached through the layer's proxy
    Call("layer_destroy", {Str("L")});
    collect();
    EXPECT_LT(effect->tableIndex, 0); // structs are recycled, so the record can still be read
}

TEST_F(LayerScripts, TheLayerPassRunsBeginThenEndAsTheScriptInstanceOnTheLayer)
{
    CLayer* a = NamedLayer("A", 10);
    CLayer* b = NamedLayer("B", 20);
    CLayer* hidden = NamedLayer("H", 30);
    Call("layer_script_begin", {Str("A"), LayerScriptsNum(beginIndex)});
    Call("layer_script_end", {Str("A"), LayerScriptsNum(100000 + endIndex)}); // a full script id works too
    Call("layer_script_begin", {Str("B"), Method()});
    Call("layer_script_begin", {Str("H"), LayerScriptsNum(beginIndex)});
    Call("layer_set_visible", {Str("H"), LayerScriptsNum(0)});
    Layer_DrawLayers(g_current, LAYER_MASK_VIEW | LAYER_MASK_GUI);
    ASSERT_EQ(g_runs.size(), 3u);
    CInstance* self = Layer_ScriptInstance();
    ASSERT_NE(self, nullptr);
    // Back to front: B (depth 20) before A (depth 10).
    EXPECT_EQ(g_runs[0].tag, "method");
    EXPECT_EQ(g_runs[1].tag, "begin");
    EXPECT_EQ(g_runs[2].tag, "end");
    // Scripts given by index run as the layer-script instance, the method as the camera scripts do.
    for (size_t k = 1; k < 3; ++k) {
        EXPECT_EQ(g_runs[k].self, self);
        EXPECT_EQ(g_runs[k].other, self);
    }
    EXPECT_EQ(g_runs[0].self, g_CameraManager.scriptInstance);
    // Each layer owns the event while its script runs.
    EXPECT_EQ(g_runs[0].owner, b->id);
    EXPECT_EQ(g_runs[1].owner, a->id);
    EXPECT_EQ(g_runs[2].owner, a->id);
    EXPECT_NE(g_runs[1].flags & INSTANCE_MANAGED_LAYER, 0u);
    EXPECT_EQ(g_runs[1].layerId, a->id);
    EXPECT_EQ(g_runs[1].depth, 10.0f);
    EXPECT_EQ(g_runs[0].depth, 20.0f);
    // Off the layer again after the call.
    EXPECT_EQ(self->instanceFlags & INSTANCE_MANAGED_LAYER, 0u);
    (void)b;
    (void)hidden;

    // A forced depth replaces every layer's.
    g_runs.clear();
    Call("layer_force_draw_depth", {LayerScriptsNum(1), LayerScriptsNum(-50)});
    Layer_DrawLayers(g_current, LAYER_MASK_VIEW | LAYER_MASK_GUI);
    Call("layer_force_draw_depth", {LayerScriptsNum(0), LayerScriptsNum(0)});
    ASSERT_FALSE(g_runs.empty());
    for (const ScriptRun& r : g_runs) EXPECT_EQ(r.depth, -50.0f);
}

TEST_F(LayerScripts, AMethodScriptRunsAsTheCameraScriptInstanceAndMakesNoLayerScriptInstance)
{
    g_CameraManager.RoomStart(); // as room start makes it
    CInstance* cameraSelf = g_CameraManager.scriptInstance;
    ASSERT_NE(cameraSelf, nullptr);
    CLayer* layer = NamedLayer("M", 5);
    Call("layer_script_begin", {Str("M"), Method()});
    Call("layer_script_end", {Str("M"), Method()});
    g_EventContext.objectIndex = 1234;
    Layer_DrawLayers(g_current, LAYER_MASK_VIEW);
    ASSERT_EQ(g_runs.size(), 2u);
    for (const ScriptRun& r : g_runs) {
        EXPECT_EQ(r.self, cameraSelf);
        EXPECT_EQ(r.owner, layer->id);
    }
    // No layer-script instance: the draw dispatch keeps its single-instance shortcut.
    EXPECT_EQ(Layer_ScriptInstance(), nullptr);
    EXPECT_EQ(g_EventContext.objectIndex, 1234); // put back after each script
    g_EventContext.objectIndex = -1;
    g_CameraManager.RoomEnd();
}

TEST_F(LayerScripts, ALayerScriptThatDestroysLayersLeavesTheWalkOnTheRoomsLayers)
{
    for (const char* name : {"A", "B", "C"}) NamedLayer(name, name[0]);
    CLayer* b = Layer_FindByName(g_current, "B");
    CLayer* c = Layer_FindByName(g_current, "C");
    Call("layer_script_begin", {Str("C"), LayerScriptsNum(destroyerIndex)});
    Call("layer_script_begin", {Str("B"), LayerScriptsNum(beginIndex)});
    Call("layer_script_begin", {Str("A"), LayerScriptsNum(endIndex)});
    // The pass starts at the deepest layer, C, which destroys itself and the
    // next in the pass: the pass goes on at A only.
    g_victims = {c->id, b->id};
    Layer_DrawLayers(g_current, LAYER_MASK_VIEW | LAYER_MASK_GUI);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0].tag, "destroyer");
    EXPECT_EQ(g_runs[1].tag, "end");
}

class ViewSpaceLayers : public LayerScripts {
public:
    void SetUp() override
    {
        LayerScripts::SetUp();
        GR_D3D_Shutdown();
        Gpu_Recording().Reset();
        Gpu_SetBackend(&Gpu_Recording());
        WindowCreateInfo info;
        info.clientWidth = 640;
        info.clientHeight = 480;
        ASSERT_TRUE(Window_Headless().Create(info));
        ASSERT_TRUE(GR_D3D_CreateDevice());
        GR_SetViewport(0, 0, 640, 480);
        AppSurface_Reset();
        camera = g_CameraManager.CreateCamera();
        camera->viewX = 1000;
        camera->viewY = 500;
        camera->viewWidth = 320;
        camera->viewHeight = 240;
        camera->RebuildView();
        g_current->viewsEnabled = true;
        g_current->views[0].visible = true; // ports span the window: port scale 1
        g_current->views[0].portWidth = 320;
        CView& view = g_current->views[1];
        view.visible = true;
        view.cameraId = camera->id;
        view.portX = 320;
        view.portY = 0;
        view.portWidth = 320;
        view.portHeight = 480;
    }
    void TearDown() override
    {
        g_CameraManager.FreeAll();
        GR_Surface_Reset();
        AppSurface_Reset();
        GR_D3D_Shutdown();
        Gpu_SetBackend(nullptr);
        Window_Headless().Reset();
        LayerScripts::TearDown();
    }
    // The runs inside view 1's port.
    static std::vector<ScriptRun> InPort()
    {
        std::vector<ScriptRun> runs;
        for (const ScriptRun& r : g_runs)
            if (r.viewport[0] == 320) runs.push_back(r);
        return runs;
    }
    CCamera* camera = nullptr;
};

TEST_F(ViewSpaceLayers, AViewSpaceLayerDrawsInThePortWithTheCameraAtTheOrigin)
{
    Call("layer_create", {LayerScriptsNum(0), Str("hud_gui_layer")});
    Call("layer_script_begin", {Str("hud_gui_layer"), LayerScriptsNum(beginIndex)});
    Call("layer_script_end", {Str("hud_gui_layer"), LayerScriptsNum(endIndex)});
    Room_DrawFrame();
    const std::vector<ScriptRun> in = InPort();
    ASSERT_FALSE(in.empty());
    for (const ScriptRun& r : in) {
        EXPECT_EQ(r.viewport[1], 0);
        EXPECT_EQ(r.viewport[2], 320);
        EXPECT_EQ(r.viewport[3], 480);
        EXPECT_EQ(r.cameraX, 0);
        EXPECT_EQ(r.cameraY, 0);
    }
    // The camera's view is back after the layer.
    EXPECT_EQ(camera->viewX, 1000);
    EXPECT_EQ(camera->viewY, 500);
    EXPECT_EQ(camera->viewWidth, 320);
}

TEST_F(ViewSpaceLayers, RoomAndGuiLayersKeepTheViewAsItIs)
{
    for (const char* name : {"room", "menu_gui_gui_layer"}) {
        Call("layer_create", {LayerScriptsNum(0), Str(name)});
        Call("layer_script_begin", {Str(name), LayerScriptsNum(beginIndex)});
    }
    Room_DrawFrame();
    const std::vector<ScriptRun> in = InPort();
    ASSERT_FALSE(in.empty());
    for (const ScriptRun& r : in) EXPECT_EQ(r.cameraX, 1000); // the room layer, inside view 1
    EXPECT_EQ(camera->viewX, 1000);
}

// ---- layer_add_instance, layer_set_visible, flex-panel nodes, sequence objects ----

struct LiveInstances {
    std::vector<CInstance*> made;
    CInstance* Make(int32_t id)
    {
        auto* i = new CInstance(0, 0, id, -1, false);
        Instance_Register(i);
        made.push_back(i);
        return i;
    }
    ~LiveInstances()
    {
        for (CInstance* i : made) {
            Layer_RemoveInstance(g_current, i);
            Instance_Unregister(i);
            delete i;
        }
    }
};

TEST_F(LayerScripts, AddInstanceMovesALiveInstanceInTheCurrentRoom)
{
    LiveInstances live;
    CLayer* from = NamedLayer("From", 5);
    CLayer* to = NamedLayer("To", 40);
    CInstance* i = live.Make(100001);
    Layer_AddInstance(g_current, from, i, 0);
    Call("layer_add_instance", {Str("To"), LayerScriptsNum(100001)});
    EXPECT_EQ(i->layerId, to->id);
    EXPECT_EQ(i->depth, 40.0f);
    EXPECT_EQ(from->elementCount, 0);
    EXPECT_EQ(to->elementCount, 1);
    EXPECT_EQ(Call("layer_has_instance", {Str("To"), LayerScriptsNum(100001)}), 1);
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("layer_add_instance", {Str("none"), LayerScriptsNum(100001)});
              }),
              "layer_add_instance() - could not find specified layer in current room");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("layer_add_instance", {Str("To"), LayerScriptsNum(100999)});
              }),
              "layer_add_instance() - could not find specified instance");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("layer_add_instance", {Str("To")}); }),
              "layer_add_instance() - wrong number of arguments");
}

TEST_F(LayerScripts, AddInstanceToAStoredRoomOnlyChangesItsRecords)
{
    LiveInstances live;
    CInstance* i = live.Make(100001);
    CLayer* here = NamedLayer("Here");
    Layer_AddInstance(g_current, here, i, 0);
    Call("layer_set_target_room", {LayerScriptsNum(1)});
    CLayer* first = NamedLayer("First");
    CLayer* second = NamedLayer("Second");
    Call("layer_add_instance", {Str("First"), LayerScriptsNum(100001)});
    Call("layer_add_instance", {Str("Second"), LayerScriptsNum(100001)});
    Call("layer_reset_target_room", {});
    // One element in the stored room, on the last layer, naming the id.
    EXPECT_EQ(first->elementCount, 0);
    ASSERT_EQ(second->elementCount, 1);
    auto* e = static_cast<CLayerInstanceElement*>(second->firstElement);
    EXPECT_EQ(e->inst_id, 100001);
    EXPECT_EQ(e->instance, nullptr);
    // The live instance is where it was.
    EXPECT_EQ(i->layerId, here->id);
    EXPECT_EQ(here->elementCount, 1);
}

TEST_F(LayerScripts, AStoredRoomWhoseRecordsDisagreeKeepsTheOldElementAndWarns)
{
    Call("layer_set_target_room", {LayerScriptsNum(1)});
    CRoom* stored = Layer_GetTargetRoom();
    CLayer* a = NamedLayer("A");
    CLayer* b = NamedLayer("B");
    Call("layer_add_instance", {Str("A"), LayerScriptsNum(100001)});
    stored->layerMap.Remove(a->id); // A no longer found by its id
    const std::string expected =
        "Layer system integrity compromised, instance 100001 not on layer " + std::to_string(a->id) + "\n";
    g_ErrorOnWarning = true;
    const std::string raised = ScriptTest_RaisedBy([&] {
        Call("layer_add_instance", {Str("B"), LayerScriptsNum(100001)});
    });
    g_ErrorOnWarning = false;
    EXPECT_EQ(raised, expected);
    Call("layer_add_instance", {Str("B"), LayerScriptsNum(100001)});
    stored->layerMap.Insert(a->id, a);
    EXPECT_EQ(a->elementCount, 1);
    ASSERT_EQ(b->elementCount, 1);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(b->firstElement)->inst_id, 100001);
    Call("layer_reset_target_room", {});
}

TEST_F(LayerScripts, SetVisibleOnAUILayerLaysItOutAndSwitchesItsInstances)
{
    LiveInstances live;
    auto* ui = new kv::uilayer::UILayer("hud_gui_layer", kv::uilayer::UILAYER_TYPE_VIEW);
    UILayer_Add(ui);
    g_current->width = 800;
    g_current->height = 600;
    Call("layer_create", {LayerScriptsNum(0), Str("hud_gui_layer")});
    CLayer* layer = Layer_FindByName(g_current, "hud_gui_layer");
    CInstance* a = live.Make(100001);
    CInstance* b = live.Make(100002);
    Layer_AddInstance(g_current, layer, a, 0);
    Layer_AddInstance(g_current, layer, b, 0);

    Call("layer_set_visible", {Str("hud_gui_layer"), LayerScriptsNum(1)}); // same value: nothing
    EXPECT_FALSE(ui->laidOut);
    Call("layer_set_visible", {Str("hud_gui_layer"), LayerScriptsNum(0)});
    EXPECT_EQ(layer->visible, 0);
    EXPECT_NE(a->instanceFlags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_NE(b->instanceFlags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_FALSE(ui->laidOut);
    Call("layer_set_visible", {Str("hud_gui_layer"), LayerScriptsNum(1)});
    EXPECT_EQ(a->instanceFlags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_EQ(b->instanceFlags & INSTANCE_DEACTIVATED, 0u);
    ASSERT_TRUE(ui->laidOut);
    EXPECT_EQ(ui->lastKind, uint32_t(LAYER_KIND_UI_VIEW));
    EXPECT_EQ(ui->lastRect[2], 800);
    EXPECT_EQ(ui->lastRect[3], 600);

    // A room layer: only the flag.
    CLayer* room = NamedLayer("R");
    CInstance* c = live.Make(100003);
    Layer_AddInstance(g_current, room, c, 0);
    Call("layer_set_visible", {Str("R"), LayerScriptsNum(0)});
    EXPECT_EQ(room->visible, 0);
    EXPECT_EQ(c->instanceFlags & INSTANCE_DEACTIVATED, 0u);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("layer_set_visible", {Str("R")}); }),
              "layer_set_visible() - wrong number of arguments");
}

TEST_F(LayerScripts, FlexPanelNodeOfAUILayerByItsExactName)
{
    auto* ui = new kv::uilayer::UILayer("Menu", kv::uilayer::UILAYER_TYPE_GUI);
    UILayer_Add(ui);
    RValue node = CallValue("layer_get_flexpanel_node", {Str("Menu")});
    ASSERT_EQ(node.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(node.bits), REFTYPE_FLEXPANEL);
    EXPECT_EQ(int32_t(RefPayload_Index(node.bits)), ui->flexNode);
    RValue other = CallValue("layer_get_flexpanel_node", {Str("menu")});
    EXPECT_EQ(other.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("layer_get_flexpanel_node", {}); }),
              "layer_get_flexpanel_node() - wrong number of arguments");
}

TEST_F(LayerScripts, OffsetsOfALayerAUILayerOwnsAreTheUILayers)
{
    auto* ui = new kv::uilayer::UILayer("Panel", kv::uilayer::UILAYER_TYPE_GUI);
    UILayer_Add(ui);
    ui->visible = false;
    ui->CreateRoomLayer(-100);
    ASSERT_NE(ui->roomLayer, nullptr);
    EXPECT_EQ(ui->roomLayer->kind, LAYER_KIND_UI_GUI);
    EXPECT_EQ(ui->roomLayer->visible, 0);
    EXPECT_EQ(UILayer_FindForLayer(ui->roomLayer), ui);
    Call("layer_x", {Str("Panel"), LayerScriptsNum(12)});
    Call("layer_y", {Str("Panel"), LayerScriptsNum(-4)});
    EXPECT_EQ(ui->offsetX, 12);
    EXPECT_EQ(ui->offsetY, -4);
    EXPECT_EQ(ui->roomLayer->xoffset, 0);
    EXPECT_EQ(Call("layer_get_x", {Str("Panel")}), 12);
    EXPECT_EQ(Call("layer_get_y", {Str("Panel")}), -4);
    // A UI-kind layer no UI layer owns: nothing to move, reads 0.
    Call("layer_create", {LayerScriptsNum(0), Str("loose_gui_layer")});
    Call("layer_x", {Str("loose_gui_layer"), LayerScriptsNum(9)});
    EXPECT_EQ(Call("layer_get_x", {Str("loose_gui_layer")}), 0);
    ui->DestroyRoomLayer();
    EXPECT_EQ(Call("layer_exists", {Str("Panel")}), 0);
}

TEST_F(LayerScripts, SequenceElementsGiveTheirInstanceAndSequenceObjects)
{
    CSequence* seq = SequenceManager::CreateSequence();
    seq->length = 30;
    NamedLayer("L");
    const double element =
        Call("layer_sequence_create", {Str("L"), LayerScriptsNum(0), LayerScriptsNum(0), LayerScriptsNum(0)});
    RValue inst = CallValue("layer_sequence_get_instance", {LayerScriptsNum(element)});
    ASSERT_EQ(inst.Kind(), VALUE_OBJECT);
    EXPECT_EQ(inst.obj->kind, OBJECT_KIND_SEQUENCE_INSTANCE);
    RValue sequence = CallValue("layer_sequence_get_sequence", {LayerScriptsNum(element)});
    ASSERT_EQ(sequence.Kind(), VALUE_OBJECT);
    EXPECT_EQ(sequence.obj, seq);
    EXPECT_EQ(sequence.obj->kind, OBJECT_KIND_SEQUENCE);
    // In a stored room the element has no instance yet.
    Call("layer_set_target_room", {LayerScriptsNum(1)});
    NamedLayer("S");
    const double stored =
        Call("layer_sequence_create", {Str("S"), LayerScriptsNum(0), LayerScriptsNum(0), LayerScriptsNum(0)});
    EXPECT_EQ(Call("layer_sequence_get_instance", {LayerScriptsNum(stored)}), -1);
    EXPECT_EQ(Call("layer_sequence_get_sequence", {LayerScriptsNum(stored)}), -1);
    Call("layer_reset_target_room", {});
}

} // namespace
