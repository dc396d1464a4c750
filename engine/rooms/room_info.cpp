// room_get_info's description of a room, built member by member in the
// documented order.
#include "rooms/room_info.h"

#include <cmath>

#include "instances/object_def.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_layer_data.h"
#include "rooms/target_room.h"
#include "script/builtin_result.h"
#include "script/code.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/type_builtins.h"

namespace {

RValue NewStruct()
{
    RValue v;
    RValue_InitObject(&v, DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
    Struct_InitGeneric(&v);
    return v;
}

RValue NewArray()
{
    RValue v;
    RValue_InitUndefined(&v);
    Result_NewArray(v);
    return v;
}

// Stores the value under the name and lets the local go.
void Put(RValue& s, const char* name, RValue v)
{
    GCWriteContextScope context(s.obj);
    RValue_Assign(DVObjectBase_GetOrCreateMemberByName(s.obj, name), &v);
    RValue_FreeIfOwned(&v);
}

void Push(RValue& array, RValue v)
{
    Array_AppendValue(&array, &v);
    RValue_FreeIfOwned(&v);
}

RValue Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}
RValue Int(int64_t n) { return Real(double(n)); }
RValue Bool(bool b)
{
    RValue v;
    RValue_InitBool(&v, b);
    return v;
}
RValue Ref(int32_t type, int32_t index)
{
    RValue v;
    RValue_InitRef(&v, type, uint32_t(index));
    return v;
}
RValue Text(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text != nullptr ? text : "");
    return v;
}
RValue Int64(int64_t n)
{
    RValue v;
    RValue_InitInt64(&v, n);
    return v;
}

// An array with entries, else the number 0.
void PutList(RValue& s, const char* name, RValue array)
{
    const bool empty = array.Kind() != VALUE_ARRAY || array.arr == nullptr || array.arr->length == 0;
    if (empty) {
        RValue_FreeIfOwned(&array);
        return Put(s, name, Real(0));
    }
    Put(s, name, array);
}

RValue CodeValue(int32_t codeTableIndex)
{
    const CCode* code = codeTableIndex >= 0 ? Code_GetByIndex(codeTableIndex) : nullptr;
    return Int(code != nullptr ? code->index + 100000 : -1);
}

RValue FunctionIndex(const RValue& value) { return Int(JS_IsCallable(&value) ? Method_GetFunctionIndex(&value) : -1); }

// The settings both kinds of room source share.
struct RoomInfoSettings {
    int32_t width, height;
    bool persistent;
    int32_t creationCode;
    bool physics;
    int32_t gravityX, gravityY;
    float pixelsToMetres;
    bool viewsEnabled, clearViewBackground;
};

struct ViewValues {
    bool visible;
    float x, y, w, h;
    int32_t portX, portY, portW, portH, borderH, borderV, speedH, speedV, follow, camera;
};

RValue ViewStruct(const ViewValues& v)
{
    RValue s = NewStruct();
    Put(s, "visible", Bool(v.visible));
    Put(s, "xview", Real(v.x));
    Put(s, "yview", Real(v.y));
    Put(s, "wview", Real(v.w));
    Put(s, "hview", Real(v.h));
    Put(s, "xport", Int(v.portX));
    Put(s, "yport", Int(v.portY));
    Put(s, "wport", Int(v.portW));
    Put(s, "hport", Int(v.portH));
    Put(s, "hborder", Int(v.borderH));
    Put(s, "vborder", Int(v.borderV));
    Put(s, "hspeed", Int(v.speedH));
    Put(s, "vspeed", Int(v.speedV));
    Put(s, "object", v.follow < 100000 ? Ref(REFTYPE_OBJECT, v.follow) : Ref(REFTYPE_INSTANCE, v.follow));
    Put(s, "cameraID", Int(v.camera));
    return s;
}

void PutTiles(RValue& s, const CLayerTilemapElement* t)
{
    RValue tiles = NewArray();
    const int64_t cells = int64_t(t->width) * int64_t(t->height);
    if (cells > 0) Array_SlotForWrite(&tiles, int32_t(cells - 1)); // sized once
    for (int64_t k = 0; k < cells; ++k) {
        RValue v = Int64(t->cells != nullptr ? t->cells[k] : 0);
        RValue_Assign(Array_SlotForWrite(&tiles, int32_t(k)), &v);
    }
    Put(s, "tiles", tiles);
}

