// Precise collisions in a running game: sprites with masks from the data file,
// instances placed by the room, and the collision builtins called as script
// calls them, in the default mode and in legacy collision mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_runner.h"
#include "host/entry.h"
#include "host/frame.h"
#include "graphics/sprites.h"
#include "host/game_header.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "script/function_registry.h"
#include "running_game.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

constexpr int32_t kDotAt = 100001;      // spr_dot at (10, 10)
constexpr int32_t kMirroredAt = 100002; // spr_dot at (50, 10), x scale -1
constexpr int32_t kTurnedAt = 100003;   // spr_dot at (10, 40), angle 0.00005
constexpr int32_t kProbeAt = 100004;    // obj_probe at (200, 200)
constexpr double kNoone = -4;

// A 4 x 4 sprite whose mask holds frame pixels (0, 0) and (0, 1) only.
SpriteDesc DotSprite()
{
    SpriteDesc s;
    s.name = "spr_dot";
    s.width = s.height = 4;
    s.bboxRight = s.bboxBottom = 3;
    s.collisionKind = 1;
    s.masks = {{0x80, 0x80, 0x00, 0x00}};
    return s;
}

// obj_dot (0) shows spr_dot; obj_probe (1) shows it too and asks place_meeting
// against obj_dot in its Create event, into pm_<case>.
RunningGame PreciseGame(bool legacy)
{
    RunningGame game;
    if (legacy) game.options.flags |= 1ull << kOptCollisionCompat;
    game.sprites = {DotSprite()};
    RunningCode probe;
    probe.Call("place_meeting", {10, 10, 0}, "pm_same")
        .Call("place_meeting", {11, 10, 0}, "pm_right")
        .Call("place_meeting", {10, 11, 0}, "pm_down")
        .Call("place_meeting", {10, 12, 0}, "pm_off")
        .Call("place_meeting", {10, 9, 0}, "pm_up");
    const int32_t create = game.Code(std::move(probe));
    ObjectDesc dot = RunningObject("obj_dot", {});
    dot.spriteWord = 0;
    ObjectDesc prober = RunningObject("obj_probe", {{EVENT_CREATE, 0, create}});
    prober.spriteWord = 0;
    game.objects = {dot, prober};
    RoomDesc room = RunningRoom(
        "rm_precise", {{10, 10, 0, kDotAt}, {50, 10, 0, kMirroredAt}, {10, 40, 0, kTurnedAt}, {200, 200, 1, kProbeAt}});
    room.placed[1].xScale = -1;
    room.placed[2].angle = 0.00005f;
    room.creationOrder = {kDotAt, kMirroredAt, kTurnedAt, kProbeAt};
    game.rooms = {room};
    return game;
}

class PreciseCollision : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            g_Runner.running = false;
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    ::testing::AssertionResult Start(RunningGame game)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (!g_Runner.running) return ::testing::AssertionFailure() << out.Text();
        Run_DoFrame();
        return ::testing::AssertionSuccess();
    }
    // collision_point against obj_dot, precise: the instance hit, or noone.
    static double PointHits(double x, double y) { return RunningCall("collision_point", {x, y, 0, 1, 0}); }
    static double RectHits(double x1, double y1, double x2, double y2)
    {
        return RunningCall("collision_rectangle", {x1, y1, x2, y2, 0, 1, 0});
    }
    static double LineHits(double x1, double y1, double x2, double y2)
    {
        return RunningCall("collision_line", {x1, y1, x2, y2, 0, 1, 0});
    }
    static double EllipseHits(double x1, double y1, double x2, double y2)
    {
        return RunningCall("collision_ellipse", {x1, y1, x2, y2, 0, 1, 0});
    }
    static double Member(int32_t id, const char* name) { return RunningMember(Instance_FindById(id), name); }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

struct PointCase {
    double x, y, hit;
};

