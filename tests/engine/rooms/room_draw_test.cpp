// The frame's room draw: the order of the draw events, layers by their order
// and visibility, the single-instance shortcut with the layer's shader and
// effect around it, the Pre-Draw clear, the application surface switched on
// and off, a background colour fill, the default sprite draw of instances
// without a Draw event and the surface-stack check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/instances/instance_world.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "instances/camera.h"
#include "instances/object_lists.h"
#include "platform/gpu.h"
#include "platform/window.h"
#include "render/builtin_shaders.h"
#include "render/display.h"
#include "render/render_states.h"
#include "render/render_targets.h"
#include "render/state_objects.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/surfaces.h"
#include "render/vertex_batch.h"
#include "rooms/draw_events.h"
#include "rooms/gui_layer.h"
#include "rooms/layer_draw.h"
#include "rooms/layer_scripts.h"
#include "rooms/layers.h"
#include "rooms/room_draw.h"
#include "rooms/target_room.h"
#include "rooms/ui_layers.h"

namespace {

// What the frame did, in order: events as "<instance id> <subtype>", and the
// host's and the hooks' calls by name.
std::vector<std::string> g_log;
int32_t g_clears = 0;
int32_t g_cursorQueries = 0;
int32_t g_targetInEvent = -2;

struct Batch {
    int32_t kind;
    bool textured;
    uint32_t format;
    std::vector<uint8_t> bytes;
    int32_t count;
};
std::vector<Batch> g_batches;

void Note(const std::string& what) { g_log.push_back(what); }

void Observe(CInstance* self, int32_t type, int32_t subtype)
{
    if (type == EVENT_DRAW) Note(std::to_string(self->id) + " " + std::to_string(subtype));
}

void Nothing(CInstance*, CInstance*) {}
void RememberTarget(CInstance*, CInstance*) { g_targetInEvent = GR_Surface_GetTarget(); }
void NoteClears(CInstance*, CInstance*) { Note("clears " + std::to_string(g_clears)); }
void LeaveATargetSet(CInstance*, CInstance*)
{
    static int32_t surface = -1;
    if (!GR_Surface_Exists(surface)) surface = GR_Surface_Create(16, 16, -1, kSurfaceRGBA8);
    GR_Surface_SetTarget(0, surface, -1);
}

// A white size x size sprite on a page of its own: the only sprite of the
// table while it lives.
struct OnlySprite {
    explicit OnlySprite(int16_t size)
        : pixels(size_t(size) * size_t(size) * 4, 0xFF),
          page(GR_Texture_CreateFromRaw(size, size, pixels.data(), uint32_t(pixels.size()), kTexRGBA8, 0)),
          entry{0, 0, size, size, 0, 0, size, size, size, size, int16_t(page)}
    {
        sprite.frameCount = 1;
        sprite.width = sprite.height = size;
        sprite.frames = {&entry};
        g_SpriteItems = items;
        g_SpriteCount = 1;
    }
    ~OnlySprite()
    {
        g_SpriteItems = savedItems;
        g_SpriteCount = savedCount;
        if (page >= 0) GR_Texture_Unload(page);
    }
    OnlySprite(const OnlySprite&) = delete;
    OnlySprite& operator=(const OnlySprite&) = delete;

