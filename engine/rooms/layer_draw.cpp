// The layer pass of the room draw and the view set-up of view-space UI layers.
// Sequences and text items have no drawing of their own yet and are passed over.
#include "rooms/layer_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/nine_slice.h"
#include "graphics/sprites.h"
#include "platform/console.h"
#include "instances/camera.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/render_states.h"
#include "render/shaders.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "rooms/layer_scripts.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "rooms/room_draw.h"
#include "rooms/target_room.h"
#include "rooms/tile_draw.h"

namespace {

float g_portScaleX = 1, g_portScaleY = 1;
int32_t g_drawingView = 0;

constexpr int32_t kStateCullMode = 8, kStateFog = 13;
constexpr uint32_t kDrawnMask = INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_VISIBLE | INSTANCE_DEFERRED_DESTROY;
constexpr uint32_t kDrawnBySequence = 0x800000 | INSTANCE_DRAWN_BY_SEQUENCE;

// The clip rectangle in force while a layer's elements draw, and the scissor
// it replaced.
struct ElementClip {
    bool active = false;
    float rect[4] = {};
    int32_t saved[4] = {};
};

void RestoreScissor(ElementClip& clip)
{
    if (!clip.active) return;
    VertexBuilder_Flush();
    GR_SetScissor(clip.saved[0], clip.saved[1], clip.saved[2], clip.saved[3]);
    clip.active = false;
}

// The scissor of an element's clip rectangle in target pixels.
void ApplyClip(ElementClip& clip, const CLayer* layer, const float* r)
{
    if (clip.active && std::equal(r, r + 4, clip.rect)) return;
    int32_t vx, vy, vw, vh;
    GR_GetViewport(&vx, &vy, &vw, &vh);
    float x, y, w, h;
    if (layer->kind == LAYER_KIND_UI_GUI) {
        // Through the view matrix to window pixels.
        const float* m = GR_MatrixTable(int32_t(MatrixKind::View));
        const float hw = float(vw) / 2, hh = float(vh) / 2;
        const float x1 = r[0] * m[0] + r[1] * m[4] + m[12] + hw, y1 = r[0] * m[1] + r[1] * m[5] + m[13] + hh;
        const float x2 = (r[2] + 1) * m[0] + (r[3] + 1) * m[4] + m[12] + hw;
        const float y2 = (r[2] + 1) * m[1] + (r[3] + 1) * m[5] + m[13] + hh;
        x = std::min(x1, x2);
        y = std::min(y1, y2);
        w = std::fabs(x2 - x1);
        h = std::fabs(y2 - y1);
    } else {
        float sx = 1, sy = 1;
        if (layer->kind != LAYER_KIND_ROOM) {
            const CCamera* camera = g_CameraManager.GetActiveCamera();
            if (camera != nullptr && camera->viewWidth != 0 && camera->viewHeight != 0) {
                sx = float(vw) / camera->viewWidth;
                sy = float(vh) / camera->viewHeight;
            }
        }
        const CRoom* room = Layer_CurrentRoom();
        const bool views = room != nullptr && room->viewsEnabled;
        x = r[0] * sx + (views ? float(vx) : 0.0f);
        y = r[1] * sy + (views ? float(vy) : 0.0f);
        w = (r[2] - r[0] + 1) * sx;
        h = (r[3] - r[1] + 1) * sy;
    }
    if (!clip.active) GR_GetScissor(&clip.saved[0], &clip.saved[1], &clip.saved[2], &clip.saved[3]);
    std::copy(r, r + 4, clip.rect);
    clip.active = true;
    VertexBuilder_Flush();
    GR_SetScissor(int32_t(x), int32_t(y), int32_t(w), int32_t(h));
}

bool ObjectHasDrawEvent(const CInstance* i)
{
    const CObjectDef* object = Object_FindByIndex(i->objectIndex);
    return object != nullptr && object->HasEvent(EVENT_DRAW, EVENT_DRAW_NORMAL);
}

void DrawInstance(CInstance* i)
{
    if ((i->instanceFlags & kDrawnMask) != INSTANCE_VISIBLE) return;
    if ((i->instanceFlags & kDrawnBySequence) == kDrawnBySequence) return;
    if (ObjectHasDrawEvent(i)) {
        Perform_Event(i, i, EVENT_DRAW, EVENT_DRAW_NORMAL);
        return;
    }
    const CSprite* sprite = Sprite_Data(i->spriteIndex);
    if (sprite == nullptr) return;
    const bool simple = (i->instanceFlags & INSTANCE_IDENTITY) != 0;
    if (simple)
        sprite->DrawInstanceSimple(i);
    else
        sprite->DrawInstance(i);
}

void DrawSpriteElement(const CLayer* layer, const CLayerSpriteElement* e)
{
    const CSprite* sprite = Sprite_Data(e->sprite_index);
    if (sprite == nullptr) return;
    sprite->Draw(e->image_index, e->x + layer->xoffset, e->y + layer->yoffset, e->image_xscale, e->image_yscale,
                 e->image_angle, e->image_blend & 0xFFFFFFu, e->image_alpha);
}

// A tile: part of its sprite's first frame, skipped unless its box meets the
// draw rectangle.
void DrawTilePart(const DrawRect& rect, const CLayer* layer, int32_t spriteIndex, float x, float y, int32_t left,
                  int32_t top, int32_t width, int32_t height, float xscale, float yscale, uint32_t blend, float alpha)
{
    const CSprite* sprite = Sprite_Data(spriteIndex);
    if (sprite == nullptr) return;
    const float x2 = x + float(width) * xscale, y2 = y + float(height) * yscale;
    if (std::min(x, x2) > rect.right || std::min(y, y2) > rect.bottom || std::max(x, x2) < rect.left ||
        std::max(y, y2) < rect.top)
        return;
    sprite->DrawPart(0, float(left), float(top), float(width), float(height), x + layer->xoffset, y + layer->yoffset,
                     xscale, yscale, blend & 0xFFFFFFu, alpha);
}

void DrawTileElement(const DrawRect& rect, const CLayer* layer, const CLayerTileElement* e)
{
    if (e->visible == 0) return;
    DrawTilePart(rect, layer, e->sprite_index, e->x, e->y, e->xo, e->yo, e->width, e->height, e->image_xscale,
                 e->image_yscale, e->image_blend, e->image_alpha);
}

// An old-style tile list: every visible tile of its blocks.
void DrawOldTiles(const DrawRect& rect, const CLayer* layer, const CLayerOldTilemapElement* e)
{
    for (const LayerTileBlock* b = e->firstBlock; b != nullptr; b = b->next)
        for (int32_t i = 0; i < b->count && i < LAYER_TILE_BLOCK_SLOTS; ++i) {
            const LayerOldTile& t = b->tiles[i];
            if (t.visible != 0)
                DrawTilePart(rect, layer, t.spriteIndex, t.x, t.y, t.left, t.top, t.width, t.height, t.xscale, t.yscale,
                             t.blend, t.alpha);
        }
}

// The packed vertex colour: BGR with alpha x 255 in the top byte (0..255).
uint32_t VertexColour(uint32_t blend, float alpha)
{
    const float a = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    return (blend & 0xFFFFFFu) | (uint32_t(a) << 24);
}

// A strip over the whole of clip space in the blend colour, with every matrix
// the identity and culling and fog off for the draw.
void FillTarget(uint32_t blend, float alpha)
{
    const Mat4 world = GR_Matrix_Get(MatrixKind::World), view = GR_Matrix_Get(MatrixKind::View),
               projection = GR_Matrix_Get(MatrixKind::Projection);
    Mat4 identity;
    Mat4_Identity(&identity);
    GR_Matrix_SetAll(&identity, &identity, &identity);
    RenderStateManager::PushState();
    RenderStateManager::SetRenderState(kStateCullMode, 0);
    RenderStateManager::SetRenderState(kStateFog, 0);
    const uint32_t colour = VertexColour(blend, alpha);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // A shader samples its texture: under one the fill is textured with white.
    GRTexture* white = Shader_GetCurrent() >= 0 ? GR_WhiteTexture() : nullptr;
    if (white != nullptr) {
        auto* v = static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleStrip, white, kFormatTextured, 4));
        if (v != nullptr)
            for (int k = 0; k < 4; ++k)
                v[k] = BatchVertex24{
                    (corners[k][0] + 1) * 0.5f, (1 - corners[k][1]) * 0.5f, colour, corners[k][0], corners[k][1], 0.0f};
    } else {
        auto* v = static_cast<BatchVertex16*>(VertexBuilder_Begin(kPrimitiveTriangleStrip, nullptr, kFormatColour, 4));
        if (v != nullptr)
            for (int k = 0; k < 4; ++k) v[k] = BatchVertex16{corners[k][0], corners[k][1], 0.0f, colour};
    }
    VertexBuilder_Flush();
    GR_Matrix_SetAll(&world, &view, &projection);
    RenderStateManager::PopState(true);
}

