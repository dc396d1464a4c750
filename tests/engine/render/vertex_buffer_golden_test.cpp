// Golden pixels of vertex buffers on the gl backend under EGL: a buffer of a
// custom {position, colour, uv} format drawn through the batch and a frozen
// one drawn from its GPU buffer, both with a sprite's texture, into a surface
// whose pixels read back as the texture (the frozen half tinted red).
// Skipped, with the reason, where EGL cannot give an OpenGL 3.3 core context.
#include <cstdlib>
#include <vector>

#include "engine/script/builtin_call.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "instances/camera.h"
#include "render/builtin_shaders.h"
#include "render/render_targets.h"
#include "render/sprite_draw_builtins.h"
#include "render/surfaces.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format_builtins.h"
#include "render/vertex_formats.h"
#include "render_fixture.h"
#include "support/script_runtime.h"

namespace {

class VertexBufferGolden : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        ScriptTest_StartGlobalObject();
        Gpu_SetBackend(Gpu_GL());
        ASSERT_TRUE(GR_D3D_CreateDevice()) << RenderCapture::Console();
        VertexBuilder_CreateDeviceObjects();
        GR_UpdateMaxTextureSize();
        GR_WhiteTexture_Create();
        RenderStateManager::SetDefaults();
        StateManager_SetDefaults();
        GR_SetTextureInterpolation(false);
        RenderStateManager::ApplyAll();
        VertexBuffers_FreeAll();
        VertexFormat_FreeAll();
        savedCount = g_SpriteCount;
        savedItems = g_SpriteItems;
        started = true;
    }
    void TearDown() override
    {
        if (started) {
            g_SpriteCount = savedCount;
            g_SpriteItems = savedItems;
            VertexBuffers_FreeAll();
            VertexFormat_FreeAll();
            GR_Surface_Reset();
            GR_TargetStack_Reset();
            GR_TextureStages_Reset();
            TextureTable_Clear();
            while (GR_Texture_First() != nullptr) GR_Texture_Free(GR_Texture_First());
            g_CameraManager.FreeAll();
            VertexBuilder_Reset();
            BuiltinShaders_Release();
        }
        RenderTest::TearDown();
    }
    static void Tables()
    {
        VertexBuilder_AddFunctions();
        VertexFormat_Register();
    }
    static TestOwned Call(const char* name, const std::vector<TestOwned>& args = {})
    {
        return TestCallBuiltin(Tables, name, args);
    }
    // A quad from (x0, 0) to (x0 + 16, 16) as two triangles, the whole texture across it.
    static void Quad(const TestOwned& vb, float x0, double colour)
    {
        const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            Call("vertex_position", {vb, TestNum(x0 + c[0] * 16), TestNum(c[1] * 16)});
            Call("vertex_colour", {vb, TestNum(colour), TestNum(1)});
            Call("vertex_texcoord", {vb, TestNum(c[0]), TestNum(c[1])});
        }
    }

    bool started = false;
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
};

TEST_F(VertexBufferGolden, FrozenAndUnfrozenBuffersDrawASpritesTexture)
{
    // A 16 x 16 page, and a sprite whose one frame is all of it.
    std::vector<uint8_t> page(16 * 16 * 4);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            uint8_t* p = &page[(size_t(y) * 16 + size_t(x)) * 4];
            p[0] = uint8_t(x * 16), p[1] = uint8_t(y * 16), p[2] = uint8_t(255 - x * 8), p[3] = 255;
        }
    const int32_t textureIndex = GR_Texture_CreateFromRaw(16, 16, page.data(), uint32_t(page.size()), kTexRGBA8, 0);
    ASSERT_GE(textureIndex, 0);
    TexturePageEntry entry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, int16_t(textureIndex)};
    CSprite sprite;
    sprite.name = "spr_page";
    sprite.frameCount = 1;
    sprite.width = sprite.height = 16;
    sprite.frames = {&entry};
    CSprite* table[1] = {&sprite};
    g_SpriteItems = table;
    g_SpriteCount = 1;
    TestOwned texture;
    Sprite_GetTexture(&texture.v, 0, 0);
    ASSERT_EQ(texture.v.ptr, &entry);

    Call("vertex_format_begin");
    Call("vertex_format_add_position");
    Call("vertex_format_add_colour");
    Call("vertex_format_add_texcoord");
    const TestOwned format = Call("vertex_format_end");
    const TestOwned plain = Call("vertex_create_buffer");
    const TestOwned frozen = Call("vertex_create_buffer");
    Call("vertex_begin", {plain, format});
    Quad(plain, 0, 0xFFFFFF);
    Call("vertex_end", {plain});
    Call("vertex_begin", {frozen, format});
    Quad(frozen, 16, 0x0000FF); // red: the texture's green and blue go
    Call("vertex_end", {frozen});
    ASSERT_EQ(Call("vertex_freeze", {frozen}).v.real, 0);

    const int32_t surface = GR_Surface_Create(32, 16, -1, kSurfaceRGBA8);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(GR_Surface_SetTarget(0, surface, -1));
    Call("vertex_submit", {plain, TestNum(kPrimitiveTriangleList), texture});
    Call("vertex_submit", {frozen, TestNum(kPrimitiveTriangleList), texture});
    ASSERT_TRUE(GR_Surface_ResetTarget());
    int32_t w = 0, h = 0;
    std::vector<uint8_t> drawn;
    ASSERT_TRUE(GR_Surface_ReadPixels(surface, &w, &h, &drawn));
    ASSERT_EQ(drawn.size(), size_t(32 * 16 * 4));

    int32_t worst = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const uint8_t* texel = &page[(size_t(y) * 16 + size_t(x % 16)) * 4];
            const uint8_t want[4] = {texel[0], uint8_t(x < 16 ? texel[1] : 0), uint8_t(x < 16 ? texel[2] : 0), 255};
            const uint8_t* got = &drawn[(size_t(y) * 32 + size_t(x)) * 4];
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int32_t(got[c]) - int32_t(want[c])));
        }
    EXPECT_LE(worst, 2) << "(0,0) " << int(drawn[0]) << " " << int(drawn[1]) << " " << int(drawn[2]) << "; (16,0) "
                        << int(drawn[64]) << " " << int(drawn[65]) << " " << int(drawn[66]);
}

} // namespace