    std::vector<uint8_t> pixels;
    int32_t page;
    TexturePageEntry entry;
    CSprite sprite;
    CSprite* items[1] = {&sprite};
    CSprite** savedItems = g_SpriteItems;
    int32_t savedCount = g_SpriteCount;
};

class RoomDraw : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Layer_SetRoomSources([] { return g_CurrentRoom; }, nullptr);
        GR_D3D_Shutdown();
        Gpu_Recording().Reset();
        Gpu_SetBackend(&Gpu_Recording());
        WindowCreateInfo info;
        info.clientWidth = 640;
        info.clientHeight = 480;
        ASSERT_TRUE(Window_Headless().Create(info));
        ASSERT_TRUE(GR_D3D_CreateDevice());
        GR_Surface_Reset();
        AppSurface_Reset();
        Layer_DropScriptInstance();
        g_log.clear();
        g_batches.clear();
        g_clears = g_cursorQueries = 0;
        g_targetInEvent = -2;
        RoomDrawHost host;
        host.clearColour = [] {
            ++g_clears;
            Note("clear");
            return 0xFF202020u;
        };
        host.processPendingInstances = [] { Note("pending"); };
        host.cursorSprite = [] {
            ++g_cursorQueries;
            return -1;
        };
        Room_SetDrawHost(host);
        Perform_SetObserver(Observe);
        VertexBuilder_SetSink([](int32_t kind, GRTexture* texture, uint32_t format, const uint8_t* v, int32_t n) {
            const size_t size = size_t(n) * size_t(format == kFormatColour ? 16 : format == kFormatTextured ? 24 : 0);
            g_batches.push_back(Batch{kind, texture != nullptr, format, std::vector<uint8_t>(v, v + size), n});
        });
        layer = Layer_Create(room, 0, "Instances", LAYER_KIND_ROOM);
    }
    void TearDown() override
    {
        while (GR_Surface_StackCount() > 0) GR_Surface_ResetTarget();
        VertexBuilder_SetSink(nullptr);
        Perform_SetObserver(nullptr);
        Room_SetDrawHost(RoomDrawHost{});
        Layer_SetShaderHooks(nullptr, nullptr);
        Layer_SetEffectMethodCaller(nullptr);
        Layer_DropScriptInstance();
        ObjectLists_Free();
        Room_ClearLayers(room);
        Layer_AdoptPendingLayers(nullptr); // the UI layers the clear parked
        g_CameraManager.FreeAll();
        GR_Surface_Reset();
        AppSurface_Reset();
        GR_D3D_Shutdown();
        Gpu_SetBackend(nullptr);
        Window_Headless().Reset();
        Layer_SetRoomSources(nullptr, nullptr);
        InstanceWorld::TearDown();
    }

    // A visible instance of the object on the layer.
    CInstance* Place(int32_t object, CLayer* on)
    {
        CInstance* i = Spawn(object);
        i->instanceFlags |= INSTANCE_VISIBLE;
        Layer_AddInstance(room, on, i, 0);
        return i;
    }
    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const std::string& line : g_log)
            if (line != "pending" && line != "clear") events.push_back(line);
        return events;
    }

    CLayer* layer = nullptr;
};

std::string Ev(const CInstance* i, int32_t subtype) { return std::to_string(i->id) + " " + std::to_string(subtype); }

TEST_F(RoomDraw, AFrameRaisesTheDrawEventsInTheirOrderWithThePendingWorkAfterEach)
{
    CObjectDef* o = Object(0);
    for (int32_t subtype : {0, 64, 72, 73, 74, 75, 76, 77}) On(o, EVENT_DRAW, subtype, Nothing);
    ObjectLists_Build();
    CInstance* a = Place(0, layer);
    // An instance of a screen UI layer: Draw Begin, Draw and Draw End in the
    // GUI pass, no GUI events; the room's instance gets the GUI events.
    CInstance* g = Place(0, Layer_Create(room, 0, "Hud", LAYER_KIND_UI_GUI));
    Room_DrawFrame();
    EXPECT_EQ(Events(), (std::vector<std::string>{Ev(g, 76), Ev(a, 76), Ev(a, 72), Ev(a, 0), Ev(a, 73), Ev(a, 77),
                                                  Ev(g, 72), Ev(a, 74), Ev(g, 0), Ev(a, 64), Ev(g, 73), Ev(a, 75)}));
    // The pending instance work follows each of the eleven steps.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "pending"), 11);
    EXPECT_EQ(g_log.back(), "pending");
    EXPECT_EQ(g_cursorQueries, 1) << "the stack was balanced: the cursor is drawn";
    EXPECT_EQ(Room_DrawingView(), 0);
}

