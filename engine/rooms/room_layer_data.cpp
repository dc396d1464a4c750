// Room layer data: building a definition's layers from its ROOM entry, the
// live room's copy of them, the saved-layer record and the packed tile data.
#include "rooms/room_layer_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "data/buffer.h"
#include "data/game_save.h"
#include "script/chunk_reader.h"
#include "script/game_data.h"
#include "script/chunk_reader.h"
#include "rooms/layer_scripts.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "platform/console.h"
#include "sequences/sequence_assets.h"
#include "sequences/sequence_instances.h"

namespace {

// Words of the fixed head of a layer record, and of each asset record.
constexpr uint32_t kLayerHeadWords = 12;
constexpr uint32_t kTileWords = 12, kSpriteWords = 11, kSequenceWords = 11, kParticleWords = 9, kTextWords = 20;
// The most cells one tilemap may have (room data or a saved game).
constexpr int64_t kMaxTilemapCells = int64_t(1) << 26;

enum StoredLayerType : int32_t {
    STORED_BACKGROUND = 1,
    STORED_INSTANCES = 2,
    STORED_ASSETS = 3,
    STORED_TILEMAP = 4,
    STORED_EFFECT = 6
};

// ---- Reading the game-data file ----

// Reads words of a record that was checked to lie inside the file.
struct Words {
    const uint8_t* at;
    uint32_t U(uint32_t k) const { return LoadU32(at + 4 * k); }
    int32_t I(uint32_t k) const { return int32_t(U(k)); }
    float F(uint32_t k) const
    {
        const uint32_t bits = U(k);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

bool Fits(uint32_t offset, uint64_t words, int32_t room, const char* what)
{
    if (offset != 0 && GameData_InFile(offset, words * 4)) return true;
    GameData_RefuseChunk("room %d: %s at %u does not fit in the file", room, what, offset);
    return false;
}

// A {count, count offsets} list: its count, or -1 (after refusing) when it does not fit.
int64_t ListCount(uint32_t offset, int32_t room, const char* what)
{
    if (offset == 0) return 0;
    if (!Fits(offset, 1, room, what)) return -1;
    const uint32_t count = LoadU32(GameData_Base() + offset);
    if (!GameData_InFile(uint64_t(offset) + 4, uint64_t(count) * 4)) {
        GameData_RefuseChunk("room %d: %s of %u entries runs past the end of the file", room, what, count);
        return -1;
    }
    return count;
}

void SplitColour(uint32_t colour, uint32_t* blend, float* alpha)
{
    *blend = colour & 0xFFFFFFu;
    *alpha = float(colour >> 24) / 255.0f;
}

const char* FileText(uint32_t offset) { return offset != 0 ? GameData_String(offset) : nullptr; }

// Four floats of a "#AABBGGRR" colour text; zeros for any other text.
void ColourFloats(const char* text, std::vector<float>& out)
{
    float v[4] = {0, 0, 0, 0};
    if (text != nullptr && text[0] == '#') {
        char hex[16] = "0x";
        std::strncat(hex, text + 1, 13);
        const uint32_t n = uint32_t(std::strtoul(hex, nullptr, 16));
        for (int k = 0; k < 4; ++k) v[k] = float((n >> (8 * k)) & 0xFF) / 255.0f;
    }
    out.insert(out.end(), v, v + 4);
}

// The effect set-up of a layer record with `n` properties starting at `props`.
LayerEffectInfo* BuildEffectInfo(const char* typeName, Words props, uint32_t n, bool effectLayer)
{
    auto* info = new LayerEffectInfo();
    info->typeName = typeName != nullptr ? typeName : "";
    info->singleLayerOnly = effectLayer ? 0 : 1;
    // Properties of one name gather in one parameter (first type decides).
    std::map<uint32_t, size_t> byName;
    for (uint32_t k = 0; k < n; ++k) {
        const int32_t type = props.I(3 * k);
        const uint32_t nameAt = props.U(3 * k + 1);
        const uint32_t valueAt = props.U(3 * k + 2);
        if (valueAt == 0) continue;
        const char* value = FileText(valueAt);
        if (value == nullptr || std::strstr(value, ".png") != nullptr || std::strstr(value, ".jpg") != nullptr)
            continue;
        auto found = byName.find(nameAt);
        if (found == byName.end()) {
            LayerEffectParam param;
            const char* name = FileText(nameAt);
            param.name = name != nullptr ? name : "";
            param.type = type == 2 ? 4 : 1;
            info->params.push_back(std::move(param));
            found = byName.emplace(nameAt, info->params.size() - 1).first;
        }
        LayerEffectParam& param = info->params[found->second];
        if (type == 0)
            param.floats.push_back(float(std::strtod(value, nullptr)));
        else if (type == 1)
            ColourFloats(value, param.floats);
        else if (type == 2)
            param.texts.emplace_back(value);
    }
    return info;
}

void AddBackground(CRoom* room, CLayer* layer, Words d, const char* name)
{
    auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    auto* s = new LayerBackgroundData();
    s->visible = d.U(0) != 0, s->foreground = d.U(1) != 0;
    s->spriteIndex = d.I(2);
    s->htiled = d.U(3) != 0, s->vtiled = d.U(4) != 0, s->stretch = d.U(5) != 0;
    SplitColour(d.U(6), &s->blend, &s->alpha);
    s->imageIndex = d.F(7), s->imageSpeed = d.F(8);
    s->speedType = d.I(9);
    e->settings = s;
    e->name = name;
    Layer_AddElement(room, layer, e, false);
}

bool AddInstances(CRoom* room, CLayer* layer, uint32_t at, int32_t index)
{
    const int64_t m = ListCount(at, index, "instance list");
    if (m < 0) return false;
    for (int64_t k = 0; k < m; ++k) {
        auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        e->inst_id = int32_t(LoadU32(GameData_Base() + at + 4 + 4 * k));
        Layer_AddElement(room, layer, e, false);
    }
    return true;
}

CLayerElement* TileFrom(Words r)
{
    auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    e->x = r.F(0), e->y = r.F(1);
    e->sprite_index = r.I(2);
    e->xo = r.I(3), e->yo = r.I(4);
    e->width = r.I(5), e->height = r.I(6);
    e->image_xscale = r.F(9), e->image_yscale = r.F(10);
    SplitColour(r.U(11), &e->image_blend, &e->image_alpha);
    e->visible = 1;
    e->image_angle = 0;
    return e;
}

CLayerElement* SpriteFrom(Words r)
{
    auto* e = Layer_NewSpriteElement();
    e->name = FileText(r.U(0));
    e->sprite_index = r.I(1);
    e->x = r.F(2), e->y = r.F(3);
    e->image_xscale = r.F(4), e->image_yscale = r.F(5);
    SplitColour(r.U(6), &e->image_blend, &e->image_alpha);
    e->image_speed = r.F(7);
    e->speed_type = r.I(8);
    e->image_index = r.F(9);
    e->sequenceHead = e->image_index;
    e->image_angle = r.F(10);
    return e;
}

CLayerElement* SequenceFrom(Words r)
{
    auto* e = Layer_NewSequenceElement();
    e->name = FileText(r.U(0));
    e->sequence = r.I(1);
    e->x = r.F(2), e->y = r.F(3);
    e->xscale = r.F(4), e->yscale = r.F(5);
    SplitColour(r.U(6), &e->blend, &e->alpha);
    e->speedScale = r.F(7);
    e->speedType = r.I(8);
    e->headPosition = r.F(9);
    e->angle = r.F(10);
    return e;
}

CLayerElement* ParticleFrom(Words r)
{
    auto* e = Layer_NewParticleElement();
    e->name = FileText(r.U(0));
    e->system = r.I(1), e->asset = r.I(2);
    e->x = r.F(3), e->y = r.F(4);
    e->xscale = r.F(5), e->yscale = r.F(6);
    SplitColour(r.U(7), &e->blend, &e->alpha);
    e->angle = r.F(8);
    return e;
}

CLayerElement* TextFrom(Words r)
{
    auto* e = Layer_NewTextElement();
    e->name = FileText(r.U(0));
    e->x = r.F(1), e->y = r.F(2);
    e->font_index = r.I(3);
    e->xscale = r.F(4), e->yscale = r.F(5), e->angle = r.F(6);
    SplitColour(r.U(7), &e->blend, &e->alpha);
    e->xorigin = r.F(8), e->yorigin = r.F(9);
    e->text = Layer_CopyText(FileText(r.U(10)));
    e->alignment = r.I(11);
    e->char_spacing = r.F(12), e->line_spacing = r.F(13), e->paragraph_spacing = r.F(14);
    e->frame_width = r.F(15), e->frame_height = r.F(16);
    e->wrap = r.U(17) != 0 ? 1 : 0;
    e->wrap_mode = r.I(18);
    e->origin = r.I(19);
    return e;
}

bool AddAssets(CRoom* room, CLayer* layer, Words d, int32_t index)
{
    struct Kind {
        const char* what;
        uint32_t words;
        CLayerElement* (*make)(Words);
    };
    static const Kind kinds[] = {{"tile list", kTileWords, TileFrom},
                                 {"sprite list", kSpriteWords, SpriteFrom},
                                 {"sequence list", kSequenceWords, SequenceFrom},
                                 {"particle-system list", kParticleWords, ParticleFrom},
                                 {"text list", kTextWords, TextFrom}};
    for (uint32_t k = 0; k < 5; ++k) {
        const uint32_t list = d.U(k);
        const int64_t count = ListCount(list, index, kinds[k].what);
        if (count < 0) return false;
        for (int64_t n = 0; n < count; ++n) {
            const uint32_t at = LoadU32(GameData_Base() + list + 4 + 4 * n);
            if (!Fits(at, kinds[k].words, index, kinds[k].what)) return false;
            CLayerElement* e = kinds[k].make(Words{GameData_Base() + at});
            if (GameData_Refused()) {
                Layer_FreeElement(e);
                return false;
            }
            Layer_AddElement(room, layer, e, false);
        }
    }
    return true;
}

bool AddTilemap(CRoom* room, CLayer* layer, uint32_t dataAt, int32_t index, const char* name)
{
    if (!Fits(dataAt, 3, index, "tilemap data")) return false;
    const Words d{GameData_Base() + dataAt};
    if (d.I(0) < 0) return true;
    const int32_t width = d.I(1), height = d.I(2);
    const int64_t cells = int64_t(width) * int64_t(height);
    if (width < 0 || height < 0 || cells > kMaxTilemapCells) {
        GameData_RefuseChunk("room %d: tilemap of %d x %d cells", index, width, height);
        return false;
    }
    auto* e = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    e->tileset_index = d.I(0);
    e->width = width, e->height = height;
    e->cells = static_cast<uint32_t*>(std::calloc(size_t(cells > 0 ? cells : 1), sizeof(uint32_t)));
    const uint8_t* stream = GameData_Base() + dataAt + 12;
    TileData_DecodeRLE(stream, GameData_Base() + GameData_Size(), e->cells, int32_t(cells));
    e->name = name;
    Layer_AddElement(room, layer, e, false);
    return true;
}

bool BuildLayer(CRoom* room, uint32_t at, int32_t index)
{
    if (!Fits(at, kLayerHeadWords, index, "layer record")) return false;
    const Words w{GameData_Base() + at};
    const uint32_t n = w.U(11);
    if (!Fits(at, kLayerHeadWords + uint64_t(n) * 3, index, "layer record")) return false;
    const char* name = FileText(w.U(0));
    const char* effectName = FileText(w.U(10));
    if (GameData_Refused()) return false;
    const int32_t type = w.I(2);
    CLayer* layer = Layer_NewRecord();
    layer->name = Layer_CopyText(name);
    layer->id = w.I(1);
    layer->depth = w.I(3);
    layer->xoffset = w.F(4), layer->yoffset = w.F(5), layer->hspeed = w.F(6), layer->vspeed = w.F(7);
    layer->visible = w.U(8) != 0 ? 1 : 0;
    layer->effectEnabled = layer->effectToBeEnabled = w.U(9) != 0 ? 1 : 0;
    layer->kind = LAYER_KIND_ROOM;
    layer->dynamic = 0;
    if (w.U(10) != 0) layer->effectInfo = BuildEffectInfo(effectName, Words{w.at + 4 * 12}, n, type == STORED_EFFECT);
    if (GameData_Refused()) {
        Layer_FreeRecord(layer);
        return false;
    }
    Layer_InsertByOrder(room, layer);
    if (layer->id > Layer_GetMaxStoredId()) Layer_SetMaxStoredId(layer->id);

    const uint32_t dataAt = at + 4 * (kLayerHeadWords + 3 * n);
    switch (type) {
    case STORED_BACKGROUND:
        if (!Fits(dataAt, 10, index, "background data")) return false;
        AddBackground(room, layer, Words{GameData_Base() + dataAt}, name);
        return true;
    case STORED_INSTANCES: return AddInstances(room, layer, dataAt, index);
    case STORED_ASSETS:
        if (!Fits(dataAt, 5, index, "asset lists")) return false;
        return AddAssets(room, layer, Words{GameData_Base() + dataAt}, index);
    case STORED_TILEMAP: return AddTilemap(room, layer, dataAt, index, name);
    default: return true;
    }
}

// ---- The live copy ----

CLayerElement* CopyElement(const CLayerElement* from)
{
    CLayerElement* to = nullptr;
    switch (from->Kind()) {
    case LAYER_ELEMENT_BACKGROUND: {
        const auto* f = static_cast<const CLayerBackgroundElement*>(from);
        if (f->settings == nullptr) return nullptr;
        auto* t = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        t->settings = new LayerBackgroundData(*f->settings);
        to = t;
        break;
    }
    case LAYER_ELEMENT_INSTANCE: {
        auto* t = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        t->inst_id = static_cast<const CLayerInstanceElement*>(from)->inst_id;
        to = t;
        break;
    }
    case LAYER_ELEMENT_SPRITE: {
        const auto* f = static_cast<const CLayerSpriteElement*>(from);
        auto* t = Layer_NewSpriteElement();
        t->sprite_index = f->sprite_index;
        t->image_index = f->image_index, t->image_speed = f->image_speed;
        t->speed_type = f->speed_type;
        t->image_xscale = f->image_xscale, t->image_yscale = f->image_yscale, t->image_angle = f->image_angle;
        t->image_blend = f->image_blend, t->image_alpha = f->image_alpha;
        t->x = f->x, t->y = f->y;
        t->sequenceHead = f->image_index;
        to = t;
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        const auto* f = static_cast<const CLayerTilemapElement*>(from);
        auto* t = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
        t->tileset_index = f->tileset_index;
        t->x = f->x, t->y = f->y;
        t->width = f->width, t->height = f->height;
        t->frame = f->frame;
        const size_t cells = size_t(f->width) * size_t(f->height);
        t->cells = static_cast<uint32_t*>(std::calloc(cells > 0 ? cells : 1, sizeof(uint32_t)));
        if (f->cells != nullptr && cells > 0) std::memcpy(t->cells, f->cells, cells * sizeof(uint32_t));
        to = t;
        break;
    }
    case LAYER_ELEMENT_PARTICLE: {
        const auto* f = static_cast<const CLayerParticleElement*>(from);
        auto* t = Layer_NewParticleElement();
        t->system = f->system, t->asset = f->asset;
        t->xscale = f->xscale, t->yscale = f->yscale, t->angle = f->angle;
        t->blend = f->blend, t->alpha = f->alpha;
        t->x = f->x, t->y = f->y;
        to = t;
        break;
    }
    case LAYER_ELEMENT_TILE: {
        const auto* f = static_cast<const CLayerTileElement*>(from);
        auto* t = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
        t->sprite_index = f->sprite_index;
        t->image_xscale = f->image_xscale, t->image_yscale = f->image_yscale, t->image_angle = f->image_angle;
        t->image_blend = f->image_blend, t->image_alpha = f->image_alpha;
        t->x = f->x, t->y = f->y, t->xo = f->xo, t->yo = f->yo;
        t->width = f->width, t->height = f->height;
        t->visible = f->visible;
        to = t;
        break;
    }
    case LAYER_ELEMENT_SEQUENCE: {
        const auto* f = static_cast<const CLayerSequenceElement*>(from);
        auto* t = Layer_NewSequenceElement();
        t->sequence = f->sequence, t->instance = f->instance;
        t->x = f->x, t->y = f->y;
        t->speedScale = f->speedScale, t->speedType = f->speedType;
        t->xscale = f->xscale, t->yscale = f->yscale, t->angle = f->angle;
        t->blend = f->blend, t->alpha = f->alpha;
        t->headPosition = f->headPosition;
        to = t;
        break;
    }
    case LAYER_ELEMENT_TEXT: {
        const auto* f = static_cast<const CLayerTextElement*>(from);
        auto* t = Layer_NewTextElement();
        t->x = f->x, t->y = f->y;
        t->font_index = f->font_index;
        t->xscale = f->xscale, t->yscale = f->yscale, t->angle = f->angle;
        t->blend = f->blend, t->alpha = f->alpha;
        t->xorigin = f->xorigin, t->yorigin = f->yorigin;
        t->origin = f->origin;
        t->text = Layer_CopyText(f->text);
        t->alignment = f->alignment;
        t->char_spacing = f->char_spacing, t->line_spacing = f->line_spacing;
        t->paragraph_spacing = f->paragraph_spacing;
        t->frame_width = f->frame_width, t->frame_height = f->frame_height;
        t->wrap = f->wrap, t->wrap_mode = f->wrap_mode;
        to = t;
        break;
    }
    case LAYER_ELEMENT_OLD_TILELIST: {
        // Never made from room data; a list made otherwise is copied with its blocks.
        const auto* f = static_cast<const CLayerOldTilemapElement*>(from);
        if (f->tiles == nullptr && f->firstBlock == nullptr) return nullptr;
        auto* t = static_cast<CLayerOldTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_OLD_TILELIST));
        if (const auto* list = static_cast<const LayerOldTileList*>(f->tiles)) {
            LayerOldTileList* copy = Layer_NewOldTileList(list->count);
            if (copy != nullptr)
                for (int32_t i = 0; i < list->count; ++i)
                    if (list->tiles[i] != nullptr) *copy->tiles[i] = *list->tiles[i];
            t->tiles = copy;
            t->tileCount = list->count;
        }
        for (const LayerTileBlock* b = f->firstBlock; b != nullptr; b = b->next) {
            LayerTileBlock* n = Layer_NewTileBlock();
            std::copy(b->tiles, b->tiles + LAYER_TILE_BLOCK_SLOTS, n->tiles);
            n->count = b->count;
            n->previous = t->lastBlock;
            if (t->lastBlock != nullptr)
                t->lastBlock->next = n;
            else
                t->firstBlock = n;
            t->lastBlock = n;
            ++t->blockCount;
            t->runtimeBuilt = 1;
        }
        to = t;
        break;
    }
    default: return nullptr;
    }
    to->id = from->id;
    to->name = from->name;
    return to;
}

// ---- Saved layers ----

// Least bytes of each saved record (typed numbers are four bytes, a text at least one).
constexpr int32_t kSavedBackgroundBytes = 13 * 4, kSavedTilemapBytes = 7 * 4 + 1 + 4, kSavedSpriteBytes = 11 * 4,
                  kSavedTileBytes = 14 * 4;

void ReadBackground(GameSaveReader& in, CLayerBackgroundElement* e)
{
    auto* s = new LayerBackgroundData();
    s->visible = in.S32() != 0, s->foreground = in.S32() != 0;
    s->spriteIndex = in.S32();
    s->htiled = in.S32() != 0, s->vtiled = in.S32() != 0;
    s->xscale = in.F32(), s->yscale = in.F32();
    s->stretch = in.S32() != 0;
    s->blend = uint32_t(in.S32());
    s->alpha = in.F32(), s->imageIndex = in.F32(), s->imageSpeed = in.F32();
    s->speedType = in.S32();
    e->settings = s;
}

// False when the cell count cannot be right: it is checked before anything is allocated.
bool ReadTilemap(GameSaveReader& in, CLayerTilemapElement* e, std::string& name)
{
    e->tileset_index = in.S32();
    name = in.Text();
    e->x = in.F32(), e->y = in.F32();
    const int32_t width = in.S32(), height = in.S32();
    e->frame = in.F32();
    const int64_t cells = int64_t(width) * int64_t(height);
    if (!in.Ok() || width < 0 || height < 0 || cells > kMaxTilemapCells || cells > in.Remaining() / 4) return false;
    e->width = width, e->height = height;
    e->cells = static_cast<uint32_t*>(std::calloc(size_t(cells > 0 ? cells : 1), sizeof(uint32_t)));
    for (int64_t k = 0; k < cells; ++k) e->cells[k] = in.U32();
    e->data_mask = in.U32();
    return in.Ok();
}

void ReadSprite(GameSaveReader& in, CLayerSpriteElement* e)
{
    e->sprite_index = in.S32();
    e->image_speed = in.F32();
    e->speed_type = in.S32();
    e->image_xscale = in.F32(), e->image_yscale = in.F32(), e->image_angle = in.F32();
    e->image_blend = uint32_t(in.S32());
    e->image_alpha = in.F32(), e->x = in.F32(), e->y = in.F32();
}

void ReadTile(GameSaveReader& in, CLayerTileElement* e)
{
    e->visible = in.S32() != 0 ? 1 : 0;
    e->sprite_index = in.S32();
    e->x = in.F32(), e->y = in.F32();
    e->width = in.S32(), e->height = in.S32();
    e->image_xscale = in.F32(), e->image_yscale = in.F32(), e->image_angle = in.F32();
    e->image_blend = in.U32();
    e->image_alpha = in.F32();
    e->xo = in.S32(), e->yo = in.S32();
}

// Tilemap names read from a save: kept for the life of the program, one copy per text.
const char* KeptName(const std::string& name)
{
    static std::map<std::string, std::string> names;
    if (name.empty()) return nullptr;
    return names.emplace(name, name).first->second.c_str();
}

} // namespace

