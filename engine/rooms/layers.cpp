// The layer manager's core: pools, ids, a room's layer list and id maps,
// element order, removal at once or after the stage. Instances on layers are
// in layer_instances.cpp.
#include "rooms/layers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_set>
#include <vector>

#include "instances/camera.h"
#include "instances/events.h"
#include "rooms/layer_draw.h"
#include "rooms/layer_runtime.h"
#include "rooms/layer_scripts.h"
#include "rooms/room.h"
#include "rooms/room_layer_data.h"
#include "script/errors.h"

uint32_t g_TilemapGlobalMask = 0x7FFFFFFF;

namespace {

// A family of records linked through their own next/previous fields while free.
template <typename T> class LayerRecordPool {
public:
    explicit LayerRecordPool(int32_t initial) : m_initial(initial), m_refill(initial) {}
    ~LayerRecordPool()
    {
        for (T* r = m_first; r != nullptr;) {
            T* next = static_cast<T*>(r->next);
            delete r;
            r = next;
        }
    }
    LayerRecordPool(const LayerRecordPool&) = delete;
    LayerRecordPool& operator=(const LayerRecordPool&) = delete;

    void Fill() { Grow(m_initial); }
    T* Take()
    {
        if (m_first == nullptr) {
            Grow(m_refill);
            m_refill *= 2;
        }
        T* r = m_first;
        m_first = static_cast<T*>(r->next);
        if (m_first != nullptr) m_first->previous = nullptr;
        --m_count;
        r->next = nullptr;
        return r;
    }
    // Back to its defaults, at the front: the record returned last goes out first.
    void Return(T* r)
    {
        *r = T{};
        r->next = m_first;
        if (m_first != nullptr) m_first->previous = r;
        m_first = r;
        ++m_count;
    }
    int32_t FreeCount() const { return m_count; }

private:
    void Grow(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) {
            T* r = new T();
            r->next = m_first;
            if (m_first != nullptr) m_first->previous = r;
            m_first = r;
            ++m_count;
        }
    }

    T* m_first = nullptr;
    int32_t m_count = 0;
    int32_t m_initial;
    int32_t m_refill;
};

struct Pools {
    bool filled = false;
    LayerRecordPool<CLayer> layers{32};
    LayerRecordPool<CLayerBackgroundElement> backgrounds{32};
    LayerRecordPool<CLayerInstanceElement> instances{256};
    LayerRecordPool<CLayerOldTilemapElement> oldTiles{32};
    LayerRecordPool<CLayerSpriteElement> sprites{64};
    LayerRecordPool<CLayerTilemapElement> tilemaps{32};
    LayerRecordPool<CLayerParticleElement> particles{32};
    LayerRecordPool<CLayerTileElement> tiles{1024};
    LayerRecordPool<CLayerSequenceElement> sequences{32};
    LayerRecordPool<CLayerTextElement> texts{32};
    LayerRecordPool<LayerTileBlock> blocks{32};
};

Pools& ThePools()
{
    static Pools pools;
    return pools;
}

Pools& ReadyPools()
{
    Layer_InitPools();
    return ThePools();
}

int32_t g_maxStoredLayerId = 0;
int32_t g_lastRuntimeLayerId = 0;
int32_t g_nextElementId = 0;
std::unordered_set<CLayerElement*> g_queuedElements;
LayerInstanceDestroyer g_destroyer = nullptr;

bool IsUiKind(int32_t kind) { return kind != LAYER_KIND_ROOM; }

// ---- Layer list ----

void UnlinkLayer(CRoom* room, CLayer* layer)
{
    if (layer->previous != nullptr)
        layer->previous->next = layer->next;
    else
        room->firstLayer = layer->next;
    if (layer->next != nullptr)
        layer->next->previous = layer->previous;
    else
        room->lastLayer = layer->previous;
    layer->next = layer->previous = nullptr;
    --room->layerCount;
}

// Links the layer before `before` (at the end for null).
void LinkLayerBefore(CRoom* room, CLayer* layer, CLayer* before)
{
    layer->next = before;
    layer->previous = before != nullptr ? before->previous : room->lastLayer;
    if (layer->previous != nullptr)
        layer->previous->next = layer;
    else
        room->firstLayer = layer;
    if (before != nullptr)
        before->previous = layer;
    else
        room->lastLayer = layer;
    ++room->layerCount;
}

