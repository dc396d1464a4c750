// Sprite frames, texture values and the window getters as a running game
// reaches them: a tools-written data file started with Runner_StartUp, the
// builtins called from the create event's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/sprites.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "render/textures.h"
#include "running_game.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

class RunningSpriteTexture : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    // Without sprites of its own: a 16 x 16 page with four entries, which
    // sprite 0 shows as its four frames.
    ::testing::AssertionResult Start(RunningGame& game)
    {
        if (game.sprites.empty()) FourFrames(game);
        game.rooms = {RunningRoom("rm_only", {{0, 0, 0, 100001}})};
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }

    static void FourFrames(RunningGame& game)
    {
        game.pageWidth = game.pageHeight = 16;
        game.pageImage.assign(16 * 16 * 4, 0xFF);
        auto entry = [](int16_t sx, int16_t sy, int16_t sw, int16_t sh, int16_t tx, int16_t ty, int16_t bw,
                        int16_t bh) {
            TexturePageDesc e;
            e.sourceX = sx, e.sourceY = sy, e.sourceWidth = sw, e.sourceHeight = sh;
            e.targetX = tx, e.targetY = ty, e.targetWidth = sw, e.targetHeight = sh;
            e.boundingWidth = bw, e.boundingHeight = bh;
            return e;
        };
        game.pages = {entry(0, 0, 8, 8, 0, 0, 8, 8), entry(8, 0, 4, 8, 2, 1, 8, 10), entry(0, 8, 8, 8, 0, 0, 8, 8),
                      entry(8, 8, 8, 8, 0, 0, 8, 8)};
        SpriteDesc s;
        s.name = "spr_four";
        s.width = s.height = 8;
        for (uint32_t k = 0; k < 4; ++k) s.frames.push_back({RunningGame::kRunningPageMarker, k});
        game.sprites = {s};
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

// into = name(self.<member>)
void CallOnMember(RunningCode& c, const char* name, const char* member, const char* into)
{
    c.variables.emplace_back(c.code.Here(), member);
    c.code.PushVar(INSTANCE_SELF, BytecodeAssembler::VarRef(0));
    c.functions.emplace_back(c.code.Here() + 4, name);
    c.code.Call(0, 1);
    c.variables.emplace_back(c.code.Here(), into);
    c.code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
}

// An instance variable holding an array of numbers; empty when it holds none.
std::vector<double> NumbersOf(CInstance* instance, const char* name)
{
    std::vector<double> out;
    const RValue* v = DVObjectBase_FindMemberByName(instance, name);
    if (v == nullptr || !RValue_HoldsArray(v)) return out;
    for (int32_t i = 0; i < v->arr->Length(); ++i) out.push_back(v->arr->ElementAt(i)->real);
    return out;
}

// The message a builtin called directly (self not an instance) raises; empty when none.
std::string RaisedBy(const char* name, std::vector<double> arguments)
{
    try {
        RunningCall(name, std::move(arguments));
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

const std::vector<double> kDefaultUVs = {0, 0, 1, 1, 0, 0, 1, 1};
const std::vector<double> kFrame1UVs = {0.5, 0, 0.75, 0.5, 2, 1, 0.5, 0.8};
const std::vector<double> kFrame2UVs = {0, 0.5, 0.5, 1, 0, 0, 1, 1};

TEST_F(RunningSpriteTexture, SpriteFramesGiveTheirUVsAndTextures)
{
    RunningGame game;
    RunningCode code;
    code.Call("sprite_get_uvs", {0, 5}, "uv_wrapped")
        .Call("sprite_get_uvs", {0, -0.5}, "uv_truncated")
        .Set("image_index", 2.7)
        .Call("sprite_get_uvs", {0, -1}, "uv_from_instance")
        .Call("sprite_get_texture", {0, 1}, "tex1")
        .Call("texture_get_width", {123456789}, "bogus_width")
        .Call("texture_get_height", {123456789}, "bogus_height")
        .Call("texture_get_uvs", {123456789}, "bogus_uvs")
        .Call("texture_preload", {123456789})
        .Call("texture_set_priority", {123456789, 3})
        .Call("texture_preload", {0})
        .Call("texture_global_scale", {4});
    CallOnMember(code, "texture_get_uvs", "tex1", "tex1_uvs");
    CallOnMember(code, "texture_get_width", "tex1", "tex1_width");
    CallOnMember(code, "texture_get_height", "tex1", "tex1_height");
    const int32_t create = game.Code(std::move(code));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    ASSERT_TRUE(Start(game));

    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(NumbersOf(probe, "uv_wrapped"), kFrame1UVs); // 5 on four frames is frame 1
    EXPECT_EQ(NumbersOf(probe, "uv_truncated"), (std::vector<double>{0, 0, 0.5, 0.5, 0, 0, 1, 1})); // -0.5 is 0
    EXPECT_EQ(NumbersOf(probe, "uv_from_instance"), kFrame2UVs); // floor(image_index 2.7)

    const RValue* tex = DVObjectBase_FindMemberByName(probe, "tex1");
    ASSERT_NE(tex, nullptr);
    ASSERT_EQ(tex->Kind(), VALUE_PTR);
    EXPECT_EQ(tex->ptr, Sprite_Data(0)->frames[1]);
    EXPECT_EQ(NumbersOf(probe, "tex1_uvs"), kFrame1UVs);
    EXPECT_EQ(RunningMember(probe, "tex1_width"), 1.0);
    EXPECT_EQ(RunningMember(probe, "tex1_height"), 1.0);

    // A value that is neither a texture index nor an entry handed out is no texture.
    EXPECT_EQ(RunningMember(probe, "bogus_width"), 1.0);
    EXPECT_EQ(RunningMember(probe, "bogus_height"), 1.0);
    EXPECT_EQ(NumbersOf(probe, "bogus_uvs"), kDefaultUVs);
    EXPECT_EQ(Texture_GetGlobalScale(), 4);
    RunningCall("texture_global_scale", {1});
}

TEST_F(RunningSpriteTexture, NegativeIndexOutsideAnInstanceAndBadScalesRaise)
{
    RunningGame game;
    game.objects = {RunningObject("obj_idle", {})};
    ASSERT_TRUE(Start(game));
    EXPECT_NE(RaisedBy("sprite_get_uvs", {0, -1}).find("can only be called with a negative index from an instance"),
              std::string::npos);
    const int32_t scale = Texture_GetGlobalScale();
    const std::string scaleError = "texture global scale needs to be a positive power of 2 integer";
    for (double bad : {3.0, 0.0, -2.0})
        EXPECT_NE(RaisedBy("texture_global_scale", {bad}).find(scaleError), std::string::npos) << bad;
    EXPECT_EQ(Texture_GetGlobalScale(), scale);
}

// A 12 x 10 sprite whose first frame is opaque from (2, 3) to (9, 7) and whose
// second frame is clear, both read back from their page.
TEST_F(RunningSpriteTexture, ConvexHullOfAFramesOpaquePixels)
{
    RunningGame game;
    game.pageWidth = 32, game.pageHeight = 16;
    game.pageImage.assign(32 * 16 * 4, 0);
    for (int32_t y = 3; y <= 7; ++y)
        for (int32_t x = 2; x <= 9; ++x)
            for (int32_t c = 0; c < 4; ++c) game.pageImage[size_t((y * 32 + x) * 4 + c)] = 0xFF;
    TexturePageDesc e;
    e.sourceWidth = e.targetWidth = e.boundingWidth = 12;
    e.sourceHeight = e.targetHeight = e.boundingHeight = 10;
    TexturePageDesc clear = e;
    clear.sourceX = 16;
    game.pages = {e, clear};
    SpriteDesc s;
    s.name = "spr_block";
    s.width = 12, s.height = 10;
    s.bboxRight = 11, s.bboxBottom = 9;
    s.frames = {{RunningGame::kRunningPageMarker, 0}, {RunningGame::kRunningPageMarker, 1}};
    game.sprites = {s};
    const int32_t create = game.Code(RunningCode{}
                                         .Call("sprite_get_convex_hull", {0}, "hull")
                                         .Call("sprite_get_convex_hull", {0, 3}, "hull3")
                                         .Call("sprite_get_convex_hull", {0, 0}, "hull0")
                                         .Call("sprite_get_convex_hull", {0, 4, 0}, "hull4")
                                         .Call("sprite_get_convex_hull", {0, -1, 1}, "hull_clear")
                                         .Call("sprite_get_convex_hull", {0, -1, 2}, "hull_outside"));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    ASSERT_TRUE(Start(game));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    const std::vector<double> corners = {9, 7, 9, 3, 2, 3, 2, 7};
    EXPECT_EQ(NumbersOf(probe, "hull"), corners);
    EXPECT_EQ(NumbersOf(probe, "hull0"), corners);
    EXPECT_EQ(NumbersOf(probe, "hull4"), corners);
    EXPECT_EQ(NumbersOf(probe, "hull3"), (std::vector<double>{9, 5, 2, 3, 2, 7}));
    for (const char* empty : {"hull_clear", "hull_outside"}) {
        const RValue* v = DVObjectBase_FindMemberByName(probe, empty);
        ASSERT_NE(v, nullptr) << empty;
        ASSERT_TRUE(RValue_HoldsArray(v)) << empty;
        EXPECT_EQ(v->arr->Length(), 0) << empty;
    }
    for (size_t count : {size_t(0), size_t(4)})
        EXPECT_NE(RaisedBy("sprite_get_convex_hull", std::vector<double>(count, 0.0))
                      .find("sprite_get_convex_hull takes 1,2 or 3 parameters, called with " + std::to_string(count)),
                  std::string::npos);
}

// A member of a struct held by an instance variable; null when missing.
const RValue* InfoMember(CInstance* instance, const char* holder, const char* name)
{
    const RValue* v = DVObjectBase_FindMemberByName(instance, holder);
    if (v == nullptr || v->Kind() != VALUE_OBJECT) return nullptr;
    return DVObjectBase_FindMemberByName(v->obj, name);
}

TEST_F(RunningSpriteTexture, SpriteInfoDescribesABitmapSprite)
{
    RunningGame game;
    const int32_t create = game.Code(RunningCode{}.Call("sprite_get_info", {0}, "info"));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    ASSERT_TRUE(Start(game));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    struct Expected {
        const char* name;
        double value;
    };
    for (const Expected& e : std::vector<Expected>{{"width", 8},
                                                   {"height", 8},
                                                   {"xoffset", 0},
                                                   {"yoffset", 0},
                                                   {"type", 0},
                                                   {"num_subimages", 4},
                                                   {"frame_speed", s->playbackSpeed},
                                                   {"frame_type", double(s->playbackSpeedType)},
                                                   {"bbox_left", s->bboxLeft},
                                                   {"bbox_bottom", s->bboxBottom},
                                                   {"num_masks", double(s->fileMaskCount)}}) {
        const RValue* v = InfoMember(probe, "info", e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->Kind(), VALUE_REAL) << e.name;
        EXPECT_EQ(v->real, e.value) << e.name;
    }
    for (const char* flag : {"transparent", "smooth", "preload", "use_mask", "rotated_bounds"}) {
        const RValue* v = InfoMember(probe, "info", flag);
        ASSERT_NE(v, nullptr) << flag;
        EXPECT_EQ(v->Kind(), VALUE_BOOL) << flag;
    }
    const RValue* name = InfoMember(probe, "info", "name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(RValue_StringText(name), "spr_four");
    // No sequence and no nine-slice: undefined; skeleton members only on skeleton sprites.
    for (const char* none : {"messages", "frame_info", "nineslice"}) {
        const RValue* v = InfoMember(probe, "info", none);
        ASSERT_NE(v, nullptr) << none;
        EXPECT_EQ(v->Kind(), VALUE_UNDEFINED) << none;
    }
    EXPECT_EQ(InfoMember(probe, "info", "num_atlas"), nullptr);

    // Frame 1 is the 4 x 8 entry at (8, 0), placed at (2, 1) in an 8 x 10 frame.
    const RValue* frames = InfoMember(probe, "info", "frames");
    ASSERT_NE(frames, nullptr);
    ASSERT_TRUE(RValue_HoldsArray(frames));
    ASSERT_EQ(frames->arr->Length(), 4);
    const RValue* frame1 = frames->arr->ElementAt(1);
    ASSERT_EQ(frame1->Kind(), VALUE_OBJECT);
    const Expected frameMembers[] = {{"x", 8},
                                     {"y", 0},
                                     {"w", 4},
                                     {"h", 8},
                                     {"x_offset", 2},
                                     {"y_offset", 1},
                                     {"crop_width", 4},
                                     {"crop_height", 8},
                                     {"original_width", 8},
                                     {"original_height", 10},
                                     {"texture", double(s->frames[1]->texture)}};
    for (const Expected& e : frameMembers) {
        const RValue* v = DVObjectBase_FindMemberByName(frame1->obj, e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->real, e.value) << e.name;
    }
}

TEST_F(RunningSpriteTexture, VectorSpriteCacheSettings)
{
    RunningGame game;
    const int32_t create = game.Code(RunningCode{}
                                         .Call("vector_sprite_cache_get_limit", {}, "limit0")
                                         .Call("vector_sprite_cache_limit", {1000})
                                         .Call("vector_sprite_cache_get_limit", {}, "limit")
                                         .Call("vector_sprite_cache_limit", {-5})
                                         .Call("vector_sprite_cache_get_limit", {}, "limit_negative")
                                         .Call("vector_sprite_cache_prune_fraction", {2})
                                         .Call("vector_sprite_cache_get_prune_fraction", {}, "fraction_high")
                                         .Call("vector_sprite_cache_prune_fraction", {-1})
                                         .Call("vector_sprite_cache_get_prune_fraction", {}, "fraction_low")
                                         .Call("vector_sprite_cache_prune_fraction", {0.25})
                                         .Call("vector_sprite_cache_get_prune_fraction", {}, "fraction")
                                         .Call("vector_sprite_cache_get_prune_age", {}, "age0")
                                         .Call("vector_sprite_cache_prune_age", {60})
                                         .Call("vector_sprite_cache_get_prune_age", {}, "age")
                                         .Call("vector_sprite_cache_get_used", {}, "used")
                                         .Call("vector_sprite_cache_get_max_used", {}, "max_used")
                                         .Call("vector_sprite_cache_get_oldest_entry_age", {}, "oldest"));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    ASSERT_TRUE(Start(game));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    struct Expected {
        const char* name;
        RValueKind kind;
        double value;
    };
    const Expected expected[] = {
        {"limit0", VALUE_INT32, 33554432}, {"limit", VALUE_INT32, 1000},    {"limit_negative", VALUE_INT32, 0},
        {"fraction_high", VALUE_REAL, 1},  {"fraction_low", VALUE_REAL, 0}, {"fraction", VALUE_REAL, 0.25},
        {"age0", VALUE_INT32, 1800},       {"age", VALUE_INT32, 60},        {"used", VALUE_INT32, 0},
        {"max_used", VALUE_INT32, 0},      {"oldest", VALUE_INT64, -1},
    };
    for (const Expected& e : expected) {
        const RValue* v = DVObjectBase_FindMemberByName(probe, e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->Kind(), e.kind) << e.name;
        const double got = v->Kind() == VALUE_INT32 ? v->i32 : v->Kind() == VALUE_INT64 ? double(v->i64) : v->real;
        EXPECT_EQ(got, e.value) << e.name;
    }
}

TEST_F(RunningSpriteTexture, TextureGroupDeleteAnswersFalseForAGroupNotAdded)
{
    RunningGame game;
    RunningCode code;
    code.CallArgs("texturegroup_delete", {game.Text("no_such_group")}, "deleted");
    const int32_t create = game.Code(std::move(code));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    ASSERT_TRUE(Start(game));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    const RValue* v = DVObjectBase_FindMemberByName(probe, "deleted");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Kind(), VALUE_BOOL);
    EXPECT_EQ(v->real, 0.0);
}

// A tile set's page entry is handed out like a sprite frame's: the texture
// builtins read it (the tile set shows entry 0, the only sprite entry 1).
TEST_F(RunningSpriteTexture, TileSetEntriesAreTexturesToo)
{
    RunningGame game;
    FourFrames(game);
    game.sprites[0].frames = {{RunningGame::kRunningPageMarker, 1}};
    BackgroundDesc tiles;
    tiles.name = "ts_probe";
    tiles.tileWidth = tiles.tileHeight = 8;
    tiles.columns = 1;
    tiles.tileCount = 1;
    tiles.tileIds = {0};
    game.tilesets = {tiles};
    RunningCode code;
    code.Call("tileset_get_texture", {0}, "ts_tex");
    CallOnMember(code, "texture_get_uvs", "ts_tex", "ts_uvs");
    const int32_t create = game.Code(std::move(code));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    ASSERT_TRUE(Start(game));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(NumbersOf(probe, "ts_uvs"), (std::vector<double>{0, 0, 0.5, 0.5, 0, 0, 1, 1}));
}

TEST_F(RunningSpriteTexture, WindowGettersAndIgnoredSetters)
{
    RunningGame game;
    const int32_t create = game.Code(RunningCode{}
                                         .Call("window_set_visible", {0})
                                         .Call("window_get_visible", {}, "got_visible")
                                         .Call("window_get_showicons", {}, "icons")
                                         .Call("window_get_sizeable", {}, "sizeable")
                                         .Call("window_get_stayontop", {}, "on_top")
                                         .Call("window_view_mouse_set", {0, 5, 6}, "view_set")
                                         .Call("window_views_mouse_set", {5, 6}, "views_set")
                                         .Call("window_default", {}, "defaulted"));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    ASSERT_TRUE(Start(game));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(RunningMember(probe, "got_visible"), 1.0);
    for (const char* zero : {"icons", "sizeable", "on_top"}) EXPECT_EQ(RunningMember(probe, zero), 0.0) << zero;
    for (const char* none : {"view_set", "views_set", "defaulted"}) {
        const RValue* v = DVObjectBase_FindMemberByName(probe, none);
        ASSERT_NE(v, nullptr) << none;
        EXPECT_EQ(v->Kind(), VALUE_UNDEFINED) << none;
    }
    const int32_t id = Function_FindBuiltin("window_default");
    ASSERT_GE(id, 0);
    EXPECT_EQ(g_BuiltinTable[id].argumentCount, 0);
}

} // namespace
