// Shapes, draw state and colours as a running game sees them: a data file
// written by the tools whose Create event sets and asks the draw state and
// whose Draw event draws shapes; the batches that reach the vertex batch are
// recorded one by one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/sprites.h"
#include "graphics/image_decoders.h"
#include "host/frame.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/clock.h"
#include "platform/gpu.h"
#include "render/draw_builtins.h"
#include "render/draw_hooks.h"
#include "render/surfaces.h"
#include "render/vertex_batch.h"
#include "rooms/room_draw.h"
#include "running_game.h"
#include "script/errors.h"
#include "script/frame_clock.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

struct RdBatch {
    int32_t kind;
    uint32_t format;
    std::vector<uint8_t> bytes;
    int32_t count;

    BatchVertex16 V16(int32_t i) const
    {
        BatchVertex16 v;
        std::memcpy(&v, bytes.data() + size_t(i) * sizeof v, sizeof v);
        return v;
    }
    BatchVertex24 V24(int32_t i) const
    {
        BatchVertex24 v;
        std::memcpy(&v, bytes.data() + size_t(i) * sizeof v, sizeof v);
        return v;
    }
};
std::vector<RdBatch> g_rdBatches;

void RdRecord(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    const size_t bytes = size_t(count) * (formatId == kFormatColour ? 16 : formatId == kFormatTextured ? 24 : 36);
    g_rdBatches.push_back({kind, formatId, std::vector<uint8_t>(vertices, vertices + bytes), count});
}

class RunningDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedMethod = g_FrameStats.timingMethod;
        savedMargin = Timing_GetSleepMargin();
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
        GR_Surface_Reset();
        AppSurface_Reset();
        Gpu_AllowGL(true);
        g_rdBatches.clear();
    }
    void TearDown() override
    {
        VertexBuilder_SetSink(nullptr);
        g_rdBatches.clear();
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Gpu_AllowGL(false);
        Gpu_SetBackend(nullptr);
        Runner_SetGameDataPath("");
        g_Runner.running = false;
        AppSurface_Reset();
        Draw_ResetState();
        g_FrameStats.timingMethod = savedMethod;
        Timing_SetSleepMargin(savedMargin);
    }
    ::testing::AssertionResult Start(RunningGame& game)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }
    // One frame with every batch recorded.
    void Frame()
    {
        g_rdBatches.clear();
        VertexBuilder_SetSink(RdRecord);
        Run_DoFrame();
        VertexBuilder_SetSink(nullptr);
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
    int32_t savedMethod = 1, savedMargin = 10;
};