void InsertLayerByOrder(CRoom* room, CLayer* layer)
{
    CLayer* at = room->firstLayer;
    for (; at != nullptr; at = at->next) {
        if (!IsUiKind(layer->kind)) {
            if (!IsUiKind(at->kind) && at->depth > layer->depth) break;
        } else if (at->depth > layer->depth || !IsUiKind(at->kind)) {
            break;
        }
    }
    LinkLayerBefore(room, layer, at);
}

// Releases what a layer owns and returns it to the pool.
void ReleaseLayer(CLayer* layer)
{
    std::free(layer->name);
    layer->name = nullptr;
    LayerEffectInfo_Free(layer->effectInfo);
    layer->effectInfo = nullptr;
    RValue_FreeIfOwned(&layer->effect);
    RValue_FreeIfOwned(&layer->beginScript);
    RValue_FreeIfOwned(&layer->endScript);
    Layer_ReleaseProxy(layer);
    ThePools().layers.Return(layer);
}

bool IsListedDeactivated(const CLayerElement* e)
{
    if (e->Kind() != LAYER_ELEMENT_INSTANCE) return false;
    const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance;
    return i != nullptr && (i->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0;
}

void EraseFromElementMap(CRoom* room, CLayerElement* e)
{
    room->elementMap.Remove(e->id);
    if (room->elementCache == e) room->elementCache = nullptr;
}

// Returns an unlinked element to its pool; false for an unknown kind.
bool ReturnElement(CLayerElement* e)
{
    std::free(e->clipRect);
    e->clipRect = nullptr;
    Pools& p = ThePools();
    switch (e->Kind()) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* b = static_cast<CLayerBackgroundElement*>(e);
        delete b->settings;
        p.backgrounds.Return(b);
        return true;
    }
    case LAYER_ELEMENT_INSTANCE: p.instances.Return(static_cast<CLayerInstanceElement*>(e)); return true;
    case LAYER_ELEMENT_OLD_TILELIST: {
        auto* t = static_cast<CLayerOldTilemapElement*>(e);
        std::free(t->tiles);
        Layer_ReleaseOldTileBlocks(t);
        p.oldTiles.Return(t);
        return true;
    }
    case LAYER_ELEMENT_SPRITE: p.sprites.Return(static_cast<CLayerSpriteElement*>(e)); return true;
    case LAYER_ELEMENT_TILEMAP: {
        auto* t = static_cast<CLayerTilemapElement*>(e);
        std::free(t->cells);
        p.tilemaps.Return(t);
        return true;
    }
    case LAYER_ELEMENT_PARTICLE: p.particles.Return(static_cast<CLayerParticleElement*>(e)); return true;
    case LAYER_ELEMENT_TILE: p.tiles.Return(static_cast<CLayerTileElement*>(e)); return true;
    case LAYER_ELEMENT_SEQUENCE: p.sequences.Return(static_cast<CLayerSequenceElement*>(e)); return true;
    case LAYER_ELEMENT_TEXT: {
        auto* t = static_cast<CLayerTextElement*>(e);
        std::free(t->text);
        p.texts.Return(t);
        return true;
    }
    default: return false;
    }
}

// The least destruction of an instance named by a removed element: its
// Destroy event, then it is marked dead.
void DestroyInstanceById(int32_t id)
{
    CInstance* i = Instance_FindById(id);
    if (i == nullptr || (i->instanceFlags & (INSTANCE_MARKED | INSTANCE_DESTROYING)) != 0) return;
    i->instanceFlags |= INSTANCE_DESTROYING;
    Perform_Event(i, i, EVENT_DESTROY, 0);
    i->instanceFlags |= INSTANCE_MARKED;
}