TEST_F(RoomDraw, LayersDrawFromTheBackToTheFrontWithUiLayersLastAndHiddenLayersAndInstancesSkipped)
{
    CObjectDef* o = Object(0);
    std::vector<float> depths;
    static std::vector<float>* seen = nullptr;
    seen = &depths;
    On(o, EVENT_DRAW, 0, [](CInstance*, CInstance*) { seen->push_back(GR_DrawDepth); });
    ObjectLists_Build();
    CLayer* back = Layer_Create(room, 100, "Back", LAYER_KIND_ROOM);
    CLayer* front = Layer_Create(room, -100, "Front", LAYER_KIND_ROOM);
    CLayer* hidden = Layer_Create(room, 50, "Hidden", LAYER_KIND_ROOM);
    hidden->visible = 0;
    CInstance* b = Place(0, back);
    CInstance* f = Place(0, front);
    CInstance* m = Place(0, layer);
    Place(0, hidden);
    CInstance* invisible = Place(0, layer);
    invisible->instanceFlags &= ~INSTANCE_VISIBLE;
    // A view UI layer leads the list whatever its depth: it comes over the room.
    CInstance* u = Place(0, Layer_Create(room, 200, "Ui", LAYER_KIND_UI_VIEW));
    Room_DrawFrame();
    std::vector<std::string> draws;
    for (const std::string& e : Events())
        if (e.size() > 2 && e.substr(e.size() - 2) == " 0") draws.push_back(e);
    EXPECT_EQ(draws, (std::vector<std::string>{Ev(b, 0), Ev(m, 0), Ev(f, 0), Ev(u, 0)}));
    EXPECT_EQ(depths, (std::vector<float>{100, 0, -100, 200}));
}

TEST_F(RoomDraw, OneInstanceWithTheEventTakesTheShortcutWithItsLayersShaderAndEffect)
{
    CObjectDef* o = Object(0);
    On(o, EVENT_DRAW, EVENT_DRAW_GUI, Nothing);
    ObjectLists_Build();
    CInstance* a = Place(0, layer);
    layer->shaderID = 3;
    RValue effect;
    RValue_InitReal(&effect, 1);
    layer->SetEffect(&effect);
    Layer_SetShaderHooks([](int32_t shader) { Note("shader " + std::to_string(shader)); }, [] { Note("reset"); });
    Layer_SetEffectMethodCaller([](const RValue*, const char* method, int32_t) { Note(method); });
    // A begin script on another layer runs only on the general walk.
    CLayer* other = Layer_Create(room, 10, "Other", LAYER_KIND_ROOM);
    RValue_InitReal(&other->beginScript, 7);
    const DrawRect rect{0, 0, 640, 480};
    Event_DispatchDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_GUI, LAYER_MASK_VIEW);
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"layer_begin", "shader 3", Ev(a, EVENT_DRAW_GUI), "reset", "layer_end"}));
    EXPECT_EQ(Layer_ScriptInstance(), nullptr) << "no layer script ran";

    // A second instance of the object: the general walk, layer by layer.
    g_log.clear();
    CInstance* b = Place(0, other);
    Event_DispatchDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_GUI, LAYER_MASK_VIEW);
    const std::vector<std::string> walked = Events();
    EXPECT_EQ(walked, (std::vector<std::string>{"layer_begin", "shader 3", Ev(a, EVENT_DRAW_GUI), "reset", "layer_end",
                                                Ev(b, EVENT_DRAW_GUI)}));

    // The kind mask and the layer's visibility hold on the shortcut too.
    g_log.clear();
    Layer_RemoveInstance(room, b);
    b->instanceFlags |= INSTANCE_MARKED;
    Event_DispatchDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_GUI, LAYER_MASK_GUI);
    EXPECT_TRUE(Events().empty());
    layer->visible = 0;
    Event_DispatchDrawEvent(rect, EVENT_DRAW, EVENT_DRAW_GUI, LAYER_MASK_VIEW);
    EXPECT_TRUE(Events().empty());
    const GRCullRect& stored = GR_GetCullRect();
    EXPECT_EQ(stored.right, 640.0f) << "the dispatch stores its rectangle";
}

