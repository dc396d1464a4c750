#include "graphics/sprites.h"

int32_t g_SpriteCount = 0;
CSprite** g_SpriteItems = nullptr;

CSprite* Sprite_Data(int32_t index) {
  return index >= 0 && index < g_SpriteCount ? g_SpriteItems[index] : nullptr;
}

bool Sprite_IsValid(int32_t index) { return Sprite_Data(index) != nullptr; }