// Moves every element of `from` into `to` (same depth, dynamic), keeping the groups.
void MergeLayerInto(CRoom* room, CLayer* from, CLayer* to)
{
    std::vector<CLayerElement*> leading, middle, trailing;
    for (CLayerElement* e = from->firstElement; e != nullptr; e = e->next) {
        const bool instance = e->Kind() == LAYER_ELEMENT_INSTANCE;
        if (instance && middle.empty() && trailing.empty() && !IsListedDeactivated(e))
            leading.push_back(e);
        else if (instance && IsListedDeactivated(e))
            trailing.push_back(e);
        else
            middle.push_back(e);
    }
    from->firstElement = from->lastElement = nullptr;
    const int32_t moved = from->elementCount;
    from->elementCount = 0;
    auto adopt = [&](CLayerElement* e) {
        e->next = e->previous = nullptr;
        e->layer = to;
        if (e->Kind() == LAYER_ELEMENT_INSTANCE)
            if (CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance) i->layerId = to->id;
    };
    // The first deactivated instance element of the target, and the last active one before it.
    CLayerElement* firstDeactivated = nullptr;
    for (CLayerElement* e = to->firstElement; e != nullptr && firstDeactivated == nullptr; e = e->next)
        if (IsListedDeactivated(e)) firstDeactivated = e;
    CLayerElement* lastActiveBefore = nullptr;
    for (CLayerElement* e = to->firstElement; e != nullptr && e != firstDeactivated; e = e->next)
        if (e->Kind() == LAYER_ELEMENT_INSTANCE && !IsListedDeactivated(e)) lastActiveBefore = e;
    CLayerElement* after = lastActiveBefore;
    for (CLayerElement* e : middle) {
        adopt(e);
        Layer_LinkElementAfter(to, e, after);
        after = e;
    }
    for (auto it = leading.rbegin(); it != leading.rend(); ++it) {
        adopt(*it);
        Layer_LinkElementAfter(to, *it, nullptr);
    }
    CLayerElement* tail = firstDeactivated != nullptr ? firstDeactivated->previous : to->lastElement;
    for (CLayerElement* e : trailing) {
        adopt(e);
        Layer_LinkElementAfter(to, e, tail);
        tail = e;
    }
    to->elementCount += moved;
    UnlinkLayer(room, from);
    room->layerMap.Remove(from->id);
    ReleaseLayer(from);
}

} // namespace

// ---- Element list ----

void Layer_UnlinkElement(CLayer* layer, CLayerElement* e)
{
    if (e->previous != nullptr)
        e->previous->next = e->next;
    else
        layer->firstElement = e->next;
    if (e->next != nullptr)
        e->next->previous = e->previous;
    else
        layer->lastElement = e->previous;
    e->next = e->previous = nullptr;
}

void Layer_LinkElementAfter(CLayer* layer, CLayerElement* e, CLayerElement* after)
{
    e->previous = after;
    e->next = after != nullptr ? after->next : layer->firstElement;
    if (e->next != nullptr)
        e->next->previous = e;
    else
        layer->lastElement = e;
    if (after != nullptr)
        after->next = e;
    else
        layer->firstElement = e;
}

// ---- Pools and ids -------------------------------------------------------------------------

void Layer_InitPools()
{
    Pools& p = ThePools();
    if (p.filled) return;
    p.filled = true;
    p.layers.Fill();
    p.backgrounds.Fill();
    p.instances.Fill();
    p.oldTiles.Fill();
    p.sprites.Fill();
    p.tilemaps.Fill();
    p.particles.Fill();
    p.tiles.Fill();
    p.sequences.Fill();
    p.texts.Fill();
    p.blocks.Fill();
    Layer_DropScriptInstance();
    g_TilemapGlobalMask = 0x7FFFFFFF;
}

int32_t Layer_LayerPoolFreeCount() { return ReadyPools().layers.FreeCount(); }

int32_t Layer_PoolFreeCount(int32_t kind)
{
    Pools& p = ReadyPools();
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: return p.backgrounds.FreeCount();
    case LAYER_ELEMENT_INSTANCE: return p.instances.FreeCount();
    case LAYER_ELEMENT_OLD_TILELIST: return p.oldTiles.FreeCount();
    case LAYER_ELEMENT_SPRITE: return p.sprites.FreeCount();
    case LAYER_ELEMENT_TILEMAP: return p.tilemaps.FreeCount();
    case LAYER_ELEMENT_PARTICLE: return p.particles.FreeCount();
    case LAYER_ELEMENT_TILE: return p.tiles.FreeCount();
    case LAYER_ELEMENT_SEQUENCE: return p.sequences.FreeCount();
    case LAYER_ELEMENT_TEXT: return p.texts.FreeCount();
    default: return 0;
    }
}

