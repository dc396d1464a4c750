// Shapes and instances against tilemaps: the map's edges, tiles whose
// animation entry is 0, box and precise collision-mask sprites, mirrored,
// flipped and turned tiles, segments in both directions, and an instance put
// back exactly after its test.
#include "tilemap_world.h"

namespace {

class TilemapCollision : public TilemapWorld {};

TEST_F(TilemapCollision, PointsOnTheEdgesAndTilesThatShowNothing)
{
    SetCell(0, 0, 1);
    SetCell(3, 0, 1);
    SetCell(1, 0, 2); // its animation entry is 0
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {
        {100, 0, true}, {163.9f, 5, true}, {164, 5, false}, {99.9f, 5, false}, {120, 5, false}, {140, 5, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Tilemap_PointPlace(c.x, c.y, tilemap, nullptr), c.hit) << c.x;
    EXPECT_FALSE(Tilemap_CollisionRect(116, 0, 131, 15, tilemap, nullptr, false));
    // A hit adds the tilemap's reference to the list.
    CollisionHitList hits;
    EXPECT_TRUE(Tilemap_CollisionRect(90, 0, 110, 5, tilemap, &hits, false));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].tilemapRef, RefPayload_Make(REFTYPE_TILEMAP, uint32_t(tilemap)));
}

// Tile 1's picture has only its left half set.
TEST_F(TilemapCollision, ShapesAgainstBoxAndPreciseMasks)
{
    SetCell(0, 0, 1);
    struct Case {
        const char* shape;
        bool preciseSprite, preciseAsked, hit;
    } cases[] = {
        {"rect", false, true, true},    {"rect", true, false, true},    {"rect", true, true, false},
        {"ellipse", false, true, true}, {"ellipse", true, true, false}, {"line", false, true, true},
        {"line", true, true, false},    {"point", true, true, false},   {"point", false, true, true},
    };
    for (const Case& c : cases) {
        mask.collisionKind = c.preciseSprite ? COLLISION_PRECISE : COLLISION_BOX;
        bool hit = false;
        const std::string shape = c.shape;
        // Every shape stays inside the right half of cell (0, 0).
        if (shape == "rect") hit = Tilemap_CollisionRect(109, 2, 114, 6, tilemap, nullptr, c.preciseAsked);
        if (shape == "ellipse") hit = Tilemap_CollisionEllipse(109, 2, 114, 6, tilemap, nullptr, c.preciseAsked);
        if (shape == "line") hit = Tilemap_CollisionLine(109, 3, 115, 3, tilemap, nullptr, c.preciseAsked);
        if (shape == "point") hit = Tilemap_PointPlace(112, 3, tilemap, nullptr);
        EXPECT_EQ(hit, c.hit) << c.shape << " precise sprite " << c.preciseSprite << " asked " << c.preciseAsked;
    }
    mask.collisionKind = COLLISION_PRECISE;
    EXPECT_TRUE(Tilemap_CollisionRect(103, 2, 114, 6, tilemap, nullptr, true));
}

TEST_F(TilemapCollision, TurnedTilesAreSampledTurned)
{
    mask.collisionKind = COLLISION_PRECISE;
    struct Case {
        uint32_t value;
        float x, y;
        bool hit;
    } cases[] = {
        {1, 102, 3, true},
        {1, 110, 3, false},
        {1 | TILE_MIRROR, 102, 3, false}, // the cell's left half shows the picture's right half
        {1 | TILE_MIRROR, 110, 3, true},
        {1 | TILE_FLIP, 102, 12, true},  // upside down: the halves stay
        {1 | TILE_ROTATE, 110, 3, true}, // turned: the top half shows the left half
        {1 | TILE_ROTATE, 102, 12, false},
    };
    for (const Case& c : cases) {
        SetCell(0, 0, c.value);
        EXPECT_EQ(Tilemap_PointPlace(c.x, c.y, tilemap, nullptr), c.hit) << std::hex << c.value << " " << c.x;
        EXPECT_EQ(Tilemap_CollisionRect(c.x, c.y, c.x + 0.5f, c.y + 0.5f, tilemap, nullptr, true), c.hit)
            << std::hex << c.value << " " << c.x;
    }
    // Clearing the mirror bit in the tile mask turns the tile back.
    SetCell(0, 0, 1 | TILE_MIRROR);
    Tilemap()->data_mask = 0x7FFFFFFF & ~TILE_MIRROR;
    EXPECT_TRUE(Tilemap_PointPlace(102, 3, tilemap, nullptr));
}

