// Layers and their elements: the layer and element records, the pools they
// come from, the id rules, a room's layer list and three id maps, the order of
// layers and of elements, creating, finding, re-depthing and destroying
// layers, adding and removing elements (at once or after the stage), and the
// instances' layer membership. Also the UI-layer and room-drawing entries the
// host calls.
//
// Invariants: a room's layer list holds its UI-kind layers first, then its room
// layers, each run by increasing depth (equal depths in creation order); a room
// layer's elements read: active instances, other elements, deactivated
// instances; a UI layer's elements are ordered by decreasing order key; every
// linked element is in its room's element map, every bound instance element
// also in the instance map; layer and element ids are never reused; records
// are never freed while the program runs, only returned to their pools.
#pragma once

#include <cstdint>

#include "script/value.h"

class CInstance;
class CRoom;
class CLayerElement;

enum LayerKind : int32_t { LAYER_KIND_ROOM = 1, LAYER_KIND_UI_VIEW = 2, LAYER_KIND_UI_GUI = 4 };

enum LayerElementType : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_OLD_TILELIST = 3,
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLE = 6,
    LAYER_ELEMENT_TILE = 7,
    LAYER_ELEMENT_SEQUENCE = 8,
    LAYER_ELEMENT_TEXT = 9,
};
// Bit of an element's type word: queued for removal after the stage.
inline constexpr uint32_t LAYER_ELEMENT_QUEUED = 0x10000;

struct LayerEffectInfo;
class GC_OwnerProxy;

// One layer of a room's layer list.
class CLayer {
public:
    int32_t id = -1;
    int32_t depth = 0;
    float xoffset = 0, yoffset = 0;
    float hspeed = 0, vspeed = 0;
    uint8_t visible = 1;
    uint8_t destroyGuard = 0; // set while the layer is being emptied
    int32_t savedViewport[4] = {};
    float savedCameraView[4] = {};
    uint8_t dynamic = 0; // made by the layer manager for a depth
    int32_t kind = LAYER_KIND_ROOM;
    char* name = nullptr; // owned copy
    RValue beginScript = MakeNumber(-1);
    RValue endScript = MakeNumber(-1);
    uint8_t effectEnabled = 1;
    uint8_t effectToBeEnabled = 1;
    RValue effect = MakeUndefined();
    LayerEffectInfo* effectInfo = nullptr;
    int32_t shaderID = -1;
    int32_t spare = -1;
    int32_t effectSystem = -1; // the classic effects' system of this layer
    CLayerElement* firstElement = nullptr;
    CLayerElement* lastElement = nullptr;
    int32_t elementCount = 0;
    int32_t elementReleaseMode = 1;
    CLayer* next = nullptr;
    CLayer* previous = nullptr;
    GC_OwnerProxy* proxy = nullptr;

    // Script values and the view set-up of kind-2 layers (layer_scripts.cpp,
    // layer_draw.cpp).
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetEffect(const RValue* value);
    bool HasBeginScript() const;
    bool HasEndScript() const;
    void BeginUIView();
    void EndUIView();

private:
    static RValue MakeNumber(double v)
    {
        RValue r;
        RValue_InitReal(&r, v);
        return r;
    }
    static RValue MakeUndefined()
    {
        RValue r;
        RValue_InitUndefined(&r);
        return r;
    }
};

// The head of every layer element.
class CLayerElement {
public:
    uint32_t typeWord = 0; // LayerElementType in the low 16 bits
    int32_t id = -1;
    uint8_t drawn = 1;
    uint8_t runtimeBuilt = 0;
    int32_t orderKey = 0; // UI layers: larger keys first
    const char* name = nullptr;
    CLayer* layer = nullptr;
    void* uiNode = nullptr;
    float* clipRect = nullptr; // left, top, right, bottom; owned
    CLayerElement* next = nullptr;
    CLayerElement* previous = nullptr;

    int32_t Kind() const { return int32_t(typeWord & 0xFFFF); }
};

