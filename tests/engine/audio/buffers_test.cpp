// Buffer formats, stream chunks, WAVE images and core buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/dval_buffer.h"
#include "audio/dval_buffer_chunk.h"
#include "audio_test_support.h"

namespace {

class AudioBuffers : public ::testing::Test {
protected:
    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
    ALbuffer* Buffer(uint32_t id) { return core.context->FindBuffer(id); }
};

TEST_F(AudioBuffers, SetFormatPicksTheCodeOrReportsThatNoneFits)
{
    const struct {
        int32_t rate, channels, bytes, format;
    } rows[] = {
        {44100, 2, 2, 0x1103}, {48000, 6, 4, 0x120C}, {8000, 1, 1, 0x1100}, {8000, 1, 8, 0x10012}, {8000, 8, 2, 0x1211},
        {8000, 7, 1, 0x120D},  {22050, 4, 8, -1},     {22050, 3, 2, -1},    {22050, 2, 3, -1},     {22050, 0, 2, -1},
    };
    for (const auto& row : rows) {
        RecordingLogger logger;
        BufferChunk chunk(nullptr, 0, 1);
        chunk.SetFormat(row.rate, row.channels, row.bytes);
        EXPECT_EQ(chunk.format, row.format) << row.channels << " x " << row.bytes;
        EXPECT_EQ(chunk.frequency, row.rate);
        if (row.format == -1) {
            ASSERT_EQ(logger.lines.size(), 1u);
            EXPECT_EQ(logger.lines[0], std::make_pair(2, std::string("Error: Failed to set buffer format\n")));
        } else {
            EXPECT_TRUE(logger.lines.empty());
            EXPECT_EQ(dvalFormatChannels(uint32_t(row.format)), row.channels);
            EXPECT_EQ(dvalFormatSampleBytes(uint32_t(row.format)), row.bytes);
        }
    }
    EXPECT_EQ(dvalFormatChannels(0x1207), 0) << "the rear pairs have no entry";
    EXPECT_EQ(dvalFormatSampleBytes(0x1207), 0);
    EXPECT_EQ(dvalFormatChannels(0x10005), 4);
}

TEST_F(AudioBuffers, AChunkFillsAndClearsButKeepsItsFormatAndBuffer)
{
    std::vector<uint8_t> memory(64);
    BufferChunk chunk(memory.data(), memory.size(), 7);
    chunk.SetFormat(44100, 2, 2);
    chunk.AddPosition(0, 1000);
    std::memset(chunk.WritePointer(), 1, 16);
    chunk.Commit(16);
    EXPECT_EQ(chunk.FreeBytes(), 48);
    EXPECT_EQ(chunk.WritePointer(), memory.data() + 16);
    chunk.AddPosition(4, 0);
    BufferChunk moved(std::move(chunk));
    ASSERT_EQ(moved.positionMap.size(), 2u);
    EXPECT_EQ(moved.positionMap[1].chunkFrame, 4u);
    moved.Clear();
    EXPECT_EQ(moved.FreeBytes(), 64);
    EXPECT_TRUE(moved.positionMap.empty());
    EXPECT_EQ(moved.format, 0x1103);
    EXPECT_EQ(moved.frequency, 44100);
    EXPECT_EQ(moved.bufferId, 7);
}

// Builds a WAVE image chunk by chunk.
struct WaveImage {
    std::vector<uint8_t> bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};

    void U16(uint32_t v)
    {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    WaveImage& Chunk(const char* id, const std::vector<uint8_t>& body, uint32_t declared = UINT32_MAX)
    {
        bytes.insert(bytes.end(), id, id + 4);
        U32(declared == UINT32_MAX ? uint32_t(body.size()) : declared);
        bytes.insert(bytes.end(), body.begin(), body.end());
        if (body.size() % 2 != 0 && declared == UINT32_MAX) bytes.push_back(0);
        return *this;
    }
    WaveImage& Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t size = 16)
    {
        WaveImage body;
        body.bytes.clear();
        body.U16(tag);
        body.U16(channels);
        body.U32(rate);
        body.U32(rate * channels * bits / 8);
        body.U16(uint16_t(channels * bits / 8));
        body.U16(bits);
        body.bytes.resize(size, 0);
        return Chunk("fmt ", body.bytes);
    }
    WaveImage& Data(uint32_t size) { return Chunk("data", std::vector<uint8_t>(size, 0x40)); }
};

