#include "gamedata_writer_particles.h"

ChunkWriter& WriteParticleEmitters(GameDataWriter& writer, const std::vector<ParticleEmitterDesc>& emitters)
{
    ChunkWriter& c = writer.Chunk("PSEM");
    c.U32(1);
    c.U32(uint32_t(emitters.size()));
    const uint32_t table = Placeholders(c, emitters.size());
    for (size_t k = 0; k < emitters.size(); ++k) {
        const ParticleEmitterDesc& e = emitters[k];
        if (!e.present) continue;
        c.RefAt(table + uint32_t(4 * k), c.Here());
        c.String(e.name).U32(e.enabled).I32(e.mode).F32(e.number).U32(e.relative);
        c.F32(e.delayMin).F32(e.delayMax).I32(e.delayUnit);
        c.F32(e.intervalMin).F32(e.intervalMax).I32(e.intervalUnit);
        c.I32(e.distribution).I32(e.regionShape);
        c.F32(e.centreX).F32(e.centreY).F32(e.width).F32(e.height);
        c.U32(0);
        c.I32(e.sprite).I32(e.shape).F32(e.startFrame).U32(e.animate).U32(e.stretch).U32(e.randomFrame);
        c.U32(e.colour[0]).U32(e.colour[1]).U32(e.colour[2]).U32(e.additive);
        c.F32(e.lifeMin).F32(e.lifeMax).F32(e.xscale).F32(e.yscale);
        c.F32(e.sizeXMin).F32(e.sizeXMax).F32(e.sizeYMin).F32(e.sizeYMax);
        c.F32(e.sizeXIncr).F32(e.sizeYIncr).F32(e.sizeXWiggle).F32(e.sizeYWiggle);
        c.F32(e.speedMin).F32(e.speedMax).F32(e.speedIncr).F32(e.speedWiggle);
        c.F32(e.gravAmount).F32(e.gravDir);
        c.F32(e.dirMin).F32(e.dirMax).F32(e.dirIncr).F32(e.dirWiggle);
        c.F32(e.angMin).F32(e.angMax).F32(e.angIncr).F32(e.angWiggle).U32(e.angRelative);
        c.I32(e.deathType).I32(e.deathNumber).I32(e.stepType).I32(e.stepNumber);
    }
    return c;
}

ChunkWriter& WriteParticleSystems(GameDataWriter& writer, const std::vector<ParticleSystemDesc>& systems)
{
    ChunkWriter& c = writer.Chunk("PSYS");
    c.U32(1);
    c.U32(uint32_t(systems.size()));
    const uint32_t table = Placeholders(c, systems.size());
    for (size_t k = 0; k < systems.size(); ++k) {
        const ParticleSystemDesc& s = systems[k];
        if (!s.present) continue;
        c.RefAt(table + uint32_t(4 * k), c.Here());
        if (s.name.empty())
            c.NoString();
        else
            c.String(s.name);
        c.I32(s.xorigin).I32(s.yorigin).I32(s.drawOrder).U32(s.globalSpace);
        c.I32(int32_t(s.emitters.size()));
        for (int32_t e : s.emitters) c.I32(e);
    }
    return c;
}
