// The graphics builtins as start-up registers them: one run of the table's
// rows in order, with their argument counts and shared natives.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "graphics/image_decoders.h"
#include "host/graphics_builtin_table.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "running_game.h"
#include "script/function_registry.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// "name argc" or "name|alias argc": the alias shares the name's native.
const char* const kGraphicsRun[] = {
    "display_get_width 0",
    "display_get_height 0",
    "display_get_frequency 0",
    "display_get_orientation 0",
    "display_reset 1",
    "display_mouse_get_x 0",
    "display_mouse_get_y 0",
    "display_mouse_set 2",
    "draw_enable_drawevent 1",
    "display_set_windows_alternate_sync 1",
    "display_set_ui_visibility 1",
    "display_set_timing_method 1",
    "display_get_timing_method 0",
    "display_set_sleep_margin 1",
    "display_get_sleep_margin 0",
    "window_set_visible 1",
    "window_get_visible 0",
    "window_set_fullscreen 1",
    "window_get_fullscreen 0",
    "window_set_showicons 1",
    "window_get_showicons 0",
    "window_set_stayontop 1",
    "window_get_stayontop 0",
    "window_set_sizeable 1",
    "window_get_sizeable 0",
    "window_set_showborder 1",
    "window_get_showborder 0",
    "window_set_caption 1",
    "window_get_caption 0",
    "window_set_cursor 1",
    "window_get_cursor 0",
    "window_set_color|window_set_colour 1",
    "window_get_color|window_get_colour 0",
    "window_enable_borderless_fullscreen 1",
    "window_get_borderless_fullscreen 0",
    "window_set_min_width 1",
    "window_set_max_width 1",
    "window_set_min_height 1",
    "window_set_max_height 1",
    "window_set_position 2",
    "window_set_size 2",
    "window_set_rectangle 4",
    "window_center 0",
    "window_default 0",
    "window_get_x 0",
    "window_get_y 0",
    "window_get_width 0",
    "window_get_height 0",
    "window_get_visible_rects 4",
    "window_minimise|window_minimize 0",
    "window_restore 0",
    "window_mouse_get_x 0",
    "window_mouse_get_y 0",
    "window_mouse_set 2",
    "window_mouse_set_locked 1",
    "window_mouse_get_locked 0",
    "window_mouse_get_delta_x 0",
    "window_mouse_get_delta_y 0",
    "window_view_mouse_get_x 1",
    "window_view_mouse_get_y 1",
    "window_view_mouse_set 3",
    "window_views_mouse_get_x 0",
    "window_views_mouse_get_y 0",
    "window_views_mouse_set 2",
    "screen_save 1",
    "screen_save_part 5",
    "draw_getpixel 2",
    "draw_getpixel_ext 2",
    "draw_set_color|draw_set_colour 1",
    "draw_set_alpha 1",
    "draw_get_color|draw_get_colour 0",
    "draw_get_alpha 0",
    "make_color_rgb|make_colour_rgb 3",
    "make_color_hsv|make_colour_hsv 3",
    "color_get_red|colour_get_red 1",
    "color_get_green|colour_get_green 1",
    "color_get_blue|colour_get_blue 1",
    "color_get_hue|colour_get_hue 1",
    "color_get_saturation|colour_get_saturation 1",
    "color_get_value|colour_get_value 1",
    "merge_color|merge_colour 3",
    "draw_clear 1",
    "draw_clear_alpha 2",
    "draw_clear_depth 1",
    "draw_clear_stencil 1",
    "draw_clear_ext -1",
    "draw_point 2",
    "draw_line 4",
    "draw_line_width 5",
    "draw_rectangle 5",
    "draw_roundrect 5",
    "draw_roundrect_ext 5",
    "draw_triangle 7",
    "draw_circle 4",
    "draw_ellipse 5",
    "draw_arrow 5",
    "draw_button 5",
    "draw_healthbar 11",
    "draw_path 4",
    "draw_point_color|draw_point_colour 3",
    "draw_line_color|draw_line_colour 6",
    "draw_line_width_color|draw_line_width_colour 7",
    "draw_rectangle_color|draw_rectangle_colour 9",
    "draw_roundrect_color|draw_roundrect_colour 7",
    "draw_roundrect_color_ext|draw_roundrect_colour_ext 7",
    "draw_triangle_color|draw_triangle_colour 10",
    "draw_circle_color|draw_circle_colour 6",
    "draw_ellipse_color|draw_ellipse_colour 7",
    "draw_get_circle_precision 0",
    "draw_set_circle_precision 1",
    "draw_primitive_begin 1",
    "draw_primitive_begin_texture 2",
    "draw_primitive_end 0",
    "draw_vertex 2",
    "draw_vertex_color|draw_vertex_colour 4",
    "draw_vertex_texture 4",
    "draw_vertex_texture_color|draw_vertex_texture_colour 6",
    "sprite_get_uvs 2",
    "font_get_uvs 2",
    "font_get_info 1",
    "font_cache_glyph 2",
    "sprite_get_texture 2",
    "sprite_get_info 1",
    "sprite_get_convex_hull -1",
    "font_get_texture 1",
    "font_enable_sdf 2",
    "font_get_sdf_enabled 1",
    "font_sdf_spread 2",
    "font_get_sdf_spread 1",
    "font_enable_effects 2",
    "texture_get_width 1",
    "texture_get_height 1",
    "texture_preload 1",
    "texture_set_priority 2",
    "texture_global_scale 1",
    "texture_get_uvs 1",
    "texturegroup_add 3",
    "texturegroup_delete 1",
    "draw_get_font 0",
    "draw_set_font 1",
    "draw_get_halign 0",
    "draw_set_halign 1",
    "draw_get_valign 0",
    "draw_set_valign 1",
    "string_width 1",
    "string_height 1",
    "string_width_ext 3",
    "string_height_ext 3",
    "draw_text 3",
    "draw_text_ext 5",
    "draw_text_transformed 6",
    "draw_text_ext_transformed 8",
    "draw_text_color|draw_text_colour 8",
    "draw_text_transformed_color|draw_text_transformed_colour 11",
    "draw_text_ext_color|draw_text_ext_colour 10",
    "draw_text_ext_transformed_color|draw_text_ext_transformed_colour 13",
    "draw_self 0",
    "draw_sprite 4",
    "draw_sprite_ext 9",
    "draw_sprite_pos 11",
    "draw_sprite_stretched 6",
    "draw_sprite_stretched_ext 8",
    "draw_sprite_part 8",
    "draw_sprite_part_ext 12",
    "draw_sprite_general 16",
    "draw_sprite_tiled 4",
    "draw_sprite_tiled_ext 8",
    "shader_enable_corner_id 1",
    "surface_create -1",
    "surface_create_ext 3",
    "surface_format_is_supported 1",
    "surface_get_format 1",
    "surface_resize 3",
    "surface_free 1",
    "surface_exists 1",
    "surface_get_width 1",
    "surface_get_height 1",
    "surface_get_texture 1",
    "surface_get_texture_depth 1",
    "surface_get_target 0",
    "surface_get_target_depth 0",
    "surface_set_target -1",
    "surface_get_target_ext 1",
    "surface_set_target_ext 2",
    "surface_reset_target 0",
    "surface_depth_disable 1",
    "surface_get_depth_disable 0",
    "surface_has_depth 1",
    "draw_surface 3",
    "draw_surface_ext 8",
    "draw_surface_stretched 5",
    "draw_surface_stretched_ext 7",
    "draw_surface_part 7",
    "draw_surface_part_ext 11",
    "draw_surface_general 15",
    "draw_surface_tiled 3",
    "draw_surface_tiled_ext 7",
    "surface_save 2",
    "surface_save_part 6",
    "surface_getpixel 3",
    "surface_getpixel_ext 3",
    "surface_copy 4",
    "surface_copy_part 8",
    "skeleton_animation_set 1",
    "skeleton_animation_get 0",
    "skeleton_animation_mix 3",
    "skeleton_animation_set_ext 2",
    "skeleton_animation_get_ext 1",
    "skeleton_animation_get_duration 1",
    "skeleton_animation_get_frames 1",
    "skeleton_animation_clear 1",
    "skeleton_skin_set 2",
    "skeleton_skin_get 2",
    "skeleton_skin_create 2",
    "skeleton_attachment_set 2",
    "skeleton_attachment_get 2",
    "skeleton_attachment_create 8",
    "skeleton_attachment_create_colour|skeleton_attachment_create_color 10",
    "skeleton_attachment_replace 8",
    "skeleton_attachment_replace_colour|skeleton_attachment_replace_color 10",
    "skeleton_attachment_destroy 1",
    "skeleton_attachment_exists 1",
    "skeleton_collision_draw_set 1",
    "skeleton_bone_data_get 2",
    "skeleton_bone_data_set 2",
    "skeleton_bone_state_get 2",
    "skeleton_bone_state_set 2",
    "draw_skeleton 11",
    "draw_skeleton_time 11",
    "draw_skeleton_instance 4",
    "draw_skeleton_collision 9",
    "draw_enable_skeleton_blendmodes 1",
    "draw_get_enable_skeleton_blendmodes 0",
    "draw_enable_skeleton_blend_override 1",
    "draw_get_enable_skeleton_blend_override 0",
    "skeleton_animation_list 2",
    "skeleton_skin_list 2",
    "skeleton_bone_list 2",
    "skeleton_slot_list 2",
    "skeleton_slot_data 2",
    "skeleton_slot_data_instance 1",
    "skeleton_slot_colour_set|skeleton_slot_color_set 3",
    "skeleton_slot_colour_get|skeleton_slot_color_get 1",
    "skeleton_slot_alpha_get 1",
    "skeleton_animation_get_frame 1",
    "skeleton_animation_set_frame 2",
    "skeleton_animation_is_looping 1",
    "skeleton_animation_is_finished 1",
    "skeleton_animation_get_position 1",
    "skeleton_animation_set_position 2",
    "skeleton_animation_get_event_frames 2",
    "skeleton_get_minmax 0",
    "skeleton_get_num_bounds 0",
    "skeleton_get_bounds 1",
    "skeleton_find_slot 3",
    "draw_enable_swf_aa 1",
    "draw_set_swf_aa_level 1",
    "draw_get_swf_aa_level 0",
    "draw_enable_svg_aa 1",
    "draw_set_svg_aa_level 1",
    "draw_get_svg_aa_level 0",
    "vector_sprite_cache_limit 1",
    "vector_sprite_cache_prune_fraction 1",
    "vector_sprite_cache_prune_age 1",
    "vector_sprite_cache_get_limit 0",
    "vector_sprite_cache_get_prune_fraction 0",
    "vector_sprite_cache_get_prune_age 0",
    "vector_sprite_cache_get_used 0",
    "vector_sprite_cache_get_max_used 0",
    "vector_sprite_cache_get_oldest_entry_age 0",
    "ref_create -1",
    "dbg_view -1",
    "dbg_section -1",
    "dbg_slider -1",
    "dbg_drop_down -1",
    "dbg_watch -1",
    "dbg_same_line 0",
    "dbg_button -1",
    "dbg_text_input -1",
    "dbg_checkbox -1",
    "dbg_colour|dbg_color -1",
    "dbg_text 1",
    "dbg_text_separator -1",
    "dbg_sprite -1",
    "dbg_view_delete 1",
    "dbg_view_exists 1",
    "dbg_section_delete 1",
    "dbg_section_exists 1",
    "dbg_slider_int -1",
    "dbg_add_font_glyphs -1",
    "dbg_sprite_button -1",
    "dbg_set_view 1",
    "dbg_set_section 1",
    "dbg_control_delete 1",
    "dbg_control_exists 1",
    "dbg_get_gamepad_input 0",
    "is_mouse_over_debug_overlay -1",
    "is_keyboard_used_debug_overlay -1",
};

