// WAV file streams over files written byte by byte: header rows, decoding to the end of the data
// chunk, loop jumps, seeks and header info.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/dval_buffer_chunk.h"
#include "audio/dval_stream.h"
#include "audio_test_support.h"

namespace {

struct WavFields {
    uint16_t tag = 1, channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint32_t fmtSize = 16;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    PutU32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) out.push_back(0);
}
std::vector<uint8_t> FmtBody(const WavFields& f)
{
    std::vector<uint8_t> body;
    const uint16_t align = uint16_t(f.channels * (f.bits / 8));
    PutU16(body, f.tag);
    PutU16(body, f.channels);
    PutU32(body, f.rate);
    PutU32(body, f.rate * align);
    PutU16(body, align);
    PutU16(body, f.bits);
    body.resize(f.fmtSize, 0);
    return body;
}

// 16-bit mono frames whose value is the frame index.
std::vector<uint8_t> CountingFrames(int32_t frames)
{
    std::vector<uint8_t> body;
    for (int32_t i = 0; i < frames; ++i) PutU16(body, uint16_t(i));
    return body;
}

// RIFF/WAVE around the chunks given as (id, body) in order.
std::vector<uint8_t> Riff(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks)
{
    std::vector<uint8_t> inner{'W', 'A', 'V', 'E'};
    for (const auto& [id, body] : chunks) PutChunk(inner, id, body);
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    PutU32(out, uint32_t(inner.size()));
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

class AudioWavStream : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const auto& path : paths) std::filesystem::remove(path);
    }
    std::string Write(const std::vector<uint8_t>& bytes)
    {
        const std::string path =
            (std::filesystem::temp_directory_path() /
             ("kelvrin_wav_" + std::to_string(getpid()) + "_" + std::to_string(paths.size()) + ".wav"))
                .string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        paths.push_back(path);
        return path;
    }
    std::unique_ptr<WavFileStream> Open(const std::vector<uint8_t>& bytes)
    {
        auto s = std::make_unique<WavFileStream>(Write(bytes));
        s->Open();
        return s;
    }
    std::vector<int16_t> DecodeAll(WavFileStream* s)
    {
        std::vector<int16_t> all;
        while (s->GetState() == StreamOpen) {
            std::vector<uint8_t> memory(16384);
            BufferChunk chunk(memory.data(), memory.size(), 1);
            s->Decode(chunk);
            for (size_t i = 0; i + 1 < chunk.used; i += 2) all.push_back(int16_t(memory[i] | memory[i + 1] << 8));
        }
        return all;
    }

    ScopedDvalDefaults defaults;
    ScopedLibraryContext library;
    std::vector<std::string> paths;
};

// An 18-byte fmt, an odd LIST chunk before the data and a chunk after it: the samples come out
// exactly and the trailing chunk is never read as samples.
TEST_F(AudioWavStream, DecodesTheDataChunkAndNothingAfterIt)
{
    WavFields f;
    f.fmtSize = 18;
    const auto s = Open(Riff({{"fmt ", FmtBody(f)},
                              {"LIST", std::vector<uint8_t>(5, 0x77)},
                              {"data", CountingFrames(9000)},
                              {"junk", std::vector<uint8_t>(64, 0x55)}}));
    ASSERT_EQ(s->GetState(), StreamOpen) << s->failureText;
    EXPECT_EQ(s->length, 9000);
    EXPECT_EQ(s->loopEnd, 9000);
    EXPECT_EQ(s->info.sampleRate, 22050);
    EXPECT_EQ(s->info.channels, 1);
    EXPECT_DOUBLE_EQ(s->info.duration, 9000.0 / 22050);
    const std::vector<int16_t> pcm = DecodeAll(s.get());
    EXPECT_EQ(s->GetState(), StreamAtEnd);
    ASSERT_EQ(pcm.size(), 9000u);
    for (int32_t i = 0; i < 9000; ++i) ASSERT_EQ(pcm[size_t(i)], int16_t(i)) << i;

    s->Seek(9000.0 / 22050);
    EXPECT_EQ(s->GetState(), StreamAtEnd) << "a seek to the current frame does nothing";
    s->Seek(0.1);
    EXPECT_EQ(s->GetState(), StreamOpen);
    EXPECT_EQ(s->position, 2205);
    EXPECT_EQ(DecodeAll(s.get()).front(), 2205);
    s->Close();
    EXPECT_EQ(s->GetState(), StreamClosed);
}