TEST_F(AudioBuffers, WaveImagesLoadOnlyAsPlainPcm)
{
    struct Row {
        const char* what;
        WaveImage image;
        uint32_t format; // 0: refused
        uint32_t frames;
    };
    std::vector<Row> rows;
    rows.push_back({"16-bit stereo", WaveImage().Fmt(1, 2, 44100, 16).Data(400), AL_FORMAT_STEREO16, 100});
    rows.push_back({"18-byte fmt and a LIST", WaveImage().Fmt(1, 2, 22050, 16, 18).Chunk("LIST", {1, 2, 3, 4}).Data(8),
                    AL_FORMAT_STEREO16, 2});
    rows.push_back({"odd chunk with its pad", WaveImage().Chunk("junk", {9, 9, 9}).Fmt(1, 1, 8000, 16).Data(6),
                    AL_FORMAT_MONO16, 3});
    rows.push_back({"8-bit mono", WaveImage().Fmt(1, 1, 11025, 8).Data(5), AL_FORMAT_MONO8, 5});
    rows.push_back({"8-bit stereo", WaveImage().Fmt(1, 2, 11025, 8).Data(4), AL_FORMAT_STEREO8, 2});
    rows.push_back({"float tag", WaveImage().Fmt(3, 2, 44100, 32).Data(8), 0, 0});
    rows.push_back({"24-bit", WaveImage().Fmt(1, 2, 44100, 24).Data(12), 0, 0});
    rows.push_back({"four channels", WaveImage().Fmt(1, 4, 44100, 16).Data(16), 0, 0});
    rows.push_back({"data before fmt", WaveImage().Data(8).Fmt(1, 2, 44100, 16), 0, 0});
    rows.push_back({"short fmt", WaveImage().Fmt(1, 2, 44100, 16, 14).Data(8), 0, 0});
    rows.push_back({"data past the end", WaveImage().Fmt(1, 2, 44100, 16).Chunk("data", {0, 0, 0, 0}, 400), 0, 0});
    rows.push_back({"LIST past the end", WaveImage().Fmt(1, 2, 44100, 16).Chunk("LIST", {0, 0}, 1000), 0, 0});
    rows.push_back({"no data chunk", WaveImage().Fmt(1, 2, 44100, 16), 0, 0});
    rows.push_back({"odd data size in frames", WaveImage().Fmt(1, 2, 44100, 16).Data(6), 0, 0});
    WaveImage notWave;
    notWave.bytes[8] = 'X';
    rows.push_back({"not WAVE", notWave.Fmt(1, 2, 44100, 16).Data(8), 0, 0});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const uint32_t id = LoadWavFromMemory(row.image.bytes.data(), row.image.bytes.size());
        if (row.format == 0) {
            EXPECT_EQ(id, 0u);
            continue;
        }
        ASSERT_NE(id, 0u);
        const ALbuffer* b = Buffer(id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->format, row.format);
        EXPECT_EQ(b->length, row.frames);
        EXPECT_EQ(b->loopEnd, row.frames);
        EXPECT_EQ(static_cast<const uint8_t*>(b->data)[0], 0x40) << "the data is used in place";
        EXPECT_GE(static_cast<const uint8_t*>(b->data), row.image.bytes.data());
    }
    EXPECT_EQ(dvalGetError(), AL_NO_ERROR);
    EXPECT_EQ(LoadWavFromMemory("RIF", 3), 0u);
    EXPECT_EQ(LoadWavFromMemory("RIFF\0\0\0\0WAV", 11), 0u);
    EXPECT_EQ(LoadWavFromMemory(nullptr, 100), 0u);
}