// The point test samples the floored frame point: the pixel at frame (0, 0) of an
// instance at (10, 10) covers [10, 11) x [10, 11); mirrored by a negative x scale it
// covers (x - 1, x]; an angle of 0.00005 is below the point test's threshold.
TEST_F(PreciseCollision, PointTestSamplesTheFlooredFramePoint)
{
    ASSERT_TRUE(Start(PreciseGame(false)));
    CInstance* mirrored = Instance_FindById(kMirroredAt);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->bboxLeft, 46.0f);
    EXPECT_EQ(mirrored->bboxRight, 50.0f);
    const PointCase cases[] = {
        {10.0, 10.0, kDotAt},        {10.999, 10.999, kDotAt}, {10.5, 11.5, kDotAt},    {9.999, 10.5, kNoone},
        {10.5, 9.999, kNoone},       {11.0, 10.5, kNoone},     {10.5, 12.0, kNoone},    {49.001, 10.5, kMirroredAt},
        {49.999, 10.5, kMirroredAt}, {48.999, 10.5, kNoone},   {10.0, 41.5, kTurnedAt}, {10.0, 42.5, kNoone},
    };
    for (const PointCase& c : cases) EXPECT_EQ(PointHits(c.x, c.y), c.hit) << c.x << ", " << c.y;
}

// The rectangle test counts a pixel only when its centre lies in the rectangle.
TEST_F(PreciseCollision, RectangleTestCountsPixelCentresInsideTheRectangle)
{
    ASSERT_TRUE(Start(PreciseGame(false)));
    EXPECT_EQ(RectHits(10.2, 10.2, 10.6, 10.6), kDotAt);
    EXPECT_EQ(RectHits(10.6, 10.6, 10.9, 10.9), kNoone) << "over the pixel, but not over its centre";
    EXPECT_EQ(RectHits(11.0, 10.0, 13.9, 13.9), kNoone) << "in the box, off the mask";
    EXPECT_EQ(RectHits(10.6, 11.2, 10.4, 11.8), kDotAt) << "corners in either order";
}

// Two instances overlap where both masks are set at a common pixel centre.
TEST_F(PreciseCollision, PlaceMeetingNeedsBothMasksAtOnePixelCentre)
{
    ASSERT_TRUE(Start(PreciseGame(false)));
    EXPECT_EQ(Member(kProbeAt, "pm_same"), 1);
    EXPECT_EQ(Member(kProbeAt, "pm_right"), 0) << "boxes overlap, masks do not";
    EXPECT_EQ(Member(kProbeAt, "pm_down"), 1) << "the probe's row 0 on the dot's row 1";
    EXPECT_EQ(Member(kProbeAt, "pm_off"), 0);
    EXPECT_EQ(Member(kProbeAt, "pm_up"), 1);
}

// Legacy mode works on rounded positions and whole pixels: on integer input only the
// point (10, 10) hits the single pixel (the box test sees the point unrounded); boxes
// end on the last pixel.
TEST_F(PreciseCollision, LegacyModeSamplesWholePixels)
{
    ASSERT_TRUE(Start(PreciseGame(true)));
    ASSERT_TRUE(g_GameOptions.Flag(kOptCollisionCompat));
    CInstance* dot = Instance_FindById(kDotAt);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->bboxLeft, 10.0f);
    EXPECT_EQ(dot->bboxRight, 13.0f);
    CInstance* mirrored = Instance_FindById(kMirroredAt);
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->bboxLeft, 46.0f);
    EXPECT_EQ(mirrored->bboxRight, 49.0f);
    EXPECT_EQ(PointHits(49, 10), kMirroredAt);
    EXPECT_EQ(PointHits(48, 10), kNoone);
    const PointCase cases[] = {
        {10, 10, kDotAt}, {9, 10, kNoone},      {11, 10, kNoone},  {10, 9, kNoone},
        {10, 11, kDotAt}, {10.4, 10.4, kDotAt}, {9.6, 10, kNoone}, {10.6, 10, kNoone},
    };
    for (const PointCase& c : cases) EXPECT_EQ(PointHits(c.x, c.y), c.hit) << c.x << ", " << c.y;
    EXPECT_EQ(RectHits(10, 10, 10, 10), kDotAt) << "a one-pixel rectangle";
    EXPECT_EQ(RectHits(11, 10, 13, 13), kNoone);
    EXPECT_EQ(Member(kProbeAt, "pm_same"), 1);
    EXPECT_EQ(Member(kProbeAt, "pm_right"), 0);
    EXPECT_EQ(Member(kProbeAt, "pm_down"), 1);
    EXPECT_EQ(Member(kProbeAt, "pm_off"), 0);
}