RValue ElementStruct(const CLayerElement* e, bool tilesWanted)
{
    RValue s = NewStruct();
    if (e->name != nullptr) Put(s, "name", Text(e->name));
    Put(s, "id", Int(e->id));
    Put(s, "type", Int(e->Kind()));
    switch (e->Kind()) {
    case LAYER_ELEMENT_BACKGROUND: {
        const LayerBackgroundData none;
        const LayerBackgroundData* b = static_cast<const CLayerBackgroundElement*>(e)->settings;
        if (b == nullptr) b = &none;
        Put(s, "visible", Bool(b->visible));
        Put(s, "sprite_index", Ref(REFTYPE_SPRITE, b->spriteIndex));
        Put(s, "htiled", Bool(b->htiled));
        Put(s, "vtiled", Bool(b->vtiled));
        Put(s, "xscale", Real(b->xscale));
        Put(s, "yscale", Real(b->yscale));
        Put(s, "stretch", Bool(b->stretch));
        Put(s, "blendColour", Int(b->blend));
        Put(s, "blendAlpha", Real(b->alpha));
        Put(s, "image_index", Real(b->imageIndex));
        Put(s, "image_speed", Real(b->imageSpeed));
        Put(s, "speed_type", Int(b->speedType));
        break;
    }
    case LAYER_ELEMENT_INSTANCE:
        Put(s, "inst_id", Ref(REFTYPE_INSTANCE, static_cast<const CLayerInstanceElement*>(e)->inst_id));
        break;
    case LAYER_ELEMENT_SPRITE: {
        const auto* p = static_cast<const CLayerSpriteElement*>(e);
        Put(s, "sprite_index", Ref(REFTYPE_SPRITE, p->sprite_index));
        Put(s, "image_index", Real(p->image_index));
        Put(s, "image_speed", Real(p->image_speed));
        Put(s, "speed_type", Int(p->speed_type));
        Put(s, "image_xscale", Real(p->image_xscale));
        Put(s, "image_yscale", Real(p->image_yscale));
        Put(s, "image_angle", Real(p->image_angle));
        Put(s, "image_blend", Int(p->image_blend));
        Put(s, "image_alpha", Real(p->image_alpha));
        Put(s, "x", Real(p->x));
        Put(s, "y", Real(p->y));
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        const auto* t = static_cast<const CLayerTilemapElement*>(e);
        Put(s, "x", Real(t->x));
        Put(s, "y", Real(t->y));
        Put(s, "width", Int(t->width));
        Put(s, "height", Int(t->height));
        Put(s, "data_mask", Int(t->data_mask));
        Put(s, "tileset_index", Ref(REFTYPE_TILESET, t->tileset_index));
        if (tilesWanted) PutTiles(s, t);
        break;
    }
    case LAYER_ELEMENT_PARTICLE: {
        const auto* p = static_cast<const CLayerParticleElement*>(e);
        Put(s, "x", Real(p->x));
        Put(s, "y", Real(p->y));
        Put(s, "ps", Ref(REFTYPE_PARTICLE_SYSTEM_RESOURCE, p->asset));
        Put(s, "xscale", Real(p->xscale));
        Put(s, "yscale", Real(p->yscale));
        Put(s, "angle", Real(p->angle));
        Put(s, "blend", Int(p->blend));
        Put(s, "alpha", Real(p->alpha));
        break;
    }
    case LAYER_ELEMENT_TILE: {
        const auto* t = static_cast<const CLayerTileElement*>(e);
        Put(s, "visible", Bool(t->visible != 0));
        Put(s, "sprite_index", Ref(REFTYPE_SPRITE, t->sprite_index));
        Put(s, "x", Real(t->x));
        Put(s, "y", Real(t->y));
        Put(s, "width", Int(t->width));
        Put(s, "height", Int(t->height));
        Put(s, "image_xscale", Real(t->image_xscale));
        Put(s, "image_yscale", Real(t->image_yscale));
        Put(s, "image_angle", Real(t->image_angle));
        Put(s, "image_blend", Int(t->image_blend));
        Put(s, "image_alpha", Int(int64_t(t->image_alpha))); // truncated
        Put(s, "xo", Int(t->xo));
        Put(s, "yo", Int(t->yo));
        break;
    }
    case LAYER_ELEMENT_SEQUENCE: {
        const auto* q = static_cast<const CLayerSequenceElement*>(e);
        Put(s, "seq_id", Ref(REFTYPE_SEQUENCE, q->sequence));
        Put(s, "image_speed", Real(q->speedScale));
        Put(s, "speedType", Int(q->speedType));
        Put(s, "image_xscale", Real(q->xscale));
        Put(s, "image_yscale", Real(q->yscale));
        Put(s, "image_angle", Real(q->angle));
        Put(s, "image_blend", Int(q->blend));
        // These four are whole numbers, truncated.
        Put(s, "image_alpha", Int(int64_t(q->alpha)));
        Put(s, "x", Int(int64_t(q->x)));
        Put(s, "y", Int(int64_t(q->y)));
        Put(s, "head_position", Int(int64_t(q->headPosition)));
        break;
    }
    case LAYER_ELEMENT_TEXT: {
        const auto* t = static_cast<const CLayerTextElement*>(e);
        Put(s, "x", Real(t->x));
        Put(s, "y", Real(t->y));
        Put(s, "font_index", Ref(REFTYPE_FONT, t->font_index));
        Put(s, "xscale", Real(t->xscale));
        Put(s, "yscale", Real(t->yscale));
        Put(s, "angle", Real(t->angle));
        Put(s, "blend", Int(t->blend));
        Put(s, "alpha", Real(t->alpha));
        Put(s, "xorigin", Real(t->xorigin));
        Put(s, "yorigin", Real(t->yorigin));
        Put(s, "origin", Int(t->origin));
        Put(s, "text", Text(t->text));
        Put(s, "h_align", Int(t->alignment & 0xFF));
        Put(s, "v_align", Int((t->alignment >> 8) & 0xFF));
        Put(s, "char_spacing", Real(t->char_spacing));
        Put(s, "line_spacing", Real(t->line_spacing));
        Put(s, "paragraph_spacing", Real(t->paragraph_spacing));
        Put(s, "frame_width", Real(t->frame_width));
        Put(s, "frame_height", Real(t->frame_height));
        Put(s, "wrap", Bool(t->wrap != 0));
        Put(s, "wrap_mode", Int(t->wrap_mode));
        break;
    }
    default: break;
    }
    return s;
}