// A particle system under its own matrix, tinted by the element.
void DrawParticleElement(const CLayerParticleElement* e)
{
    const CParticleSystem* system = ParticleSystem_Find(e->system);
    if (system == nullptr || !system->automatic_draw) return;
    const Mat4 saved = GR_Matrix_Get(MatrixKind::World);
    GR_Matrix_Set(MatrixKind::World, system->matrix);
    ParticleSystem_Draw(e->system, e->blend, e->alpha);
    GR_Matrix_Set(MatrixKind::World, saved);
}

void DrawElement(const DrawRect& rect, CLayer* layer, CLayerElement* e)
{
    switch (e->Kind()) {
    case LAYER_ELEMENT_INSTANCE:
        if (CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance) DrawInstance(i);
        break;
    case LAYER_ELEMENT_BACKGROUND:
        Layer_DrawBackgroundElement(rect, layer, static_cast<CLayerBackgroundElement*>(e));
        break;
    case LAYER_ELEMENT_SPRITE: DrawSpriteElement(layer, static_cast<CLayerSpriteElement*>(e)); break;
    case LAYER_ELEMENT_TILE: DrawTileElement(rect, layer, static_cast<CLayerTileElement*>(e)); break;
    case LAYER_ELEMENT_OLD_TILELIST: DrawOldTiles(rect, layer, static_cast<CLayerOldTilemapElement*>(e)); break;
    case LAYER_ELEMENT_TILEMAP: Layer_DrawTilemap(rect, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0); break;
    case LAYER_ELEMENT_PARTICLE: DrawParticleElement(static_cast<CLayerParticleElement*>(e)); break;
    default: break;
    }
}