TEST_F(RoomDraw, PreDrawClearsOnceRightBeforeTheFirstInstanceOrTheDrawClearsBeforePostDraw)
{
    CObjectDef* o = Object(0);
    On(o, EVENT_DRAW, EVENT_DRAW_PRE, NoteClears);
    On(o, EVENT_DRAW, EVENT_DRAW_POST, NoteClears);
    ObjectLists_Build();
    Place(0, layer);
    Place(0, layer);
    room->clearDisplayBuffer = true;
    Room_DrawFrame();
    EXPECT_EQ(g_clears, 1);
    std::vector<std::string> seen;
    for (const std::string& line : g_log)
        if (line.rfind("clears", 0) == 0) seen.push_back(line);
    // Both instances perform Pre-Draw after the one clear; Post-Draw sees no second.
    EXPECT_EQ(seen, (std::vector<std::string>{"clears 1", "clears 1", "clears 1", "clears 1"}));

    EXPECT_FALSE(Event_DispatchPreDraw(DrawRect{0, 0, 640, 480}, EVENT_DRAW, EVENT_DRAW_BEGIN, true))
        << "no instance has the event: no clear";
}

TEST_F(RoomDraw, WithoutPreDrawTheClearOfTheApplicationSurfaceFrameWaitsForPostDraw)
{
    CObjectDef* o = Object(0);
    On(o, EVENT_DRAW, EVENT_DRAW_BEGIN, NoteClears);
    On(o, EVENT_DRAW, EVENT_DRAW_POST, NoteClears);
    ObjectLists_Build();
    Place(0, layer);
    room->clearDisplayBuffer = true;
    Room_DrawFrame();
    std::vector<std::string> seen;
    for (const std::string& line : g_log)
        if (line.rfind("clears", 0) == 0) seen.push_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"clears 0", "clears 1"}));

    // Straight into the back buffer the clear comes before the views.
    AppSurface_Enable(false);
    g_log.clear();
    g_clears = 0;
    Room_DrawFrame();
    seen.clear();
    for (const std::string& line : g_log)
        if (line.rfind("clears", 0) == 0) seen.push_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"clears 1", "clears 1"}));
}

TEST_F(RoomDraw, TheApplicationSurfaceTakesTheViewsAndIsCompositedOnlyWhileEnabled)
{
    CObjectDef* o = Object(0);
    On(o, EVENT_DRAW, EVENT_DRAW_NORMAL, RememberTarget);
    ObjectLists_Build();
    Place(0, layer);
    Room_DrawFrame();
    const int32_t id = GR_Surface_ApplicationSurface();
    ASSERT_TRUE(GR_Surface_Exists(id));
    EXPECT_EQ(GR_Surface_GetWidth(id), 640);
    EXPECT_EQ(GR_Surface_GetHeight(id), 480);
    EXPECT_TRUE(AppSurface_State().inUse);
    EXPECT_EQ(g_targetInEvent, id) << "the room draws into the application surface";
    int32_t textured = 0;
    for (const Batch& b : g_batches) textured += b.textured ? 1 : 0;
    EXPECT_EQ(textured, 1) << "the surface composited onto the window";

    AppSurface_Enable(false);
    g_batches.clear();
    Room_DrawFrame();
    EXPECT_FALSE(GR_Surface_Exists(id));
    EXPECT_FALSE(AppSurface_Exists());
    EXPECT_FALSE(AppSurface_State().inUse);
    EXPECT_EQ(g_targetInEvent, -1) << "straight into the back buffer";
    for (const Batch& b : g_batches) EXPECT_FALSE(b.textured);

    // Enabled again: a surface of the remembered size.
    AppSurface_Enable(true);
    Room_DrawFrame();
    EXPECT_TRUE(GR_Surface_Exists(GR_Surface_ApplicationSurface()));
    EXPECT_EQ(GR_Surface_GetWidth(GR_Surface_ApplicationSurface()), 640);
}

