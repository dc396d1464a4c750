// Ogg Vorbis memory streams over a tone encoded at run time: info, decoding, seeks, loop points
// and the whole-sound decode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "audio/dval_buffer_chunk.h"
#include "audio/dval_platform.h"
#include "audio/dval_stream.h"
#include "audio_test_support.h"

namespace {

constexpr int32_t kToneRate = 22050;
constexpr int32_t kToneFrames = 22050; // one second

float ToneSample(int64_t frame) { return 0.5f * float(std::sin(double(frame) * 2 * M_PI * 441.0 / kToneRate)); }

// One second of a 441 Hz mono tone as an Ogg Vorbis file image.
std::vector<uint8_t> EncodeTone()
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, kToneRate, 0.6f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_page og;
    ogg_packet op, header, comments, codes;
    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codes);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codes);
    while (ogg_stream_flush(&os, &og) != 0) append(og);
    float** buffer = vorbis_analysis_buffer(&vd, kToneFrames);
    for (int32_t i = 0; i < kToneFrames; ++i) buffer[0][i] = ToneSample(i);
    vorbis_analysis_wrote(&vd, kToneFrames);
    vorbis_analysis_wrote(&vd, 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &og) != 0) append(og);
        }
    }
    while (ogg_stream_flush(&os, &og) != 0) append(og);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

const std::vector<uint8_t>& Tone()
{
    static const std::vector<uint8_t> tone = EncodeTone();
    return tone;
}

// A 16,384-byte chunk over its own memory.
struct OwnChunk {
    std::vector<uint8_t> memory = std::vector<uint8_t>(16384);
    BufferChunk chunk{memory.data(), 16384, 1};
    int16_t At(size_t frame) const
    {
        int16_t s;
        std::memcpy(&s, memory.data() + frame * 2, 2);
        return s;
    }
};

class AudioVorbisStream : public ::testing::Test {
protected:
    VorbisMemoryStream* Opened()
    {
        stream = std::make_unique<VorbisMemoryStream>(Tone().data(), int64_t(Tone().size()));
        stream->Open();
        return stream.get();
    }
    // Decodes chunk after chunk until the stream stops being open; all samples in order.
    std::vector<int16_t> DecodeAll(VorbisMemoryStream* s)
    {
        std::vector<int16_t> all;
        while (s->GetState() == StreamOpen) {
            OwnChunk c;
            s->Decode(c.chunk);
            for (size_t f = 0; f < c.chunk.used / 2; ++f) all.push_back(c.At(f));
        }
        return all;
    }

    ScopedDvalDefaults defaults;
    ScopedLibraryContext library;
    std::unique_ptr<VorbisMemoryStream> stream;
};

TEST_F(AudioVorbisStream, AMemoryStreamDecodesTheTone)
{
    VorbisMemoryStream* s = Opened();
    ASSERT_EQ(s->GetState(), StreamOpen) << s->failureText;
    EXPECT_EQ(s->info.sampleRate, kToneRate);
    EXPECT_EQ(s->info.channels, 1);
    EXPECT_EQ(s->length, kToneFrames);
    EXPECT_EQ(s->loopEnd, kToneFrames);
    EXPECT_DOUBLE_EQ(s->info.duration, 1.0);
    EXPECT_EQ(s->encodedSize, int64_t(Tone().size())) << "the reader keeps the whole image";

    const std::vector<int16_t> pcm = DecodeAll(s);
    EXPECT_EQ(s->GetState(), StreamAtEnd);
    ASSERT_EQ(pcm.size(), size_t(kToneFrames));
    double worst = 0;
    for (int32_t i = 100; i < kToneFrames - 100; ++i)
        worst = std::max(worst, std::fabs(double(pcm[size_t(i)]) / 32768.0 - ToneSample(i)));
    EXPECT_LT(worst, 0.02) << "lossy, but the tone";
}

TEST_F(AudioVorbisStream, SeeksMoveRearmOrFail)
{
    VorbisMemoryStream* s = Opened();
    DecodeAll(s);
    ASSERT_EQ(s->GetState(), StreamAtEnd);
    s->Seek(1.0);
    EXPECT_EQ(s->GetState(), StreamAtEnd) << "a seek to the current frame does nothing";
    s->Seek(0.5);
    EXPECT_EQ(s->GetState(), StreamOpen) << "data left: open again";
    EXPECT_EQ(s->position, kToneFrames / 2);
    EXPECT_EQ(DecodeAll(s).size(), size_t(kToneFrames / 2));

    s->Seek(3.0);
    EXPECT_EQ(s->GetState(), StreamFailed);
    EXPECT_EQ(s->failureText, "Invalid argument value.\n");
}

TEST_F(AudioVorbisStream, LoopPointsFollowTheirRules)
{
    VorbisMemoryStream* s = Opened();
    const double frame = 1.0 / kToneRate;
    const struct {
        const char* what;
        bool end;
        double seconds;
        int64_t start, endFrames; // before
        int64_t expected;
    } rows[] = {
        {"end 0 is the length", true, 0.0, 0, 100, kToneFrames},
        {"end past the length", true, 2.0, 0, 100, kToneFrames},
        {"negative end", true, -0.5, 0, 100, 1},
        {"end before the start", true, 100 * frame, 500, 1000, 501},
        {"end in range", true, 0.5, 0, 100, kToneFrames / 2},
        {"start at the length", false, 1.0, 0, kToneFrames, kToneFrames - 1},
        {"negative start", false, -1.0, 10, kToneFrames, 0},
        {"start at the end", false, 0.5, 0, 1000, 999},
        {"start in range", false, 0.25, 0, kToneFrames, kToneFrames / 4},
    };
    for (const auto& row : rows) {
        s->loopStart = row.start;
        s->loopEnd = row.endFrames;
        if (row.end) {
            s->SetLoopEnd(row.seconds);
            EXPECT_EQ(s->loopEnd, row.expected) << row.what;
        } else {
            s->SetLoopStart(row.seconds);
            EXPECT_EQ(s->loopStart, row.expected) << row.what;
        }
    }

    // An ended stream opens again when looping is switched on inside the loop region.
    s->SetLoopStart(0.0);
    s->SetLoopEnd(0.0);
    DecodeAll(s);
    ASSERT_EQ(s->GetState(), StreamAtEnd);
    s->loopStart = 0;
    s->loopEnd = kToneFrames + 1;
    s->SetLooping(true);
    EXPECT_EQ(s->GetState(), StreamOpen);
}

