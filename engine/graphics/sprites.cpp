#include "graphics/sprites.h"

#include <cstring>

int32_t g_SpriteCount = 0;
CSprite** g_SpriteItems = nullptr;

CSprite* Sprite_Data(int32_t index) { return index >= 0 && index < g_SpriteCount ? g_SpriteItems[index] : nullptr; }

bool Sprite_IsValid(int32_t index) { return Sprite_Data(index) != nullptr; }

int32_t Sprite_Find(const char* name)
{
    for (int32_t i = 0; i < g_SpriteCount; ++i) {
        const CSprite* sprite = g_SpriteItems[i];
        if (sprite && sprite->name && std::strcmp(sprite->name, name) == 0) return i;
    }
    return -1;
}

const char* Sprite_GetName(int32_t index)
{
    const CSprite* sprite = Sprite_Data(index);
    return sprite ? sprite->name : nullptr;
}

void Sprite_ListIds(std::vector<int32_t>& out)
{
    for (int32_t i = 0; i < g_SpriteCount; ++i)
        if (g_SpriteItems[i]) out.push_back(i);
}
