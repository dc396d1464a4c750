// The game's older drawing switches on its booted data: each sets the GPU
// state that the gpu_get_* builtins read back, and the start-up state of the
// older 3D mode holds a real vertex buffer.
#include <gtest/gtest.h>

#include <vector>

#include "game_boot.h"
#include "render/vertex_buffers.h"
#include "script/array.h"

namespace {

std::vector<double> GpuCompatReals(const krs::Value& v)
{
    std::vector<double> out;
    if (v.Kind() != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < v.raw.arr->Length(); ++i) out.push_back(v.raw.arr->ElementAt(i)->real);
    return out;
}

TEST(GameGpuCompat, DrawingSwitchesReadBackThroughTheGpuGetters)
{
    ASSERT_TRUE(Game_RunBooted([] {
        Game_Call("texture_set_interpolation", {1.0});
        EXPECT_EQ(Game_Builtin("gpu_get_texfilter").Real(), 1);
        Game_Call("texture_set_interpolation", {0.0});
        EXPECT_EQ(Game_Builtin("gpu_get_tex_filter_ext", {5.0}).Real(), 0);

        Game_Call("draw_set_color_write_enable", {1.0, 0.0, 1.0, 0.0});
        EXPECT_EQ(GpuCompatReals(Game_Builtin("gpu_get_colorwriteenable")), (std::vector<double>{1, 0, 1, 0}));
        Game_Call("draw_set_color_write_enable", {1.0, 1.0, 1.0, 1.0});

        Game_Call("draw_enable_alphablend", {0.0});
        EXPECT_EQ(Game_Builtin("gpu_get_blendenable").Real(), 0);
        Game_Call("draw_enable_alphablend", {1.0});
        EXPECT_EQ(Game_Builtin("gpu_get_blendenable").Real(), 1);

        const krs::Value buffer = Game_Global("__d3dPrimBuffer");
        ASSERT_EQ(buffer.Kind(), VALUE_REF);
        EXPECT_EQ(Game_Builtin("vertex_buffer_exists", {buffer}).Real(), 1);
        EXPECT_EQ(Game_Builtin("vertex_get_buffer_size", {buffer}).Real(), 32768);
    }));
}

} // namespace