// A background element's settings (filled by whoever fills the element).
struct LayerBackgroundData {
    bool visible = true, foreground = false, htiled = false, vtiled = false, stretch = false;
    int32_t spriteIndex = -1;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1, xscale = 1, yscale = 1, imageIndex = 0, imageSpeed = 0;
    int32_t speedType = 0;
};
class CLayerBackgroundElement : public CLayerElement {
public:
    CLayerBackgroundElement() { typeWord = LAYER_ELEMENT_BACKGROUND; }
    LayerBackgroundData* settings = nullptr;
};
class CLayerInstanceElement : public CLayerElement {
public:
    CLayerInstanceElement() { typeWord = LAYER_ELEMENT_INSTANCE; }
    int32_t inst_id = -1;
    CInstance* instance = nullptr;
};
// One tile of an old-style tile list.
struct LayerOldTile {
    float x = 0, y = 0;
    int32_t spriteIndex = -1;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0, id = 0; // kept, not drawn by
    float xscale = 1, yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    uint8_t visible = 1;
};
inline constexpr int32_t LAYER_TILE_BLOCK_SLOTS = 32;
// Up to 32 tiles of an old-style tile list, laid out when the element is built.
struct LayerTileBlock {
    LayerOldTile tiles[LAYER_TILE_BLOCK_SLOTS];
    int32_t count = 0;
    LayerTileBlock* next = nullptr;
    LayerTileBlock* previous = nullptr;
};
// The layout of an old-style tile list: a count, that many pointers to the
// tiles, then the tiles (one allocation, the pointers into it).
struct LayerOldTileList {
    int32_t count = 0;
    LayerOldTile** tiles = nullptr;
};
class CLayerOldTilemapElement : public CLayerElement {
public:
    CLayerOldTilemapElement() { typeWord = LAYER_ELEMENT_OLD_TILELIST; }
    void* tiles = nullptr; // owned; a LayerOldTileList block
    int32_t tileCount = 0;
    LayerTileBlock* firstBlock = nullptr;
    LayerTileBlock* lastBlock = nullptr;
    int32_t blockCount = 0;
    int32_t blockReleaseMode = 1;
};
class CLayerSpriteElement : public CLayerElement {
public:
    CLayerSpriteElement() { typeWord = LAYER_ELEMENT_SPRITE; }
    int32_t sprite_index = -1;
    float sequenceHead = 0;
    float headDirection = 1.0f;
    float image_index = 0, image_speed = 1.0f;
    int32_t speed_type = 0;
    float image_xscale = 1.0f, image_yscale = 1.0f, image_angle = 0;
    uint32_t image_blend = 0xFFFFFFFF;
    float image_alpha = 1.0f;
    float x = 0, y = 0;
    float clipX = 0, clipY = 0;
    float laidOut[4] = {};
};
class CLayerTilemapElement : public CLayerElement {
public:
    CLayerTilemapElement() { typeWord = LAYER_ELEMENT_TILEMAP; }
    int32_t tileset_index = -1;
    int32_t collisionMask = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float frame = 0;
    uint32_t* cells = nullptr; // owned
    uint32_t data_mask = 0x7FFFFFFF;
};
class CLayerParticleElement : public CLayerElement {
public:
    CLayerParticleElement() { typeWord = LAYER_ELEMENT_PARTICLE; }
    int32_t system = -1, asset = -1;
    float xscale = 1.0f, yscale = 1.0f, angle = 0;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f, x = 0, y = 0;
};
class CLayerTileElement : public CLayerElement {
public:
    CLayerTileElement() { typeWord = LAYER_ELEMENT_TILE; }
    uint8_t visible = 0;
    int32_t sprite_index = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float image_xscale = 1.0f, image_yscale = 1.0f, image_angle = 0;
    uint32_t image_blend = 0xFFFFFFFF;
    float image_alpha = 1.0f;
    int32_t xo = 0, yo = 0;
};
class CLayerSequenceElement : public CLayerElement {
public:
    CLayerSequenceElement() { typeWord = LAYER_ELEMENT_SEQUENCE; }
    int32_t sequence = -1, instance = -1;
    float speedScale = 1.0f;
    int32_t speedType = 0;
    float xscale = 1.0f, yscale = 1.0f, angle = 0;
    uint32_t blend = 0xFFFFFFFF;
    float alpha = 1.0f, x = 0, y = 0, headPosition = 0;
    uint64_t changeMask = 0; // bits 8 angle, 14 position, 15 scale, 48 head
};
class CLayerTextElement : public CLayerElement {
public:
    CLayerTextElement() { typeWord = LAYER_ELEMENT_TEXT; }
    float x = 0, y = 0;
    int32_t font_index = -1;
    float xscale = 1.0f, yscale = 1.0f, angle = 0;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1.0f, xorigin = 0, yorigin = 0;
    int32_t origin = 0;
    char* text = nullptr; // owned
    int32_t alignment = 0;
    float char_spacing = 0, line_spacing = 0, paragraph_spacing = 0;
    float frame_width = -1.0f, frame_height = -1.0f;
    int32_t wrap = 0, wrap_mode = 0;
};

// ---- Pools and ids ----

