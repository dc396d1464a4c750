// State objects made lazily from the sent states, and the constant buffers of
// the built-in shaders, on the recording backend.
#include <cstring>

#include "render_fixture.h"

namespace {

class StateObjectsTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ASSERT_TRUE(GR_D3D_CreateDevice());
        StateManager_SetDefaults();
        RenderStateManager::ApplyAll();
        StateManager_Apply(true);
        Recorder().ClearLog();
    }
};

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

template <typename T> T Read(const uint8_t* bytes, size_t offset)
{
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

TEST_F(StateObjectsTest, OnlyChangedObjectsAreRemadeWithTheirMappedValues)
{
    RenderStateManager::SetRenderState(34, 9); // destination colour as an alpha factor: destination alpha
    RenderStateManager::SetRenderState(36, 1); // reverse subtract
    RenderStateManager::SetRenderState(6, 13); // no such factor: zero
    RenderStateManager::ApplyDirty();
    StateManager_Apply(true);
    EXPECT_TRUE(Logged("CreateBlendState enable 1 colour 1 6 3 alpha 7 6 1 mask 15"));
    EXPECT_EQ(CountLines("CreateDepthStencilState"), 0);
    EXPECT_EQ(CountLines("CreateRasterizerState"), 0);

    Recorder().ClearLog();
    RenderStateManager::SetRenderState(8, 2);
    RenderStateManager::SetRenderState(2, 1);
    RenderStateManager::SetRenderState(9, 12); // unknown comparison: always
    RenderStateManager::ApplyDirty();
    StateManager_Apply(true);
    EXPECT_TRUE(Logged("CreateRasterizerState wireframe 1 cull 2 frontcw 1 scissor 1"));
    EXPECT_TRUE(Logged("CreateDepthStencilState depth 0 write 1 func 8 stencil 0 masks 255 255 ops 1 1 1 func 8"));
    EXPECT_EQ(CountLines("CreateBlendState"), 0);
}

TEST_F(StateObjectsTest, SamplerIsMadeOnlyForABoundStage)
{
    RenderStateManager::SetSamplerState(1, 2, 0);
    RenderStateManager::ApplyDirty();
    StateManager_Apply(true);
    EXPECT_EQ(CountLines("CreateSamplerState"), 0);
    StateManager_SetStageBound(1, true);
    StateManager_Apply(true);
    EXPECT_EQ(CountLines("CreateSamplerState"), 1);
    EXPECT_TRUE(Logged("SetSamplers 0 2"));
    EXPECT_EQ(CountLines("CreateSamplerState min 1 mag 1 mip 1 aniso 0 wrap 1 0"), 1);
}

TEST_F(StateObjectsTest, UserShaderDrawLeavesTheConstantBuffersForTheNextFixedDraw)
{
    RenderStateManager::SetRenderState(13, 1);
    RenderStateManager::ApplyDirty();
    StateManager_Apply(false);
    EXPECT_EQ(CountLines("SetConstantBuffer"), 0);
    EXPECT_EQ(StateManager_DirtyFlags(), kStateDirtyPixelMaterial | kStateDirtyVertexMaterial);
    StateManager_Apply(true);
    EXPECT_EQ(CountLines("SetConstantBuffer vertex 1"), 1);
    EXPECT_EQ(CountLines("SetConstantBuffer pixel 0"), 1);
    EXPECT_EQ(StateManager_DirtyFlags(), 0u);
}

TEST_F(StateObjectsTest, MaterialBuffersCarryFogAndAlphaTest)
{
    RenderStateManager::SetRenderState(13, 1);
    RenderStateManager::SetRenderState(17, FloatBits(100.0f));
    RenderStateManager::SetRenderState(18, FloatBits(100.0f));
    RenderStateManager::SetRenderState(15, 0x0080FF);
    RenderStateManager::SetRenderState(5, 1);
    RenderStateManager::SetRenderState(10, 128);
    RenderStateManager::ApplyDirty();
    uint8_t vs[kVertexMaterialSize];
    StateManager_PackVertexMaterial(vs);
    EXPECT_EQ(Read<int32_t>(vs, 0), 0); // lighting off by default
    EXPECT_EQ(Read<int32_t>(vs, 4), 1);
    EXPECT_EQ(Read<float>(vs, 8), 100.0f);
    EXPECT_EQ(Read<float>(vs, 12), 1.0f); // an empty fog range
    RenderStateManager::SetRenderState(18, FloatBits(300.0f));
    RenderStateManager::ApplyDirty();
    StateManager_PackVertexMaterial(vs);
    EXPECT_FLOAT_EQ(Read<float>(vs, 12), 1.0f / 200.0f);
    uint8_t ps[kPixelMaterialSize];
    StateManager_PackPixelMaterial(ps);
    EXPECT_EQ(Read<int32_t>(ps, 0), 1);
    EXPECT_EQ(Read<float>(ps, 4), 1.0f);
    EXPECT_FLOAT_EQ(Read<float>(ps, 8), 128.0f / 255.0f);
    EXPECT_EQ(Read<float>(ps, 12), 0.0f);
    EXPECT_EQ(Read<int32_t>(ps, 16), 1);
    EXPECT_FLOAT_EQ(Read<float>(ps, 20), 128.0f / 255.0f);
}

TEST_F(StateObjectsTest, LightsGoIntoTheSlotOfTheirKind)
{
    StateManager_SetPointLight(3, 1, 2, 3, 50, 0xFF0000);
    StateManager_EnableLight(3, true);
    StateManager_SetDirectionalLight(9, 0, 0, 1, 0xFFFFFF); // ignored
    StateManager_SetAmbient(0x00FF00);
    uint8_t bytes[kLightingBufferSize];
    StateManager_PackLighting(bytes);
    EXPECT_EQ(Read<float>(bytes, 4), 1.0f); // ambient green
    EXPECT_EQ(Read<float>(bytes, 12), 1.0f);
    const size_t point = 272 + 3 * 32;
    EXPECT_EQ(Read<float>(bytes, point + 0), 1.0f);
    EXPECT_EQ(Read<float>(bytes, point + 12), 50.0f);
    EXPECT_EQ(Read<float>(bytes, point + 24), 1.0f); // blue
    const size_t directional = 16 + 3 * 32;          // the other array's slot 3: nothing
    const float none[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes + directional, none, 32), 0);
    StateManager_EnableLight(3, false);
    StateManager_PackLighting(bytes);
    EXPECT_EQ(std::memcmp(bytes + point, none, 32), 0);
}

TEST_F(StateObjectsTest, BuiltinShadersAreGLSLForEveryPair)
{
    for (BuiltinShader pair :
         {BuiltinShader::Colour, BuiltinShader::Textured, BuiltinShader::Unlit, BuiltinShader::Lit}) {
        for (GpuStage stage : {GpuStage::Vertex, GpuStage::Pixel}) {
            const std::string code = BuiltinShaders_Code(pair, stage);
            EXPECT_EQ(code.rfind("GLSL#version 330 core", 0), 0u);
        }
    }
    EXPECT_EQ(BuiltinShaders_FormatId(BuiltinShader::Textured), 24);
    ASSERT_TRUE(BuiltinShaders_Create());
    EXPECT_EQ(BuiltinShaders_Get(BuiltinShader::Lit).inputLayout, BuiltinShaders_Get(BuiltinShader::Unlit).inputLayout);
    BuiltinShaders_Release();
    EXPECT_EQ(BuiltinShaders_Get(BuiltinShader::Colour).vertexShader, 0u);
}

} // namespace
