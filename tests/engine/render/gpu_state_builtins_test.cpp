// The gpu_* builtins over the render-state manager: setters and getters with
// their messages, blend presets and equations, fog, colour writes, sampler
// rows under both names, the scissor, the state map round trip and the lights.
#include "render/gpu_state_builtins.h"

#include <string>
#include <vector>

#include "data/ds_handles.h"
#include "data/ds_map.h"
#include "engine/script/builtin_call.h"
#include "render/display.h"
#include "render/render_states.h"
#include "render/texture_stages.h"
#include "render_fixture.h"
#include "script/object.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"

namespace {

class GpuStateBuiltins : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ScriptTest_StartGlobalObject();
        ASSERT_TRUE(GR_D3D_CreateDevice());
        GpuLights_Reset();
    }
    void TearDown() override
    {
        RenderStateManager::SetDefaults();
        GR_Projection.spriteCulling = true;
        RenderTest::TearDown();
    }
    static TestOwned Call(const char* name, const std::vector<TestOwned>& args = {})
    {
        return TestCallBuiltin(Gpu_AddFunctions, name, args);
    }
    static double Num(const char* name, const std::vector<TestOwned>& args = {}) { return Call(name, args).v.real; }
    static std::string Raised(const char* name, const std::vector<TestOwned>& args = {})
    {
        return ScriptTest_RaisedBy([&] { Call(name, args); });
    }
    static std::vector<double> Reals(const TestOwned& array)
    {
        std::vector<double> out;
        if (array.v.Kind() != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < array.v.arr->Length(); ++i) out.push_back(array.v.arr->ElementAt(i)->real);
        return out;
    }
};

TEST_F(GpuStateBuiltins, SettersWriteTheirStateAndGettersReadItBack)
{
    struct Case {
        const char* setter;
        const char* getter;
        double value, expected;
        int32_t state;
    } cases[] = {
        {"gpu_set_blendenable", "gpu_get_blendenable", 5, 1, 12},
        {"gpu_set_ztestenable", "gpu_get_ztestenable", 1, 1, 1},
        {"gpu_set_zwriteenable", "gpu_get_zwriteenable", 0, 0, 4},
        {"gpu_set_zfunc", "gpu_get_zfunc", 42, 42, 9}, // unchecked
        {"gpu_set_cullmode", "gpu_get_cullmode", 2, 2, 8},
        {"gpu_set_alphatestenable", "gpu_get_alphatestenable", 1, 1, 5},
        {"gpu_set_alphatestref", "gpu_get_alphatestref", 128, 128, 10},
        {"gpu_set_stencil_enable", "gpu_get_stencil_enable", 1, 1, 25},
        {"gpu_set_stencil_func", "gpu_get_stencil_func", 3, 3, 29},
        {"gpu_set_stencil_ref", "gpu_get_stencil_ref", 9, 9, 30},
        {"gpu_set_stencil_read_mask", "gpu_get_stencil_read_mask", 15, 15, 31},
        {"gpu_set_stencil_write_mask", "gpu_get_stencil_write_mask", 7, 7, 32},
        {"gpu_set_stencil_fail", "gpu_get_stencil_fail", 2, 2, 26},
        {"gpu_set_stencil_depth_fail", "gpu_get_stencil_depth_fail", 4, 4, 27},
        {"gpu_set_stencil_pass", "gpu_get_stencil_pass", 8, 8, 28},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Num(c.setter, {TestNum(c.value)}), -1) << c.setter;
        EXPECT_EQ(Num(c.getter), c.expected) << c.getter;
        EXPECT_EQ(RenderStateManager::GetRenderState(c.state), uint32_t(c.value)) << c.setter;
    }
    EXPECT_EQ(Raised("gpu_set_stencil_func", {TestNum(9)}),
              "Invalid argument cmp_func - should be one of the cmpfunc_* constants");
    EXPECT_EQ(Raised("gpu_set_stencil_pass", {TestNum(0)}),
              "Invalid argument stencil_op - should be one of the stencilop_* constants");
    EXPECT_EQ(RenderStateManager::GetRenderState(29), 3u);
    EXPECT_EQ(Raised("gpu_set_zfunc"), "gpu_set_zfunc() - should be passed a single parameter");
    EXPECT_EQ(Raised("gpu_get_cullmode", {TestNum(1)}), "gpu_get_cullmode() - shouldn't take any arguments");
    EXPECT_EQ(Raised("gpu_set_alphatestref", {TestNum(1), TestNum(2)}),
              "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)");

    Call("gpu_set_depth", {TestNum(-250.5)});
    EXPECT_EQ(Num("gpu_get_depth"), -250.5);
    EXPECT_EQ(GR_DrawDepth, -250.5f);
    Call("gpu_set_sprite_cull", {TestNum(0)});
    EXPECT_EQ(Num("gpu_get_sprite_cull"), 0);
    EXPECT_FALSE(GR_Projection.spriteCulling);
}