// Ids rise from 1 and a deleted id never comes back.
TEST_F(AudioBuffers, IdsRiseAndAreNeverReused)
{
    uint32_t ids[3];
    dvalGenBuffers(3, ids);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 2u);
    EXPECT_EQ(ids[2], 3u);
    dvalDeleteBuffers(2, ids + 1);
    EXPECT_TRUE(dvalIsBuffer(1));
    EXPECT_FALSE(dvalIsBuffer(2));
    EXPECT_FALSE(dvalIsBuffer(3));
    EXPECT_FALSE(dvalIsBuffer(0));
    uint32_t next;
    dvalGenBuffers(1, &next);
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(core.context->bufferHead->id, 1u);
    EXPECT_EQ(core.context->bufferTail->id, 4u);
    EXPECT_EQ(core.context->bufferHead->next, core.context->bufferTail);
    EXPECT_EQ(core.context->bufferTail->previous, core.context->bufferHead);
    dvalDeleteBuffers(1, ids);
    EXPECT_EQ(core.context->bufferHead, core.context->bufferTail);
    dvalBufferName(next, "shot.wav");
    EXPECT_EQ(Buffer(next)->name, "shot.wav");
}

TEST_F(AudioBuffers, BufferDataRefusesWhatItCannotHold)
{
    uint32_t id;
    dvalGenBuffers(1, &id);
    uint8_t data[64] = {};
    dvalBufferData(id, AL_FORMAT_MONO16, data, 8, 8000);
    ASSERT_EQ(dvalGetError(), AL_NO_ERROR);
    const struct {
        const char* what;
        uint32_t id, format;
        int32_t size;
        uint32_t error;
    } rows[] = {
        {"6 bytes of 16-bit stereo", id, AL_FORMAT_STEREO16, 6, AL_INVALID_VALUE},
        {"quad 16-bit", id, 0x1205, 16, AL_INVALID_ENUM},
        {"5.1 float", id, 0x120C, 24, AL_INVALID_ENUM},
        {"unknown code", id, 0x1207, 16, AL_INVALID_ENUM},
        {"id 0", 0, AL_FORMAT_MONO8, 4, AL_INVALID_VALUE},
        {"no such buffer", id + 10, AL_FORMAT_MONO8, 4, AL_INVALID_VALUE},
        {"size 0", id, AL_FORMAT_MONO8, 0, AL_INVALID_VALUE},
        {"negative size", id, AL_FORMAT_MONO8, -4, AL_INVALID_VALUE},
        {"12 bytes of float stereo", id, AL_FORMAT_STEREO_FLOAT32, 12, AL_INVALID_VALUE},
    };
    for (const auto& row : rows) {
        dvalBufferData(row.id, row.format, data + 1, row.size, 44100);
        EXPECT_EQ(dvalGetError(), row.error) << row.what;
        const ALbuffer* b = Buffer(id);
        EXPECT_EQ(b->data, data) << row.what << ": the buffer stays as it was";
        EXPECT_EQ(b->format, AL_FORMAT_MONO16);
        EXPECT_EQ(b->length, 4u);
        EXPECT_EQ(b->frequency, 8000);
    }
    dvalBufferData(id, AL_FORMAT_STEREO_DOUBLE, data, 64, 48000);
    EXPECT_EQ(dvalGetError(), AL_NO_ERROR);
    EXPECT_EQ(Buffer(id)->length, 4u);
}