TEST_F(RoomDraw, ABackgroundWithoutASpriteFillsTheWholeTargetInItsColour)
{
    auto* element = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    auto* settings = new LayerBackgroundData; // the element's
    settings->blend = 0x0000FF;
    settings->alpha = 0.5f;
    element->settings = settings;
    Layer_AddElement(room, layer, element, false);
    const Mat4 view = GR_Matrix_Get(MatrixKind::View);
    Layer_DrawLayers(room, LAYER_MASK_VIEW);
    ASSERT_EQ(g_batches.size(), 1u);
    const Batch& b = g_batches[0];
    EXPECT_EQ(b.kind, kPrimitiveTriangleStrip);
    EXPECT_EQ(b.format, kFormatColour);
    ASSERT_EQ(b.count, 4);
    const auto* v = reinterpret_cast<const BatchVertex16*>(b.bytes.data());
    float minX = 2, maxX = -2, minY = 2, maxY = -2;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(v[k].colour, 0x7F0000FFu);
        minX = std::min(minX, v[k].x), maxX = std::max(maxX, v[k].x);
        minY = std::min(minY, v[k].y), maxY = std::max(maxY, v[k].y);
    }
    EXPECT_EQ(minX, -1.0f);
    EXPECT_EQ(maxX, 1.0f);
    EXPECT_EQ(minY, -1.0f);
    EXPECT_EQ(maxY, 1.0f);
    EXPECT_EQ(std::memcmp(GR_Matrix_Get(MatrixKind::View).m, view.m, sizeof view.m), 0) << "matrices put back";

    // A hidden background or element draws nothing.
    g_batches.clear();
    settings->visible = false;
    Layer_DrawLayers(room, LAYER_MASK_VIEW);
    EXPECT_TRUE(g_batches.empty());
}

TEST_F(RoomDraw, AnInstanceWithoutADrawEventDrawsItsSprite)
{
    // A 16 x 16 sprite with its origin in the middle.
    OnlySprite only(16);
    ASSERT_GE(only.page, 0);
    only.sprite.xOrigin = only.sprite.yOrigin = 8;
    only.sprite.boundingRadius = 12;
    Object(0);
    CObjectDef* withDraw = Object(1);
    On(withDraw, EVENT_DRAW, EVENT_DRAW_NORMAL, Nothing);
    ObjectLists_Build();
    CInstance* plain = Place(0, layer);
    plain->spriteIndex = 0;
    plain->x = 100, plain->y = 50;
    plain->imageXScale = 3; // the identity flag picks the simple draw, which takes no scale
    plain->instanceFlags |= INSTANCE_IDENTITY;
    CInstance* scaled = Place(0, layer);
    scaled->spriteIndex = 0;
    scaled->x = 300, scaled->y = 200;
    scaled->imageXScale = 2;
    scaled->instanceFlags &= ~INSTANCE_IDENTITY;
    CInstance* drawsItself = Place(1, layer);
    drawsItself->spriteIndex = 0;
    CInstance* noSprite = Place(0, layer);
    (void)noSprite;
    GR_SetDefaultView(0, 0, 640, 480, 0); // the sprites cull against this view
    Layer_DrawLayers(room, LAYER_MASK_VIEW);
    // One quad each for the two instances with a sprite and no Draw event:
    // the newest (at the head of the layer) first.
    std::vector<BatchVertex24> quads;
    for (const Batch& b : g_batches) {
        if (b.format != kFormatTextured) continue;
        EXPECT_TRUE(b.textured);
        const auto* v = reinterpret_cast<const BatchVertex24*>(b.bytes.data());
        quads.insert(quads.end(), v, v + b.count);
    }
    ASSERT_EQ(quads.size(), 12u);
    const struct {
        float left, top, right, bottom;
    } boxes[2] = {{284, 192, 316, 208}, {92, 42, 108, 58}}; // twice as wide, then the plain one
    for (size_t q = 0; q < 2; ++q) {
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (size_t k = 0; k < 6; ++k) {
            const BatchVertex24& v = quads[q * 6 + k];
            minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        }
        EXPECT_EQ(minX, boxes[q].left) << q;
        EXPECT_EQ(minY, boxes[q].top) << q;
        EXPECT_EQ(maxX, boxes[q].right) << q;
        EXPECT_EQ(maxY, boxes[q].bottom) << q;
    }
    EXPECT_EQ(Events(), (std::vector<std::string>{Ev(drawsItself, 0)}));
}