TEST_F(GpuStateBuiltins, BlendPresetsFactorsAndEquations)
{
    Call("gpu_set_blendmode", {TestNum(5)});
    EXPECT_EQ(Num("gpu_get_blendmode"), 1);
    EXPECT_EQ(Num("gpu_get_blendequation"), 5); // subtract
    Call("gpu_set_blendmode", {TestNum(4)});
    EXPECT_EQ(Num("gpu_get_blendmode"), -1);
    EXPECT_EQ(RenderStateManager::GetRenderState(36), 3u); // min
    Call("gpu_set_blendmode", {TestNum(3)});
    EXPECT_EQ(Num("gpu_get_blendmode"), 3);
    Call("gpu_set_blendmode", {TestNum(99)});
    EXPECT_EQ(Num("gpu_get_blendmode"), 0);

    Call("gpu_set_blendequation", {TestNum(4)});
    Call("gpu_set_blendmode_ext", {TestNum(5), TestNum(6)});
    EXPECT_EQ(Num("gpu_get_blendmode"), 0);
    EXPECT_EQ(Num("gpu_get_blendequation"), 4); // the operations kept
    Call("gpu_set_blendmode_ext", {TestArrayOf({TestNum(2), TestNum(3), TestNum(9)})});
    EXPECT_EQ(Reals(Call("gpu_get_blendmode_ext")), (std::vector<double>{2, 3}));
    Call("gpu_set_blendmode_ext_sepalpha", {TestNum(5), TestNum(6), TestNum(2), TestNum(1)});
    EXPECT_EQ(Reals(Call("gpu_get_blendmode_ext_sepalpha")), (std::vector<double>{5, 6, 2, 1}));
    EXPECT_EQ(RenderStateManager::GetRenderState(33), 1u);
    EXPECT_EQ(Num("gpu_get_blendmode"), -1); // colour and alpha differ
    EXPECT_EQ(Num("gpu_get_blendmode_srcalpha"), 2);
    EXPECT_EQ(Num("gpu_get_blendmode_destalpha"), 1);

    Call("gpu_set_blendequation", {TestNum(2)});
    EXPECT_EQ(Num("gpu_get_blendequation"), 2);
    Call("gpu_set_blendequation", {TestNum(7)});
    EXPECT_EQ(Num("gpu_get_blendequation"), 1);
    EXPECT_EQ(RenderStateManager::GetRenderState(36), 0u);
    Call("gpu_set_blendequation_sepalpha", {TestNum(3), TestNum(5)});
    EXPECT_EQ(Reals(Call("gpu_get_blendequation_sepalpha")), (std::vector<double>{3, 5}));

    struct Case {
        const char* name;
        std::vector<TestOwned> args;
        const char* message;
    } refused[] = {
        {"gpu_set_blendmode_ext",
         {TestNum(1), TestNum(2), TestNum(3)},
         "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext", {TestNum(1)}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext_sepalpha",
         {TestArrayOf({TestNum(1), TestNum(2), TestNum(3)})},
         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_blendequation_sepalpha", {TestNum(1)}, "gpu_set_blendequation() - should be passed two parameters"},
    };
    for (const Case& c : refused) EXPECT_EQ(Raised(c.name, c.args), c.message) << c.name;
}

TEST_F(GpuStateBuiltins, FogColourWritesAndTheScissor)
{
    Call("gpu_set_fog", {TestNum(1), TestNum(255), TestNum(10), TestNum(20)});
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{1, 4278190335.0, 10, 20}));
    // Disabling leaves the colour, start and end alone.
    Call("gpu_set_fog", {TestArrayOf({TestNum(0), TestNum(0xFF00), TestNum(0), TestNum(100)})});
    EXPECT_EQ(Reals(Call("gpu_get_fog")), (std::vector<double>{0, 4278190335.0, 10, 20}));
    EXPECT_EQ(Raised("gpu_set_fog", {TestNum(1), TestNum(2)}),
              "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))");

    Call("gpu_set_colourwriteenable", {TestNum(1), TestNum(0), TestNum(1), TestNum(0)});
    EXPECT_EQ(RenderStateManager::GetRenderState(24), 5u);
    Call("gpu_set_colorwriteenable", {TestArrayOf({TestNum(0), TestNum(1), TestNum(0), TestNum(1)})});
    EXPECT_EQ(Reals(Call("gpu_get_colourwriteenable")), (std::vector<double>{0, 1, 0, 1}));
    EXPECT_EQ(Raised("gpu_get_colorwriteenable", {TestNum(0)}),
              "gpu_get_colorwriteenable_r() - shouldn't take any arguments");

    Call("gpu_set_scissor", {TestNum(4), TestNum(5), TestNum(60), TestNum(70)});
    TestOwned box = Call("gpu_get_scissor");
    ASSERT_EQ(box.v.Kind(), VALUE_OBJECT);
    EXPECT_EQ(DVObjectBase_FindMemberByName(box.v.obj, "w")->real, 60);
    DVObjectBase_FindMemberByName(box.v.obj, "x")->real = 1;
    Call("gpu_set_scissor", {box});
    int32_t x = 0, y = 0, w = 0, h = 0;
    GR_GetScissor(&x, &y, &w, &h);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(h, 70);
    // A struct without "h" sets nothing.
    TestOwned partial;
    DVObjectBase* object = DVObjectBase_AllocStruct(4, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue_InitObject(&partial.v, object);
    Struct_InitGeneric(&partial.v);
    object->AddRealByName("x", 30);
    object->AddRealByName("y", 30);
    object->AddRealByName("w", 30);
    Call("gpu_set_scissor", {partial});
    GR_GetScissor(&x, &y, &w, &h);
    EXPECT_EQ(x, 1);
}