// Loop points stay inside the data and hold at least one frame.
TEST_F(AudioBuffers, LoopPointsStayInsideTheData)
{
    uint32_t id;
    dvalGenBuffers(1, &id);
    std::vector<uint8_t> data(2000); // 1000 frames of 16-bit mono at 100 Hz: 10 s
    dvalBufferData(id, AL_FORMAT_MONO16, data.data(), 2000, 100);
    ALbuffer* b = Buffer(id);
    const struct {
        const char* what;
        double start, end; // start set first, as voices do; NaN: left alone
        uint32_t loopStart, loopEnd;
    } rows[] = {
        {"end 0 is the length", 0.0, 0.0, 0, 1000},         {"inside", 1.0, 5.0, 100, 500},
        {"end before start", 3.0, 1.0, 300, 301},           {"end past the data", 0.0, 50.0, 0, 1000},
        {"start past the end", 20.0, NAN, 999, 1000},       {"negative times", -1.0, -1.0, 0, 1000},
        {"fractional frames truncate", 0.019, 0.051, 1, 5},
    };
    for (const auto& row : rows) {
        b->loopStart = 0;
        b->loopEnd = b->length;
        b->SetLoopStart(row.start);
        if (!std::isnan(row.end)) b->SetLoopEnd(row.end);
        EXPECT_EQ(b->loopStart, row.loopStart) << row.what;
        EXPECT_EQ(b->loopEnd, row.loopEnd) << row.what;
        EXPECT_EQ(b->LoopLength(), row.loopEnd - row.loopStart) << row.what;
    }
    b->loopEnd = 200;
    b->SetLoopStart(5.0);
    EXPECT_EQ(b->loopStart, 199u) << "a start past the end is lowered to end - 1";
}

// Owned sample memory goes back through the library allocator with its buffer, and only then.
TEST_F(AudioBuffers, OwnedDataIsFreedWithItsBuffer)
{
    static std::vector<void*> freed;
    freed.clear();
    static const DVAL_AllocatorOps kCounting{[](size_t n) { return std::calloc(1, n); },
                                             [](size_t, size_t n) { return std::calloc(1, n); },
                                             [](void* p) {
                                                 freed.push_back(p);
                                                 std::free(p);
                                             }};
    ASSERT_EQ(DVAL_SetAllocator(&kCounting), 0);
    uint32_t ids[2];
    dvalGenBuffers(2, ids);
    void* owned = DVAL_Alloc(32);
    uint8_t borrowed[32];
    dvalBufferData(ids[0], AL_FORMAT_STEREO16, owned, 32, 44100);
    dvalBufferOwnData(ids[0]);
    dvalBufferData(ids[1], AL_FORMAT_STEREO16, borrowed, 32, 44100);
    dvalDeleteBuffers(2, ids);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0], owned);
}

// A chunk uploads its used bytes and lends its position map to the buffer.
TEST_F(AudioBuffers, AChunkUploadsItsUsedBytesAndMap)
{
    uint32_t id;
    dvalGenBuffers(1, &id);
    std::vector<uint8_t> memory(16384);
    BufferChunk chunk(memory.data(), memory.size(), int32_t(id));
    chunk.SetFormat(48000, 2, 2);
    chunk.AddPosition(0, 96000);
    chunk.Commit(400);
    dvalBufferChunk(chunk);
    ASSERT_EQ(dvalGetError(), AL_NO_ERROR);
    const ALbuffer* b = Buffer(id);
    EXPECT_EQ(b->length, 100u);
    EXPECT_EQ(b->frequency, 48000);
    EXPECT_EQ(b->positionMap, &chunk.positionMap);
    BufferChunk unformatted(memory.data(), memory.size(), int32_t(id));
    unformatted.Commit(400);
    dvalBufferChunk(unformatted);
    EXPECT_EQ(dvalGetError(), AL_INVALID_ENUM) << "a chunk without a format cannot upload";
}

TEST(AudioBuffersWithoutContext, CoreCallsWithoutAContextChangeNothing)
{
    ASSERT_EQ(dvalcGetCurrentContext(), nullptr);
    uint32_t id = 99;
    dvalGenBuffers(1, &id);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(dvalGetError(), AL_INVALID_OPERATION);
    EXPECT_FALSE(dvalIsBuffer(1));
    uint8_t data[4] = {};
    EXPECT_EQ(CreateBufferFromPcm(data, 4, 1, 8, 8000), 0u);
    dvalGetError();
}

} // namespace