RValue EffectInfoStruct(const LayerEffectInfo& info)
{
    RValue s = NewStruct();
    Put(s, "name", Text(info.typeName.c_str()));
    Put(s, "singleLayerOnly", Bool(info.singleLayerOnly != 0));
    RValue params = NewArray();
    for (const LayerEffectParam& p : info.params) {
        RValue param = NewStruct();
        Put(param, "name", Text(p.name.c_str()));
        RValue values = NewArray();
        if (p.type == 4)
            for (const std::string& t : p.texts) Push(values, Text(t.c_str()));
        else
            for (float f : p.floats) Push(values, Real(f));
        Put(param, "values", values);
        Push(params, param);
    }
    Put(s, "effectParams", params);
    return s;
}

RValue LayerStruct(const CLayer* l, const RoomInfoParts& parts)
{
    RValue s = NewStruct();
    Put(s, "id", Int(l->id));
    Put(s, "name", Text(l->name));
    Put(s, "depth", Int(l->depth));
    Put(s, "xoffset", Real(l->xoffset));
    Put(s, "yoffset", Real(l->yoffset));
    Put(s, "hspeed", Real(l->hspeed));
    Put(s, "vspeed", Real(l->vspeed));
    Put(s, "visible", Bool(l->visible != 0));
    Put(s, "beginScript", FunctionIndex(l->beginScript));
    Put(s, "endScript", FunctionIndex(l->endScript));
    Put(s, "effect", FunctionIndex(l->effect));
    Put(s, "effectEnabled", Bool(l->effectEnabled != 0));
    Put(s, "effectToBeEnabled", Bool(l->effectToBeEnabled != 0));
    Put(s, "shaderID", Ref(REFTYPE_SHADER, l->shaderID));
    if (l->effectInfo != nullptr) Put(s, "effectInfo", EffectInfoStruct(*l->effectInfo));
    if (parts.elements) {
        RValue elements = NewArray();
        for (const CLayerElement* e = l->firstElement; e != nullptr; e = e->next)
            Push(elements, ElementStruct(e, parts.tiles));
        PutList(s, "elements", elements);
    }
    return s;
}

