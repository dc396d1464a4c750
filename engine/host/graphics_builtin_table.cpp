// The graphics builtin table: the drawing, display, window, font, sprite,
// texture, surface, skeleton, vector-sprite and debug-view builtins, registered
// in one fixed order so that their indices never depend on how the areas
// split their natives.
#include "host/graphics_builtin_table.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/font_builtins.h"
#include "graphics/sprite_info.h"
#include "host/display_settings_builtins.h"
#include "host/window_builtins.h"
#include "instances/camera.h"
#include "platform/console.h"
#include "render/display_builtins.h"
#include "render/draw_builtins.h"
#include "render/draw_shapes.h"
#include "render/sprite_draw_builtins.h"
#include "rooms/surface_builtins.h"
#include "script/function_registry.h"

namespace {

// A row: one name, or two spellings sharing one native, and the argument count.
struct GraphicsRow {
    const char* name;
    const char* alias;
    int32_t argumentCount;
};

constexpr GraphicsRow kGraphicsRows[] = {
    {"display_get_width", nullptr, 0},
    {"display_get_height", nullptr, 0},
    {"display_get_frequency", nullptr, 0},
    {"display_get_orientation", nullptr, 0},
    {"display_reset", nullptr, 1},
    {"display_mouse_get_x", nullptr, 0},
    {"display_mouse_get_y", nullptr, 0},
    {"display_mouse_set", nullptr, 2},
    {"draw_enable_drawevent", nullptr, 1},
    {"display_set_windows_alternate_sync", nullptr, 1},
    {"display_set_ui_visibility", nullptr, 1},
    {"display_set_timing_method", nullptr, 1},
    {"display_get_timing_method", nullptr, 0},
    {"display_set_sleep_margin", nullptr, 1},
    {"display_get_sleep_margin", nullptr, 0},
    {"window_set_visible", nullptr, 1},
    {"window_get_visible", nullptr, 0},
    {"window_set_fullscreen", nullptr, 1},
    {"window_get_fullscreen", nullptr, 0},
    {"window_set_showicons", nullptr, 1},
    {"window_get_showicons", nullptr, 0},
    {"window_set_stayontop", nullptr, 1},
    {"window_get_stayontop", nullptr, 0},
    {"window_set_sizeable", nullptr, 1},
    {"window_get_sizeable", nullptr, 0},
    {"window_set_showborder", nullptr, 1},
    {"window_get_showborder", nullptr, 0},
    {"window_set_caption", nullptr, 1},
    {"window_get_caption", nullptr, 0},
    {"window_set_cursor", nullptr, 1},
    {"window_get_cursor", nullptr, 0},
    {"window_set_color", "window_set_colour", 1},
    {"window_get_color", "window_get_colour", 0},
    {"window_enable_borderless_fullscreen", nullptr, 1},
    {"window_get_borderless_fullscreen", nullptr, 0},
    {"window_set_min_width", nullptr, 1},
    {"window_set_max_width", nullptr, 1},
    {"window_set_min_height", nullptr, 1},
    {"window_set_max_height", nullptr, 1},
    {"window_set_position", nullptr, 2},
    {"window_set_size", nullptr, 2},
    {"window_set_rectangle", nullptr, 4},
    {"window_center", nullptr, 0},
    {"window_default", nullptr, 0},
    {"window_get_x", nullptr, 0},
    {"window_get_y", nullptr, 0},
    {"window_get_width", nullptr, 0},
    {"window_get_height", nullptr, 0},
    {"window_get_visible_rects", nullptr, 4},
    {"window_minimise", "window_minimize", 0},
    {"window_restore", nullptr, 0},
    {"window_mouse_get_x", nullptr, 0},
    {"window_mouse_get_y", nullptr, 0},
    {"window_mouse_set", nullptr, 2},
    {"window_mouse_set_locked", nullptr, 1},
    {"window_mouse_get_locked", nullptr, 0},
    {"window_mouse_get_delta_x", nullptr, 0},
    {"window_mouse_get_delta_y", nullptr, 0},
    {"window_view_mouse_get_x", nullptr, 1},
    {"window_view_mouse_get_y", nullptr, 1},
    {"window_view_mouse_set", nullptr, 3},
    {"window_views_mouse_get_x", nullptr, 0},
    {"window_views_mouse_get_y", nullptr, 0},
    {"window_views_mouse_set", nullptr, 2},
    {"screen_save", nullptr, 1},
    {"screen_save_part", nullptr, 5},
    {"draw_getpixel", nullptr, 2},
    {"draw_getpixel_ext", nullptr, 2},
    {"draw_set_color", "draw_set_colour", 1},
    {"draw_set_alpha", nullptr, 1},
    {"draw_get_color", "draw_get_colour", 0},
    {"draw_get_alpha", nullptr, 0},
    {"make_color_rgb", "make_colour_rgb", 3},
    {"make_color_hsv", "make_colour_hsv", 3},
    {"color_get_red", "colour_get_red", 1},
    {"color_get_green", "colour_get_green", 1},
    {"color_get_blue", "colour_get_blue", 1},
    {"color_get_hue", "colour_get_hue", 1},
    {"color_get_saturation", "colour_get_saturation", 1},
    {"color_get_value", "colour_get_value", 1},
    {"merge_color", "merge_colour", 3},
    {"draw_clear", nullptr, 1},
    {"draw_clear_alpha", nullptr, 2},
    {"draw_clear_depth", nullptr, 1},
    {"draw_clear_stencil", nullptr, 1},
    {"draw_clear_ext", nullptr, -1},
    {"draw_point", nullptr, 2},
    {"draw_line", nullptr, 4},
    {"draw_line_width", nullptr, 5},
    {"draw_rectangle", nullptr, 5},
    {"draw_roundrect", nullptr, 5},
    {"draw_roundrect_ext", nullptr, 5},
    {"draw_triangle", nullptr, 7},
    {"draw_circle", nullptr, 4},
    {"draw_ellipse", nullptr, 5},
    {"draw_arrow", nullptr, 5},
    {"draw_button", nullptr, 5},
    {"draw_healthbar", nullptr, 11},
    {"draw_path", nullptr, 4},
    {"draw_point_color", "draw_point_colour", 3},
    {"draw_line_color", "draw_line_colour", 6},
    {"draw_line_width_color", "draw_line_width_colour", 7},
    {"draw_rectangle_color", "draw_rectangle_colour", 9},
    {"draw_roundrect_color", "draw_roundrect_colour", 7},
    {"draw_roundrect_color_ext", "draw_roundrect_colour_ext", 7},
    {"draw_triangle_color", "draw_triangle_colour", 10},
    {"draw_circle_color", "draw_circle_colour", 6},
    {"draw_ellipse_color", "draw_ellipse_colour", 7},
    {"draw_get_circle_precision", nullptr, 0},
    {"draw_set_circle_precision", nullptr, 1},
    {"draw_primitive_begin", nullptr, 1},
    {"draw_primitive_begin_texture", nullptr, 2},
    {"draw_primitive_end", nullptr, 0},
    {"draw_vertex", nullptr, 2},
    {"draw_vertex_color", "draw_vertex_colour", 4},
    {"draw_vertex_texture", nullptr, 4},
    {"draw_vertex_texture_color", "draw_vertex_texture_colour", 6},
    {"sprite_get_uvs", nullptr, 2},
    {"font_get_uvs", nullptr, 2},
    {"font_get_info", nullptr, 1},
    {"font_cache_glyph", nullptr, 2},
    {"sprite_get_texture", nullptr, 2},
    {"sprite_get_info", nullptr, 1},
    {"sprite_get_convex_hull", nullptr, -1},
    {"font_get_texture", nullptr, 1},
    {"font_enable_sdf", nullptr, 2},
    {"font_get_sdf_enabled", nullptr, 1},
    {"font_sdf_spread", nullptr, 2},
    {"font_get_sdf_spread", nullptr, 1},
    {"font_enable_effects", nullptr, 2},
    {"texture_get_width", nullptr, 1},
    {"texture_get_height", nullptr, 1},
    {"texture_preload", nullptr, 1},
    {"texture_set_priority", nullptr, 2},
    {"texture_global_scale", nullptr, 1},
    {"texture_get_uvs", nullptr, 1},
    {"texturegroup_add", nullptr, 3},
    {"texturegroup_delete", nullptr, 1},
    {"draw_get_font", nullptr, 0},
    {"draw_set_font", nullptr, 1},
    {"draw_get_halign", nullptr, 0},
    {"draw_set_halign", nullptr, 1},
    {"draw_get_valign", nullptr, 0},
    {"draw_set_valign", nullptr, 1},
    {"string_width", nullptr, 1},
    {"string_height", nullptr, 1},
    {"string_width_ext", nullptr, 3},
    {"string_height_ext", nullptr, 3},
    {"draw_text", nullptr, 3},
    {"draw_text_ext", nullptr, 5},
    {"draw_text_transformed", nullptr, 6},
    {"draw_text_ext_transformed", nullptr, 8},
    {"draw_text_color", "draw_text_colour", 8},
    {"draw_text_transformed_color", "draw_text_transformed_colour", 11},
    {"draw_text_ext_color", "draw_text_ext_colour", 10},
    {"draw_text_ext_transformed_color", "draw_text_ext_transformed_colour", 13},
    {"draw_self", nullptr, 0},
    {"draw_sprite", nullptr, 4},
    {"draw_sprite_ext", nullptr, 9},
    {"draw_sprite_pos", nullptr, 11},
    {"draw_sprite_stretched", nullptr, 6},
    {"draw_sprite_stretched_ext", nullptr, 8},
    {"draw_sprite_part", nullptr, 8},
    {"draw_sprite_part_ext", nullptr, 12},
    {"draw_sprite_general", nullptr, 16},
    {"draw_sprite_tiled", nullptr, 4},
    {"draw_sprite_tiled_ext", nullptr, 8},
    {"shader_enable_corner_id", nullptr, 1},
    {"surface_create", nullptr, -1},
    {"surface_create_ext", nullptr, 3},
    {"surface_format_is_supported", nullptr, 1},
    {"surface_get_format", nullptr, 1},
    {"surface_resize", nullptr, 3},
    {"surface_free", nullptr, 1},
    {"surface_exists", nullptr, 1},
    {"surface_get_width", nullptr, 1},
    {"surface_get_height", nullptr, 1},
    {"surface_get_texture", nullptr, 1},
    {"surface_get_texture_depth", nullptr, 1},
    {"surface_get_target", nullptr, 0},
    {"surface_get_target_depth", nullptr, 0},
    {"surface_set_target", nullptr, -1},
    {"surface_get_target_ext", nullptr, 1},
    {"surface_set_target_ext", nullptr, 2},
    {"surface_reset_target", nullptr, 0},
    {"surface_depth_disable", nullptr, 1},
    {"surface_get_depth_disable", nullptr, 0},
    {"surface_has_depth", nullptr, 1},
    {"draw_surface", nullptr, 3},
    {"draw_surface_ext", nullptr, 8},
    {"draw_surface_stretched", nullptr, 5},
    {"draw_surface_stretched_ext", nullptr, 7},
    {"draw_surface_part", nullptr, 7},
    {"draw_surface_part_ext", nullptr, 11},
    {"draw_surface_general", nullptr, 15},
    {"draw_surface_tiled", nullptr, 3},
    {"draw_surface_tiled_ext", nullptr, 7},
    {"surface_save", nullptr, 2},
    {"surface_save_part", nullptr, 6},
    {"surface_getpixel", nullptr, 3},
    {"surface_getpixel_ext", nullptr, 3},
    {"surface_copy", nullptr, 4},
    {"surface_copy_part", nullptr, 8},
    {"skeleton_animation_set", nullptr, 1},
    {"skeleton_animation_get", nullptr, 0},
    {"skeleton_animation_mix", nullptr, 3},
    {"skeleton_animation_set_ext", nullptr, 2},
    {"skeleton_animation_get_ext", nullptr, 1},
    {"skeleton_animation_get_duration", nullptr, 1},
    {"skeleton_animation_get_frames", nullptr, 1},
    {"skeleton_animation_clear", nullptr, 1},
    {"skeleton_skin_set", nullptr, 2},
    {"skeleton_skin_get", nullptr, 2},
    {"skeleton_skin_create", nullptr, 2},
    {"skeleton_attachment_set", nullptr, 2},
    {"skeleton_attachment_get", nullptr, 2},
    {"skeleton_attachment_create", nullptr, 8},
    {"skeleton_attachment_create_colour", "skeleton_attachment_create_color", 10},
    {"skeleton_attachment_replace", nullptr, 8},
    {"skeleton_attachment_replace_colour", "skeleton_attachment_replace_color", 10},
    {"skeleton_attachment_destroy", nullptr, 1},
    {"skeleton_attachment_exists", nullptr, 1},
    {"skeleton_collision_draw_set", nullptr, 1},
    {"skeleton_bone_data_get", nullptr, 2},
    {"skeleton_bone_data_set", nullptr, 2},
    {"skeleton_bone_state_get", nullptr, 2},
    {"skeleton_bone_state_set", nullptr, 2},
    {"draw_skeleton", nullptr, 11},
    {"draw_skeleton_time", nullptr, 11},
    {"draw_skeleton_instance", nullptr, 4},
    {"draw_skeleton_collision", nullptr, 9},
    {"draw_enable_skeleton_blendmodes", nullptr, 1},
    {"draw_get_enable_skeleton_blendmodes", nullptr, 0},
    {"draw_enable_skeleton_blend_override", nullptr, 1},
    {"draw_get_enable_skeleton_blend_override", nullptr, 0},
    {"skeleton_animation_list", nullptr, 2},
    {"skeleton_skin_list", nullptr, 2},
    {"skeleton_bone_list", nullptr, 2},
    {"skeleton_slot_list", nullptr, 2},
    {"skeleton_slot_data", nullptr, 2},
    {"skeleton_slot_data_instance", nullptr, 1},
    {"skeleton_slot_colour_set", "skeleton_slot_color_set", 3},
    {"skeleton_slot_colour_get", "skeleton_slot_color_get", 1},
    {"skeleton_slot_alpha_get", nullptr, 1},
    {"skeleton_animation_get_frame", nullptr, 1},
    {"skeleton_animation_set_frame", nullptr, 2},
    {"skeleton_animation_is_looping", nullptr, 1},
    {"skeleton_animation_is_finished", nullptr, 1},
    {"skeleton_animation_get_position", nullptr, 1},
    {"skeleton_animation_set_position", nullptr, 2},
    {"skeleton_animation_get_event_frames", nullptr, 2},
    {"skeleton_get_minmax", nullptr, 0},
    {"skeleton_get_num_bounds", nullptr, 0},
    {"skeleton_get_bounds", nullptr, 1},
    {"skeleton_find_slot", nullptr, 3},
    {"draw_enable_swf_aa", nullptr, 1},
    {"draw_set_swf_aa_level", nullptr, 1},
    {"draw_get_swf_aa_level", nullptr, 0},
    {"draw_enable_svg_aa", nullptr, 1},
    {"draw_set_svg_aa_level", nullptr, 1},
    {"draw_get_svg_aa_level", nullptr, 0},
    {"vector_sprite_cache_limit", nullptr, 1},
    {"vector_sprite_cache_prune_fraction", nullptr, 1},
    {"vector_sprite_cache_prune_age", nullptr, 1},
    {"vector_sprite_cache_get_limit", nullptr, 0},
    {"vector_sprite_cache_get_prune_fraction", nullptr, 0},
    {"vector_sprite_cache_get_prune_age", nullptr, 0},
    {"vector_sprite_cache_get_used", nullptr, 0},
    {"vector_sprite_cache_get_max_used", nullptr, 0},
    {"vector_sprite_cache_get_oldest_entry_age", nullptr, 0},
    {"ref_create", nullptr, -1},
    {"dbg_view", nullptr, -1},
    {"dbg_section", nullptr, -1},
    {"dbg_slider", nullptr, -1},
    {"dbg_drop_down", nullptr, -1},
    {"dbg_watch", nullptr, -1},
    {"dbg_same_line", nullptr, 0},
    {"dbg_button", nullptr, -1},
    {"dbg_text_input", nullptr, -1},
    {"dbg_checkbox", nullptr, -1},
    {"dbg_colour", "dbg_color", -1},
    {"dbg_text", nullptr, 1},
    {"dbg_text_separator", nullptr, -1},
    {"dbg_sprite", nullptr, -1},
    {"dbg_view_delete", nullptr, 1},
    {"dbg_view_exists", nullptr, 1},
    {"dbg_section_delete", nullptr, 1},
    {"dbg_section_exists", nullptr, 1},
    {"dbg_slider_int", nullptr, -1},
    {"dbg_add_font_glyphs", nullptr, -1},
    {"dbg_sprite_button", nullptr, -1},
    {"dbg_set_view", nullptr, 1},
    {"dbg_set_section", nullptr, 1},
    {"dbg_control_delete", nullptr, 1},
    {"dbg_control_exists", nullptr, 1},
    {"dbg_get_gamepad_input", nullptr, 0},
    {"is_mouse_over_debug_overlay", nullptr, -1},
    {"is_keyboard_used_debug_overlay", nullptr, -1},
};
constexpr size_t kGraphicsRowCount = sizeof kGraphicsRows / sizeof kGraphicsRows[0];

// A row whose native is not built yet: the result stays as the caller set it
// and the first call says so on the console.
template <size_t Row> void F_NotBuilt(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    static bool said = false;
    if (said) return;
    said = true;
    g_MainConsole->Output("%s() is not available in this runtime\n", kGraphicsRows[Row].name);
}

template <size_t... Rows> constexpr auto NotBuiltNatives(std::index_sequence<Rows...>)
{
    return std::array<BuiltinFunction, sizeof...(Rows)>{F_NotBuilt<Rows>...};
}
constexpr auto kNotBuilt = NotBuiltNatives(std::make_index_sequence<kGraphicsRowCount>());

// The areas' own registration routines, gathered rather than registered.
void GatherAreaNatives(std::vector<BuiltinEntry>& out)
{
    Function_BeginCapture(&out);
    Display_AddFunctions();
    WindowOps_AddFunctions();
    ScreenRead_AddFunctions();
    Draw_AddFunctions();
    Camera_AddFunctions();
    Font_AddFunctions();
    SpriteDraw_AddFunctions();
    SpriteTexture_AddFunctions();
    SpriteInfo_AddFunctions();
    SurfaceDraw_AddFunctions();
    DrawShapes_AddFunctions();
    SurfaceBuiltins_AddFunctions();
    DisplaySettings_AddFunctions();
    Function_EndCapture();
}

// Rows that use an earlier row's native under their own argument count.
struct SharedNative {
    const char* name;
    const char* sharesWith;
};
constexpr SharedNative kSharedNatives[] = {{"skeleton_animation_get_ext", "skeleton_animation_get"}};

BuiltinFunction SharedNativeOf(const char* name)
{
    for (const SharedNative& s : kSharedNatives)
        if (std::strcmp(s.name, name) == 0) {
            const int32_t index = Function_FindBuiltin(s.sharesWith);
            if (index >= 0) return g_BuiltinTable[index].function;
        }
    return nullptr;
}

BuiltinEntry* FindGathered(std::vector<BuiltinEntry>& gathered, const char* name)
{
    if (name == nullptr) return nullptr;
    for (BuiltinEntry& e : gathered)
        if (e.name != nullptr && std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

} // namespace

void GraphicsTable_AddFunctions()
{
    VectorSpriteCache_Reset();
    std::vector<BuiltinEntry> gathered;
    GatherAreaNatives(gathered);
    for (size_t r = 0; r < kGraphicsRowCount; ++r) {
        const GraphicsRow& row = kGraphicsRows[r];
        BuiltinEntry* first = FindGathered(gathered, row.name);
        BuiltinEntry* second = FindGathered(gathered, row.alias);
        BuiltinFunction native = first != nullptr ? first->function : second != nullptr ? second->function : nullptr;
        if (native == nullptr) native = SharedNativeOf(row.name);
        if (native == nullptr) native = kNotBuilt[r];
        Function_Add(row.name, native, row.argumentCount, false);
        if (row.alias != nullptr) Function_Add(row.alias, native, row.argumentCount, false);
        if (first != nullptr) first->name = nullptr;
        if (second != nullptr) second->name = nullptr;
    }
    // The areas' other builtins (cameras, more fonts and display settings)
    // follow in their own order.
    for (const BuiltinEntry& e : gathered)
        if (e.name != nullptr) Function_Add(e.name, e.function, e.argumentCount, false);
}

bool GraphicsTable_IsNotBuilt(BuiltinFunction native)
{
    for (BuiltinFunction f : kNotBuilt)
        if (f == native) return true;
    return false;
}