CLayerElement* Layer_NewElement(int32_t kind)
{
    Pools& p = ReadyPools();
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: return p.backgrounds.Take();
    case LAYER_ELEMENT_INSTANCE: return p.instances.Take();
    case LAYER_ELEMENT_OLD_TILELIST: return p.oldTiles.Take();
    case LAYER_ELEMENT_SPRITE: return p.sprites.Take();
    case LAYER_ELEMENT_TILEMAP: return p.tilemaps.Take();
    case LAYER_ELEMENT_PARTICLE: return p.particles.Take();
    case LAYER_ELEMENT_TILE: return p.tiles.Take();
    case LAYER_ELEMENT_SEQUENCE: return p.sequences.Take();
    case LAYER_ELEMENT_TEXT: return p.texts.Take();
    default: return nullptr;
    }
}

CLayerParticleElement* Layer_NewParticleElement() { return ReadyPools().particles.Take(); }
CLayerSequenceElement* Layer_NewSequenceElement() { return ReadyPools().sequences.Take(); }
CLayerSpriteElement* Layer_NewSpriteElement() { return ReadyPools().sprites.Take(); }
CLayerTextElement* Layer_NewTextElement() { return ReadyPools().texts.Take(); }

void Layer_SetMaxStoredId(int32_t id) { g_maxStoredLayerId = id; }
int32_t Layer_GetMaxStoredId() { return g_maxStoredLayerId; }

CLayer* Layer_NewRecord() { return ReadyPools().layers.Take(); }

void Layer_Unlink(CRoom* room, CLayer* layer)
{
    if (room != nullptr && layer != nullptr) UnlinkLayer(room, layer);
}
void Layer_FreeRecord(CLayer* layer)
{
    if (layer != nullptr) ReleaseLayer(layer);
}

void Layer_InsertByOrder(CRoom* room, CLayer* layer)
{
    if (room == nullptr || layer == nullptr) return;
    InsertLayerByOrder(room, layer);
    room->layerMap.Insert(layer->id, layer);
}

void Layer_Append(CRoom* room, CLayer* layer)
{
    if (room == nullptr || layer == nullptr) return;
    LinkLayerBefore(room, layer, nullptr);
    room->layerMap.Insert(layer->id, layer);
}

void Layer_FreeElement(CLayerElement* element)
{
    if (element != nullptr) ReturnElement(element);
}

void Layer_SetInstanceDestroyer(LayerInstanceDestroyer destroyer) { g_destroyer = destroyer; }

// ---- Layers ------------------------------------------------------------------------------------

// Walks for a depth start past the UI-kind layers at the front: they are
// ordered among themselves, and one of greater depth must not end the walk.
CLayer* FirstRoomLayer(CRoom* room)
{
    CLayer* l = room->firstLayer;
    while (l != nullptr && IsUiKind(l->kind)) l = l->next;
    return l;
}

CLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind)
{
    CLayer* layer = ReadyPools().layers.Take();
    g_lastRuntimeLayerId = std::max(g_lastRuntimeLayerId, g_maxStoredLayerId) + 1;
    layer->id = g_lastRuntimeLayerId;
    layer->depth = depth;
    layer->kind = kind;
    layer->dynamic = 0;
    layer->name = Layer_CopyText(name);
    if (room != nullptr) {
        InsertLayerByOrder(room, layer);
        room->layerMap.Insert(layer->id, layer);
    }
    return layer;
}

CLayer* Layer_CreateDynamic(CRoom* room, int32_t depth)
{
    CLayer* layer = Layer_Create(room, depth, nullptr, LAYER_KIND_ROOM);
    layer->dynamic = 1;
    return layer;
}

CLayer* Layer_FindById(CRoom* room, int32_t id) { return room != nullptr ? room->layerMap.Find(id) : nullptr; }

CLayer* Layer_FindByName(CRoom* room, const char* name)
{
    if (room == nullptr || name == nullptr) return nullptr;
    for (CLayer* l = room->firstLayer; l != nullptr; l = l->next)
        if (l->name != nullptr && strcasecmp(l->name, name) == 0) return l;
    return nullptr;
}

CLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool dynamicOnly)
{
    if (room == nullptr) return nullptr;
    for (CLayer* l = FirstRoomLayer(room); l != nullptr; l = l->next) {
        if (l->depth > depth) break;
        if (l->depth == depth && (!dynamicOnly || l->dynamic != 0)) return l;
    }
    return nullptr;
}

void Layer_Destroy(CRoom* room, int32_t id)
{
    CLayer* layer = Layer_FindById(room, id);
    if (layer == nullptr || layer->destroyGuard != 0) return;
    layer->destroyGuard = 1;
    while (layer->firstElement != nullptr) {
        CLayerElement* e = layer->firstElement;
        Layer_RemoveElementOfLayer(room, layer, e, true, true);
        if (layer->firstElement == e) break; // an element of unknown kind stays
    }
    UnlinkLayer(room, layer);
    room->layerMap.Remove(layer->id);
    ReleaseLayer(layer);
}

