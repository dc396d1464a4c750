// The ROOM chunk reader: one stored definition per entry, with its views,
// placed instances and creation order. Every count and offset read from the
// file is checked against the file before use; a bad entry refuses the chunk.
#include "rooms/room_chunk.h"

#include <cstdint>
#include <cstring>

#include "script/chunk_reader.h"
#include "script/game_data.h"
#include "script/chunk_reader.h"
#include "instances/camera.h"
#include "rooms/room.h"
#include "rooms/room_layer_data.h"
#include "rooms/target_room.h"
#include "script/code.h"

namespace {

constexpr uint32_t kEntryBytes = 0x5C; // through the pixels-to-metres ratio
constexpr uint32_t kLayerListAt = 0x5C, kSequenceListAt = 0x60;
constexpr uint32_t kViewBytes = 56;
constexpr uint32_t kPlacedBytes = 48;

int32_t I32At(const uint8_t* p) { return int32_t(LoadU32(p)); }

float F32At(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A stored float as a whole number: NaN reads 0, values past the range clamp.
int32_t TruncatedToInt(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

// A {count, count words} list at `offset`: its count, or -1 (after refusing) when it does not fit.
int64_t ListCount(uint32_t offset, const char* what, int32_t room)
{
    if (offset == 0) return 0;
    if (!GameData_InFile(offset, 4)) {
        GameData_RefuseChunk("room %d: %s list at %u lies outside the file", room, what, offset);
        return -1;
    }
    const uint32_t count = LoadU32(GameData_Base() + offset);
    if (!GameData_InFile(uint64_t(offset) + 4, uint64_t(count) * 4)) {
        GameData_RefuseChunk("room %d: %s list of %u entries runs past the end of the file", room, what, count);
        return -1;
    }
    return count;
}

bool ReadViews(RoomDefinition& room, uint32_t list, int32_t index)
{
    const int64_t count = ListCount(list, "view", index);
    if (count < 0) return false;
    if (count > ROOM_VIEW_COUNT) {
        GameData_RefuseChunk("room %d: %lld views, at most %d", index, static_cast<long long>(count), ROOM_VIEW_COUNT);
        return false;
    }
    const uint8_t* base = GameData_Base();
    for (int64_t v = 0; v < count; ++v) {
        const uint32_t at = LoadU32(base + list + 4 + 4 * v);
        if (!GameData_InFile(at, kViewBytes)) {
            GameData_RefuseChunk("room %d: view %lld at %u lies outside the file", index, static_cast<long long>(v),
                                 at);
            return false;
        }
        const uint8_t* e = base + at;
        RoomDefinition::View& view = room.views[v];
        view.visible = LoadU32(e) != 0;
        view.viewX = float(I32At(e + 0x04)), view.viewY = float(I32At(e + 0x08));
        view.viewWidth = float(I32At(e + 0x0C)), view.viewHeight = float(I32At(e + 0x10));
        view.portX = I32At(e + 0x14), view.portY = I32At(e + 0x18);
        view.portWidth = I32At(e + 0x1C), view.portHeight = I32At(e + 0x20);
        view.borderH = I32At(e + 0x24), view.borderV = I32At(e + 0x28);
        view.speedH = I32At(e + 0x2C), view.speedV = I32At(e + 0x30);
        view.followedObject = I32At(e + 0x34);
        // The definition's view shows a camera of its own; live rooms clone it.
        RoomViewCameraSetup setup;
        setup.x = view.viewX, setup.y = view.viewY, setup.width = view.viewWidth, setup.height = view.viewHeight;
        setup.borderX = float(view.borderH), setup.borderY = float(view.borderV);
        setup.speedX = float(view.speedH), setup.speedY = float(view.speedV);
        setup.target = view.followedObject;
        view.cameraId = g_CameraManager.CreateFromRoomView(setup)->id;
    }
    return true;
}

bool ReadPlaced(RoomDefinition& room, uint32_t list, int32_t index)
{
    const int64_t count = ListCount(list, "placed-instance", index);
    if (count < 0) return false;
    const uint8_t* base = GameData_Base();
    room.placed.reserve(size_t(count));
    for (int64_t k = 0; k < count; ++k) {
        const uint32_t at = LoadU32(base + list + 4 + 4 * k);
        if (!GameData_InFile(at, kPlacedBytes)) {
            GameData_RefuseChunk("room %d: placed instance %lld at %u lies outside the file", index,
                                 static_cast<long long>(k), at);
            return false;
        }
        const uint8_t* e = base + at;
        RoomDefinition::Placed p;
        p.x = I32At(e), p.y = I32At(e + 0x04);
        p.objectIndex = I32At(e + 0x08);
        p.id = I32At(e + 0x0C);
        p.creationCode = Code_Append(I32At(e + 0x10), 0);
        p.xScale = F32At(e + 0x14), p.yScale = F32At(e + 0x18);
        p.imageSpeed = F32At(e + 0x1C);
        p.imageIndex = I32At(e + 0x20);
        p.colour = LoadU32(e + 0x24);
        p.angle = F32At(e + 0x28);
        p.preCreationCode = Code_Append(I32At(e + 0x2C), 0);
        room.placed.push_back(p);
    }
    return true;
}

bool ReadCreationOrder(RoomDefinition& room, uint32_t list, int32_t index)
{
    const int64_t count = ListCount(list, "creation-order", index);
    if (count < 0) return false;
    room.placedIds.reserve(size_t(count));
    for (int64_t k = 0; k < count; ++k) room.placedIds.push_back(I32At(GameData_Base() + list + 4 + 4 * k));
    return true;
}

bool ReadEntry(RoomDefinition& room, uint32_t at, int32_t index)
{
    if (!GameData_InFile(at, kEntryBytes)) {
        GameData_RefuseChunk("room %d: entry at %u lies outside the file", index, at);
        return false;
    }
    const uint8_t* e = GameData_Base() + at;
    const char* name = GameData_String(LoadU32(e));
    const char* caption = GameData_String(LoadU32(e + 0x04));
    if (GameData_Refused()) return false;
    room.name = name != nullptr ? name : "";
    room.caption = caption != nullptr ? caption : "";
    room.width = I32At(e + 0x08), room.height = I32At(e + 0x0C);
    room.speed = I32At(e + 0x10);
    room.persistent = LoadU32(e + 0x14) != 0;
    const int32_t code = I32At(e + 0x20);
    room.creationCode = code != -1 ? Code_Append(code, 0) : -1;
    const uint32_t flags = uint32_t(e[0x24]) | uint32_t(e[0x25]) << 8;
    room.viewsEnabled = (flags & 1) != 0;
    room.clearViewBackground = (flags & 2) != 0;
    room.clearDisplayBuffer = (flags & 4) == 0;
    const int16_t version = int16_t(uint16_t(e[0x26]) | uint16_t(e[0x27]) << 8);
    // Later versions add the layer list, then the sequence list, to the entry.
    const uint32_t entryBytes = version >= 3 ? kSequenceListAt + 4 : version >= 2 ? kLayerListAt + 4 : kEntryBytes;
    if (!GameData_InFile(at, entryBytes)) {
        GameData_RefuseChunk("room %d: entry at %u lies outside the file", index, at);
        return false;
    }
    room.physicsEnabled = LoadU32(e + 0x3C) != 0;
    room.gravityX = TruncatedToInt(F32At(e + 0x50));
    room.gravityY = TruncatedToInt(F32At(e + 0x54));
    room.pixelsToMetres = F32At(e + 0x58);

    if (ListCount(LoadU32(e + 0x28), "background", index) > 0) GameData_Log(LoaderConsole::Main, "Background found");
    if (ListCount(LoadU32(e + 0x34), "tile", index) > 0) GameData_Log(LoaderConsole::Main, "Room tiles found\n");
    if (!ReadViews(room, LoadU32(e + 0x2C), index)) return false;
    if (!ReadPlaced(room, LoadU32(e + 0x30), index)) return false;
    if (version >= 4 && !ReadCreationOrder(room, LoadU32(e + 0x38), index)) return false;
    if (version < 4)
        for (const RoomDefinition::Placed& p : room.placed) room.placedIds.push_back(p.id);
    if (version < 2) return !GameData_Refused();
    CRoom* layers = Room_StoredLayers(index);
    if (!Room_BuildLayersFromChunk(layers, LoadU32(e + kLayerListAt), index)) return false;
    if (version >= 3 && !Sequence_LoadRoomSequences(layers, LoadU32(e + kSequenceListAt), index)) return false;
    return !GameData_Refused();
}

} // namespace

bool Room_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    RoomTable_Free();
    ChunkCursor cursor(payload, length);
    const uint32_t count = cursor.U32();
    if (!cursor.Ok() || !cursor.Has(count, 4)) {
        if (cursor.Ok()) GameData_RefuseChunk("%u rooms do not fit in the chunk", count);
        return true;
    }
    g_RoomDefinitions.resize(count);
    for (uint32_t i = 0; i < count && !GameData_Refused(); ++i) {
        const uint32_t entry = cursor.U32();
        RoomDefinition& room = g_RoomDefinitions[i];
        room.present = entry != 0;
        if (!room.present) continue;
        if (!ReadEntry(room, entry, int32_t(i))) room.present = false;
    }
    // A refused chunk leaves no half-read table behind.
    if (GameData_Refused()) RoomTable_Free();
    // Cameras made from now on look for free slots after the definitions' ones.
    g_CameraManager.ReserveDefinitionSlots();
    return true;
}