TEST_F(GpuStateBuiltins, SamplerRowsAnswerUnderBothNames)
{
    Call("gpu_set_texfilter", {TestNum(1)});
    EXPECT_EQ(Num("gpu_get_tex_filter"), 1);
    EXPECT_EQ(RenderStateManager::GetSamplerState(7, 1), 1u);
    Call("gpu_set_tex_filter_ext", {TestNum(3), TestNum(0)});
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {TestNum(3)}), 0);
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {TestNum(2)}), 1);
    Call("gpu_set_tex_filter_ext", {TestNum(9), TestNum(0)}); // no such stage: nothing
    EXPECT_EQ(Num("gpu_get_texfilter_ext", {TestNum(9)}), 0);

    Call("gpu_set_tex_repeat", {TestNum(0)});
    EXPECT_EQ(RenderStateManager::GetSamplerState(0, 3), 1u); // clamp
    EXPECT_EQ(Num("gpu_get_texrepeat"), 0);
    Call("gpu_set_texrepeat_ext", {TestNum(1), TestNum(1)});
    EXPECT_EQ(Num("gpu_get_tex_repeat_ext", {TestNum(1)}), 1);

    Call("gpu_set_tex_mip_bias", {TestNum(-0.5)});
    EXPECT_EQ(Num("gpu_get_tex_mip_bias_ext", {TestNum(6)}), -0.5);
    EXPECT_EQ(Num("gpu_get_tex_mip_bias_ext", {TestNum(8)}), -1); // the initial result
    Call("gpu_set_tex_max_mip_ext", {TestNum(2), TestNum(4)});
    EXPECT_EQ(Num("gpu_get_tex_max_mip_ext", {TestNum(2)}), 4);
    Call("gpu_set_tex_mip_enable", {TestNum(1)});
    EXPECT_EQ(Num("gpu_get_tex_mip_enable"), 1);

    Call("gpu_set_tex_max_aniso", {TestNum(8)});
    CapturedStdOut out;
    Call("gpu_set_tex_max_aniso", {TestNum(0)});
    Call("gpu_set_tex_max_aniso_ext", {TestNum(99), TestNum(17)});
    EXPECT_EQ(out.Text(), "gpu_set_tex_max_aniso() - value must be between 1 and 16\n"
                          "gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
    EXPECT_EQ(Num("gpu_get_tex_max_aniso"), 8);
    EXPECT_EQ(Raised("gpu_get_tex_mip_filter_ext"),
              "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index");
}

