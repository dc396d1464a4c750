// Particle drawing: sprite frames, the game data's shape images, or quads of
// the built-in shape textures, with the wiggles, additive blend and tints.
#include <cmath>
#include <cstring>
#include <string>

#include "graphics/embedded_images.h"
#include "graphics/sprites.h"
#include "graphics/texture_draw.h"
#include "graphics/texture_table.h"
#include "render/colour.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/matrices.h"
#include "render/render_states.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "rooms/particles.h"

namespace {

constexpr int32_t kShapeTextureSlots = 15;
constexpr const char* kShapeNames[PT_SHAPE_COUNT] = {"pixel",     "disk",  "square", "line",  "star",
                                                     "circle",    "ring",  "sphere", "flare", "spark",
                                                     "explosion", "cloud", "smoke",  "snow"};

GRTexture* g_shapeTextures[kShapeTextureSlots] = {};
GRTexture* g_bannerTexture = nullptr;
TexturePageEntry* g_shapeImages[PT_SHAPE_COUNT] = {};
// The white "RAW " image of slot 14: header, then 64 x 64 pixels of 255.
uint8_t g_whiteRaw[16 + 64 * 64 * 4];

constexpr int32_t kStateSrcBlend = 6, kStateDestBlend = 7, kStateSrcBlendAlpha = 34, kStateDestBlendAlpha = 35;
constexpr int32_t kSavedStates[4] = {kStateSrcBlend, kStateDestBlend, kStateSrcBlendAlpha, kStateDestBlendAlpha};

void PtPutU32(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}

// One built-in shape as a 64 x 64 quad of six vertices centred on integer pixels.
void DrawShapeQuad(GRTexture* texture, float x, float y, float sx, float sy, float angle, uint32_t colour, float alpha)
{
    const float cx = float(int32_t(x)), cy = float(int32_t(y));
    const float hx = 32 * sx, hy = 32 * sy;
    const float dx[4] = {-hx, hx, hx, -hx}, dy[4] = {-hy, -hy, hy, hy};
    float px[4], py[4];
    if (std::fabs(angle) >= 0.0001f) {
        const float s = std::sin(angle * 0.017453292f), c = std::cos(angle * 0.017453292f);
        for (int k = 0; k < 4; ++k) px[k] = cx + c * dx[k] + s * dy[k], py[k] = cy - s * dx[k] + c * dy[k];
    } else {
        for (int k = 0; k < 4; ++k) px[k] = cx + dx[k], py[k] = cy + dy[k];
    }
    const uint32_t* colours = Draw_QuadColours(colour, alpha);
    const uint32_t corner[4] = {colours[0], colours[1], colours[2], colours[3]};
    auto* v = static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleList, texture, kFormatTextured, 6));
    const int order[6] = {0, 1, 2, 2, 3, 0};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int k = 0; k < 6; ++k) {
        const int c = order[k];
        v[k] = BatchVertex24{us[c], vs[c], corner[c], px[c], py[c], GR_DrawDepth};
    }
}

void RestoreBlend(const uint32_t saved[4])
{
    for (int k = 0; k < 4; ++k) RenderStateManager::SetRenderState(kSavedStates[k], saved[k]);
}

} // namespace

// The built-in table holds the shapes first, in shape order, then its checker and the banner.
constexpr int32_t kBuiltinBannerImage = 15;

void Particles_CreateShapeTextures()
{
    for (int32_t k = 0; k < PT_SHAPE_COUNT; ++k)
        if (g_shapeTextures[k] == nullptr) g_shapeTextures[k] = EmbeddedImage_CreateTexture(k);
    if (g_shapeTextures[14] == nullptr) {
        std::memcpy(g_whiteRaw, "RAW ", 4);
        PtPutU32(g_whiteRaw + 4, 64);
        PtPutU32(g_whiteRaw + 8, 64);
        PtPutU32(g_whiteRaw + 12, 0);
        std::memset(g_whiteRaw + 16, 0xFF, sizeof(g_whiteRaw) - 16);
        g_shapeTextures[14] = GR_Texture_CreateFromImage(g_whiteRaw, sizeof(g_whiteRaw), nullptr, false);
    }
    if (g_bannerTexture == nullptr) g_bannerTexture = EmbeddedImage_CreateTexture(kBuiltinBannerImage);
}

