// An instance world with a sprite table, a tile set and one tilemap on a
// layer of the current room, for the tilemap and collision query tests.
//
// Sprite 0 is the tile set's collision-mask sprite: two 16 x 16 pictures side
// by side, picture 1 with only its left half set. Sprite 1 is an 8 x 8 box
// for instances. Tile 1 shows picture 1; tile 2's animation entry is 0. The
// tilemap is 4 x 2 cells at (0, 0) on a layer offset by (100, 0).
#pragma once

#include <string>

#include "graphics/sprites.h"
#include "instance_world.h"
#include "instances/collision_tree.h"
#include "instances/tilemap_collision.h"
#include "instances/world.h"
#include "rooms/backgrounds.h"
#include "rooms/layers.h"
#include "rooms/target_room.h"
#include "rooms/tilemaps.h"

class TilemapWorld : public InstanceWorld {
protected:
    static CRoom*& Current()
    {
        static CRoom* room = nullptr;
        return room;
    }
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Current() = room;
        Layer_SetRoomSources([] { return Current(); }, [](int32_t) -> CRoom* { return nullptr; });
        Layer_SetTargetRoomIndex(-1);
        savedCount = g_SpriteCount, savedItems = g_SpriteItems;
        mask.width = 32, mask.height = 16, mask.frameCount = 1;
        mask.bboxRight = 31, mask.bboxBottom = 15;
        mask.collisionKind = COLLISION_BOX;
        std::vector<uint8_t> bits(size_t(4 * 16), 0);
        for (int row = 0; row < 16; ++row) bits[size_t(row * 4 + 2)] = 0xFF; // x 16..23
        mask.collisionMasks.push_back(bits);
        box.width = 8, box.height = 8, box.frameCount = 1;
        box.bboxRight = 7, box.bboxBottom = 7;
        box.collisionKind = COLLISION_BOX;
        items[0] = &mask, items[1] = &box;
        g_SpriteCount = 2, g_SpriteItems = items;
        auto* tileset = new CBackground();
        tileset->tileWidth = tileset->tileHeight = 16;
        tileset->tileCount = 3;
        tileset->framesPerTile = 1;
        tileset->spriteIndex = 0;
        tileset->tileIds = {0, 1, 0};
        Background_SetData(0, tileset);
        Collision_ResetTrees();
        CollisionTreeMode = false;
        layer = Layer_Create(room, 0, "Tiles", LAYER_KIND_ROOM);
        layer->xoffset = 100;
        tilemap = Tilemap_Create(room, layer, 0, 0, 0, 4, 2);
        thing = Object(0);
        thing->spriteIndex = 1;
    }
    void TearDown() override
    {
        Layer_RemoveQueuedElements(room);
        Room_ClearLayers(room);
        Collision_ResetTrees();
        CollisionTreeMode = false;
        Background_ClearData();
        g_SpriteCount = savedCount, g_SpriteItems = savedItems;
        Layer_SetRoomSources(nullptr, nullptr);
        Current() = nullptr;
        InstanceWorld::TearDown();
    }
    CLayerTilemapElement* Tilemap() { return Tilemap_Find(room, tilemap); }
    void SetCell(int32_t column, int32_t row, uint32_t value)
    {
        CLayerTilemapElement* t = Tilemap();
        t->cells[size_t(column) + size_t(row) * size_t(t->width)] = value;
    }
    // An instance of the object at (x, y) as the room makes it: box and tree entry.
    CInstance* Make(float x, float y, int32_t objectIndex = 0)
    {
        CInstance* i = Spawn(objectIndex, x, y);
        i->RefreshCollision();
        return i;
    }

    CSprite mask, box;
    CSprite* items[2] = {};
    int32_t savedCount = 0;
    CSprite** savedItems = nullptr;
    CLayer* layer = nullptr;
    int32_t tilemap = -1;
    CObjectDef* thing = nullptr;
};