std::string RdError(const char* name, std::vector<double> arguments)
{
    try {
        RunningCall(name, arguments);
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

// The kind, layout and vertex count of each batch, in order.
struct RdExpected {
    int32_t kind;
    uint32_t format;
    int32_t count;
};

TEST_F(RunningDraw, ScriptShapesReachTheBatchWithTheirVertexCountsAndLayouts)
{
    RunningGame game;
    const int32_t create = game.Code(RunningCode{}
                                         .Call("draw_set_circle_precision", {63})
                                         .Call("draw_get_circle_precision", {}, "p63")
                                         .Call("draw_set_circle_precision", {1})
                                         .Call("draw_get_circle_precision", {}, "p1")
                                         .Call("draw_set_circle_precision", {100})
                                         .Call("draw_get_circle_precision", {}, "p100")
                                         .Call("draw_set_circle_precision", {24})
                                         .Call("draw_set_alpha", {0.5})
                                         .Call("draw_get_alpha", {}, "alpha")
                                         .Call("draw_set_colour", {0x123456})
                                         .Call("draw_get_colour", {}, "colour")
                                         .Call("merge_colour", {0, 0xFFFFFF, 2}, "wrapped")
                                         .Call("make_color_rgb", {300, 1, 0}, "unmasked")
                                         .Call("colour_get_blue", {0x123456}, "blue")
                                         .Call("colour_get_value", {0x0000FF}, "value")
                                         .Call("draw_set_alpha", {1}));
    const int32_t draw = game.Code(RunningCode{}
                                       .Call("draw_circle", {50, 50, 10, 1})
                                       .Call("draw_circle", {50, 50, 10, 0})
                                       .Call("draw_rectangle", {0, 0, 10, 10, 1})
                                       .Call("draw_rectangle", {10, 0, 0, 5, 0})
                                       .Call("draw_roundrect", {0, 0, 40, 40, 1})
                                       .Call("draw_line_width", {0, 0, 10, 0, 4})
                                       .Call("draw_line_width", {5, 5, 5, 5, 4})
                                       .Call("draw_arrow", {0, 0, 20, 0, 5})
                                       .Call("draw_triangle", {0, 0, 10, 0, 0, 10, 1})
                                       .Call("draw_primitive_begin", {2})
                                       .Call("draw_vertex", {0, 0})
                                       .Call("draw_vertex", {1, 0})
                                       .Call("draw_vertex", {2, 0})
                                       .Call("draw_vertex", {3, 0})
                                       .Call("draw_primitive_end")
                                       .Call("draw_primitive_begin", {4})
                                       .Call("draw_vertex", {0, 0})
                                       .Call("draw_vertex", {1, 0})
                                       .Call("draw_primitive_end")
                                       .Call("draw_point", {1, 1})
                                       .Call("draw_healthbar", {0, 0, 100, 10, 25, 0, 0x0000FF, 0x00FF00, 0, 0, 0})
                                       .Call("draw_point", {2, 2})
                                       .Call("draw_healthbar", {0, 0, 100, 10, 150, 0, 0x0000FF, 0x00FF00, 7, 0, 0}));
    game.objects = {RunningObject("obj_draw", {{EVENT_CREATE, 0, create}, {EVENT_DRAW, EVENT_DRAW_NORMAL, draw}})};
    game.rooms = {RunningRoom("rm_draw", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    CInstance* self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(RunningMember(self, "p63"), 60);
    EXPECT_EQ(RunningMember(self, "p1"), 4);
    EXPECT_EQ(RunningMember(self, "p100"), 64);
    EXPECT_DOUBLE_EQ(RunningMember(self, "alpha"), double(127.0f / 255.0f));
    EXPECT_EQ(RunningMember(self, "colour"), 0x123456); // never the alpha byte
    EXPECT_EQ(RunningMember(self, "wrapped"), 0xFEFEFE);
    EXPECT_EQ(RunningMember(self, "unmasked"), 300 + 256);
    EXPECT_EQ(RunningMember(self, "blue"), 0x12);
    EXPECT_EQ(RunningMember(self, "value"), 255);

    Frame();
    // The room's own clear and other draws are textured quads elsewhere; keep ours.
    const RdExpected want[] = {
        {kPrimitiveLineStrip, kFormatColour, 25},     {kPrimitiveTriangleList, kFormatColour, 72},
        {kPrimitiveLineStrip, kFormatTextured, 5},    {kPrimitivePointList, kFormatTextured, 4},
        {kPrimitiveTriangleList, kFormatTextured, 6}, {kPrimitiveLineStrip, kFormatTextured, 29},
        {kPrimitiveTriangleList, kFormatColour, 6},   {kPrimitiveLineList, kFormatColour, 2},
        {kPrimitiveTriangleList, kFormatTextured, 3}, {kPrimitiveLineStrip, kFormatTextured, 4},
        {kPrimitiveLineList, kFormatTextured, 4},     {kPrimitivePointList, kFormatColour, 1},
        {kPrimitiveTriangleList, kFormatTextured, 6}, {kPrimitivePointList, kFormatColour, 1},
        {kPrimitiveTriangleList, kFormatTextured, 6},
    };
    ASSERT_GE(g_rdBatches.size(), std::size(want));
    // Ours are the last batches of the frame's room draw, in order.
    size_t first = 0;
    while (first < g_rdBatches.size() &&
           !(g_rdBatches[first].kind == kPrimitiveLineStrip && g_rdBatches[first].count == 25))
        ++first;
    ASSERT_LE(first + std::size(want), g_rdBatches.size());
    for (size_t k = 0; k < std::size(want); ++k) {
        const RdBatch& b = g_rdBatches[first + k];
        EXPECT_EQ(b.kind, want[k].kind) << k;
        EXPECT_EQ(b.format, want[k].format) << k;
        EXPECT_EQ(b.count, want[k].count) << k;
    }
    const RdBatch* d = &g_rdBatches[first];
    // The outline circle ends where it starts; offset 1 moves the centre to (51, 51).
    EXPECT_FLOAT_EQ(d[0].V16(0).x, 61.0f);
    EXPECT_NEAR(d[0].V16(24).x, d[0].V16(0).x, 1e-4);
    EXPECT_NEAR(d[0].V16(24).y, d[0].V16(0).y, 1e-4);
    EXPECT_EQ(d[0].V16(0).colour, 0xFF123456u);
    EXPECT_FLOAT_EQ(d[1].V16(0).x, 51.0f);
    // Outline rectangle: 0..11.01 with the offset.
    EXPECT_FLOAT_EQ(d[2].V24(2).x, 11.01f);
    EXPECT_FLOAT_EQ(d[2].V24(2).y, 11.01f);
    EXPECT_FLOAT_EQ(d[2].V24(0).x, 0.0f);
    // draw_rectangle(10, 0, 0, 5): the offset goes to the far corner before sorting: x 1..10.01.
    EXPECT_FLOAT_EQ(d[4].V24(0).x, 1.0f);
    EXPECT_FLOAT_EQ(d[4].V24(1).x, 10.01f);
    EXPECT_FLOAT_EQ(d[4].V24(2).y, 6.01f);
    // Health bar at 25: halfway between min and mid (red and the red-green mix): 192, 64, 0.
    EXPECT_EQ(d[12].V24(0).colour, 0xFF0040C0u);
    EXPECT_FLOAT_EQ(d[12].V24(1).x, 26.01f);
    // At 150 with direction 7: the whole bar, left to right, in the max colour.
    EXPECT_EQ(d[14].V24(0).colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(d[14].V24(1).x, 101.01f);
}

TEST_F(RunningDraw, DebugDrawsThroughTheHookTableBecomeShapes)
{
    RunningGame game;
    game.objects = {RunningObject("obj_none", {})};
    game.rooms = {RunningRoom("rm_none", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));
    g_rdBatches.clear();
    VertexBuilder_SetSink(RdRecord);
    Draw_SetColour(0x00FF00);
    Draw_Line(0, 0, 4, 4);
    Draw_Ellipse(0, 0, 10, 10, true);
    Draw_Triangle(0, 0, 1, 0, 0, 1);
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    ASSERT_EQ(g_rdBatches.size(), 3u);
    EXPECT_EQ(g_rdBatches[0].kind, kPrimitiveLineList);
    EXPECT_EQ(g_rdBatches[0].V16(1).colour, 0xFF00FF00u);
    EXPECT_EQ(g_rdBatches[1].count, 25);
    EXPECT_EQ(g_rdBatches[2].count, 3);
}

TEST_F(RunningDraw, StateErrorsAndTheUserPrimitiveTexture)
{
    RunningGame game;
    game.sprites.resize(1);
    game.sprites[0].name = "spr_white";
    game.objects = {RunningObject("obj_none", {})};
    game.rooms = {RunningRoom("rm_none", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));
    EXPECT_EQ(RdError("draw_clear_depth", {}), "draw_clear_depth() - should be passed a single parameter");
    EXPECT_EQ(RdError("draw_clear_stencil", {1, 2}), "draw_clear_stencil() - should be passed a single parameter");
    EXPECT_EQ(RdError("draw_clear_ext", {0xFF}),
              "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    // A made-up address is refused; a sprite frame's page entry is used.
    EXPECT_EQ(RdError("draw_primitive_begin_texture", {4, 123456789}), "Illegal texture supplied.");
    ASSERT_NE(Sprite_Data(0), nullptr);
    RValue begin[2];
    RValue_InitReal(&begin[0], 4);
    RValue_InitInt64(&begin[1], int64_t(Sprite_Data(0)->GetTexturePageEntry(0)));
    RValue none;
    RValue_InitUndefined(&none);
    g_BuiltinTable[Function_FindBuiltin("draw_primitive_begin_texture")].function(none, nullptr, nullptr, 2, begin);
    g_rdBatches.clear();
    VertexBuilder_SetSink(RdRecord);
    RunningCall("draw_vertex_texture", {0, 0, 0, 0});
    RunningCall("draw_vertex_texture", {8, 0, 1, 0});
    RunningCall("draw_vertex_texture", {8, 8, 1, 1});
    RunningCall("draw_primitive_end");
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    ASSERT_EQ(g_rdBatches.size(), 1u);
    EXPECT_EQ(g_rdBatches[0].format, kFormatTextured);
    EXPECT_FLOAT_EQ(g_rdBatches[0].V24(1).u, 1.0f); // the entry fills its 8 x 8 page
    EXPECT_FLOAT_EQ(g_rdBatches[0].V24(2).v, 1.0f);
}

// A builtin's result as a number (bools 1/0, 64-bit integers, a reference's
// index, an array's length plus 1000), -999 for other kinds; the error text
// goes to *error.
double RdCall(const char* name, std::vector<double> arguments, std::string* error = nullptr)
{
    std::vector<RValue> args(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) RValue_InitReal(&args[i], arguments[i]);
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (error != nullptr) error->clear();
    try {
        if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
    } catch (const DVKRSException& e) {
        if (error != nullptr) *error = e.Message();
    }
    double d = -999;
    switch (result.Kind()) {
    case VALUE_REAL: d = result.real; break;
    case VALUE_BOOL: d = result.i64 != 0 ? 1 : 0; break;
    case VALUE_INT64: d = double(result.i64); break;
    case VALUE_REF: d = double(RefPayload_Index(result.bits)); break;
    case VALUE_ARRAY: d = 1000 + result.arr->Length(); break;
    default: break;
    }
    RValue_Free(&result);
    return d;
}

TEST_F(RunningDraw, SurfacesFromScriptAndTheirRefusals)
{
    RunningGame game;
    const int32_t create = game.Code(RunningCode{}
                                         .Call("surface_create", {16, 8}, "made")
                                         .Call("surface_format_is_supported", {6}, "rgba8")
                                         .Call("surface_format_is_supported", {7}, "seven")
                                         .Call("surface_get_depth_disable", {}, "nodepth"));
    game.objects = {RunningObject("obj_surf", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_surf", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));
    CInstance* self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    const RValue* made = DVObjectBase_FindMemberByName(self, "made");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(made->bits), REFTYPE_SURFACE);
    const double s = RefPayload_Index(made->bits);
    EXPECT_EQ(RunningMember(self, "rgba8"), 1);
    EXPECT_EQ(RunningMember(self, "seven"), 0);
    EXPECT_EQ(RunningMember(self, "nodepth"), 0);

    std::string error;
    EXPECT_EQ(RdCall("surface_get_width", {s}), 16);
    EXPECT_EQ(RdCall("surface_get_height", {s}), 8);
    EXPECT_EQ(RdCall("surface_get_format", {s}), 6);
    EXPECT_EQ(RdCall("surface_has_depth", {s}), 1);
    EXPECT_GE(RdCall("surface_get_texture", {s}), 0);
    EXPECT_EQ(RdCall("surface_get_texture", {9999}), -1);
    EXPECT_EQ(RdCall("surface_get_width", {9999}), -1);
    RdCall("surface_has_depth", {9999}, &error);
    EXPECT_EQ(error, "surface_has_depth() - surface does not exist!");

    // Refusals: size, then format; resize bounds.
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } refusals[] = {
        {"surface_create",
         {0, 10},
         "Can't create a surface with either a width or height with a value less than or equal to zero"},
        {"surface_create",
         {10, -1},
         "Can't create a surface with either a width or height with a value less than or equal to zero"},
        {"surface_create", {64, 64, 7}, "Surface can't be created with format 7\n"},
        {"surface_create_ext", {1, 1, 1}, "surface_create_ext() not supported"},
        {"surface_resize", {s, 8193, 10}, "Invalid surface dimensions"},
        {"surface_resize", {s, 10, 0}, "Invalid surface dimensions"},
        {"surface_resize", {9999, 10, 10}, "Surface does not exist"},
        {"surface_getpixel", {9999, 0, 0}, "Trying to use non-existing surface."},
        {"surface_copy", {s, 0, 0, 9999}, "Trying to use non-existing surface."},
    };
    for (const auto& r : refusals) {
        RdCall(r.name, r.args, &error);
        EXPECT_EQ(error, r.message) << r.name;
    }
    EXPECT_EQ(RdCall("surface_resize", {s, 8192, 8192}), 1);
    EXPECT_EQ(RdCall("surface_resize", {s, 4, 2}), 1);
    EXPECT_EQ(RdCall("surface_get_width", {s}), 4);

    // Pixels: cleared with half alpha while the target; read back with and without alpha.
    EXPECT_EQ(RdCall("surface_set_target", {s}), 1);
    EXPECT_EQ(RdCall("surface_get_target", {}), s);
    RdCall("surface_free", {s}, &error);
    EXPECT_EQ(error, "Surface in use via surface_set_target(). It can not be freed until it has been removed from "
                     "the surface stack.");
    RdCall("draw_clear_alpha", {0x0000FF, 0.5});
    EXPECT_EQ(RdCall("surface_reset_target", {}), 1);
    EXPECT_EQ(RdCall("surface_exists", {s}), 1);
    EXPECT_EQ(RdCall("surface_getpixel", {s, 1, 1}), 0x0000FF);
    EXPECT_EQ(RdCall("surface_getpixel_ext", {s, 1, 1}), double(0x7F0000FFu));
    EXPECT_EQ(RdCall("surface_getpixel", {s, 40, 1}), 0);

    // A copy replaces the pixels under its rectangle.
    const double t = RdCall("surface_create", {2, 2});
    RdCall("surface_set_target", {t});
    RdCall("draw_clear", {0x00FF00});
    RdCall("surface_reset_target", {});
    RdCall("surface_copy", {s, 2, 0, t});
    EXPECT_EQ(RdCall("surface_getpixel_ext", {s, 3, 1}), double(0xFF00FF00u));
    EXPECT_EQ(RdCall("surface_getpixel_ext", {s, 1, 1}), double(0x7F0000FFu));
    EXPECT_EQ(RdCall("surface_get_target", {}), -1);

    // Only rgba8 saves; float formats read as arrays.
    if (RdCall("surface_format_is_supported", {10}) == 1) {
        const double f = RdCall("surface_create", {2, 2, 10});
        RValue args[2], result;
        RValue_InitReal(&args[0], f);
        RValue_InitStringCopy(&args[1], "float.png");
        RValue_InitUndefined(&result);
        error.clear();
        try {
            g_BuiltinTable[Function_FindBuiltin("surface_save")].function(result, nullptr, nullptr, 2, args);
        } catch (const DVKRSException& e) {
            error = e.Message();
        }
        RValue_Free(&args[1]);
        EXPECT_EQ(error, "F_SurfaceSave: surface format is surface_r32float but must be surface_rgba8unorm");
        EXPECT_EQ(RdCall("surface_getpixel_ext", {f, 0, 0}), 1004);
        EXPECT_EQ(RdCall("surface_getpixel", {f, 0, 0}), 1003);
    }

    // Depth off for surfaces made after the switch.
    RdCall("surface_depth_disable", {1});
    EXPECT_EQ(RdCall("surface_get_depth_disable", {}), 1);
    const double flat = RdCall("surface_create", {4, 4});
    EXPECT_EQ(RdCall("surface_has_depth", {flat}), 0);
    EXPECT_EQ(RdCall("surface_get_texture_depth", {flat}), -1);
    RdCall("surface_depth_disable", {0});

    RdCall("surface_free", {s}, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(RdCall("surface_exists", {s}), 0);
}

// A game without the primitive offset option, with a configured draw colour;
// the display and draw-setting builtins from its Create event.
TEST_F(RunningDraw, OptionsSetTheOffsetAndColourAndTheSettingsBuiltinsStoreTheirValues)
{
    RunningGame game;
    game.options.flags &= ~(1ull << 35);
    game.options.constants = {{"@@DrawColour", "2164260864"}}; // 0x81000000: black, alpha 129
    const int32_t create = game.Code(RunningCode{}
                                         .Call("draw_get_colour", {}, "colour")
                                         .Call("draw_get_alpha", {}, "alpha")
                                         .Call("display_set_timing_method", {2})
                                         .Call("display_set_timing_method", {5})
                                         .Call("display_get_timing_method", {}, "method")
                                         .Call("display_set_sleep_margin", {7})
                                         .Call("display_get_sleep_margin", {}, "margin")
                                         .Call("draw_set_svg_aa_level", {2})
                                         .Call("draw_get_svg_aa_level", {}, "svg")
                                         .Call("draw_set_swf_aa_level", {-1})
                                         .Call("draw_get_swf_aa_level", {}, "swf")
                                         .Call("display_set_ui_visibility", {1}, "ui"));
    const int32_t draw = game.Code(RunningCode{}.Call("draw_rectangle", {0, 0, 10, 10, 0}));
    game.objects = {RunningObject("obj_opts", {{EVENT_CREATE, 0, create}, {EVENT_DRAW, EVENT_DRAW_NORMAL, draw}})};
    game.rooms = {RunningRoom("rm_opts", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));
    CInstance* self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(RunningMember(self, "colour"), 0);
    EXPECT_DOUBLE_EQ(RunningMember(self, "alpha"), double(129.0f / 255.0f));
    EXPECT_EQ(RunningMember(self, "method"), 2);
    EXPECT_EQ(RunningMember(self, "margin"), 7);
    EXPECT_EQ(RunningMember(self, "svg"), 1);
    EXPECT_EQ(RunningMember(self, "swf"), 0);
    EXPECT_EQ(RunningMember(self, "ui"), 0);
    EXPECT_EQ(RdCall("draw_get_enable_skeleton_blend_override", {}), 1);
    RdCall("draw_enable_skeleton_blendmodes", {1});
    EXPECT_EQ(RdCall("draw_get_enable_skeleton_blendmodes", {}), 1);
    EXPECT_EQ(RdCall("is_mouse_over_debug_overlay", {}), 0);
    EXPECT_EQ(RdCall("is_keyboard_used_debug_overlay", {}), 0);

    RdCall("draw_set_alpha", {1});
    Frame();
    // Offset 0: the rectangle covers exactly 0..10.
    const RdBatch* rect = nullptr;
    for (const RdBatch& b : g_rdBatches)
        if (b.kind == kPrimitiveTriangleList && b.format == kFormatTextured && b.count == 6 &&
            b.V24(0).colour == 0xFF000000u)
            rect = &b;
    ASSERT_NE(rect, nullptr);
    EXPECT_FLOAT_EQ(rect->V24(2).x, 10.0f);
    EXPECT_FLOAT_EQ(rect->V24(2).y, 10.0f);
}

// Shapes drawn into a surface on the GPU and read back pixel by pixel (with
// the primitive offset of 1, the game default).
TEST_F(RunningDraw, ShapesLightTheirPixelsOnAGpuSurface)
{
    RunningGame game;
    game.sprites.resize(1);
    game.sprites[0].name = "spr_white";
    game.objects = {RunningObject("obj_none", {})};
    game.rooms = {RunningRoom("rm_none", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));
    const double s = RdCall("surface_create", {48, 48});
    ASSERT_EQ(RdCall("surface_set_target", {s}), 1);
    RdCall("draw_clear", {0});
    RdCall("draw_set_colour", {0x0000FF});
    RdCall("draw_rectangle", {2, 2, 6, 6, 0});
    RdCall("draw_rectangle", {10, 2, 16, 8, 1});
    RdCall("draw_circle", {30, 8, 5, 0});
    RdCall("draw_line_width", {0, 20, 10, 20, 4});
    RdCall("draw_triangle_colour", {20, 14, 44, 14, 20, 38, 0x00FF00, 0x00FF00, 0x00FF00, 0});
    RdCall("draw_healthbar", {0, 40, 40, 44, 25, 0, 0x0000FF, 0x00FF00, 0, 0, 0});
    // A user triangle textured with the sprite's white page entry, tinted blue.
    RValue begin[2], none;
    RValue_InitReal(&begin[0], 4);
    RValue_InitInt64(&begin[1], int64_t(Sprite_Data(0)->GetTexturePageEntry(0)));
    RValue_InitUndefined(&none);
    g_BuiltinTable[Function_FindBuiltin("draw_primitive_begin_texture")].function(none, nullptr, nullptr, 2, begin);
    RdCall("draw_vertex_texture_colour", {2, 24, 0, 0, 0xFF0000, 1});
    RdCall("draw_vertex_texture_colour", {14, 24, 1, 0, 0xFF0000, 1});
    RdCall("draw_vertex_texture_colour", {2, 36, 0, 1, 0xFF0000, 1});
    RdCall("draw_primitive_end", {});
    ASSERT_EQ(RdCall("surface_reset_target", {}), 1);

    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } probes[] = {
        {2, 2, 0x0000FF, "filled rectangle, near corner"},
        {6, 6, 0x0000FF, "filled rectangle, far corner moved by the offset"},
        {7, 7, 0, "outside the filled rectangle"},
        {1, 4, 0, "left of the filled rectangle"},
        {17, 5, 0x0000FF, "outline rectangle, right edge (16 + offset 1.01)"},
        {13, 5, 0, "outline rectangle, inside"},
        {31, 9, 0x0000FF, "circle centre"},
        {31, 2, 0, "above the circle"},
        {5, 21, 0x0000FF, "wide line"},
        {5, 18, 0, "above the wide line"},
        {24, 20, 0x00FF00, "triangle"},
        {40, 34, 0, "beyond the triangle's edge"},
        {5, 42, 0x0040C0, "health bar at 25: between min and mid"},
        {20, 42, 0, "past the bar"},
        {4, 27, 0xFF0000, "textured user triangle"},
    };
    for (const auto& p : probes)
        EXPECT_EQ(uint32_t(RdCall("surface_getpixel", {s, double(p.x), double(p.y)})), p.colour) << p.what;
}

// draw_clear_ext with only a depth leaves the colour; a rounded rectangle
// smaller than its radius keeps its corners inside the box.
TEST_F(RunningDraw, PartialClearsAndSmallRoundedRectangles)
{
    RunningGame game;
    game.objects = {RunningObject("obj_none", {})};
    game.rooms = {RunningRoom("rm_none", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));
    const double s = RdCall("surface_create", {8, 8});
    RdCall("surface_set_target", {s});
    RdCall("draw_clear", {0x00FF00});
    RValue args[3], none;
    RValue_InitUndefined(&args[0]);
    RValue_InitUndefined(&args[1]);
    RValue_InitReal(&args[2], 0.5);
    RValue_InitUndefined(&none);
    g_BuiltinTable[Function_FindBuiltin("draw_clear_ext")].function(none, nullptr, nullptr, 3, args);
    RdCall("surface_reset_target", {});
    EXPECT_EQ(RdCall("surface_getpixel", {s, 3, 3}), 0x00FF00);

    g_rdBatches.clear();
    VertexBuilder_SetSink(RdRecord);
    RdCall("draw_roundrect_ext", {0, 0, 4, 4, 10, 10, 1});
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    ASSERT_EQ(g_rdBatches.size(), 1u);
    ASSERT_EQ(g_rdBatches[0].count, 24 + 5);
    for (int32_t k = 0; k < g_rdBatches[0].count; ++k) {
        const BatchVertex24 v = g_rdBatches[0].V24(k);
        EXPECT_GE(v.x, 1.0f - 1e-4f) << k;
        EXPECT_LE(v.x, 5.04f + 1e-4f) << k;
        EXPECT_GE(v.y, 1.0f - 1e-4f) << k;
        EXPECT_LE(v.y, 5.04f + 1e-4f) << k;
    }
}

} // namespace
