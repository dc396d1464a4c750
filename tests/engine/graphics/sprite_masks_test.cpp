// Boxes and run-time masks of a sprite made at run time (frame entries of its
// own, frame pixels on the CPU): the bbox modes, shape masks, tolerance,
// shared masks, the cropped entries, and vector masks from run-length streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/texture_fixture.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"

namespace {

struct Dot {
    int32_t x, y;
    uint32_t alpha;
};

// A w x h bitmap sprite of `frames.size()` frames, each frame's entry its own
// and its pixels given as dots.
std::unique_ptr<CSprite> RuntimeSprite(int32_t w, int32_t h, const std::vector<std::vector<Dot>>& frames)
{
    auto s = std::make_unique<CSprite>();
    s->width = w, s->height = h;
    s->frameCount = int32_t(frames.size());
    s->ownsFrameEntries = true;
    for (const std::vector<Dot>& dots : frames) {
        auto* e = new TexturePageEntry{};
        e->sourceWidth = e->targetWidth = e->boundingWidth = int16_t(w);
        e->sourceHeight = e->targetHeight = e->boundingHeight = int16_t(h);
        s->frames.push_back(e);
        auto b = std::make_unique<SpriteBitmap>();
        b->width = w, b->height = h;
        b->pixels.assign(size_t(w) * size_t(h), 0x00FFFFFF);
        for (const Dot& d : dots) b->pixels[size_t(d.y) * size_t(w) + size_t(d.x)] = (d.alpha << 24) | 0xFFFFFF;
        s->bitmaps.push_back(std::move(b));
    }
    return s;
}

struct Box {
    float l, t, r, b;
    bool operator==(const Box&) const = default;
};
Box BoxOf(const CSprite& s) { return {s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}; }
std::ostream& operator<<(std::ostream& o, const Box& b)
{
    return o << "(" << b.l << ", " << b.t << ", " << b.r << ", " << b.b << ")";
}

// The mask bit at a frame pixel through the point test (truncating, scale 1).
bool Bit(const CSprite& s, int32_t frame, int32_t x, int32_t y)
{
    const uint8_t* mask = s.GetCollisionMask(frame);
    return mask != nullptr && s.TestMaskPoint(float(x) + 0.5f, float(y) + 0.5f, mask, 1, 1, false);
}

constexpr uint32_t Tolerance(uint32_t t) { return t << 24; }

TEST(SpriteMasks, BoxModesByKind)
{
    struct Case {
        const char* what;
        int32_t mode, kind;
        Box given, expected;
    } cases[] = {
        {"manual edges clamped into the frame", BBOX_MANUAL, MASK_KIND_PRECISE, {-5, 2, 500, 7}, {0, 2, 63, 7}},
        {"manual ellipse box unchanged", BBOX_MANUAL, MASK_KIND_ELLIPSE, {-5, 2, 500, 7}, {-5, 2, 500, 7}},
        {"manual diamond box unchanged", BBOX_MANUAL, MASK_KIND_DIAMOND, {-5, 2, 500, 7}, {-5, 2, 500, 7}},
        {"full image", BBOX_FULL_IMAGE, MASK_KIND_PRECISE, {3, 3, 4, 4}, {0, 0, 63, 31}},
        {"automatic: pixels of every frame", BBOX_AUTOMATIC, MASK_KIND_PRECISE, {0, 0, 0, 0}, {5, 1, 40, 20}},
    };
    for (const Case& c : cases) {
        auto s = RuntimeSprite(64, 32, {{{5, 20, 255}, {12, 1, 9}}, {{40, 6, 128}}});
        s->SetCollisionMask(true, c.mode, c.given.l, c.given.t, c.given.r, c.given.b, c.kind, 0);
        EXPECT_EQ(BoxOf(*s), c.expected) << c.what;
        EXPECT_EQ(s->bboxMode, c.mode) << c.what;
        EXPECT_TRUE(s->runtimeMasksBuilt) << c.what;
    }
}

// A pixel is solid when its alpha is above the tolerance; with none the
// automatic box is (0, 0, 0, 0).
TEST(SpriteMasks, ToleranceDecidesSolidPixels)
{
    const std::vector<std::vector<Dot>> frame = {{{2, 3, 1}, {6, 5, 255}}};
    auto zero = RuntimeSprite(8, 8, frame);
    zero->SetCollisionMask(true, BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_PRECISE, Tolerance(0));
    EXPECT_EQ(BoxOf(*zero), (Box{2, 3, 6, 5}));
    EXPECT_TRUE(Bit(*zero, 0, 2, 3));
    EXPECT_TRUE(Bit(*zero, 0, 6, 5));
    EXPECT_FALSE(Bit(*zero, 0, 3, 3));

    auto high = RuntimeSprite(8, 8, frame);
    high->SetCollisionMask(true, BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_PRECISE, Tolerance(255));
    EXPECT_EQ(BoxOf(*high), (Box{0, 0, 0, 0}));
    EXPECT_FALSE(Bit(*high, 0, 0, 0));

    // The box from alpha above 128; the mask is built with the same tolerance.
    auto mid = RuntimeSprite(8, 8, {{{1, 1, 128}, {2, 2, 129}, {4, 6, 200}}});
    mid->SetCollisionMask(true, BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_PRECISE, Tolerance(128));
    EXPECT_EQ(BoxOf(*mid), (Box{2, 2, 4, 6}));
    EXPECT_TRUE(Bit(*mid, 0, 2, 2));
    EXPECT_FALSE(Bit(*mid, 0, 3, 3));

    auto clear = RuntimeSprite(8, 8, {{}});
    clear->SetCollisionMask(true, BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_PRECISE, 0);
    EXPECT_EQ(BoxOf(*clear), (Box{0, 0, 0, 0})) << "a fully transparent sprite";
}

TEST(SpriteMasks, MaskLayoutOfATenPixelRow)
{
    auto s = RuntimeSprite(10, 1, {{{9, 0, 255}}});
    s->SetCollisionMask(true, BBOX_FULL_IMAGE, 0, 0, 0, 0, MASK_KIND_PRECISE, 0);
    ASSERT_EQ(s->collisionMasks[0].size(), 2u) << "two bytes per row";
    EXPECT_EQ(s->collisionMasks[0][0], 0x00);
    EXPECT_EQ(s->collisionMasks[0][1], 0x40) << "pixel 9 is bit 6 of the second byte";
}

TEST(SpriteMasks, EllipseAndDiamondShapes)
{
    auto ellipse = RuntimeSprite(9, 9, {{}});
    ellipse->SetCollisionMask(true, BBOX_MANUAL, 0, 0, 8, 8, MASK_KIND_ELLIPSE, 0);
    EXPECT_TRUE(Bit(*ellipse, 0, 4, 4)) << "centre";
    EXPECT_FALSE(Bit(*ellipse, 0, 0, 0)) << "corner";
    EXPECT_TRUE(Bit(*ellipse, 0, 0, 4)) << "edge midpoint: (4 / 4.5)^2 < 1";
    EXPECT_TRUE(Bit(*ellipse, 0, 1, 1)) << "(3 / 4.5)^2 x 2 < 1";
    auto diamond = RuntimeSprite(9, 9, {{}});
    diamond->SetCollisionMask(true, BBOX_MANUAL, 0, 0, 8, 8, MASK_KIND_DIAMOND, 0);
    EXPECT_TRUE(Bit(*diamond, 0, 4, 4));
    EXPECT_TRUE(Bit(*diamond, 0, 0, 4));
    EXPECT_FALSE(Bit(*diamond, 0, 1, 1)) << "3 / 4.5 x 2 > 1";
    EXPECT_TRUE(Bit(*diamond, 0, 2, 2)) << "2 / 4.5 x 2 < 1";
}

// Without separate masks every later frame's mask is ORed with frame 0's; the
// lookup still picks each frame's own.
TEST(SpriteMasks, SharedMasksAddFrameZero)
{
    auto s = RuntimeSprite(4, 4, {{{0, 0, 255}}, {{3, 3, 255}}});
    s->SetCollisionMask(false, BBOX_FULL_IMAGE, 0, 0, 0, 0, MASK_KIND_PRECISE, 0);
    EXPECT_TRUE(Bit(*s, 0, 0, 0));
    EXPECT_FALSE(Bit(*s, 0, 3, 3));
    EXPECT_TRUE(Bit(*s, 1, 0, 0));
    EXPECT_TRUE(Bit(*s, 1, 3, 3));
    auto separate = RuntimeSprite(4, 4, {{{0, 0, 255}}, {{3, 3, 255}}});
    separate->SetCollisionMask(true, BBOX_FULL_IMAGE, 0, 0, 0, 0, MASK_KIND_PRECISE, 0);
    EXPECT_FALSE(Bit(*separate, 1, 0, 0));
    // Rectangular: no masks at all, the box is the shape.
    separate->SetCollisionMask(true, BBOX_FULL_IMAGE, 0, 0, 0, 0, MASK_KIND_RECTANGLE, 0);
    EXPECT_EQ(separate->GetCollisionMask(0), nullptr);
    EXPECT_FALSE(separate->runtimeMasksBuilt);
}

// An automatic box crops each owned entry to its frame's visible pixels.
TEST(SpriteMasks, AutomaticBoxCropsOwnedEntries)
{
    auto s = RuntimeSprite(16, 16, {{{3, 4, 255}, {7, 9, 10}}, {}});
    s->SetCollisionMask(true, BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_PRECISE, Tolerance(50));
    EXPECT_EQ(BoxOf(*s), (Box{3, 4, 3, 4})) << "the box follows the tolerance";
    const TexturePageEntry* e = s->frames[0];
    EXPECT_EQ(e->sourceX, 3);
    EXPECT_EQ(e->sourceY, 4);
    EXPECT_EQ(e->targetX, 3);
    EXPECT_EQ(e->targetY, 4);
    EXPECT_EQ(e->sourceWidth, 5) << "the crop takes every pixel with alpha";
    EXPECT_EQ(e->targetHeight, 6);
    const TexturePageEntry* empty = s->frames[1];
    EXPECT_EQ(empty->targetX, 0);
    EXPECT_EQ(empty->targetWidth, 1);
    EXPECT_EQ(empty->targetHeight, 1);
}

// Frames that lie in the game-data file keep their box and masks.
TEST(SpriteMasks, DataFileFramesAreLeftAlone)
{
    CSprite s;
    TexturePageEntry entry{};
    const uint8_t fileMask[2] = {0x80, 0x00};
    s.width = s.height = 2;
    s.frameCount = 1;
    s.frames = {&entry};
    s.bboxRight = s.bboxBottom = 1;
    s.fileMasks = fileMask;
    s.fileMaskCount = 1;
    s.SetCollisionMask(true, BBOX_MANUAL, 1, 1, 1, 1, MASK_KIND_ELLIPSE, 0);
    EXPECT_EQ(BoxOf(s), (Box{0, 0, 1, 1}));
    EXPECT_EQ(s.GetCollisionMask(0), fileMask);
    s.frames.clear(); // not ours to free
}

TEST(SpriteMasks, ComputeBBoxByMode)
{
    // Automatic: widened by every frame's opaque pixels; a frame without any widens by (0, 0, 0, 0).
    auto s = RuntimeSprite(20, 10, {{{4, 3, 1}, {9, 6, 255}}, {}});
    s->ComputeBBox();
    EXPECT_EQ(BoxOf(*s), (Box{0, 0, 9, 6}));
    auto one = RuntimeSprite(20, 10, {{{4, 3, 1}, {9, 6, 255}}});
    one->ComputeBBox();
    EXPECT_EQ(BoxOf(*one), (Box{4, 3, 9, 6}));
    one->SetBBoxMode(BBOX_FULL_IMAGE);
    EXPECT_EQ(BoxOf(*one), (Box{0, 0, 19, 9}));
    one->SetBBoxMode(BBOX_MANUAL);
    one->SetManualBBox(2, 2, 5, 5);
    one->ComputeBBox();
    EXPECT_EQ(BoxOf(*one), (Box{2, 2, 5, 5})) << "a manual box stands";
    one->bboxMode = BBOX_AUTOMATIC;
    one->transparent = false;
    one->ComputeBBox();
    EXPECT_EQ(BoxOf(*one), (Box{0, 0, 19, 9})) << "an opaque sprite is its frame";
}

// A manual box change rebuilds the masks from the bitmaps (alpha not 0).
TEST(SpriteMasks, ManualBoxRebuildsMasks)
{
    auto s = RuntimeSprite(8, 8, {{{5, 5, 1}}});
    s->SetBBoxMode(BBOX_MANUAL);
    s->SetManualBBox(4, 4, 7, 7);
    ASSERT_TRUE(s->runtimeMasksBuilt);
    ASSERT_EQ(s->collisionMasks[0].size(), 4u);
    EXPECT_TRUE(Bit(*s, 0, 5, 5));
    EXPECT_FALSE(Bit(*s, 0, 4, 4));
    s->collisionKind = COLLISION_BOX;
    s->SetManualBBox(0, 0, 7, 7);
    EXPECT_FALSE(s->runtimeMasksBuilt) << "only precise sprites get masks";
}

TEST(SpriteMasks, VectorMasksFromRunLengthStreams)
{
    CSprite s;
    s.bboxRight = 15, s.bboxBottom = 7;
    const uint8_t full[] = {0xFF};
    // 3 clear, 2 set, then 9 clear and 1 set: bits 3-4 of byte 0 and bit 6 of byte 1.
    const uint8_t mixed[] = {0x02, 0x81, 0x08, 0x80};
    const uint8_t* streams[] = {full, mixed};
    const uint32_t lengths[] = {1, 4};
    s.LoadVectorMasks(streams, lengths, 2);
    ASSERT_EQ(s.collisionMasks.size(), 2u);
    EXPECT_EQ(s.collisionMasks[0], std::vector<uint8_t>(16, 0xFF)) << "128 pixels: the whole 16 x 8 box";
    std::vector<uint8_t> expected(16, 0);
    expected[0] = 0x18, expected[1] = 0x02;
    EXPECT_EQ(s.collisionMasks[1], expected);
    s.collisionKind = COLLISION_BOX;
    s.FreeMasks();
    s.LoadVectorMasks(streams, lengths, 2);
    EXPECT_TRUE(s.collisionMasks.empty()) << "only precise sprites read masks";
}

// A sprite without CPU pixels reads its frames back from the texture page for
// the automatic box and the masks, then lets them go.
class SpriteMaskReadback : public TextureTest {};

TEST_F(SpriteMaskReadback, FramesComeBackFromTheirPage)
{
    // An 8 x 4 page: the frame is its right half; alpha 255 at page (5, 1) and
    // (6, 3), alpha 255 at page (1, 1) outside the frame.
    std::vector<uint8_t> px(8 * 4 * 4, 0);
    const std::pair<int, int> opaque[] = {{5, 1}, {6, 3}, {1, 1}};
    for (auto [x, y] : opaque) px[size_t(y * 8 + x) * 4 + 3] = 255;
    const int32_t page = GR_Texture_CreateFromRaw(8, 4, px.data(), uint32_t(px.size()), kTexRGBA8, 0);
    ASSERT_GE(page, 0);
    CSprite s;
    s.width = 4, s.height = 4, s.frameCount = 1, s.ownsFrameEntries = true;
    auto* e = new TexturePageEntry{};
    e->sourceX = 4, e->sourceWidth = e->targetWidth = e->boundingWidth = 4;
    e->sourceHeight = e->targetHeight = e->boundingHeight = 4;
    e->texture = int16_t(page);
    s.frames = {e};
    s.ComputeBBox();
    EXPECT_EQ(BoxOf(s), (Box{1, 1, 2, 3}));
    s.SetCollisionMask(true, BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_PRECISE, 0);
    EXPECT_EQ(BoxOf(s), (Box{1, 1, 2, 3}));
    EXPECT_TRUE(Bit(s, 0, 1, 1));
    EXPECT_TRUE(Bit(s, 0, 2, 3));
    EXPECT_FALSE(Bit(s, 0, 2, 1));
    EXPECT_TRUE(s.bitmaps.empty()) << "the read-back frames are not kept";
    EXPECT_EQ(e->sourceX, 4) << "entries are cropped only with the sprite's own pixels";
    s.Clear();
    GR_Texture_Unload(page);
}

} // namespace