// Rows whose natives come with the skeleton runtime, the debug overlay, the
// font builtins still to come and the sprite definitions of run-time texture groups.
bool ExpectedNotBuilt(const std::string& name)
{
    static const std::set<std::string> fonts = {"font_get_uvs", "font_get_info", "font_cache_glyph",
                                                "font_get_texture"};
    return name.rfind("skeleton_", 0) == 0 || name.rfind("draw_skeleton", 0) == 0 || name.rfind("dbg_", 0) == 0 ||
           name == "ref_create" || name == "texturegroup_add" || fonts.count(name) != 0;
}

class GraphicsBuiltinTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        ImageDecoders_Install();
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
};

TEST_F(GraphicsBuiltinTable, StartUpRegistersTheRunInOrder)
{
    RunningGame game;
    game.objects = {RunningObject("obj_idle", {})};
    game.rooms = {RunningRoom("rm_only", {})};
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();

    const int32_t first = Function_FindBuiltin("display_get_width");
    ASSERT_GT(first, 0);
    // Third group: the game and math builtins come first, the file builtins after.
    EXPECT_LT(Function_FindBuiltin("instance_create_depth"), first);
    EXPECT_LT(Function_FindBuiltin("sin"), first);
    EXPECT_GT(Function_FindBuiltin("file_exists"), first + 331);

    int32_t index = first, anyCount = 0, names = 0;
    for (const char* text : kGraphicsRun) {
        std::istringstream in(text);
        std::string spelled;
        int32_t count = 0;
        in >> spelled >> count;
        const size_t bar = spelled.find('|');
        std::vector<std::string> spellings = {spelled.substr(0, bar)};
        if (bar != std::string::npos) spellings.push_back(spelled.substr(bar + 1));
        BuiltinFunction shared = nullptr;
        for (const std::string& name : spellings) {
            ASSERT_LT(index, g_BuiltinCount);
            const BuiltinEntry& e = g_BuiltinTable[index++];
            ++names;
            ASSERT_STREQ(e.name, name.c_str()) << "entry " << index - 1 - first;
            EXPECT_EQ(e.argumentCount, count) << name;
            EXPECT_EQ(GraphicsTable_IsNotBuilt(e.function), ExpectedNotBuilt(name)) << name;
            if (shared != nullptr) {
                EXPECT_EQ(e.function, shared) << name << " shares its native";
            }
            shared = e.function;
            if (count == -1) ++anyCount;
        }
    }
    EXPECT_EQ(names, 332);
    EXPECT_EQ(anyCount, 22);
    // Two names of different counts share one native.
    const int32_t get = Function_FindBuiltin("skeleton_animation_get");
    const int32_t getExt = Function_FindBuiltin("skeleton_animation_get_ext");
    ASSERT_GE(get, 0);
    ASSERT_GE(getExt, 0);
    EXPECT_EQ(g_BuiltinTable[get].function, g_BuiltinTable[getExt].function);
    // The group's other builtins follow the run.
    EXPECT_GT(Function_FindBuiltin("camera_create"), first + 331);
}

// A row that is not built leaves the default result and says so once.
TEST_F(GraphicsBuiltinTable, NotBuiltRowsLeaveTheResultAndSaySoOnce)
{
    RunningGame game;
    const int32_t create = game.Code(RunningCode{}
                                         .Call("skeleton_animation_get", {}, "first")
                                         .Call("skeleton_animation_get", {}, "second")
                                         .Call("dbg_view", {}, "view"));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_only", {{0, 0, 0, 100001}})};
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    CInstance* probe = Instance_FindById(100001);
    ASSERT_NE(probe, nullptr);
    for (const char* name : {"first", "second", "view"}) {
        const RValue* v = DVObjectBase_FindMemberByName(probe, name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->Kind(), VALUE_UNDEFINED) << name;
    }
    const std::string text = out.Text();
    const std::string said = "skeleton_animation_get() is not available in this runtime";
    const size_t at = text.find(said);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(said, at + 1), std::string::npos) << text;
    EXPECT_NE(text.find("dbg_view() is not available in this runtime"), std::string::npos);
}

} // namespace