TEST_F(AudioWavStream, HeaderProblemsFailWithTheirTexts)
{
    auto fmt = [](auto change) {
        WavFields f;
        change(f);
        return FmtBody(f);
    };
    const std::vector<uint8_t> data = CountingFrames(10);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* text;
    } rows[] = {
        {"8000 Hz", Riff({{"fmt ", fmt([](WavFields& f) { f.rate = 8000; })}, {"data", data}}),
         "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
        {"96000 Hz", Riff({{"fmt ", fmt([](WavFields& f) { f.rate = 96000; })}, {"data", data}}),
         "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
        {"24-bit", Riff({{"fmt ", fmt([](WavFields& f) { f.bits = 24; })}, {"data", data}}),
         "Invalid 'fmt' subchunk: Bit depth is not supported\n"},
        {"3 channels", Riff({{"fmt ", fmt([](WavFields& f) { f.channels = 3; })}, {"data", data}}),
         "Invalid 'fmt' subchunk: Number of channels is not supported\n"},
        {"float tag", Riff({{"fmt ", fmt([](WavFields& f) { f.tag = 3; })}, {"data", data}}),
         "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n"},
        {"no data", Riff({{"fmt ", fmt([](WavFields&) {})}}), "Failed to find 'data' subchunk\n"},
        {"no fmt", Riff({{"data", data}, {"LIST", {1, 2}}}), "Failed to find 'fmt' subchunk\n"},
        {"data before fmt", Riff({{"data", data}, {"fmt ", fmt([](WavFields&) {})}}),
         "Failed to find 'fmt' subchunk\n"},
        {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "File is not of RIFF format\n"},
        {"not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "File is not of WAV format\n"},
        {"short", {'R', 'I', 'F', 'F'}, "Failed to read RIFF header\n"},
    };
    for (const auto& row : rows) {
        const auto s = Open(row.bytes);
        EXPECT_EQ(s->GetState(), StreamFailed) << row.what;
        EXPECT_EQ(s->failureText, row.text) << row.what;
        EXPECT_EQ(s->Reader().file, nullptr) << row.what;
    }
    WavFileStream missing("/nonexistent/kelvrin/no.wav");
    missing.Open();
    EXPECT_EQ(missing.failureText, "Failed to open file stream\n");
}

TEST_F(AudioWavStream, ALoopedRegionJumpsBackAndIsRecorded)
{
    const auto s = Open(Riff({{"fmt ", FmtBody(WavFields{})}, {"data", CountingFrames(1000)}}));
    s->SetLoopEnd(400.0 / 22050);
    s->SetLoopStart(200.0 / 22050);
    s->SetLooping(true);
    std::vector<uint8_t> memory(16384);
    BufferChunk chunk(memory.data(), memory.size(), 1);
    s->Decode(chunk);
    EXPECT_EQ(chunk.used, 16384u);
    ASSERT_GE(chunk.positionMap.size(), 3u);
    EXPECT_EQ(chunk.positionMap[1].chunkFrame, 400u);
    EXPECT_EQ(chunk.positionMap[1].streamFrame, 200u);
    EXPECT_EQ(chunk.positionMap[2].chunkFrame, 600u);
    auto at = [&memory](size_t frame) { return int16_t(memory[frame * 2] | memory[frame * 2 + 1] << 8); };
    EXPECT_EQ(at(399), 399);
    EXPECT_EQ(at(400), 200);
    EXPECT_EQ(at(599), 399);
    EXPECT_EQ(at(600), 200);
}

TEST_F(AudioWavStream, HeaderInfoIsReadWithoutAStream)
{
    RecordingLogger log;
    StreamInfo info;
    WavFields stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    stereo8.rate = 11025;
    ReadWavFileInfo(Write(Riff({{"fmt ", FmtBody(stereo8)}, {"data", std::vector<uint8_t>(11025 * 2, 128)}})).c_str(),
                    &info);
    EXPECT_EQ(info.sampleRate, 11025);
    EXPECT_EQ(info.channels, 2);
    EXPECT_DOUBLE_EQ(info.duration, 1.0);
    EXPECT_TRUE(log.lines.empty());

    StreamInfo untouched;
    ReadWavFileInfo("/nonexistent/kelvrin/no.wav", &untouched);
    ReadWavFileInfo(Write(Riff({{"data", {1, 2}}})).c_str(), &untouched);
    EXPECT_EQ(untouched.duration, -1.0);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], (std::pair<int32_t, std::string>{2, "Error: Failed to open file stream\n"}));
    EXPECT_EQ(log.lines[1].second, "Error: Failed to open file stream: Failed to find 'fmt' subchunk\n\n");
}

} // namespace
