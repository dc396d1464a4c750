// Decoding 10 s of stereo Ogg Vorbis (44100 Hz) held in memory into 16,384-byte chunks through
// VorbisMemoryStream, against a plain vorbisfile loop that reads the same bytes with ov_read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include "audio/dval_buffer_chunk.h"
#include "audio/dval_stream.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = kRate * 10;

std::vector<uint8_t> EncodeTenSeconds()
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 2, kRate, 0.5f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 3);
    ogg_page og;
    ogg_packet op, h1, h2, h3;
    auto append = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    while (ogg_stream_flush(&os, &og) != 0) append(og);
    for (int32_t done = 0; done < kFrames;) {
        const int32_t n = std::min(4096, kFrames - done);
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int32_t i = 0; i < n; ++i) {
            const double t = double(done + i) / kRate;
            buffer[0][i] = float(0.4 * std::sin(t * 2 * M_PI * 440) + 0.1 * std::sin(t * 2 * M_PI * 3000));
            buffer[1][i] = float(0.4 * std::sin(t * 2 * M_PI * 660));
        }
        vorbis_analysis_wrote(&vd, n);
        done += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) append(og);
            }
        }
    }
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

const std::vector<uint8_t>& Encoded()
{
    static const std::vector<uint8_t> bytes = EncodeTenSeconds();
    return bytes;
}

void BM_VorbisMemoryStream(benchmark::State& state)
{
    std::vector<uint8_t> memory(16384);
    int64_t frames = 0;
    for (auto _ : state) {
        VorbisMemoryStream stream(Encoded().data(), int64_t(Encoded().size()));
        stream.Open();
        while (stream.GetState() == StreamOpen) {
            BufferChunk chunk(memory.data(), memory.size(), 1);
            stream.Decode(chunk);
            benchmark::DoNotOptimize(memory.data());
        }
        frames = stream.position;
        stream.Close();
    }
    state.counters["frames"] = double(frames);
}
BENCHMARK(BM_VorbisMemoryStream)->Unit(benchmark::kMillisecond);

struct PlainSource {
    const uint8_t* data;
    size_t size, at;
};

size_t PlainRead(void* out, size_t size, size_t count, void* s)
{
    auto* p = static_cast<PlainSource*>(s);
    const size_t n = std::min(size * count, p->size - p->at);
    std::memcpy(out, p->data + p->at, n);
    p->at += n;
    return n;
}
int PlainSeek(void* s, ogg_int64_t offset, int whence)
{
    auto* p = static_cast<PlainSource*>(s);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(p->at) : int64_t(p->size);
    const int64_t to = base + offset;
    if (to < 0 || to > int64_t(p->size)) return -1;
    p->at = size_t(to);
    return 0;
}
long PlainTell(void* s) { return long(static_cast<PlainSource*>(s)->at); }

void BM_PlainOvRead(benchmark::State& state)
{
    std::vector<char> memory(16384);
    for (auto _ : state) {
        PlainSource source{Encoded().data(), Encoded().size(), 0};
        OggVorbis_File file;
        ov_open_callbacks(&source, &file, nullptr, 0, ov_callbacks{PlainRead, PlainSeek, nullptr, PlainTell});
        int bitstream = 0;
        while (ov_read(&file, memory.data(), int(memory.size()), 0, 2, 1, &bitstream) > 0)
            benchmark::DoNotOptimize(memory.data());
        ov_clear(&file);
    }
}
BENCHMARK(BM_PlainOvRead)->Unit(benchmark::kMillisecond);

} // namespace