// Looping from frame 1000 to 2000: the chunk jumps back at every loop end and records it.
TEST_F(AudioVorbisStream, ALoopingDecodeJumpsAtTheLoopEnd)
{
    std::vector<int16_t> plain;
    {
        VorbisMemoryStream* reference = Opened();
        plain = DecodeAll(reference);
    }
    VorbisMemoryStream* s = Opened();
    s->SetLoopEnd(2000.0 / kToneRate);
    s->SetLoopStart(1000.0 / kToneRate);
    s->SetLooping(true);
    OwnChunk c;
    s->Decode(c.chunk);
    EXPECT_EQ(c.chunk.used, 16384u);
    ASSERT_GE(c.chunk.positionMap.size(), 3u);
    EXPECT_EQ(c.chunk.positionMap[0].chunkFrame, 0u);
    EXPECT_EQ(c.chunk.positionMap[0].streamFrame, 0u);
    EXPECT_EQ(c.chunk.positionMap[1].chunkFrame, 2000u);
    EXPECT_EQ(c.chunk.positionMap[1].streamFrame, 1000u);
    EXPECT_EQ(c.chunk.positionMap[2].chunkFrame, 3000u);
    for (size_t i = 0; i < 1000; ++i) ASSERT_NEAR(c.At(2000 + i), plain[1000 + i], 2) << i;
}

TEST_F(AudioVorbisStream, TheWholeSoundDecodesAtOnceAndBadDataIsNamed)
{
    RecordingLogger log;
    BufferChunk* chunk = DecodeVorbisMemory(Tone().data(), int64_t(Tone().size()));
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->used, uint64_t(kToneFrames) * 2);
    EXPECT_EQ(chunk->bufferId, -1);
    EXPECT_EQ(chunk->format, 0x1101);
    EXPECT_TRUE(log.lines.empty());
    DVAL_Free(chunk->memory);
    delete chunk;

    StreamInfo info;
    ReadVorbisMemoryInfo(Tone().data(), int64_t(Tone().size()), &info);
    EXPECT_EQ(info.sampleRate, kToneRate);
    EXPECT_DOUBLE_EQ(info.duration, 1.0);

    const std::vector<uint8_t> garbage(4000, 0x5A);
    StreamInfo untouched;
    ReadVorbisMemoryInfo(garbage.data(), int64_t(garbage.size()), &untouched);
    EXPECT_EQ(untouched.duration, -1.0);
    EXPECT_EQ(DecodeVorbisMemory(garbage.data(), int64_t(garbage.size())), nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].first, 2);
    EXPECT_EQ(log.lines[0].second, VorbisErrorText(OV_ENOTVORBIS));
    EXPECT_EQ(std::string(VorbisErrorText(-131)), "Invalid argument value.\n");
    EXPECT_EQ(std::string(VorbisErrorText(7)), "Unknown error code.\n");
}

// The file stream reads the same tone through the registered file operations.
TEST_F(AudioVorbisStream, AFileStreamDecodesLikeTheMemoryStream)
{
    RecordingLogger log;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kelvrin_tone_" + std::to_string(getpid()) + ".ogg")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(Tone().data()), Tone().size());
    const std::vector<int16_t> fromMemory = DecodeAll(Opened());

    VorbisFileStream file(path);
    file.Open();
    ASSERT_EQ(file.GetState(), StreamOpen) << file.failureText;
    EXPECT_EQ(file.length, kToneFrames);
    std::vector<int16_t> fromFile;
    while (file.GetState() == StreamOpen) {
        OwnChunk c;
        file.Decode(c.chunk);
        for (size_t f = 0; f < c.chunk.used / 2; ++f) fromFile.push_back(c.At(f));
    }
    EXPECT_EQ(fromFile, fromMemory);
    file.Seek(0.25);
    EXPECT_EQ(file.GetState(), StreamOpen);
    file.Close();
    EXPECT_EQ(file.GetState(), StreamClosed);

    StreamInfo info;
    ReadVorbisFileInfo(path.c_str(), &info);
    EXPECT_EQ(info.sampleRate, kToneRate);
    EXPECT_DOUBLE_EQ(info.duration, 1.0);
    std::filesystem::remove(path);

    VorbisFileStream missing("/nonexistent/kelvrin/tone.ogg");
    missing.Open();
    EXPECT_EQ(missing.GetState(), StreamFailed);
    EXPECT_EQ(missing.failureText, "Failed to open file stream\n");
    ReadVorbisFileInfo("/nonexistent/kelvrin/tone.ogg", &info);
    EXPECT_EQ(log.lines, (std::vector<std::pair<int32_t, std::string>>{{2, "Error: Failed to open file stream\n"}}));
}

} // namespace