// Fills every pool once and sets the global tile mask.
void Layer_InitPools();
// Records in a pool waiting to be taken (tests watch recycling through it).
int32_t Layer_PoolFreeCount(int32_t elementKind);
int32_t Layer_LayerPoolFreeCount();
// Fresh records of a kind, with the pool defaults.
CLayerElement* Layer_NewElement(int32_t kind);
CLayerParticleElement* Layer_NewParticleElement();
CLayerSequenceElement* Layer_NewSequenceElement();
CLayerSpriteElement* Layer_NewSpriteElement();
CLayerTextElement* Layer_NewTextElement();
// The highest layer id the room data uses; run-time ids start above it.
void Layer_SetMaxStoredId(int32_t id);
int32_t Layer_GetMaxStoredId();
// A bare layer record from the pool (no id, not linked); given back with
// Layer_FreeRecord, which also frees what it owns.
CLayer* Layer_NewRecord();
void Layer_FreeRecord(CLayer* layer);
// A malloc'd copy of a layer's or element's text (null for null), freed with its record.
char* Layer_CopyText(const char* text);
// Links a layer into the room's list by the layer order (or at its end) and
// enters it in the layer map under its id.
void Layer_InsertByOrder(CRoom* room, CLayer* layer);
void Layer_Append(CRoom* room, CLayer* layer);
// Takes a layer out of the room's list (the layer map is left to the caller).
void Layer_Unlink(CRoom* room, CLayer* layer);
// Blocks of old-style tile lists, from their pool; given back cleared.
LayerTileBlock* Layer_NewTileBlock();
void Layer_FreeTileBlock(LayerTileBlock* block);
// A tile list of `count` tiles in one allocation (malloc), the pointers set.
LayerOldTileList* Layer_NewOldTileList(int32_t count);
// Lays an old-style tile list out in blocks of 32 (its runtime part), and gives them back.
void Layer_BuildOldTileBlocks(CRoom* room, CLayer* layer, CLayerOldTilemapElement* element);
void Layer_ReleaseOldTileBlocks(CLayerOldTilemapElement* element);
// Gives an unlinked element back to its pool with what it owns.
void Layer_FreeElement(CLayerElement* element);
// The tile mask every tilemap draw and test ANDs cells with.
extern uint32_t g_TilemapGlobalMask;

// ---- Layers ----

// A layer from the pool with the next run-time id, inserted by depth (a null
// room gives it back unattached).
CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind);
CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth);
// The room's layer with that id, or null (a null room gives null).
CLayer* Layer_FindById(CRoom* room, int32_t id);
// The first layer whose name matches ignoring case.
CLayer* Layer_FindByName(CRoom* room, const char* name);
CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool dynamicOnly);
// The element list's links; the element's own layer pointer is left alone.
void Layer_UnlinkElement(CLayer* layer, CLayerElement* element);
// After `after`, or first when it is null.
void Layer_LinkElementAfter(CLayer* layer, CLayerElement* element, CLayerElement* after);
// Removes the layer's elements (destroying its instances), then the layer.
void Layer_Destroy(CRoom* room, int32_t id);
// Moves the layer among its kind to the new depth; merging (dynamic layers
// only) pours it into a dynamic layer already at that depth.
void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge);
// The first room-kind layer of the list (where walks for a depth begin).
CLayer* FirstRoomLayer(CRoom* room);
// Returns every layer and element of the room to the pools (instances stay).
void Room_ClearLayers(CRoom* room);

// ---- Elements ----

// Gives the element the next id and links it, building its runtime when asked
// (elements made in the running room); -1 for a null argument.
int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool buildRuntime);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool buildRuntime,
                                bool createLayer);
void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append);
CLayerElement* Layer_FindElementById(CRoom* room, int32_t id, CLayer** layerOut);
void Layer_RemoveElementOfLayer(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance, bool unqueue);
void Layer_RemoveElement(CRoom* room, CLayerElement* element, bool removeEmptyLayer, bool destroyInstance,
                         bool unqueue);
void Layer_RemoveElementById(CRoom* room, int32_t id, bool removeEmptyLayer, bool destroyInstance, bool unqueue);
// The destroy builtins' removal: at once on another room, after the stage on the current one.
void Layer_QueueElementRemoval(CRoom* room, CRoom* currentRoom, int32_t id);
// The pending work of a stage: every queued element is removed.
void Layer_RemoveQueuedElements(CRoom* currentRoom);
int32_t Layer_QueuedElementCount();
// Undoes an element's runtime part (an instance element lets its instance go).
void Layer_ReleaseElementRuntime(CRoom* room, CLayerElement* element);
// How a removed instance element destroys its instance (with its Destroy event).
using LayerInstanceDestroyer = void (*)(int32_t instanceId);
void Layer_SetInstanceDestroyer(LayerInstanceDestroyer destroyer);

// ---- Instances on layers ----

// The id of the layer holding the instance's element; -1 when none.
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
// Puts the instance on the layer: it takes the layer's id and depth and the
// UI-layer flags of the layer's kind. Nothing when it is already on a layer.
void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t orderKey);
// Onto its recorded layer, or a dynamic layer of its depth.
void Layer_AddInstanceByDepth(CRoom* room, CInstance* instance);
// Takes the instance off its layer.
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance);
// Binds an element made from room data to its live instance.
void Layer_BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element);
// Follows a change of the instance's depth (after the stage that made it).
void Layer_OnInstanceDepthChanged(CRoom* room, CInstance* instance);
// Front of a room layer when active, back when deactivated.
void Layer_ResortInstanceElement(CRoom* room, CInstance* instance);

void Layer_DetachUILayers(CRoom* room);
void Layer_AdoptPendingLayers(CRoom* room);
void UILayers_Reset();
void UILayers_Attach(CRoom* room);
void UILayers_DetachAll();
void Layer_FinishRoomSetup(CRoom* room);
void Room_FitWindowToViews();
void Room_ReleaseBackgrounds(CRoom* room);
void FlexPanel_FreeConfig();
void Backgrounds_Release();