void Particles_FreeShapeTextures()
{
    for (GRTexture*& t : g_shapeTextures) {
        if (t != nullptr) GR_Texture_Free(t);
        t = nullptr;
    }
    if (g_bannerTexture != nullptr) GR_Texture_Free(g_bannerTexture);
    g_bannerTexture = nullptr;
}

void Particles_BindShapeImages()
{
    for (int32_t k = 0; k < PT_SHAPE_COUNT; ++k) {
        const std::string name = std::string("pt_shape_") + kShapeNames[k];
        const NamedImageRecord* r = NamedImage_Find(name.c_str(), true);
        g_shapeImages[k] = r != nullptr ? r->entry : nullptr;
    }
}

void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr) return;
    Mat4 saved;
    if (s->global_space) {
        saved = GR_Matrix_Get(MatrixKind::World);
        GR_Matrix_Set(MatrixKind::World, Mat4{});
    }
    for (int32_t k = 0; k < s->emitterCount; ++k) {
        CParticleEmitter* e = s->emitters[k];
        if (!e->enabled) continue;
        if (s->oldtonew)
            ParticleSystem_DrawEmitter(s, e, 0, e->count, 1, colour, alpha);
        else
            ParticleSystem_DrawEmitter(s, e, e->count - 1, -1, -1, colour, alpha);
    }
    if (s->global_space) GR_Matrix_Set(MatrixKind::World, saved);
}

void ParticleSystem_DrawEmitter(CParticleSystem* s, CParticleEmitter* e, int32_t first, int32_t end, int32_t step,
                                uint32_t colour, float alpha)
{
    const float ox = s->global_space ? 0 : s->xdraw, oy = s->global_space ? 0 : s->ydraw;
    uint32_t saved[4];
    for (int k = 0; k < 4; ++k) saved[k] = RenderStateManager::GetRenderState(kSavedStates[k]);
    bool additive = false;
    for (int32_t j = first; j != end; j += step) {
        const CParticle* p = e->particles[j];
        if (p->life <= 0) continue;
        const CParticleType* t = ParticleType_Data(p->type);
        if (t == nullptr) continue;
        const bool sprite = Sprite_IsValid(t->sprite);
        if (sprite && Sprite_Data(t->sprite)->frameCount <= 0) continue;
        if (!sprite && (t->shape < 0 || t->shape >= PT_SHAPE_COUNT)) continue;
        float a = float((p->age + 2 * p->seed) % 16) * 0.25f;
        if (a > 2) a = 4 - a;
        float angle = p->angle;
        if (t->ang_relative) angle += p->direction;
        angle += (a - 1) * t->ang_wiggle;
        float w = float((p->age + p->seed) % 16) * 0.25f;
        if (w > 2) w = 4 - w;
        const float xs = (w - 1) * t->size_xwiggle + p->xsize, ys = (w - 1) * t->size_ywiggle + p->ysize;
        if (t->additive && !additive) {
            GR_SetBlendMode(1);
            additive = true;
        } else if (!t->additive && additive) {
            RestoreBlend(saved);
            additive = false;
        }
        const uint32_t c = Colour_Multiply(uint32_t(s->colour), Colour_Multiply(uint32_t(p->colour), colour));
        const float al = s->alpha * p->alpha * alpha;
        const float x = p->x + ox, y = p->y + oy, sx = xs * t->xscale, sy = ys * t->yscale;
        if (sprite)
            Sprite_Data(t->sprite)->Draw(p->frame, x, y, sx, sy, angle, c, al);
        else if (g_shapeImages[t->shape] != nullptr)
            GR_PageEntry_DrawExt(g_shapeImages[t->shape], 32, 32, x, y, sx, sy, angle * 0.017453292f, c, al);
        else
            DrawShapeQuad(g_shapeTextures[t->shape], x, y, sx, sy, angle, c, al);
    }
    if (additive) RestoreBlend(saved);
}
