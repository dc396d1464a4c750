// The room chunk (ROOM): room entries with their view list, placed instances
// and creation order. Layer and sequence lists are written empty.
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
};

ChunkWriter& WriteRooms(GameDataWriter& writer, const std::vector<RoomDesc>& rooms);