void Layer_SetDepth(CRoom* room, CLayer* layer, int32_t depth, bool merge)
{
    if (room == nullptr || layer == nullptr || layer->depth == depth) return;
    const bool smaller = depth < layer->depth;
    layer->depth = depth;
    const bool canMerge = merge && layer->dynamic != 0;
    CLayer* stop = nullptr;
    if (smaller) {
        for (CLayer* n = layer->previous; n != nullptr && n->depth >= depth && n->kind == layer->kind;
             n = n->previous) {
            if (canMerge && n->depth == depth && n->dynamic != 0) return MergeLayerInto(room, layer, n);
            stop = n;
        }
        // `stop` is the last neighbour passed: the layer goes before it.
        if (stop == nullptr) return;
        UnlinkLayer(room, layer);
        LinkLayerBefore(room, layer, stop);
    } else {
        for (CLayer* n = layer->next; n != nullptr && n->depth <= depth && n->kind == layer->kind; n = n->next) {
            if (canMerge && n->depth == depth && n->dynamic != 0) return MergeLayerInto(room, layer, n);
            stop = n;
        }
        if (stop == nullptr) return;
        CLayer* before = stop->next;
        UnlinkLayer(room, layer);
        LinkLayerBefore(room, layer, before);
    }
}

void Room_ClearLayers(CRoom* room)
{
    if (room == nullptr) return;
    while (CLayer* layer = room->firstLayer) {
        // UI-kind layers go to the pending list with their elements, still built.
        if (IsUiKind(layer->kind)) {
            UnlinkLayer(room, layer);
            Layer_ParkPendingLayer(layer);
            continue;
        }
        while (CLayerElement* e = layer->firstElement) {
            g_queuedElements.erase(e);
            Layer_ReleaseElementRuntime(room, e);
            Layer_UnlinkElement(layer, e);
            if (!ReturnElement(e)) e->layer = nullptr; // unknown kind: let it go unlinked
        }
        UnlinkLayer(room, layer);
        ReleaseLayer(layer);
    }
    room->layerMap.Clear();
    room->elementMap.Clear();
    room->instanceMap.Clear();
    room->elementCache = nullptr;
    room->sequenceElementIds.clear();
    room->effectLayerIds.clear();
}

// ---- Elements ------------------------------------------------------------------------------

int32_t Layer_AddElement(CRoom* room, CLayer* layer, CLayerElement* element, bool buildRuntime)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return -1;
    element->id = g_nextElementId++;
    Layer_LinkElement(room, layer, element, false);
    if (buildRuntime) Layer_BuildElementRuntime(room, layer, element);
    return element->id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, CLayerElement* element, bool buildRuntime, bool createLayer)
{
    if (room == nullptr || element == nullptr) return -1;
    CLayer* taken = Layer_FindByDepth(room, depth, createLayer);
    if (taken == nullptr) {
        if (!createLayer) return -1;
        taken = Layer_CreateDynamic(room, depth);
    }
    return Layer_AddElement(room, taken, element, buildRuntime);
}

void Layer_LinkElement(CRoom* room, CLayer* layer, CLayerElement* element, bool append)
{
    if (room == nullptr || layer == nullptr || element == nullptr) return;
    ++layer->elementCount;
    if (append) {
        Layer_LinkElementAfter(layer, element, layer->lastElement);
    } else if (layer->kind == LAYER_KIND_ROOM) {
        CLayerElement* after = nullptr;
        if (element->Kind() != LAYER_ELEMENT_INSTANCE)
            for (CLayerElement* e = layer->firstElement;
                 e != nullptr && e->Kind() == LAYER_ELEMENT_INSTANCE && !IsListedDeactivated(e); e = e->next)
                after = e;
        Layer_LinkElementAfter(layer, element, after);
    } else {
        CLayerElement* after = nullptr;
        for (CLayerElement* e = layer->firstElement; e != nullptr && e->orderKey >= element->orderKey; e = e->next)
            after = e;
        Layer_LinkElementAfter(layer, element, after);
    }
    element->layer = layer;
    room->elementMap.Insert(element->id, element);
    if (element->Kind() == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        room->instanceMap.Insert(ie->inst_id, ie);
    }
}