// Lines sample one point per column (or row) on the segment, floored; ellipses the
// whole pixels inside the ellipse on rounded input. Legacy: a vertical line is a
// one-pixel-wide rectangle.
TEST_F(PreciseCollision, LinesAndEllipsesSampleTheirOwnPoints)
{
    ASSERT_TRUE(Start(PreciseGame(false)));
    EXPECT_EQ(LineHits(10.5, 0, 10.5, 30), kDotAt);
    EXPECT_EQ(LineHits(11.5, 0, 11.5, 30), kNoone) << "through the box, off the mask";
    EXPECT_EQ(LineHits(0, 11.5, 30, 11.5), kDotAt);
    EXPECT_EQ(LineHits(30, 12.5, 0, 12.5), kNoone);
    EXPECT_EQ(LineHits(6, 6, 16, 16), kDotAt) << "the diagonal meets (10, 10)";
    EXPECT_EQ(LineHits(8, 14, 14, 8), kNoone) << "the other diagonal passes column 10 at row 12";
    EXPECT_EQ(EllipseHits(8, 8, 12, 12), kDotAt);
    EXPECT_EQ(EllipseHits(11, 8, 15, 16), kNoone);
    EXPECT_EQ(EllipseHits(10, 6, 16, 12), kNoone) << "its box holds (10, 10), the ellipse does not";
    EXPECT_EQ(RectHits(10, 6, 16, 12), kDotAt);
}

TEST_F(PreciseCollision, LegacyVerticalLineIsAOnePixelRectangle)
{
    ASSERT_TRUE(Start(PreciseGame(true)));
    EXPECT_EQ(LineHits(10, 0, 10, 30), kDotAt);
    EXPECT_EQ(LineHits(11, 0, 11, 30), kNoone);
    EXPECT_EQ(LineHits(10.4, 30, 10.4, 11), kDotAt) << "rounded ends, either order";
    EXPECT_EQ(LineHits(6, 6, 16, 16), kDotAt);
    EXPECT_EQ(LineHits(8, 14, 14, 8), kNoone);
}

// Two instances of spr_dot turned by 90 degrees: obj_dot (0) at (100, 100), whose
// mask pixels then cover [100, 102) x [99, 100), and obj_probe (1) at (300, 300).
// The probe's Create event switches the sprite to a rectangle with
// sprite_collision_mask, asks place_meeting and collision_point, and switches it
// back to precise, asking place_meeting again.
RunningGame TurnedGame()
{
    RunningGame game;
    SpriteDesc bones;
    bones.name = "spr_bones";
    bones.kind = SPRITE_KIND_SKELETON;
    bones.width = bones.height = 16;
    game.sprites = {DotSprite(), bones};
    RunningCode probe;
    probe.Call("sprite_collision_mask", {0, 1, 2, 0, 0, 3, 3, 1, 0})
        .Call("place_meeting", {102, 100, 0}, "pm_rect")
        .Call("sprite_collision_mask", {0, 1, 2, 0, 0, 3, 3, 0, 0})
        .Call("place_meeting", {102, 100, 0}, "pm_apart")
        .Call("place_meeting", {101, 100, 0}, "pm_touch");
    const int32_t create = game.Code(std::move(probe));
    ObjectDesc dot = RunningObject("obj_dot", {});
    dot.spriteWord = 0;
    ObjectDesc prober = RunningObject("obj_probe", {{EVENT_CREATE, 0, create}});
    prober.spriteWord = 0;
    game.objects = {dot, prober};
    RoomDesc room = RunningRoom("rm_turned", {{100, 100, 0, kDotAt}, {300, 300, 1, kMirroredAt}});
    room.placed[0].angle = 90;
    room.placed[1].angle = 90;
    room.creationOrder = {kDotAt, kMirroredAt};
    game.rooms = {room};
    return game;
}