TEST_F(RoomDraw, TilesDrawTheirPartOfTheSpriteWhereTheyMeetTheDrawRectangle)
{
    OnlySprite only(32);
    ASSERT_GE(only.page, 0);
    layer->xoffset = 5;
    auto tile = [&](float x, float y, uint8_t visible) {
        auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
        e->sprite_index = 0;
        e->visible = visible;
        e->x = x, e->y = y;
        e->xo = 16, e->yo = 8;
        e->width = 8, e->height = 4;
        e->image_xscale = 2;
        Layer_AddElement(room, layer, e, false);
    };
    tile(10, 20, 1);
    tile(700, 20, 1); // right of the rectangle
    tile(-17, 20, 1); // ends just left of it: -17 + 8 x 2 = -1
    tile(10, 20, 0);
    Room_SetDrawRectangle(DrawRect{0, 0, 640, 480});
    GR_SetDefaultView(0, 0, 640, 480, 0);
    Layer_DrawLayers(room, LAYER_MASK_VIEW);
    std::vector<BatchVertex24> quads;
    for (const Batch& b : g_batches) {
        if (b.format != kFormatTextured) continue;
        const auto* v = reinterpret_cast<const BatchVertex24*>(b.bytes.data());
        quads.insert(quads.end(), v, v + b.count);
    }
    ASSERT_EQ(quads.size(), 6u);
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f, minU = 1e9f, maxU = -1e9f;
    for (const BatchVertex24& v : quads) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        minU = std::min(minU, v.u), maxU = std::max(maxU, v.u);
    }
    // Shifted by the layer's offset, twice as wide; the source is columns 16..24.
    EXPECT_EQ(minX, 15.0f);
    EXPECT_EQ(maxX, 31.0f);
    EXPECT_EQ(minY, 20.0f);
    EXPECT_EQ(maxY, 24.0f);
    EXPECT_EQ(minU, 0.5f);
    EXPECT_EQ(maxU, 0.75f);
}

TEST_F(RoomDraw, AScriptThatLeavesASurfaceSetIsReportedAndNoCursorIsDrawn)
{
    CObjectDef* o = Object(0);
    On(o, EVENT_DRAW, EVENT_DRAW_GUI_END, LeaveATargetSet);
    ObjectLists_Build();
    Place(0, layer);
    EXPECT_EQ(ScriptTest_RaisedBy([] { Room_DrawFrame(); }),
              "Unbalanced surface stack. You MUST use surface_reset_target() for each set. {1}\n");
    EXPECT_EQ(g_cursorQueries, 0);
}

TEST_F(RoomDraw, ViewPortsAreScaledToTheApplicationSurfaceAndAFreedViewSurfaceDrawsThroughItsPort)
{
    struct Seen {
        int32_t view;
        int32_t viewport[4];
    };
    static std::vector<Seen> seen;
    seen.clear();
    CObjectDef* o = Object(0);
    On(o, EVENT_DRAW, EVENT_DRAW_BEGIN, [](CInstance*, CInstance*) {
        Seen s{Room_DrawingView(), {}};
        GR_GetViewport(&s.viewport[0], &s.viewport[1], &s.viewport[2], &s.viewport[3]);
        seen.push_back(s);
    });
    ObjectLists_Build();
    Place(0, layer);
    // Ports spanning 0..320 x 0..240 on a 640 x 480 surface: port scale (2, 2).
    room->viewsEnabled = true;
    room->views[0] = CView{};
    room->views[0].visible = true;
    room->views[0].portWidth = 160;
    room->views[0].portHeight = 240;
    room->views[2] = room->views[0];
    room->views[2].portX = 160;
    room->views[2].surfaceId = 77; // a surface that no longer exists
    Room_DrawFrame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].view, 0);
    EXPECT_EQ(seen[1].view, 2);
    const int32_t expected[2][4] = {{0, 0, 320, 480}, {320, 0, 320, 480}};
    for (int v = 0; v < 2; ++v)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(seen[size_t(v)].viewport[k], expected[v][k]) << v << " " << k;
    EXPECT_EQ(Room_DrawingView(), 0) << "view_current after the draw";
}

TEST_F(RoomDraw, AFixedGuiSizeScalesTheGuiToTheWindow)
{
    GuiSettings& gui = Gui_Settings();
    const GuiSettings saved = gui;
    gui.width = 320;
    gui.height = 240;
    float view[16], inverse[16], sx, sy, ox, oy;
    GUI_BuildMatrices(view, inverse, &sx, &sy, &ox, &oy);
    const DrawRect rect = GUI_GetVisibleRect();
    gui = saved;
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(sy, 2.0f);
    EXPECT_EQ(rect.left, 0.0f);
    EXPECT_EQ(rect.top, 0.0f);
    EXPECT_EQ(rect.right, 320.0f);
    EXPECT_EQ(rect.bottom, 240.0f);
    // The inverse takes a window pixel to the GUI: the far corner is (320, 240).
    EXPECT_FLOAT_EQ(640 * inverse[0] + inverse[12], 320.0f);
    EXPECT_FLOAT_EQ(480 * inverse[5] + inverse[13], 240.0f);
}