// ---- Effect set-ups ----------------------------------------------------------------------

void LayerEffectInfo_Free(LayerEffectInfo* info) { delete info; }

LayerEffectInfo* LayerEffectInfo_Copy(const LayerEffectInfo* info)
{
    return info != nullptr ? new LayerEffectInfo(*info) : nullptr;
}

// ---- Room data -----------------------------------------------------------------------------

bool Room_BuildLayersFromChunk(CRoom* definition, uint32_t listOffset, int32_t roomIndex)
{
    if (definition == nullptr || listOffset == 0) return true;
    Layer_InitPools();
    const int64_t count = ListCount(listOffset, roomIndex, "layer list");
    if (count < 0) return false;
    for (int64_t k = 0; k < count; ++k)
        if (!BuildLayer(definition, LoadU32(GameData_Base() + listOffset + 4 + 4 * k), roomIndex)) return false;
    return true;
}

bool Sequence_LoadRoomSequences(CRoom* definition, uint32_t listOffset, int32_t roomIndex)
{
    if (definition == nullptr || listOffset == 0) return true;
    const int64_t count = ListCount(listOffset, roomIndex, "sequence list");
    if (count <= 0) return count == 0;
    CLayer* layer = Layer_Create(definition, 0, "Sequence", LAYER_KIND_ROOM);
    if (layer->id > Layer_GetMaxStoredId()) Layer_SetMaxStoredId(layer->id);
    for (int64_t k = 0; k < count; ++k) {
        const int32_t sequence = int32_t(LoadU32(GameData_Base() + listOffset + 4 + 4 * k));
        if (!Sequence_Exists(sequence)) continue;
        CLayerSequenceElement* e = Layer_NewSequenceElement();
        e->sequence = sequence;
        Layer_AddElement(definition, layer, e, false);
    }
    return true;
}

