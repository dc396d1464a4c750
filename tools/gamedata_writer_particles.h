// The particle chunks: emitter templates (PSEM), each with its particle type,
// and particle system assets (PSYS) that list templates by entry number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"

struct ParticleEmitterDesc {
    bool present = true; // false: the entry offset is 0
    std::string name = "emitter";
    bool enabled = true;
    int32_t mode = 0; // -1 none, 0 stream, 1 burst
    float number = 1;
    bool relative = false;
    float delayMin = 0, delayMax = 0;
    int32_t delayUnit = 1;
    float intervalMin = 0, intervalMax = 0;
    int32_t intervalUnit = 1;
    int32_t distribution = 0, regionShape = 0;
    float centreX = 0, centreY = 0, width = 0, height = 0;
    int32_t sprite = -1, shape = 0;
    float startFrame = 0;
    bool animate = true, stretch = false, randomFrame = false;
    // Colour words: bits 0-23 the colour, bits 24-31 the alpha key x 255.
    uint32_t colour[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    bool additive = false;
    float lifeMin = 100, lifeMax = 100;
    float xscale = 1, yscale = 1;
    float sizeXMin = 1, sizeXMax = 1, sizeYMin = 1, sizeYMax = 1;
    float sizeXIncr = 0, sizeYIncr = 0, sizeXWiggle = 0, sizeYWiggle = 0;
    float speedMin = 0, speedMax = 0, speedIncr = 0, speedWiggle = 0;
    float gravAmount = 0, gravDir = 270;
    float dirMin = 0, dirMax = 0, dirIncr = 0, dirWiggle = 0;
    float angMin = 0, angMax = 0, angIncr = 0, angWiggle = 0;
    bool angRelative = false;
    int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
};

struct ParticleSystemDesc {
    bool present = true;
    std::string name; // empty: no name
    int32_t xorigin = 0, yorigin = 0;
    int32_t drawOrder = 0; // 0 old to new
    bool globalSpace = false;
    std::vector<int32_t> emitters; // PSEM entry numbers
};

ChunkWriter& WriteParticleEmitters(GameDataWriter& writer, const std::vector<ParticleEmitterDesc>& emitters);
ChunkWriter& WriteParticleSystems(GameDataWriter& writer, const std::vector<ParticleSystemDesc>& systems);
