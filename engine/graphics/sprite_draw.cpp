// Sprite frame drawing.
// PLACEHOLDER: draws nothing until the sprite drawing lands.
#include "graphics/sprites.h"

void CSprite::Draw(float, float, float, float, float, float, uint32_t, float) const {}
void CSprite::DrawSimple(float, float, float) const {}
void CSprite::DrawInstance(CInstance*) const {}
void CSprite::DrawInstanceSimple(CInstance*) const {}
void CSprite::DrawStretched(float, float, float, float, float, uint32_t, float) const {}
void CSprite::DrawTiled(float, float, float, float, float, bool, bool, float, float, float, float, uint32_t,
                        float) const
{}