// sprite_collision_mask on a sprite from the data file changes only its collision
// kind: box and file masks stay. As a rectangle the turned box counts; as precise
// again the masks do, between turned instances too.
TEST_F(PreciseCollision, SpriteCollisionMaskSwitchesADataFileSprite)
{
    ASSERT_TRUE(Start(TurnedGame()));
    CInstance* dot = Instance_FindById(kDotAt);
    ASSERT_NE(dot, nullptr);
    EXPECT_NEAR(dot->bboxLeft, 100, 1e-4);
    EXPECT_NEAR(dot->bboxTop, 96, 1e-4);
    EXPECT_NEAR(dot->bboxRight, 104, 1e-4);
    EXPECT_NEAR(dot->bboxBottom, 100, 1e-4);
    EXPECT_EQ(Member(kMirroredAt, "pm_rect"), 1);
    EXPECT_EQ(Member(kMirroredAt, "pm_apart"), 0) << "boxes overlap, masks do not";
    EXPECT_EQ(Member(kMirroredAt, "pm_touch"), 1);
    EXPECT_EQ(RunningCall("collision_point", {103.5, 97.5, 0, 1, 0}), kNoone) << "in the box, off the mask";
    EXPECT_EQ(RunningCall("collision_point", {100.5, 99.5, 0, 1, 0}), kDotAt);
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->collisionKind, COLLISION_PRECISE);
    EXPECT_EQ(sprite->bboxRight, 3.0f) << "the data file's box stands";
    EXPECT_EQ(sprite->GetCollisionMask(0), sprite->fileMasks);

    // The call flags the box of every instance using the sprite and queues it.
    Run_DoFrame();
    ASSERT_EQ(dot->instanceFlags & INSTANCE_BBOX_DIRTY, 0u);
    RunningCall("sprite_collision_mask", {0, 1, 2, 0, 0, 3, 3, 1, 0});
    EXPECT_NE(dot->instanceFlags & INSTANCE_BBOX_DIRTY, 0u);
    EXPECT_EQ(sprite->collisionKind, COLLISION_BOX);
    EXPECT_EQ(RunningCall("collision_point", {103.5, 97.5, 0, 1, 0}), kDotAt);

    struct Refusal {
        std::vector<double> args;
        const char* message;
    } refusals[] = {
        {{0, 1, 2, 0, 0, 3, 3, 4, 0}, "sprite_collision_mask: kind cannot be bboxkind_spine for bitmap sprites"},
        {{7, 1, 2, 0, 0, 3, 3, 0, 0}, "argument 1 invalid reference"},
        {{1, 1, 0, 0, 0, 3, 3, 1, 0},
         "sprite_collision_mask: bboxmode must be bboxmode_fullimage or bboxmode_manual for Spine sprites"},
        {{1, 1, 2, 0, 0, 3, 3, 0, 0},
         "sprite_collision_mask: kind must be bboxkind_rectangular or bboxkind_spine for Spine sprites"},
    };
    for (const Refusal& r : refusals) {
        const std::string raised = ScriptTest_RaisedBy([&] { RunningCall("sprite_collision_mask", r.args); });
        EXPECT_NE(raised.find(r.message), std::string::npos) << raised;
        EXPECT_EQ(sprite->collisionKind, COLLISION_BOX) << r.message;
    }
    // A skeleton sprite takes a manual box (corners in either order) and the rectangle kind.
    RunningCall("sprite_collision_mask", {1, 0, 2, 9, 12, 2, 3, 1, 0});
    const CSprite* skeleton = Sprite_Data(1);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->bboxMode, BBOX_MANUAL);
    EXPECT_EQ(skeleton->bboxLeft, 2.0f);
    EXPECT_EQ(skeleton->bboxTop, 3.0f);
    EXPECT_EQ(skeleton->bboxRight, 9.0f);
    EXPECT_EQ(skeleton->bboxBottom, 12.0f);
    EXPECT_EQ(skeleton->collisionKind, COLLISION_BOX);
}

// A tile set whose collision sprite spr_tiles (0) holds two 16 x 16 pictures
// side by side, picture 1 with only its left half set in its mask; a tilemap
// layer (id 7) at (100, 0) of two cells: tile 1, then tile 1 mirrored. obj_box
// (0) shows spr_box (1), an 8 x 8 box, at (0, 0).
constexpr int32_t kBoxAt = 100001;

