// A recording device with the batch's device objects and the white texture,
// and every texture, surface and stack emptied again afterwards.
#pragma once

#include "graphics/texture_table.h"
#include "render/render_targets.h"
#include "render/surfaces.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "render_fixture.h"
#include "support/script_runtime.h"

class TextureTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ScriptTest_ThrowErrors();
        ResetTextures();
        ASSERT_TRUE(GR_D3D_CreateDevice());
        VertexBuilder_CreateDeviceObjects();
        GR_UpdateMaxTextureSize();
        GR_WhiteTexture_Create();
    }

    void TearDown() override
    {
        ResetTextures();
        VertexBuilder_Reset();
        RenderTest::TearDown();
    }

    static void ResetTextures()
    {
        GR_TargetStack_Reset();
        GR_Surface_Reset();
        TextureTable_Clear();
        while (GR_Texture_First() != nullptr) GR_Texture_Free(GR_Texture_First());
        GR_TextureStages_Reset();
        GR_SetMultisampleLevel(0);
    }

    // An R8G8B8A8 texture whose texel (x, y) is {x, y, x ^ y, 255}.
    static GRTexture* Pattern(int32_t w, int32_t h)
    {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = 255;
            }
        return GR_Texture_CreateFromPixels(px.data(), uint32_t(px.size()), w, h, nullptr, kTexRGBA8, 0);
    }
};