void Room_CopyLayersFromDefinition(CRoom* live, CRoom* definition)
{
    if (live == nullptr || definition == nullptr) return;
    Room_ClearLayers(live);
    live->effectLayerIds.clear();
    for (const CLayer* from = definition->firstLayer; from != nullptr; from = from->next) {
        CLayer* layer = Layer_NewRecord();
        layer->id = from->id;
        layer->depth = from->depth;
        layer->kind = from->kind;
        layer->dynamic = from->dynamic;
        layer->xoffset = from->xoffset, layer->yoffset = from->yoffset;
        layer->hspeed = from->hspeed, layer->vspeed = from->vspeed;
        layer->visible = from->visible;
        Layer_CopyValues(layer, from);
        // An effect instance makes the layer one of the room's effect layers.
        if (layer->effect.Kind() == VALUE_OBJECT && layer->effect.obj != nullptr &&
            layer->effect.obj->kind == OBJECT_KIND_EFFECT_INSTANCE &&
            std::find(live->effectLayerIds.begin(), live->effectLayerIds.end(), layer->id) ==
                live->effectLayerIds.end())
            live->effectLayerIds.push_back(layer->id);
        layer->effectEnabled = from->effectEnabled;
        layer->effectToBeEnabled = from->effectToBeEnabled;
        layer->shaderID = from->shaderID;
        layer->effectInfo = LayerEffectInfo_Copy(from->effectInfo);
        layer->name = Layer_CopyText(from->name);
        for (const CLayerElement* e = from->firstElement; e != nullptr; e = e->next)
            if (CLayerElement* copy = CopyElement(e)) Layer_LinkElement(live, layer, copy, false);
        Layer_Append(live, layer);
    }
}