TEST_F(RoomDraw, ASurfaceThatCannotBeMadeLeavesTheFrameOnTheWindowAndIsTriedAgain)
{
    Window_Headless().Reset(); // a 0 x 0 window: no surface can be made
    CObjectDef* o = Object(0);
    On(o, EVENT_DRAW, EVENT_DRAW_NORMAL, RememberTarget);
    ObjectLists_Build();
    Place(0, layer);
    EXPECT_EQ(ScriptTest_RaisedBy([] { Room_DrawFrame(); }), "");
    EXPECT_EQ(GR_Surface_ApplicationSurface(), -1);
    EXPECT_EQ(g_targetInEvent, -1);
    WindowCreateInfo info;
    info.clientWidth = 320;
    info.clientHeight = 240;
    ASSERT_TRUE(Window_Headless().Create(info));
    Room_DrawFrame();
    ASSERT_TRUE(GR_Surface_Exists(GR_Surface_ApplicationSurface()));
    EXPECT_EQ(g_targetInEvent, GR_Surface_ApplicationSurface());
}

TEST_F(RoomDraw, UiLayersAreLaidOutInEachViewAndBeforeTheGuiPass)
{
    auto* hud = new kv::uilayer::UILayer("hud", kv::uilayer::UILAYER_TYPE_GUI);
    UILayer_Add(hud);
    Room_DrawView(DrawRect{0, 0, 200, 100}, 200, 100);
    EXPECT_EQ(hud->lastKind, 2u);
    EXPECT_EQ(hud->lastRect[2], 200.0f);
    EXPECT_EQ(hud->lastRect[3], 100.0f);
    Room_DrawFrame();
    EXPECT_EQ(hud->lastKind, 4u) << "the GUI pass comes last";
    EXPECT_EQ(hud->lastRect[2], 640.0f);
    EXPECT_EQ(hud->lastRect[3], 480.0f);
    UILayers_Free();
}

// The same frame on the gl backend: the background's fill reaches the
// application surface's pixels. Skipped where EGL cannot start.
class RoomDrawGL : public RoomDraw {
protected:
    void SetUp() override
    {
        RoomDraw::SetUp();
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        GR_D3D_Shutdown();
        Gpu_SetBackend(Gpu_GL());
        ASSERT_TRUE(GR_D3D_CreateDevice());
        ASSERT_TRUE(BuiltinShaders_Create());
        VertexBuilder_CreateDeviceObjects();
        RenderStateManager::SetDefaults();
        StateManager_SetDefaults();
        RenderStateManager::ApplyAll();
    }
    void TearDown() override
    {
        if (GR_D3D_Device() != nullptr) {
            GR_Surface_Reset();
            GR_TargetStack_Reset();
            GR_TextureStages_Reset();
            while (GR_Texture_First() != nullptr) GR_Texture_Free(GR_Texture_First());
            BuiltinShaders_Release();
        }
        RoomDraw::TearDown();
    }
};

TEST_F(RoomDrawGL, ABackgroundColourFillsTheApplicationSurface)
{
    auto* element = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    element->settings = new LayerBackgroundData;
    element->settings->blend = 0x00FF00; // green (BGR)
    Layer_AddElement(room, layer, element, false);
    Room_DrawFrame();
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(GR_Surface_ReadPixels(GR_Surface_ApplicationSurface(), &w, &h, &pixels));
    ASSERT_EQ(w, 640);
    for (size_t at : {size_t(0), size_t(w * h / 2 + w / 2), size_t(w * h - 1)}) {
        EXPECT_EQ(pixels[at * 4 + 0], 0) << at;
        EXPECT_EQ(pixels[at * 4 + 1], 255) << at;
        EXPECT_EQ(pixels[at * 4 + 2], 0) << at;
    }
}

} // namespace
