// The sprite builtins as a running game calls them: a tools-written data file
// started with Runner_StartUp, the builtins called from the create event.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/sandbox.h"
#include "fresh_runner.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/sprites.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "render/png_writer.h"
#include "running_game.h"
#include "script/checksum.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

class RunningSpriteBuiltins : public ::testing::Test {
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
    // One data-file sprite of four 8 x 8 frames on a 16 x 16 page: frame 0
    // opaque white, the others clear; object 0 runs `create`.
    ::testing::AssertionResult Start(RunningGame& game, RunningCode code)
    {
        game.pageWidth = game.pageHeight = 16;
        game.pageImage.assign(16 * 16 * 4, 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                for (int32_t c = 0; c < 4; ++c) game.pageImage[size_t((y * 16 + x) * 4 + c)] = 0xFF;
        auto entry = [](int16_t sx, int16_t sy) {
            TexturePageDesc e;
            e.sourceX = sx, e.sourceY = sy;
            e.sourceWidth = e.targetWidth = e.boundingWidth = 8;
            e.sourceHeight = e.targetHeight = e.boundingHeight = 8;
            return e;
        };
        game.pages = {entry(0, 0), entry(8, 0), entry(0, 8), entry(8, 8)};
        SpriteDesc s;
        s.name = "spr_four";
        s.width = s.height = 8;
        s.bboxRight = s.bboxBottom = 7;
        for (uint32_t k = 0; k < 4; ++k) s.frames.push_back({RunningGame::kRunningPageMarker, k});
        game.sprites = {s};
        const int32_t create = game.Code(std::move(code));
        game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
        game.rooms = {RunningRoom("rm_only", {{0, 0, 0, 100001}})};
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

std::string SprRaised(const char* name, std::vector<double> arguments)
{
    try {
        RunningCall(name, std::move(arguments));
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

// The index of a sprite reference held by an instance variable; -999 when it holds none.
double SprRefMember(CInstance* instance, const char* name)
{
    const RValue* v = DVObjectBase_FindMemberByName(instance, name);
    return v != nullptr && v->Kind() == VALUE_REF ? double(RefPayload_Index(v->bits)) : -999;
}

TEST_F(RunningSpriteBuiltins, PropertiesAndTheirEdgeCases)
{
    RunningGame game;
    RunningCode code;
    code.Call("sprite_exists", {-5}, "exists_neg")
        .Call("sprite_exists", {0}, "exists0")
        .Call("sprite_exists", {7}, "exists7")
        .Call("sprite_get_width", {-5}, "width_neg")
        .Call("sprite_get_number", {9}, "number_missing")
        .Call("sprite_get_width", {0}, "width")
        .Call("sprite_get_height", {0}, "height")
        .Call("sprite_get_number", {0}, "number")
        .Call("sprite_set_offset", {0, 3, 5})
        .Call("sprite_get_xoffset", {0}, "xoff")
        .Call("sprite_get_yoffset", {0}, "yoff")
        .Call("sprite_get_bbox_right", {0}, "got_bbox_right")
        .Call("sprite_set_bbox_mode", {0, 2})
        .Call("sprite_set_bbox", {0, 1, 2, 6, 7})
        .Call("sprite_get_bbox_mode", {0}, "got_bbox_mode")
        .Call("sprite_get_bbox_left", {0}, "got_bbox_left")
        .Call("sprite_get_bbox_top", {0}, "got_bbox_top")
        .Call("sprite_set_speed", {0, 12.5, 1})
        .Call("sprite_get_speed", {0}, "got_speed")
        .Call("sprite_get_speed_type", {0}, "got_speed_type")
        .Call("sprite_delete", {0}, "delete_data")
        .Call("sprite_exists", {0}, "exists_after_delete")
        .Call("sprite_prefetch", {9}, "prefetch_missing")
        .Call("sprite_prefetch", {0}, "prefetch")
        .Call("sprite_flush", {0}, "flush")
        .Call("sprite_set_cache_size", {0, 100}, "cache")
        .Call("sprite_set_cache_size_ext", {0, 1, 100}, "cache_ext")
        .Call("sprite_get_name", {0}, "got_name")
        .Call("sprite_get_name", {9}, "got_name_missing");
    ASSERT_TRUE(Start(game, std::move(code)));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    struct Expected {
        const char* name;
        double value;
    };
    for (const Expected& e : std::vector<Expected>{{"exists_neg", 0},
                                                   {"exists0", 1},
                                                   {"exists7", 0},
                                                   {"width_neg", -1},
                                                   {"number_missing", -1},
                                                   {"width", 8},
                                                   {"height", 8},
                                                   {"number", 4},
                                                   {"xoff", 3},
                                                   {"yoff", 5},
                                                   {"got_bbox_right", 7},
                                                   {"got_bbox_mode", 2},
                                                   {"got_bbox_left", 1},
                                                   {"got_bbox_top", 2},
                                                   {"got_speed", 12.5},
                                                   {"got_speed_type", 1},
                                                   {"delete_data", -1},
                                                   {"exists_after_delete", 1},
                                                   {"prefetch_missing", 0},
                                                   {"prefetch", 0},
                                                   {"flush", 0},
                                                   {"cache", 0},
                                                   {"cache_ext", 0}})
        EXPECT_EQ(RunningMember(probe, e.name), e.value) << e.name;
    EXPECT_STREQ(RValue_StringText(DVObjectBase_FindMemberByName(probe, "got_name")), "spr_four");
    EXPECT_STREQ(RValue_StringText(DVObjectBase_FindMemberByName(probe, "got_name_missing")), "<undefined>");
    EXPECT_NE(out.Text().find("sprite_prefetch: Sprite id 9 not found\n"), std::string::npos);
    EXPECT_EQ(Sprite_Data(0)->boundingRadius, 8); // ceil of the distance from (3, 5) to the corner (8, 0)

    // Validated arguments raise; sprite_get_width takes any index.
    EXPECT_NE(SprRaised("sprite_get_height", {-5}).find("argument 1 invalid reference to (sprite) - requested -5"),
              std::string::npos);
    EXPECT_EQ(SprRaised("sprite_get_width", {-5}), "");
    EXPECT_NE(SprRaised("sprite_delete", {3}).find("invalid reference"), std::string::npos);
}

// A duplicate of a data-file sprite owns its frames: merge and alpha accept it
// where they refuse the original, and sprite_save writes its PNG.
TEST_F(RunningSpriteBuiltins, DuplicatesOwnTheirFrames)
{
    RunningGame game;
    RunningCode code;
    code.Call("sprite_duplicate", {0}, "dup").Call("sprite_duplicate", {0}, "dup2");
    code.CallArgs("sprite_get_number", {RunningArg::Var("dup")}, "dup_number");
    code.CallArgs("sprite_merge", {RunningArg::Var("dup"), 0});
    code.CallArgs("sprite_get_number", {RunningArg::Var("dup")}, "merged_number");
    code.CallArgs("sprite_set_alpha_from_sprite", {RunningArg::Var("dup2"), RunningArg::Var("dup")});
    code.CallArgs("sprite_save", {RunningArg::Var("dup"), 0, game.Text("dup0.png")});
    code.CallArgs("sprite_delete", {RunningArg::Var("dup2")}, "deleted");
    code.CallArgs("sprite_exists", {RunningArg::Var("dup2")}, "dup2_exists");
    code.Call("sprite_duplicate", {0}, "dup3");
    ASSERT_TRUE(Start(game, std::move(code)));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(SprRefMember(probe, "dup"), 1);
    EXPECT_EQ(SprRefMember(probe, "dup2"), 2);
    EXPECT_EQ(RunningMember(probe, "dup_number"), 4);
    EXPECT_EQ(RunningMember(probe, "merged_number"), 8);
    EXPECT_EQ(RunningMember(probe, "deleted"), 1);
    EXPECT_EQ(RunningMember(probe, "dup2_exists"), 0);
    EXPECT_EQ(SprRefMember(probe, "dup3"), 3); // the table grows; a deleted slot stays empty

    const CSprite* dup = Sprite_Data(1);
    ASSERT_NE(dup, nullptr);
    EXPECT_TRUE(dup->ownsFrameEntries);
    ASSERT_EQ(dup->bitmaps.size(), 8u);
    EXPECT_EQ(dup->bitmaps[0]->Alpha(3, 3), 0xFFu); // frame 0 read back from the page
    EXPECT_EQ(dup->bitmaps[1]->Alpha(3, 3), 0u);
    EXPECT_EQ(dup->bitmaps[4]->Alpha(3, 3), 0xFFu); // the merged copy of frame 0
    EXPECT_STREQ(Sprite_GetName(1), "__newsprite1");
    bool written = false;
    for (const auto& f : std::filesystem::recursive_directory_iterator(box.root))
        written = written || (f.path().filename() == "dup0.png" && f.file_size() > 8);
    EXPECT_TRUE(written) << out.Text();

    EXPECT_EQ(SprRaised("sprite_merge", {0, 1}),
              "sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
    EXPECT_EQ(SprRaised("sprite_set_alpha_from_sprite", {0, 1}),
              "sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    EXPECT_EQ(SprRaised("sprite_set_alpha_from_sprite", {1, 0}),
              "sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    EXPECT_EQ(SprRaised("sprite_merge", {1, 3}), "");
    EXPECT_EQ(Sprite_GetFrameCount(1), 12);
}

// An 8 x 4 PNG: the left half opaque red, the right half clear but for the
// pixel (5, 1); its bytes, written through the PNG writer.
std::vector<uint8_t> SprStripPng(const std::string& root)
{
    std::vector<uint8_t> rgba(8 * 4 * 4, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            uint8_t* p = &rgba[size_t((y * 8 + x) * 4)];
            if (x < 4 || (x == 5 && y == 1)) p[0] = 0xFF, p[3] = 0xFF;
        }
    LoadSave_SetProjectName("Game", false); // the save area the game takes
    if (!write_png_file("strip_source.png", rgba.data(), 8, 4, -1)) return {};
    for (const auto& f : std::filesystem::recursive_directory_iterator(root))
        if (f.path().filename() == "strip_source.png") {
            std::ifstream in(f.path(), std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
        }
    return {};
}

TEST_F(RunningSpriteBuiltins, SpritesAddedFromFilesAndDataUrls)
{
    const std::vector<uint8_t> png = SprStripPng(box.root);
    ASSERT_FALSE(png.empty());
    const std::string saveArea = box.root + "/data/Game";
    std::filesystem::create_directories(saveArea);
    std::ofstream(saveArea + "/strip.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::string encoded(png.size() * 2 + 8, '\0');
    encoded.resize(size_t(Base64_Encode(png.data(), int(png.size()), encoded.data(), int(encoded.size()))));
    const std::string url = "data:image/png;base64," + encoded;

    RunningGame game;
    RunningCode code;
    code.CallArgs("sprite_add", {game.Text("strip.png"), 2, 0, 0, 3, 1}, "added")
        .CallArgs("sprite_add", {game.Text("missing.png"), 1, 0, 0, 0, 0}, "missing")
        .CallArgs("sprite_add", {game.Text(url.c_str()), 1, 0, 0, 0, 0}, "from_url")
        .CallArgs("sprite_add", {game.Text("data:no-comma"), 1, 0, 0, 0, 0}, "bad_url")
        .CallArgs("sprite_add", {game.Text("data:,AAAA"), 1, 0, 0, 0, 0}, "not_an_image")
        .Call("sprite_get_width", {1}, "added_width")
        .Call("sprite_get_number", {1}, "added_number")
        .Call("sprite_get_xoffset", {1}, "added_xoff")
        .Call("sprite_get_width", {2}, "url_width")
        .CallArgs("sprite_replace", {2, game.Text("strip.png"), 4, 0, 0, 0, 0}, "replaced")
        .CallArgs("sprite_replace", {2, game.Text("nothing.png"), 1, 0, 0, 0, 0}, "not_replaced")
        .Call("sprite_get_number", {2}, "replaced_number")
        .Call("sprite_merge", {1, 2})
        .Call("sprite_get_number", {1}, "merged_number");
    ASSERT_TRUE(Start(game, std::move(code)));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(SprRefMember(probe, "added"), 1);
    EXPECT_EQ(SprRefMember(probe, "missing"), -1);
    EXPECT_EQ(SprRefMember(probe, "from_url"), 2); // the dropped slot is taken again
    EXPECT_EQ(SprRefMember(probe, "bad_url"), -1);
    EXPECT_EQ(SprRefMember(probe, "not_an_image"), -1);
    EXPECT_EQ(g_SpriteCount, 3);
    EXPECT_EQ(RunningMember(probe, "added_width"), 4);
    EXPECT_EQ(RunningMember(probe, "added_number"), 2);
    EXPECT_EQ(RunningMember(probe, "added_xoff"), 3);
    EXPECT_EQ(RunningMember(probe, "url_width"), 8);
    EXPECT_EQ(SprRefMember(probe, "replaced"), 1);
    EXPECT_EQ(SprRefMember(probe, "not_replaced"), 0);
    EXPECT_EQ(RunningMember(probe, "replaced_number"), 4);
    EXPECT_EQ(RunningMember(probe, "merged_number"), 6);

    const CSprite* added = Sprite_Data(1);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->name, "__newsprite1");
    EXPECT_EQ(Sprite_Find("__newsprite1"), 1);
    ASSERT_GE(added->bitmaps.size(), 2u);
    EXPECT_EQ(added->bitmaps[0]->pixels[0], 0xFFFF0000u); // red, alpha kept
    EXPECT_EQ(added->bitmaps[1]->Alpha(1, 1), 0xFFu);     // (5, 1) of the strip
    EXPECT_EQ(added->bitmaps[1]->Alpha(0, 0), 0u);
    EXPECT_TRUE(added->ownsFrameEntries);
    // The merged frames were resized to 4 x 4.
    EXPECT_EQ(added->bitmaps[5]->width, 4);
}

// The multi forms take arrays of sprites; sphere_is_visible reads the frustum of the current view.
TEST_F(RunningSpriteBuiltins, MultiPrefetchAndSphereVisibility)
{
    RunningGame game;
    RunningCode code;
    code.Call("array_create", {3, 0}, "ids")
        .CallArgs("sprite_prefetch_multi", {RunningArg::Var("ids")}, "prefetched")
        .CallArgs("sprite_flush_multi", {RunningArg::Var("ids")}, "flushed")
        .Call("sprite_prefetch_multi", {0}, "not_array")
        .Call("sphere_is_visible", {10, 10, 0, 0}, "inside")
        .Call("sphere_is_visible", {-5000, 10, 0, 1}, "outside")
        .Call("sphere_is_visible", {-5000, 10, 0, 6000}, "reaching_in");
    ASSERT_TRUE(Start(game, std::move(code)));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(RunningMember(probe, "prefetched"), 0);
    EXPECT_EQ(RunningMember(probe, "flushed"), 0);
    EXPECT_EQ(RunningMember(probe, "not_array"), -1);
    EXPECT_NE(out.Text().find("sprite_prefetch_multi: parameter should be array of sprite indices\n"),
              std::string::npos);
    auto truth = [&](const char* name) {
        const RValue* v = DVObjectBase_FindMemberByName(probe, name);
        return v != nullptr && v->Kind() == VALUE_BOOL ? int(v->real != 0) : -1;
    };
    EXPECT_EQ(truth("inside"), 1);
    EXPECT_EQ(truth("outside"), 0);
    EXPECT_EQ(truth("reaching_in"), 1);
}

// Sprites from a surface filled red: a new sprite of the rectangle, then a
// smaller rectangle appended as a frame resized to the sprite.
TEST_F(RunningSpriteBuiltins, SpritesFromSurfaces)
{
    RunningGame game;
    RunningCode code;
    code.Call("surface_create", {8, 6}, "surf");
    code.CallArgs("surface_set_target", {RunningArg::Var("surf")});
    code.Call("draw_clear_alpha", {255, 1}).Call("surface_reset_target");
    code.CallArgs("sprite_create_from_surface", {RunningArg::Var("surf"), 0, 0, 8, 6, 0, 0, 2, 3}, "made");
    code.CallArgs("sprite_create_from_surface", {RunningArg::Var("surf"), 0, 0, 0, 6, 0, 0, 0, 0}, "empty_rect");
    code.CallArgs("sprite_add_from_surface", {1, RunningArg::Var("surf"), 0, 0, 4, 3, 0, 0});
    code.Call("sprite_get_number", {1}, "frames")
        .Call("sprite_get_width", {1}, "width")
        .Call("sprite_get_height", {1}, "height")
        .Call("sprite_get_yoffset", {1}, "yoff");
    ASSERT_TRUE(Start(game, std::move(code)));
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(SprRefMember(probe, "made"), 1);
    EXPECT_EQ(SprRefMember(probe, "empty_rect"), -1);
    EXPECT_EQ(RunningMember(probe, "frames"), 2);
    EXPECT_EQ(RunningMember(probe, "width"), 8);
    EXPECT_EQ(RunningMember(probe, "height"), 6);
    EXPECT_EQ(RunningMember(probe, "yoff"), 3);
    const CSprite* made = Sprite_Data(1);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->bitmaps.size(), 2u);
    EXPECT_EQ(made->bitmaps[0]->pixels[0], 0xFFFF0000u);
    EXPECT_EQ(made->bitmaps[1]->width, 8);
    EXPECT_EQ(made->bitmaps[1]->pixels[size_t(5 * 8 + 7)], 0xFFFF0000u);
    EXPECT_EQ(SprRaised("sprite_add_from_surface", {0, 0, 0, 0, 4, 4, 0, 0}),
              "sprite_add_from_surface() requires the destination sprite to have been duplicated");
}

} // namespace