TEST_F(GpuStateBuiltins, AStateMapHoldsEveryKeyAndRestoresThem)
{
    const TestOwned saved = Call("gpu_get_state");
    ASSERT_EQ(saved.v.Kind(), VALUE_REF);
    const int32_t index = int32_t(uint32_t(saved.v.bits));
    std::vector<uint32_t> render, sampler;
    auto snapshot = [&] {
        render.clear();
        sampler.clear();
        for (int32_t s = 0; s < kRenderStateCount; ++s) render.push_back(RenderStateManager::GetRenderState(s));
        for (int32_t st = 0; st < kSamplerStageCount; ++st)
            for (int32_t s = 0; s < kSamplerStateCount; ++s)
                sampler.push_back(RenderStateManager::GetSamplerState(st, s));
    };
    {
        DsMutexLock lock;
        const CDS_Map* map = DS_GetMap(index);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Size(), 106);
        for (const char* key : {"magfilter0", "magfilter7", "mipbias3", "stencilpass", "fogstart", "maxaniso5"}) {
            RValue k;
            RValue_InitStringCopy(&k, key);
            EXPECT_NE(map->Find(&k), nullptr) << key;
            RValue_Free(&k);
        }
    }
    Call("gpu_set_fog", {TestNum(1), TestNum(0x123456), TestNum(2.5), TestNum(99)});
    Call("gpu_set_blendmode_ext_sepalpha", {TestNum(1), TestNum(2), TestNum(3), TestNum(4)});
    Call("gpu_set_colorwriteenable", {TestNum(0), TestNum(0), TestNum(0), TestNum(1)});
    Call("gpu_set_tex_mip_bias_ext", {TestNum(5), TestNum(1.25)});
    Call("gpu_set_tex_max_aniso", {TestNum(16)});
    Call("gpu_set_stencil_func", {TestNum(2)});
    Call("gpu_set_texrepeat", {TestNum(0)});
    Call("gpu_set_state", {saved});
    snapshot();
    const std::vector<uint32_t> restored = sampler, restoredRender = render;
    RenderStateManager::SetDefaults();
    snapshot();
    EXPECT_EQ(restored, sampler);
    // The render states the map holds are back (36 and 37 are not keys).
    for (int32_t s : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 17, 18, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35})
        EXPECT_EQ(restoredRender[size_t(s)], render[size_t(s)]) << s;

    EXPECT_EQ(Raised("gpu_set_state", {TestNum(9999)}), "gpu_set_state() - ds_map index is invalid");
    EXPECT_EQ(Raised("gpu_set_state"), "gpu_set_state() - wrong number of arguments - should take ds_map");
    DestroyDsMap(index, true);
}

TEST_F(GpuStateBuiltins, LightsKeepTheirTableAndReadBack)
{
    EXPECT_EQ(Num("draw_light_get_ambient"), 4278190080.0);
    Call("draw_light_define_direction", {TestNum(0), TestNum(0), TestNum(0), TestNum(2), TestNum(0x00FF80)});
    Call("draw_light_enable", {TestNum(0), TestNum(1)});
    EXPECT_EQ(Reals(Call("draw_light_get", {TestNum(0)})),
              (std::vector<double>{1, 0, 0, 0, 1, 1, double(0xFF00FF80u)}));
    // Redefined as a point light: position and range, still on.
    Call("draw_light_define_point", {TestNum(0), TestNum(1), TestNum(2), TestNum(3), TestNum(40), TestNum(0xFF)});
    EXPECT_EQ(Reals(Call("draw_light_get", {TestNum(0)})), (std::vector<double>{1, 1, 1, 2, 3, 40, 4278190335.0}));
    Call("draw_set_lighting", {TestNum(1)});
    EXPECT_EQ(Num("draw_get_lighting"), 1);
    EXPECT_EQ(Raised("draw_light_get", {TestNum(8)}), "draw_light_get() - light index out of range");
    EXPECT_EQ(Raised("draw_light_enable", {TestNum(-1), TestNum(1)}),
              "Light index out of range - must be between 0 and 7 (inclusive)");
}

} // namespace