CLayerElement* Layer_FindElementById(CRoom* room, int32_t id, CLayer** layerOut)
{
    if (room == nullptr) return nullptr;
    CLayerElement* e = room->elementCache;
    if (e == nullptr || e->id != id) {
        e = room->elementMap.Find(id);
        if (e != nullptr) room->elementCache = e;
    }
    if (e != nullptr && layerOut != nullptr) *layerOut = e->layer;
    return e;
}

void Layer_RemoveElementOfLayer(CRoom* room, CLayer* layer, CLayerElement* element, bool destroyInstance, bool unqueue)
{
    if (layer == nullptr || element == nullptr) return;
    if (unqueue) {
        g_queuedElements.erase(element);
        element->typeWord &= ~LAYER_ELEMENT_QUEUED;
    }
    if (room != nullptr) EraseFromElementMap(room, element);
    Layer_ReleaseElementRuntime(room, element);
    const int32_t kind = element->Kind();
    if (kind < LAYER_ELEMENT_BACKGROUND || kind > LAYER_ELEMENT_TEXT) {
        Code_RaiseError("Trying to remove layer element of unknown type: %d\n", int32_t(element->typeWord));
        return;
    }
    int32_t destroyId = -1;
    if (kind == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<CLayerInstanceElement*>(element);
        if (room != nullptr && room->instanceMap.Find(ie->inst_id) == ie) room->instanceMap.Remove(ie->inst_id);
        if (ie->instance != nullptr) {
            ie->instance->instanceFlags &= ~(INSTANCE_MANAGED_LAYER | INSTANCE_UI_LAYER);
            ie->instance->layerId = -1;
        }
        if (destroyInstance && ie->inst_id != -14) destroyId = ie->inst_id;
    }
    Layer_UnlinkElement(layer, element);
    --layer->elementCount;
    ReturnElement(element);
    if (destroyId != -1) (g_destroyer != nullptr ? g_destroyer : DestroyInstanceById)(destroyId);
}

void Layer_RemoveElement(CRoom* room, CLayerElement* element, bool removeEmptyLayer, bool destroyInstance, bool unqueue)
{
    if (element == nullptr) return;
    CLayer* layer = element->layer;
    Layer_RemoveElementOfLayer(room, layer, element, destroyInstance, unqueue);
    if (removeEmptyLayer && layer != nullptr && layer->dynamic != 0 && layer->elementCount == 0)
        Layer_Destroy(room, layer->id);
}

void Layer_RemoveElementById(CRoom* room, int32_t id, bool removeEmptyLayer, bool destroyInstance, bool unqueue)
{
    if (CLayerElement* e = Layer_FindElementById(room, id, nullptr))
        Layer_RemoveElement(room, e, removeEmptyLayer, destroyInstance, unqueue);
}

void Layer_QueueElementRemoval(CRoom* room, CRoom* currentRoom, int32_t id)
{
    if (room == nullptr) return;
    if (room != currentRoom) return Layer_RemoveElementById(room, id, true, false, true);
    CLayerElement* e = Layer_FindElementById(room, id, nullptr);
    if (e == nullptr) return;
    e->typeWord |= LAYER_ELEMENT_QUEUED;
    g_queuedElements.insert(e);
}

void Layer_RemoveQueuedElements(CRoom* currentRoom)
{
    if (g_queuedElements.empty()) return;
    std::vector<CLayerElement*> queued(g_queuedElements.begin(), g_queuedElements.end());
    g_queuedElements.clear();
    for (CLayerElement* e : queued) {
        e->typeWord &= ~LAYER_ELEMENT_QUEUED;
        Layer_RemoveElement(currentRoom, e, true, false, false);
    }
}

int32_t Layer_QueuedElementCount() { return int32_t(g_queuedElements.size()); }

void UILayers_Reset() {}

void UILayers_Attach(CRoom*) {}
void UILayers_DetachAll() {}
void Layer_FinishRoomSetup(CRoom*) {}
void Room_ReleaseBackgrounds(CRoom*) {}
void FlexPanel_FreeConfig() {}
LayerTileBlock* Layer_NewTileBlock() { return ThePools().blocks.Take(); }
void Layer_FreeTileBlock(LayerTileBlock* block)
{
    if (block != nullptr) ThePools().blocks.Return(block);
}

char* Layer_CopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}