RunningGame TileGame()
{
    RunningGame game;
    SpriteDesc tiles;
    tiles.name = "spr_tiles";
    tiles.width = 32, tiles.height = 16;
    tiles.bboxRight = 31, tiles.bboxBottom = 15;
    tiles.collisionKind = 1;
    std::vector<uint8_t> mask(4 * 16, 0);
    for (int row = 0; row < 16; ++row) mask[size_t(row) * 4 + 2] = 0xFF; // x 16..23
    tiles.masks = {mask};
    SpriteDesc box;
    box.name = "spr_box";
    box.width = box.height = 8;
    box.bboxRight = box.bboxBottom = 7;
    box.collisionKind = 0;
    game.sprites = {tiles, box};
    BackgroundDesc set;
    set.name = "ts_walls";
    set.tileWidth = set.tileHeight = 16;
    set.columns = 2;
    set.tileCount = 2;
    set.tileIds = {0, 1};
    set.spriteIndex = 0;
    game.tilesets = {set};
    ObjectDesc thing = RunningObject("obj_box", {});
    thing.spriteWord = 1;
    game.objects = {thing};
    RoomDesc room = RunningRoom("rm_tiles", {{0, 0, 0, kBoxAt}});
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.type = 2;
    instances.instanceIds = {kBoxAt};
    RoomLayerDesc layer;
    layer.name = "Walls";
    layer.id = 7;
    layer.type = 4;
    layer.x = 100;
    layer.tileset = 0;
    layer.tilesWide = 2, layer.tilesHigh = 1;
    layer.tileStream = {2, 1, 0, 0, 0, 1, 0, 0, 0x10};
    room.layers = {instances, layer};
    game.rooms = {room};
    return game;
}

// A builtin called with numbers and the tilemap's reference in place of the
// target (argument `at`), on self; 1 for a hit, 0 for none.
double TileCall(const char* name, std::vector<double> numbers, size_t at, CInstance* self = nullptr)
{
    RValue layer, ref;
    RValue_InitReal(&layer, 7);
    RValue_InitUndefined(&ref);
    g_BuiltinTable[Function_FindBuiltin("layer_tilemap_get_id")].function(ref, nullptr, nullptr, 1, &layer);
    std::vector<RValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) RValue_InitReal(&args[i], numbers[i]);
    args.insert(args.begin() + std::ptrdiff_t(at), ref);
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t id = Function_FindBuiltin(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0) g_BuiltinTable[id].function(result, self, self, int32_t(args.size()), args.data());
    const double hit = result.Kind() == VALUE_REF ? double(RefPayload_Type(result.bits) == REFTYPE_TILEMAP)
                       : result.Kind() == VALUE_REAL || result.Kind() == VALUE_BOOL ? (result.real != 0 ? 1 : 0)
                                                                                    : -999;
    RValue_Free(&result);
    return hit;
}

// The mirrored cell is read right to left in spr_tiles: its right half shows
// the picture's set left half, for every precise shape and for an instance.
TEST_F(PreciseCollision, MirroredTilesAreReadRightToLeft)
{
    ASSERT_TRUE(Start(TileGame()));
    CInstance* box = Instance_FindById(kBoxAt);
    ASSERT_NE(box, nullptr);
    struct Span {
        float x1, x2;
        double hit;
    } spans[] = {{101, 107, 1}, {109, 115, 0}, {117, 123, 0}, {125, 131, 1}};
    for (const Span& s : spans) {
        EXPECT_EQ(TileCall("collision_rectangle", {s.x1, 2, s.x2, 6, 1, 0}, 4), s.hit) << "rect " << s.x1;
        EXPECT_EQ(TileCall("collision_ellipse", {s.x1, 2, s.x2, 6, 1, 0}, 4), s.hit) << "ellipse " << s.x1;
        EXPECT_EQ(TileCall("collision_line", {s.x1, 3, s.x2, 3, 1, 0}, 4), s.hit) << "line " << s.x1;
        EXPECT_EQ(TileCall("place_meeting", {s.x1 - 1, 4}, 2, box), s.hit) << "place_meeting " << s.x1 - 1;
    }
    EXPECT_EQ(box->x, 0) << "the instance is put back";
}

