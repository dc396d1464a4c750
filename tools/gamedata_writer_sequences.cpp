#include "gamedata_writer_sequences.h"

namespace {

// The key layout of a track type name after its prefix; 0 for tracks without keys.
int32_t SeqKeyLayout(const std::string& typeName)
{
    static const std::pair<const char*, int32_t> kTypes[] = {
        {"GraphicTrack", 1},   {"AudioTrack", 2},  {"RealTrack", 3},      {"ColourTrack", 4},
        {"BoolTrack", 5},      {"StringTrack", 6}, {"SequenceTrack", 7},  {"SpriteFramesTrack", 13},
        {"InstanceTrack", 14}, {"TextTrack", 17},  {"ParticleTrack", 18}, {"AudioEffectTrack", 19},
    };
    const std::string bare = typeName.size() > 2 ? typeName.substr(2) : std::string();
    for (const auto& t : kTypes)
        if (bare == t.first) return t.second;
    return 0;
}

void WriteSeqString(ChunkWriter& c, bool present, const std::string& text)
{
    if (present)
        c.String(text);
    else
        c.NoString();
}

void WriteSeqCurve(ChunkWriter& c, const SeqCurveDesc& curve)
{
    c.U32(0).I32(int32_t(curve.channels.size()));
    for (const SeqCurveChannelDesc& ch : curve.channels) {
        WriteSeqString(c, !ch.name.empty(), ch.name);
        c.I32(ch.type).I32(ch.iterations).I32(int32_t(ch.points.size()));
        for (const SeqCurvePointDesc& p : ch.points)
            c.F32(p.posx).F32(p.value).F32(p.inX).F32(p.inY).F32(p.outX).F32(p.outY);
    }
}

void WriteSeqKey(ChunkWriter& c, int32_t layout, const SeqKeyDesc& k)
{
    c.I32(k.channel);
    switch (layout) {
    case 2: c.I32(k.audio[0]).I32(k.audio[1]).I32(k.audio[2]); break;
    case 3:
    case 19:
    case 4:
        if (layout == 4)
            c.U32(k.word);
        else
            c.F32(k.real);
        c.I32(k.embedCurve ? 1 : 0).I32(k.curveIndex);
        if (k.embedCurve) WriteSeqCurve(c, k.curve);
        break;
    case 5: c.U32(k.word); break;
    case 6: WriteSeqString(c, k.hasText, k.text); break;
    case 17:
        WriteSeqString(c, k.hasText, k.text);
        c.I32(k.wrapWord).I32(k.alignment).I32(k.fontIndex).I32(k.wrapMode).I32(k.origin);
        break;
    default: c.I32(k.value); break;
    }
}

void WriteSeqTrack(ChunkWriter& c, const SeqTrackDesc& t)
{
    c.String(t.typeName);
    WriteSeqString(c, !t.name.empty(), t.name);
    c.I32(t.subType).I32(t.traits).I32(t.creationOnly);
    c.I32(int32_t(t.tags.size())).I32(int32_t(t.resources.size())).I32(int32_t(t.subTracks.size()));
    for (const SeqTagDesc& tag : t.tags) {
        c.U32(tag.kind);
        if (tag.kind == 0) c.I32(tag.linkedId);
    }
    for (const SeqResourceDesc& r : t.resources) {
        WriteSeqString(c, !r.type.empty(), r.type);
        if (r.type == "KVAnimCurve") WriteSeqCurve(c, r.curve);
    }
    for (const SeqTrackDesc& sub : t.subTracks) WriteSeqTrack(c, sub);
    const int32_t layout = SeqKeyLayout(t.typeName);
    if (layout == 0) return;
    while (c.Size() % 4 != 0) c.U8(0); // the payload starts aligned in the file
    if (layout == 3 || layout == 4 || layout == 19) c.I32(t.interpolation);
    c.I32(int32_t(t.keyframes.size()));
    for (const SeqKeyframeDesc& k : t.keyframes) {
        c.F32(k.frame).F32(k.length).I32(k.stretch).I32(k.disabled).I32(int32_t(k.channels.size()));
        for (const SeqKeyDesc& key : k.channels) WriteSeqKey(c, layout, key);
    }
}

void WriteSeqEventKeyframes(ChunkWriter& c, const std::vector<SeqEventKeyframeDesc>& keyframes, bool moments)
{
    c.I32(int32_t(keyframes.size()));
    for (const SeqEventKeyframeDesc& k : keyframes) {
        const size_t n = moments ? k.moments.size() : k.messages.size();
        c.F32(k.frame).F32(k.length).I32(k.stretch).I32(k.disabled).I32(int32_t(n));
        if (moments) {
            for (const SeqMomentDesc& m : k.moments) {
                c.I32(m.channel).I32(m.hasFunction ? 1 : 0);
                if (m.hasFunction) WriteSeqString(c, !m.function.empty(), m.function);
            }
        } else {
            for (const SeqMessageDesc& m : k.messages) {
                c.I32(m.channel).I32(int32_t(m.messages.size()));
                for (const std::string& text : m.messages) c.String(text);
            }
        }
    }
}

} // namespace

ChunkWriter& WriteSequences(GameDataWriter& writer, const std::vector<SequenceDesc>& sequences)
{
    ChunkWriter& c = writer.Chunk("SEQN");
    writer.AlignPayload(c.Index());
    c.U32(1).U32(uint32_t(sequences.size()));
    const uint32_t table = Placeholders(c, sequences.size());
    for (size_t i = 0; i < sequences.size(); ++i) {
        const SequenceDesc& s = sequences[i];
        if (!s.present) continue;
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        WriteSeqString(c, !s.name.empty(), s.name);
        c.I32(s.loopmode).F32(s.playbackSpeed).I32(s.playbackSpeedType).F32(s.length);
        c.I32(s.xorigin).I32(s.yorigin).F32(s.volume).F32(s.width).F32(s.height);
        WriteSeqEventKeyframes(c, s.messageKeyframes, false);
        c.I32(int32_t(s.tracks.size()));
        for (const SeqTrackDesc& t : s.tracks) WriteSeqTrack(c, t);
        c.I32(int32_t(s.eventFunctions.size()));
        for (const auto& [event, function] : s.eventFunctions) {
            c.I32(event);
            WriteSeqString(c, !function.empty(), function);
        }
        WriteSeqEventKeyframes(c, s.momentKeyframes, true);
    }
    return c;
}