// ---- Saved layers --------------------------------------------------------------------------

void Room_WriteSavedLayer(IBuffer* buffer, const CLayer* l)
{
    GameSave_PutS32(buffer, l->id);
    GameSave_PutText(buffer, l->name);
    GameSave_PutS32(buffer, l->depth);
    for (float f : {l->xoffset, l->yoffset, l->hspeed, l->vspeed}) GameSave_PutF32(buffer, f);
    GameSave_PutS32(buffer, l->visible != 0 ? 1 : 0);
    GameSave_PutS32(buffer, l->dynamic != 0 ? 1 : 0);
    // A method script, an undefined or struct effect: -1.
    GameSave_PutS32(buffer, Layer_ValueNumber(&l->beginScript));
    GameSave_PutS32(buffer, Layer_ValueNumber(&l->endScript));
    GameSave_PutS32(buffer, Layer_ValueNumber(&l->effect));
    GameSave_PutS32(buffer, l->shaderID);

    auto count = [l](int32_t kind) {
        int32_t n = 0;
        for (const CLayerElement* e = l->firstElement; e != nullptr; e = e->next) n += e->Kind() == kind ? 1 : 0;
        return n;
    };
    auto each = [l](int32_t kind, auto write) {
        for (const CLayerElement* e = l->firstElement; e != nullptr; e = e->next)
            if (e->Kind() == kind) write(e);
    };
    GameSave_PutS32(buffer, count(LAYER_ELEMENT_BACKGROUND));
    each(LAYER_ELEMENT_BACKGROUND, [buffer](const CLayerElement* e) {
        const LayerBackgroundData* s = static_cast<const CLayerBackgroundElement*>(e)->settings;
        const LayerBackgroundData none;
        if (s == nullptr) s = &none;
        GameSave_PutS32(buffer, s->visible), GameSave_PutS32(buffer, s->foreground);
        GameSave_PutS32(buffer, s->spriteIndex);
        GameSave_PutS32(buffer, s->htiled), GameSave_PutS32(buffer, s->vtiled);
        GameSave_PutF32(buffer, s->xscale), GameSave_PutF32(buffer, s->yscale);
        GameSave_PutS32(buffer, s->stretch);
        GameSave_PutS32(buffer, int32_t(s->blend));
        for (float f : {s->alpha, s->imageIndex, s->imageSpeed}) GameSave_PutF32(buffer, f);
        GameSave_PutS32(buffer, s->speedType);
    });
    GameSave_PutS32(buffer, count(LAYER_ELEMENT_TILEMAP));
    each(LAYER_ELEMENT_TILEMAP, [buffer](const CLayerElement* e) {
        const auto* t = static_cast<const CLayerTilemapElement*>(e);
        GameSave_PutS32(buffer, t->tileset_index);
        GameSave_PutText(buffer, t->name);
        GameSave_PutF32(buffer, t->x), GameSave_PutF32(buffer, t->y);
        GameSave_PutS32(buffer, t->width), GameSave_PutS32(buffer, t->height);
        GameSave_PutF32(buffer, t->frame);
        const int64_t cells = t->cells != nullptr ? int64_t(t->width) * t->height : 0;
        for (int64_t k = 0; k < int64_t(t->width) * t->height; ++k)
            GameSave_PutU32(buffer, k < cells ? t->cells[k] : 0);
        GameSave_PutU32(buffer, t->data_mask);
    });
    GameSave_PutS32(buffer, count(LAYER_ELEMENT_SPRITE));
    each(LAYER_ELEMENT_SPRITE, [buffer](const CLayerElement* e) {
        const auto* s = static_cast<const CLayerSpriteElement*>(e);
        GameSave_PutS32(buffer, s->sprite_index);
        GameSave_PutF32(buffer, s->image_speed);
        GameSave_PutS32(buffer, s->speed_type);
        for (float f : {s->image_xscale, s->image_yscale, s->image_angle}) GameSave_PutF32(buffer, f);
        GameSave_PutS32(buffer, int32_t(s->image_blend));
        for (float f : {s->image_alpha, s->x, s->y}) GameSave_PutF32(buffer, f);
    });
    GameSave_PutS32(buffer, count(LAYER_ELEMENT_TILE));
    each(LAYER_ELEMENT_TILE, [buffer](const CLayerElement* e) {
        const auto* t = static_cast<const CLayerTileElement*>(e);
        GameSave_PutS32(buffer, t->visible), GameSave_PutS32(buffer, t->sprite_index);
        GameSave_PutF32(buffer, t->x), GameSave_PutF32(buffer, t->y);
        GameSave_PutS32(buffer, t->width), GameSave_PutS32(buffer, t->height);
        for (float f : {t->image_xscale, t->image_yscale, t->image_angle}) GameSave_PutF32(buffer, f);
        GameSave_PutU32(buffer, t->image_blend);
        GameSave_PutF32(buffer, t->image_alpha);
        GameSave_PutS32(buffer, t->xo), GameSave_PutS32(buffer, t->yo);
    });
}

