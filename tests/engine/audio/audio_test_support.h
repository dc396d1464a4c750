// Fixtures of the audio suite: the library's tables back at their defaults, a hand-driven clock,
// a current core context and a logger that keeps what it is given.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/dval_context.h"
#include "audio/dval_library_context.h"
#include "audio/dval_platform.h"
#include <vorbis/vorbisenc.h>

// Every library table at its default while it lives and again afterwards.
struct ScopedDvalDefaults {
    ScopedDvalDefaults() { Restore(); }
    ~ScopedDvalDefaults() { Restore(); }
    static void Restore()
    {
        DVAL_SetAllocator(nullptr);
        DVAL_SetFileOps(nullptr);
        DVAL_SetLogger(nullptr);
        DVAL_SetMutexOps(nullptr);
        DVAL_SetThreadOps(nullptr);
    }
};

// The library context (queues and decoder threads) while it lives; file opens need it.
struct ScopedLibraryContext {
    ScopedLibraryContext() { AudioLibraryContext::Ensure(); }
    ~ScopedLibraryContext() { AudioLibraryContext::Destroy(); }
};

// The library clock reads `now` (nanoseconds) while it lives.
struct ScopedDvalClock {
    static inline int64_t now = 0;
    ScopedDvalClock(int64_t start = 1000000000)
    {
        now = start;
        DVAL_SetClock([] { return now; });
    }
    ~ScopedDvalClock() { DVAL_SetClock(nullptr); }
    void AdvanceMs(int64_t ms) { now += ms * 1000000; }
};

// A core context, current while it lives; the error state starts clear.
struct ScopedCoreContext {
    ALCcontext* context;
    ScopedCoreContext() : context(dvalcCreateContext(nullptr))
    {
        dvalcMakeContextCurrent(context);
        dvalGetError();
    }
    ~ScopedCoreContext()
    {
        dvalcMakeContextCurrent(nullptr);
        dvalcDestroyContext(context);
        dvalGetError();
    }
};

// Keeps every (level, text) the library logs while it lives.
struct RecordingLogger {
    static inline std::vector<std::pair<int32_t, std::string>> lines;
    RecordingLogger()
    {
        lines.clear();
        static const DVAL_Logger kLogger{[](int32_t level, const char* text) { lines.emplace_back(level, text); }};
        DVAL_SetLogger(&kLogger);
    }
    ~RecordingLogger() { DVAL_SetLogger(nullptr); }
};

// `frames` frames of a 441 Hz mono tone at 22050 Hz as an Ogg Vorbis image.
inline std::vector<uint8_t> OggToneImage(int32_t frames)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, 22050, 0.6f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 3);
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
    float** buffer = vorbis_analysis_buffer(&vd, frames);
    for (int32_t i = 0; i < frames; ++i) buffer[0][i] = 0.5f * float(std::sin(double(i) * 2 * M_PI * 441.0 / 22050));
    vorbis_analysis_wrote(&vd, frames);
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
