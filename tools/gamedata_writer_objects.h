// The object chunk (OBJT) and the timeline chunk (TMLN): object entries with
// their physics block and event tables, timelines with their moments; every
// event and moment holds one action whose code index names its code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct ObjectEventDesc {
    int32_t type = 0;
    int32_t subtype = 0;
    int32_t codeIndex = -1; // -1: an action without code
};

struct ObjectDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;
    uint32_t spriteWord = 0xFFFFFFFFu;
    bool visible = true;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    // Written for format version 6 and later (friction, awake and kinematic from 9).
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shapeKind = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t collisionGroup = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    std::vector<std::pair<float, float>> points;
    std::vector<ObjectEventDesc> events;
};

// The format version decides the entry layout; it must match the header's.
ChunkWriter& WriteObjects(GameDataWriter& writer, const std::vector<ObjectDesc>& objects, uint8_t formatVersion);

struct TimelineMomentDesc {
    int32_t time = 0;
    int32_t codeIndex = -1;
};
struct TimelineDesc {
    bool present = true;
    std::string name;
    std::vector<TimelineMomentDesc> moments;
};
ChunkWriter& WriteTimelines(GameDataWriter& writer, const std::vector<TimelineDesc>& timelines);