bool Room_ReadSavedLayer(CRoom* room, IBuffer* buffer)
{
    GameSaveReader in(buffer);
    CLayer* layer = Layer_NewRecord();
    layer->id = in.S32();
    const std::string name = in.Text();
    layer->name = name.empty() ? nullptr : Layer_CopyText(name.c_str());
    layer->depth = in.S32();
    layer->xoffset = in.F32(), layer->yoffset = in.F32(), layer->hspeed = in.F32(), layer->vspeed = in.F32();
    layer->visible = in.S32() != 0 ? 1 : 0;
    layer->dynamic = in.S32() != 0 ? 1 : 0;
    RValue_InitReal(&layer->beginScript, in.S32());
    RValue_InitReal(&layer->endScript, in.S32());
    RValue_InitInt32(&layer->effect, in.S32());
    layer->shaderID = in.S32();
    layer->kind = LAYER_KIND_ROOM;
    if (!in.Ok()) {
        Layer_FreeRecord(layer);
        return false;
    }
    if (room != nullptr && Layer_HasIndexScript(layer)) Layer_EnsureScriptInstance();
    if (room != nullptr) Layer_InsertByOrder(room, layer);
    // Built at once when read into the running room.
    const bool build = room != nullptr && room == Layer_CurrentRoom();
    std::vector<CLayerElement*> loose; // elements read into no room
    auto keep = [&](CLayerElement* e, bool builds) {
        if (room == nullptr) return loose.push_back(e);
        Layer_AddElement(room, layer, e, false);
        if (build && builds) e->runtimeBuilt = 1;
    };

    bool ok = true;
    int32_t n = in.Count(kSavedBackgroundBytes);
    for (int32_t k = 0; k < n && in.Ok(); ++k) {
        auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        ReadBackground(in, e);
        keep(e, true);
    }
    n = in.Count(kSavedTilemapBytes);
    for (int32_t k = 0; k < n && in.Ok() && ok; ++k) {
        auto* e = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
        std::string tilemapName;
        ok = ReadTilemap(in, e, tilemapName);
        if (!ok) {
            Layer_FreeElement(e);
            break;
        }
        e->name = KeptName(tilemapName);
        keep(e, true);
    }
    n = ok ? in.Count(kSavedSpriteBytes) : 0;
    for (int32_t k = 0; k < n && in.Ok(); ++k) {
        CLayerSpriteElement* e = Layer_NewSpriteElement();
        ReadSprite(in, e);
        keep(e, true);
    }
    n = ok ? in.Count(kSavedTileBytes) : 0;
    for (int32_t k = 0; k < n && in.Ok(); ++k) {
        auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
        ReadTile(in, e);
        keep(e, false);
    }
    if (room == nullptr) {
        for (CLayerElement* e : loose) Layer_FreeElement(e);
        Layer_FreeRecord(layer);
    }
    return ok && in.Ok();
}

// ---- Tile data -----------------------------------------------------------------------------

int32_t TileData_DecodeRLE(const uint8_t* stream, const uint8_t* end, uint32_t* out, int32_t count)
{
    int32_t produced = 0;
    int32_t remaining = count;
    const uint8_t* p = stream;
    while (remaining > 0 && p != nullptr && p < end) {
        const uint8_t header = *p++;
        if ((header & 0x80) != 0) {
            if (end - p < 4) break;
            const uint32_t value = LoadU32(p);
            p += 4;
            const int32_t run = (header & 0x7F) + 1;
            for (int32_t k = 0; k < run && produced < count; ++k) out[produced++] = value;
            remaining -= run;
        } else {
            const int32_t run = header & 0x7F;
            int32_t k = 0;
            for (; k < run && end - p >= 4; ++k, p += 4)
                if (produced < count) out[produced++] = LoadU32(p);
            remaining -= k;
            if (k < run) break; // the stream ended inside the run
        }
    }
    if (produced != count)
        g_MainConsole->Output("size mismatch got %d expected %d - sz=%d\n", produced, count, remaining);
    return produced;
}
