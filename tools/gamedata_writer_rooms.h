// The room chunk (ROOM): room entries with their view list, placed instances,
// creation order, layer list (version 2 and later) and sequence list (version 3
// and later).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct RoomViewDesc {
    bool visible = false;
    int32_t viewX = 0, viewY = 0, viewWidth = 640, viewHeight = 480;
    int32_t portX = 0, portY = 0, portWidth = 640, portHeight = 480;
    int32_t borderH = 32, borderV = 32;
    int32_t speedH = -1, speedV = -1;
    int32_t followedObject = -1;
};

struct RoomPlacedDesc {
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t id = 0;
    int32_t creationCode = -1; // code entry index, -1 none
    float xScale = 1, yScale = 1, imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0;
    int32_t preCreationCode = -1;
};

// One word of a layer or asset record: a number, or a reference to a text (none when empty).
struct RoomWord {
    uint32_t value = 0;
    bool isText = false;
    std::string text;
    static RoomWord U(uint32_t v) { return {v, false, {}}; }
    static RoomWord I(int32_t v) { return {uint32_t(v), false, {}}; }
    static RoomWord F(float f);
    static RoomWord Text(std::string t) { return {0, true, std::move(t)}; }
};
using RoomRecord = std::vector<RoomWord>;

struct RoomEffectProperty {
    int32_t type = 0; // 0 number, 1 colour, 2 text
    std::string name, value;
};

struct RoomLayerDesc {
    std::string name;
    int32_t id = 0;
    int32_t type = 1; // 1 background, 2 instances, 3 assets, 4 tilemap, 6 effect
    int32_t depth = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0;
    bool visible = true, effectEnabled = true;
    std::string effectType; // empty: no effect set-up
    std::vector<RoomEffectProperty> properties;
    RoomRecord background;                             // type 1: ten words
    std::vector<int32_t> instanceIds;                  // type 2
    std::vector<RoomRecord> assets[5];                 // type 3: tiles, sprites, sequences, particle systems, texts
    int32_t tileset = 0, tilesWide = 0, tilesHigh = 0; // type 4
    std::vector<uint8_t> tileStream;                   // type 4: the run-length stream
};

struct RoomDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    int32_t creationCode = -1;
    uint16_t flags = 0; // bit 0 views enabled, bit 1 clear view background, bit 2 keep display buffer
    int16_t version = 4;
    std::vector<RoomViewDesc> views;
    std::vector<RoomPlacedDesc> placed;
    std::vector<int32_t> creationOrder; // written for version 4 and later
    bool physics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
    std::vector<RoomLayerDesc> layers;
    std::vector<int32_t> sequences;
};

ChunkWriter& WriteRooms(GameDataWriter& writer, const std::vector<RoomDesc>& rooms);
