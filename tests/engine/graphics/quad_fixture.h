// A recording renderer with a 64 x 32 texture page, a 640 x 480 default view,
// the draw state at its start values and every submitted batch captured.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/texture_fixture.h"
#include "graphics/graphics_assets.h"
#include "platform/console.h"
#include "instances/camera.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/matrices.h"

struct CapturedBatch {
    int32_t kind;
    GRTexture* texture;
    std::vector<BatchVertex24> vertices;
};

class QuadTest : public TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        Batches().clear();
        Messages().clear();
        VertexBuilder_SetSink(
            [](int32_t kind, GRTexture* texture, uint32_t format, const uint8_t* bytes, int32_t count) {
                if (format != kFormatTextured) return;
                CapturedBatch b{kind, texture, std::vector<BatchVertex24>(size_t(count))};
                std::memcpy(b.vertices.data(), bytes, size_t(count) * sizeof(BatchVertex24));
                Batches().push_back(std::move(b));
            });
        Console_SetCallback([](const char* text) { Messages() += text; });
        Draw_ResetState();
        GR_DrawDepth = 0;
        GR_Projection.spriteCulling = true;
        g_CameraManager.activeCamera = nullptr;
        GR_Matrix_Set(MatrixKind::World, Mat4{});
        GR_SetDefaultView(0, 0, 640, 480, 0);
        std::vector<uint8_t> pixels(64 * 32 * 4, 0xFF);
        page = GR_Texture_CreateEntry(64, 32, pixels.data(), uint32_t(pixels.size()), kTexRGBA8, 0);
        ASSERT_GE(page, 0);
    }

    void TearDown() override
    {
        VertexBuilder_SetSink(nullptr);
        Console_SetCallback(nullptr);
        Draw_ResetState();
        GR_Projection.spriteCulling = true;
        g_CameraManager.activeCamera = nullptr;
        TextureTest::TearDown();
    }

    static std::vector<CapturedBatch>& Batches()
    {
        static std::vector<CapturedBatch> batches;
        return batches;
    }
    static std::string& Messages()
    {
        static std::string text;
        return text;
    }

    // Everything drawn so far, submitted.
    static std::vector<BatchVertex24> Drawn()
    {
        VertexBuilder_Flush();
        std::vector<BatchVertex24> all;
        for (const CapturedBatch& b : Batches()) all.insert(all.end(), b.vertices.begin(), b.vertices.end());
        return all;
    }

    // An image of the page: source rectangle (sx, sy, sw, sh) shown at (tx, ty)
    // with size (tw, th) in a frame of bw x bh.
    TexturePageEntry Entry(int16_t sx, int16_t sy, int16_t sw, int16_t sh, int16_t tx, int16_t ty, int16_t tw,
                           int16_t th, int16_t bw, int16_t bh) const
    {
        return TexturePageEntry{sx, sy, sw, sh, tx, ty, tw, th, bw, bh, int16_t(page)};
    }

    static void ExpectVertex(const BatchVertex24& v, float x, float y, float u, float vv)
    {
        EXPECT_NEAR(v.x, x, 1e-3f);
        EXPECT_NEAR(v.y, y, 1e-3f);
        EXPECT_NEAR(v.u, u, 1e-5f);
        EXPECT_NEAR(v.v, vv, 1e-5f);
    }

    int32_t page = -1;
};
