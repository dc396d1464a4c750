// The sprite table: sprites by index, with the size, origin, bounding box and
// frame count that instances read.
#pragma once

#include <cstdint>
#include <vector>

enum SpriteKind : int32_t {
    SPRITE_KIND_BITMAP = 0,
    SPRITE_KIND_VECTOR = 1,
    SPRITE_KIND_SKELETON = 2,
    SPRITE_KIND_VECTOR2 = 3
};
enum CollisionKind : int32_t {
    COLLISION_BOX = 0,
    COLLISION_PRECISE = 1,
    COLLISION_ROTATED_RECT = 2,
    COLLISION_SKELETON = 3
};

class CSprite {
public:
    const char* name = nullptr;
    // Bounding box in frame pixels, inclusive.
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;
    int32_t width = 1, height = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t index = -1;
    int32_t kind = SPRITE_KIND_BITMAP;
    int32_t collisionKind = COLLISION_PRECISE;
};

// The table: a slot per index, null for an empty one.
extern int32_t g_SpriteCount;
extern CSprite** g_SpriteItems;

// The sprite, or null for an index outside the table or an empty slot.
CSprite* Sprite_Data(int32_t index);
bool Sprite_IsValid(int32_t index);

// The lowest sprite index with exactly that name, or -1.
int32_t Sprite_Find(const char* name);
// The sprite's name, or null for an empty slot.
const char* Sprite_GetName(int32_t index);
// Appends the index of every sprite.
void Sprite_ListIds(std::vector<int32_t>& out);
