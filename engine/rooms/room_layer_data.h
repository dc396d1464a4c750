// The layer side of a room's two lives: a definition's layers built from the
// layer list of its ROOM entry (with the effect set-ups and the packed tile
// data), the live room's copy of them, and one layer of a saved game's room
// record written and read back.
//
// Invariants: every offset and count taken from the game-data file is checked
// against the file before it is followed; a definition's tilemap cells are
// decoded once at load into an owned array; the live copy keeps the
// definition's layer and element ids; a saved layer's cell count is checked
// against the bytes left before any cell is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLayer;
class CRoom;
class IBuffer;

// One parameter of a layer's effect set-up: floats (type 1) or texts (type 4).
struct LayerEffectParam {
    std::string name;
    int32_t type = 1;
    std::vector<float> floats;
    std::vector<std::string> texts;
};
// A layer's effect set-up as the room data gives it.
struct LayerEffectInfo {
    std::string typeName;
    std::vector<LayerEffectParam> params;
    uint8_t singleLayerOnly = 1; // 0 for an effect layer (type 6)
};
void LayerEffectInfo_Free(LayerEffectInfo* info);
LayerEffectInfo* LayerEffectInfo_Copy(const LayerEffectInfo* info);

// Builds the definition room's layers from the layer list at that file offset
// (0: none). False (after refusing the chunk) when a record does not fit the file.
bool Room_BuildLayersFromChunk(CRoom* definition, uint32_t listOffset, int32_t roomIndex);
// The ROOM entry's sequence list: one layer "Sequence" at depth 0 with an
// element per existing sequence. False (after refusing) when it does not fit.
bool Sequence_LoadRoomSequences(CRoom* definition, uint32_t listOffset, int32_t roomIndex);

// Replaces the live room's layers with copies of the definition's (same ids).
void Room_CopyLayersFromDefinition(CRoom* live, CRoom* definition);

// Writes one layer in the saved-layer form.
void Room_WriteSavedLayer(IBuffer* buffer, const CLayer* layer);
// Reads one saved layer: into the room (linked, new element ids) or, with no
// room, only read and let go. False when the record is cut short or a size or
// count cannot be right; nothing of a refused record is kept.
bool Room_ReadSavedLayer(CRoom* room, IBuffer* buffer);

// Decodes the run-length tile stream [stream, end) into `count` cells; never
// writes more than `count` cells nor reads past `end`. The cells produced.
int32_t TileData_DecodeRLE(const uint8_t* stream, const uint8_t* end, uint32_t* out, int32_t count);