// Nine-slice sprites: 8 x 8 frames with borders of 2, their masks set in frame
// columns 0, 3 and 7 of every row; drawn three times as wide, the borders keep
// their 2 pixels and the 4-pixel middle fills 20. spr_slice_* (1-4) differ in
// the centre's mode (spr_slice_blank also hides its left edge); spr_slice_box
// (5) has the box (1, 1, 5, 6) with every pixel of it set, spr_slice_rect (6)
// the same as a turned rectangle. obj_probe (6) shows spr_dot and asks
// place_meeting in its Create event.
constexpr int32_t kStretchAt = 100011, kRepeatAt = 100012, kMirrorAt = 100013, kBlankAt = 100014;
constexpr int32_t kSliceBoxAt = 100015, kTurnedBoxAt = 100016, kSliceProbeAt = 100017, kSliceRectAt = 100018;

SpriteDesc SliceSprite(const char* name, std::initializer_list<int32_t> modes)
{
    SpriteDesc s;
    s.name = name;
    s.width = s.height = 8;
    s.bboxRight = s.bboxBottom = 7;
    s.collisionKind = 1;
    s.masks = {std::vector<uint8_t>(8, 0x91)};
    s.version = 3;
    s.hasNineSlice = s.nineSliceEnabled = true;
    s.nineSliceLeft = s.nineSliceTop = s.nineSliceRight = s.nineSliceBottom = 2;
    std::copy(modes.begin(), modes.end(), s.nineSliceModes);
    return s;
}

RunningGame NineSliceGame(bool legacy)
{
    RunningGame game;
    if (legacy) game.options.flags |= 1ull << kOptCollisionCompat;
    SpriteDesc box = SliceSprite("spr_slice_box", {0, 0, 0, 0, 0});
    box.bboxLeft = 1, box.bboxTop = 1, box.bboxRight = 5, box.bboxBottom = 6;
    box.masks = {std::vector<uint8_t>(6, 0xF8)};
    SpriteDesc rect = box;
    rect.name = "spr_slice_rect";
    rect.collisionKind = 2;
    game.sprites = {DotSprite(),
                    SliceSprite("spr_slice_stretch", {0, 0, 0, 0, 0}),
                    SliceSprite("spr_slice_repeat", {0, 0, 0, 0, 1}),
                    SliceSprite("spr_slice_mirror", {0, 0, 0, 0, 2}),
                    SliceSprite("spr_slice_blank", {4, 0, 0, 0, 3}),
                    box,
                    rect};
    const char* names[] = {"obj_stretch", "obj_repeat", "obj_mirror", "obj_blank", "obj_slice_box"};
    for (int32_t k = 0; k < 5; ++k) {
        ObjectDesc o = RunningObject(names[k], {});
        o.spriteWord = uint32_t(k + 1);
        game.objects.push_back(o);
    }
    RunningCode probe;
    probe.Call("place_meeting", {111, 122, 1}, "pm_repeat_hit")
        .Call("place_meeting", {112, 122, 1}, "pm_repeat_miss")
        .Call("place_meeting", {108, 142, 2}, "pm_mirror_hit")
        .Call("place_meeting", {107, 142, 2}, "pm_mirror_miss");
    ObjectDesc prober = RunningObject("obj_probe", {{EVENT_CREATE, 0, game.Code(std::move(probe))}});
    prober.spriteWord = 0;
    game.objects.push_back(prober);
    ObjectDesc turnedRect = RunningObject("obj_slice_rect", {});
    turnedRect.spriteWord = 6;
    game.objects.push_back(turnedRect);
    RoomDesc room = RunningRoom("rm_slices", {{100, 100, 0, kStretchAt},
                                              {100, 120, 1, kRepeatAt},
                                              {100, 140, 2, kMirrorAt},
                                              {100, 160, 3, kBlankAt},
                                              {100, 200, 4, kSliceBoxAt},
                                              {300, 200, 4, kTurnedBoxAt},
                                              {500, 500, 5, kSliceProbeAt},
                                              {300, 300, 6, kSliceRectAt}});
    for (size_t k = 0; k < 6; ++k) room.placed[k].xScale = 3;
    room.placed[7].xScale = 3;
    room.placed[5].angle = 90;
    room.placed[7].angle = 45;
    room.creationOrder = {kStretchAt,  kRepeatAt,    kMirrorAt,     kBlankAt,
                          kSliceBoxAt, kTurnedBoxAt, kSliceProbeAt, kSliceRectAt};
    game.rooms = {room};
    return game;
}