RValue PlacedStruct(const RoomDefinition::Placed& p)
{
    RValue s = NewStruct();
    Put(s, "x", Int(p.x));
    Put(s, "y", Int(p.y));
    const char* object = Object_GetName(p.objectIndex);
    Put(s, "object_index", Text(object != nullptr ? object : "<undefined>"));
    Put(s, "creation_code", CodeValue(p.creationCode));
    Put(s, "pre_creation_code", CodeValue(p.preCreationCode));
    Put(s, "xscale", Real(p.xScale));
    Put(s, "yscale", Real(p.yScale));
    Put(s, "image_speed", Real(p.imageSpeed));
    Put(s, "image_index", Int(p.imageIndex));
    Put(s, "colour", Int(p.colour));
    Put(s, "angle", Real(p.angle));
    Put(s, "id", Ref(REFTYPE_INSTANCE, p.id));
    return s;
}

} // namespace

void Room_GetInfo(RValue& result, int32_t index, const RoomInfoParts& parts)
{
    const RoomDefinition* definition = Room_Data(index);
    if (definition == nullptr) return;
    // The live room when asked for and there is one; else the stored definition.
    CRoom* live = nullptr;
    if (parts.live) {
        CRoom* current = Layer_CurrentRoom();
        live = current != nullptr && Layer_LiveRoom(index) == current ? current : Layer_LiveRoom(index);
    }
    CRoom* layered = live != nullptr ? live : Room_StoredLayers(index);

    RoomInfoSettings set;
    ViewValues views[ROOM_VIEW_COUNT];
    if (live != nullptr) {
        set = {live->width,    live->height,   live->persistent,     live->creationCode, live->physicsEnabled,
               live->gravityX, live->gravityY, live->pixelsToMetres, live->viewsEnabled, live->clearViewBackground};
        for (int32_t k = 0; k < ROOM_VIEW_COUNT; ++k) {
            const CView& v = live->views[k];
            views[k] = {v.visible, v.viewX,  v.viewY,     v.viewWidth,      v.viewHeight,
                        v.portX,   v.portY,  v.portWidth, v.portHeight,     v.borderH,
                        v.borderV, v.speedH, v.speedV,    v.followedObject, v.cameraId};
        }
    } else {
        const RoomDefinition& d = *definition;
        set = {d.width,    d.height,   d.persistent,     d.creationCode, d.physicsEnabled,
               d.gravityX, d.gravityY, d.pixelsToMetres, d.viewsEnabled, d.clearViewBackground};
        for (int32_t k = 0; k < ROOM_VIEW_COUNT; ++k) {
            const RoomDefinition::View& v = d.views[k];
            views[k] = {v.visible, v.viewX,  v.viewY,     v.viewWidth,      v.viewHeight,
                        v.portX,   v.portY,  v.portWidth, v.portHeight,     v.borderH,
                        v.borderV, v.speedH, v.speedV,    v.followedObject, v.cameraId};
        }
    }

    RValue s = NewStruct();
    Put(s, "width", Int(set.width));
    Put(s, "height", Int(set.height));
    Put(s, "persistent", Bool(set.persistent));
    Put(s, "creationCode", CodeValue(set.creationCode));
    Put(s, "physicsWorld", Bool(set.physics));
    Put(s, "physicsGravityX", Int(set.gravityX));
    Put(s, "physicsGravityY", Int(set.gravityY));
    Put(s, "physicsPixToMeters", Real(set.pixelsToMetres));
    Put(s, "enableViews", Bool(set.viewsEnabled));
    Put(s, "clearViewportBackground", Bool(set.clearViewBackground));
    if (parts.views) {
        RValue list = NewArray();
        for (const ViewValues& v : views) Push(list, ViewStruct(v));
        Put(s, "views", list);
    }
    if (parts.layers) {
        RValue list = NewArray();
        for (const CLayer* l = layered != nullptr ? layered->firstLayer : nullptr; l != nullptr; l = l->next)
            Push(list, LayerStruct(l, parts));
        PutList(s, "layers", list);
    }
    if (parts.instances) {
        RValue list = NewArray();
        for (const RoomDefinition::Placed& p : definition->placed) Push(list, PlacedStruct(p));
        PutList(s, "instances", list);
    }
    RValue_Free(&result);
    result = s;
}
