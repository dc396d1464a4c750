// The sequence chunk (SEQN): a slot table, then per sequence its settings, message events,
// track records (tags, owned curves, sub-tracks, keyframe lists), event functions and moments.
// Track records carry their type as a two-character prefix and a type name ("KVRealTrack").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gamedata_writer.h"

struct SeqCurvePointDesc {
    float posx = 0, value = 0;
    float inX = 0, inY = 0, outX = 0, outY = 0;
};
struct SeqCurveChannelDesc {
    std::string name;
    int32_t type = 0;
    int32_t iterations = 16;
    std::vector<SeqCurvePointDesc> points;
};
struct SeqCurveDesc {
    std::vector<SeqCurveChannelDesc> channels;
};

// One channel entry; which fields are written depends on the track type.
struct SeqKeyDesc {
    int32_t channel = 0;
    int32_t value = -1;             // sprite, sequence, image, object or particle-system index
    int32_t audio[3] = {-1, -1, 0}; // sound, emitter, playback mode
    uint32_t word = 0;              // bool word; colour
    float real = 0;                 // real and audio-effect value
    int32_t curveIndex = -1;
    bool embedCurve = false;
    SeqCurveDesc curve;
    bool hasText = true; // string and text keys: false writes offset 0
    std::string text;
    int32_t wrapWord = 0, alignment = 0, fontIndex = -1, wrapMode = 0, origin = 0;
};
struct SeqKeyframeDesc {
    float frame = 0, length = 1;
    int32_t stretch = 0, disabled = 0;
    std::vector<SeqKeyDesc> channels;
};
struct SeqTagDesc {
    uint32_t kind = 1;
    int32_t linkedId = 0; // kind 0 only
};
struct SeqResourceDesc {
    std::string type = "KVAnimCurve"; // empty writes offset 0
    SeqCurveDesc curve;               // written for "KVAnimCurve" only
};
struct SeqTrackDesc {
    std::string typeName = "KVGroupTrack";
    std::string name;
    int32_t subType = 0, traits = 0, creationOnly = 0;
    std::vector<SeqTagDesc> tags;
    std::vector<SeqResourceDesc> resources;
    std::vector<SeqTrackDesc> subTracks;
    int32_t interpolation = 0;
    std::vector<SeqKeyframeDesc> keyframes;
};
struct SeqMessageDesc {
    int32_t channel = 0;
    std::vector<std::string> messages;
};
struct SeqMomentDesc {
    int32_t channel = 0;
    bool hasFunction = true; // false: the 8-byte entry
    std::string function;
};
struct SeqEventKeyframeDesc {
    float frame = 0, length = 0;
    int32_t stretch = 0, disabled = 0;
    std::vector<SeqMessageDesc> messages;
    std::vector<SeqMomentDesc> moments;
};
struct SequenceDesc {
    bool present = true; // false: the entry offset is 0
    std::string name;
    int32_t loopmode = 0;
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    float length = 60;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1, width = 0, height = 0;
    std::vector<SeqEventKeyframeDesc> messageKeyframes;
    std::vector<SeqTrackDesc> tracks;
    std::vector<std::pair<int32_t, std::string>> eventFunctions;
    std::vector<SeqEventKeyframeDesc> momentKeyframes;
};
ChunkWriter& WriteSequences(GameDataWriter& writer, const std::vector<SequenceDesc>& sequences);