// The point test maps the scaled frame onto the nine-slice's pixels: borders at
// their size, the middle by its mode. Sampled at every room column of the
// middle row: stretch spreads frame column 3 over 5 room columns; repeat finds
// it once per middle width, mirror alternately from either end, blank only in
// the first width; the hidden left edge misses, its corner does not.
TEST_F(PreciseCollision, NineSlicePointsMapThroughTheBorders)
{
    ASSERT_TRUE(Start(NineSliceGame(false)));
    struct ModeCase {
        const char* name;
        double y;
        int32_t object;
        double id;
        std::vector<int> hits;
    } cases[] = {
        {"stretch", 100, 0, kStretchAt, {0, 7, 8, 9, 10, 11, 23}},
        {"repeat", 120, 1, kRepeatAt, {0, 3, 7, 11, 15, 19, 23}},
        {"mirror", 140, 2, kMirrorAt, {0, 3, 8, 11, 16, 19, 23}},
        {"blank", 160, 3, kBlankAt, {3, 23}},
    };
    for (const ModeCase& c : cases) {
        std::vector<int> hits;
        for (int d = 0; d < 24; ++d) {
            const double hit = RunningCall("collision_point", {100.5 + d, c.y + 4.5, double(c.object), 1, 0});
            if (hit == c.id)
                hits.push_back(d);
            else
                EXPECT_EQ(hit, kNoone) << c.name << " " << d;
        }
        EXPECT_EQ(hits, c.hits) << c.name;
    }
    EXPECT_EQ(RunningCall("collision_point", {100.5, 160.5, 3, 1, 0}), kBlankAt) << "a corner has no mode";
    EXPECT_EQ(Member(kSliceProbeAt, "pm_repeat_hit"), 1);
    EXPECT_EQ(Member(kSliceProbeAt, "pm_repeat_miss"), 0);
    EXPECT_EQ(Member(kSliceProbeAt, "pm_mirror_hit"), 1);
    EXPECT_EQ(Member(kSliceProbeAt, "pm_mirror_miss"), 0);
}

// A nine-slice box maps its edges like the picture: left and top inside the
// first borders stay, right and bottom inside the last ones keep their distance
// to the drawn edge (plain scaling would give 103..118). Legacy boxes end a
// pixel short; a turned box turns the mapped rectangle.
TEST_F(PreciseCollision, NineSliceBoxesMapTheirEdges)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "default");
        ASSERT_TRUE(Start(NineSliceGame(legacy)));
        const float e = legacy ? 1.0f : 0.0f;
        CInstance* box = Instance_FindById(kSliceBoxAt);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->bboxLeft, 101.0f);
        EXPECT_EQ(box->bboxTop, 201.0f);
        EXPECT_EQ(box->bboxRight, 122.0f - e);
        EXPECT_EQ(box->bboxBottom, 207.0f - e);
        CInstance* turned = Instance_FindById(kTurnedBoxAt);
        ASSERT_NE(turned, nullptr);
        EXPECT_NEAR(turned->bboxLeft, 301, 1e-3);
        EXPECT_NEAR(turned->bboxTop, 178, 1e-3);
        EXPECT_NEAR(turned->bboxRight, 307 - e, 1e-3);
        EXPECT_NEAR(turned->bboxBottom, 199 - e, 1e-3);
        EXPECT_EQ(RunningCall("collision_point", {120.2, 203.2, 4, 1, 0}), kSliceBoxAt) << "the mapped last column";
        EXPECT_EQ(RunningCall("collision_point", {100.5, 203.5, 4, 1, 0}), kNoone);
        // The turned rectangle's local point (20, 4) lies in the mapped box, not in the plain one.
        EXPECT_EQ(RunningCall("collision_point", {316.97, 288.69, 6, 0, 0}), kSliceRectAt);
        EXPECT_EQ(RunningCall("collision_point", {318.74, 286.92, 6, 0, 0}), kNoone)
            << "in the bounding box, past the mapped right edge";
        TearDown();
        started = false;
        SetUp();
    }
}

} // namespace