// A mirrored tile is read right to left in the mask sprite, by every precise
// shape and by an instance placed on it; a line on the picture's far edge
// samples its last column.
TEST_F(TilemapCollision, MirroredTilesAreReadRightToLeft)
{
    mask.collisionKind = COLLISION_PRECISE;
    CInstance* i = Make(0, 0);
    struct Case {
        const char* shape;
        float x1, x2;
        bool plain, mirrored;
    } cases[] = {
        {"rect", 101, 107, true, false},      {"rect", 109, 115, false, true},      {"ellipse", 101, 107, true, false},
        {"ellipse", 109, 115, false, true},   {"line", 101, 107, true, false},      {"line", 109, 115, false, true},
        {"vertical", 115.5f, 0, false, true}, {"vertical", 100.2f, 0, true, false}, {"instance", 100, 0, true, false},
        {"instance", 108, 0, false, true},
    };
    for (bool mirrored : {false, true}) {
        SetCell(0, 0, mirrored ? 1 | TILE_MIRROR : 1);
        for (const Case& c : cases) {
            const std::string shape = c.shape;
            bool hit = false;
            if (shape == "rect") hit = Tilemap_CollisionRect(c.x1, 2, c.x2, 6, tilemap, nullptr, true);
            if (shape == "ellipse") hit = Tilemap_CollisionEllipse(c.x1, 2, c.x2, 6, tilemap, nullptr, true);
            if (shape == "line") hit = Tilemap_CollisionLine(c.x1, 3, c.x2, 3, tilemap, nullptr, true);
            if (shape == "vertical") hit = Tilemap_CollisionLine(c.x1, 1, c.x1, 14, tilemap, nullptr, true);
            if (shape == "instance") hit = Tilemap_InstancePlace(i, c.x1, 4, tilemap, nullptr, true);
            EXPECT_EQ(hit, mirrored ? c.mirrored : c.plain) << c.shape << " " << c.x1 << " mirrored " << mirrored;
        }
    }
}

// Without masks an ellipse meets a tile at a whole-pixel point inside it, and a
// segment at a whole-pixel column on it.
TEST_F(TilemapCollision, BoxTilesMeetShapesAtWholePixels)
{
    SetCell(0, 0, 1);
    EXPECT_TRUE(Tilemap_CollisionEllipse(90, 0, 110.5f, 10, tilemap, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionEllipse(80, -20, 101, 0.5f, tilemap, nullptr, true))
        << "the box reaches the cell, no whole-pixel point of the ellipse does";
    EXPECT_TRUE(Tilemap_CollisionLine(90, 5, 100.2f, 5, tilemap, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionLine(90, 5, 99.9f, 5, tilemap, nullptr, true));
}

TEST_F(TilemapCollision, SegmentsGiveTheSameAnswerInBothDirections)
{
    SetCell(2, 1, 1);
    for (bool precise : {false, true}) {
        mask.collisionKind = precise ? COLLISION_PRECISE : COLLISION_BOX;
        struct Seg {
            float x1, y1, x2, y2;
        } segs[] = {{90, 10, 170, 30}, {90, 20, 170, 20}, {135, 0, 135, 40}, {120, 31, 160, 31}, {90, 0, 170, 10}};
        for (const Seg& s : segs)
            EXPECT_EQ(Tilemap_CollisionLine(s.x1, s.y1, s.x2, s.y2, tilemap, nullptr, true),
                      Tilemap_CollisionLine(s.x2, s.y2, s.x1, s.y1, tilemap, nullptr, true))
                << precise << " " << s.x1 << "," << s.y1;
    }
    mask.collisionKind = COLLISION_BOX;
    EXPECT_TRUE(Tilemap_CollisionLine(170, 20, 90, 20, tilemap, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionLine(90, 10, 170, 10, tilemap, nullptr, true));
}

TEST_F(TilemapCollision, InstancePlaceTestsTheBoxThereAndPutsItBack)
{
    SetCell(0, 0, 1);
    CInstance* i = Make(0, 0);
    const float box[4] = {i->bboxLeft, i->bboxTop, i->bboxRight, i->bboxBottom};
    const uint32_t flags = i->instanceFlags;
    struct Case {
        float x, y;
        bool preciseSprite, hit;
    } cases[] = {
        {104, 4, false, true}, {140, 4, false, false}, {92, 4, false, false},
        {93, 4, false, true},  {110, 4, true, false},  {104, 4, true, true},
    };
    for (const Case& c : cases) {
        mask.collisionKind = c.preciseSprite ? COLLISION_PRECISE : COLLISION_BOX;
        EXPECT_EQ(Tilemap_InstancePlace(i, c.x, c.y, tilemap, nullptr, true), c.hit) << c.x;
        EXPECT_EQ(i->x, 0);
        EXPECT_EQ(i->y, 0);
        EXPECT_EQ(i->bboxLeft, box[0]);
        EXPECT_EQ(i->bboxBottom, box[3]);
        EXPECT_EQ(i->instanceFlags & INSTANCE_BBOX_DIRTY, flags & INSTANCE_BBOX_DIRTY);
    }
}

TEST_F(TilemapCollision, AMissingTileSetIsReportedAndNothingElseIs)
{
    SetCell(0, 0, 1);
    Tilemap()->tileset_index = 7;
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Tilemap_PointPlace(100, 0, tilemap, nullptr); }),
              "Tilemap_PointPlace() - could not find tileset for this map");
    CInstance* i = Make(0, 0);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Tilemap_InstancePlace(i, 104, 4, tilemap, nullptr, true); }),
              "Tilemap_InstancePlace() - could not find tileset for this map");
    EXPECT_EQ(i->x, 0);
    Tilemap()->tileset_index = 0;
    Tilemap()->collisionMask = 9; // no such sprite
    EXPECT_FALSE(Tilemap_PointPlace(100, 0, tilemap, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(100, 0, 424242, nullptr));
}

} // namespace