// The elements in list order; on a room layer the first deactivated instance
// ends the walk (deactivated instances stand at the tail).
void DrawElements(CLayer* layer)
{
    const DrawRect rect = Room_GetDrawRectangle();
    ElementClip clip;
    const bool roomLayer = layer->kind == LAYER_KIND_ROOM;
    for (CLayerElement* e = layer->firstElement; e != nullptr;) {
        CLayerElement* next = e->next;
        if (e->Kind() == LAYER_ELEMENT_INSTANCE && roomLayer) {
            const CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
            if (i != nullptr && (i->instanceFlags & INSTANCE_DEACTIVATED) != 0) break;
        }
        if (e->drawn != 0) {
            if (e->clipRect == nullptr)
                RestoreScissor(clip);
            else
                ApplyClip(clip, layer, e->clipRect);
            DrawElement(rect, layer, e);
        }
        e = next;
    }
    RestoreScissor(clip);
}

} // namespace

void Room_SetPortScale(float scaleX, float scaleY)
{
    g_portScaleX = scaleX;
    g_portScaleY = scaleY;
}

void Room_GetPortScale(float* scaleX, float* scaleY)
{
    *scaleX = g_portScaleX;
    *scaleY = g_portScaleY;
}

void Room_SetDrawingView(int32_t view) { g_drawingView = view; }
int32_t Room_DrawingView() { return g_drawingView; }

// Saves the viewport and the camera's view, then draws into the current
// view's port with the camera looking at (0, 0) of the same size.
void CLayer::BeginUIView()
{
    if (kind != LAYER_KIND_UI_VIEW) return;
    GR_GetViewport(&savedViewport[0], &savedViewport[1], &savedViewport[2], &savedViewport[3]);
    CCamera* camera = g_CameraManager.GetActiveCamera();
    if (camera != nullptr) {
        if (camera->dirty) camera->RebuildView();
        savedCameraView[0] = camera->viewX;
        savedCameraView[1] = camera->viewY;
        savedCameraView[2] = camera->viewWidth;
        savedCameraView[3] = camera->viewHeight;
    }
    CRoom* room = Layer_CurrentRoom();
    if (room == nullptr || !room->viewsEnabled) return;
    const int32_t v = g_drawingView;
    if (v < 0 || v >= ROOM_VIEW_COUNT) return;
    const CView& view = room->views[v];
    GR_SetViewport(int32_t(std::trunc(float(view.portX) * g_portScaleX)),
                   int32_t(std::trunc(float(view.portY) * g_portScaleY)),
                   int32_t(std::trunc(float(view.portWidth) * g_portScaleX)),
                   int32_t(std::trunc(float(view.portHeight) * g_portScaleY)));
    Camera_SetToRectangle(0, 0, savedCameraView[2], savedCameraView[3], 0, camera);
}

void CLayer::EndUIView()
{
    if (kind != LAYER_KIND_UI_VIEW) return;
    CRoom* room = Layer_CurrentRoom();
    if (room != nullptr && room->viewsEnabled)
        GR_SetViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    if (CCamera* camera = g_CameraManager.GetActiveCamera())
        Camera_SetToRectangle(savedCameraView[0], savedCameraView[1], std::trunc(savedCameraView[2]),
                              std::trunc(savedCameraView[3]), 0, camera);
}

void Layer_DrawLayer(CLayer* layer)
{
    if (layer == nullptr) return;
    Layer_SetDrawDepth(layer);
    layer->BeginUIView();
    const bool effect = Layer_HasActiveEffect(layer);
    // A script or event that leaves by an error still has the layer's set-up undone.
    auto leave = [&] {
        Layer_ResetShader(layer->shaderID);
        if (effect) Layer_CallEffectHook(layer, "layer_end", EVENT_DRAW, EVENT_DRAW_NORMAL);
        layer->EndUIView();
    };
    try {
        if (effect) Layer_CallEffectHook(layer, "layer_begin", EVENT_DRAW, EVENT_DRAW_NORMAL);
        Layer_ApplyShader(layer->shaderID);
        Layer_RunScript(layer, &layer->beginScript, EVENT_DRAW, EVENT_DRAW_NORMAL);
        DrawElements(layer);
        Layer_RunScript(layer, &layer->endScript, EVENT_DRAW, EVENT_DRAW_NORMAL);
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

void Layer_DrawLayers(CRoom* room, int32_t kindMask)
{
    if (room == nullptr) return;
    // From the last layer to the first: greater depths are drawn first, and
    // the UI layers that lead the list come over the room's. Scripts may
    // create and destroy layers: the pass covers the layers the room had when
    // it began that are still there when their turn comes.
    // The ids sit on the stack for the usual number of layers (no allocation per frame).
    constexpr int32_t kInline = 64;
    int32_t inlineIds[kInline];
    std::vector<int32_t> moreIds;
    int32_t count = 0;
    for (CLayer* layer = room->firstLayer; layer != nullptr; layer = layer->next) ++count;
    int32_t* ids = inlineIds;
    if (count > kInline) {
        moreIds.resize(size_t(count));
        ids = moreIds.data();
    }
    int32_t n = 0;
    for (CLayer* layer = room->firstLayer; layer != nullptr && n < count; layer = layer->next) ids[n++] = layer->id;
    for (int32_t k = n - 1; k >= 0; --k) {
        const int32_t id = ids[k];
        CLayer* layer = Layer_FindById(room, id);
        if (layer != nullptr && layer->visible != 0 && (layer->kind & kindMask) != 0) Layer_DrawLayer(layer);
    }
    VertexBuilder_Flush();
}

void Layer_DrawBackgroundElement(const DrawRect& rect, CLayer* layer, CLayerBackgroundElement* element)
{
    const LayerBackgroundData* b = element->settings;
    if (b == nullptr || !b->visible) return;
    CSprite* sprite = Sprite_Data(b->spriteIndex);
    if (sprite == nullptr) {
        FillTarget(b->blend, b->alpha);
        return;
    }
    float xscale = b->xscale, yscale = b->yscale;
    const CRoom* room = Layer_CurrentRoom();
    if (b->stretch && room != nullptr) {
        xscale = float(room->width) / float(std::max(sprite->width, 1));
        yscale = float(room->height) / float(std::max(sprite->height, 1));
    }
    // A nine-slice sprite is reported and drawn all the same, as plain tiles
    // (the tiled draw would refuse it with a script error).
    CNineSliceData* nineSlice = sprite->HasEnabledNineSlice() ? sprite->nineSlice : nullptr;
    if (nineSlice != nullptr) {
        g_MainConsole->Output("Background can't draw sprites that have nine-slice drawing enabled\n");
        nineSlice->enabled = false;
    }
    // The background ignores the sprite's origin.
    const int32_t xo = sprite->xOrigin, yo = sprite->yOrigin;
    sprite->xOrigin = sprite->yOrigin = 0;
    sprite->DrawTiled(std::trunc(b->imageIndex), layer->xoffset, layer->yoffset, xscale, yscale, b->htiled, b->vtiled,
                      rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, b->blend & 0xFFFFFFu,
                      b->alpha);
    sprite->xOrigin = xo;
    sprite->yOrigin = yo;
    if (nineSlice != nullptr) nineSlice->enabled = true;
}
