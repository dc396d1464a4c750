// Video playback end to end: a clip encoded here with libavcodec plays through
// the builtins into the frame surface, paced by the draw step's clock, and
// raises "video_start" and "video_end". Pause, looping, refusal of a second
// open and of names found nowhere.
#include "host/video_builtins.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/ds_map.h"
#include "host/platform_builtins.h"
#include "net/network.h"
#include "render/gpu_device.h"
#include "render/surfaces.h"
#include "render/video_player.h"
#include "script/array.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"
#include "support/temp_sandbox.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
const Rgb kColours[] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 60}, {128, 128, 128}};
constexpr int kWidth = 32, kHeight = 16, kFps = 10;
constexpr int64_t kFrameMicros = 1000000 / kFps;

void FillYuv(AVFrame* f, const Rgb& c)
{
    const double r = c[0], g = c[1], b = c[2];
    const auto clamp = [](double v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v + 0.5)); };
    const uint8_t y = clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b);
    const uint8_t u = clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b);
    const uint8_t v = clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b);
    for (int j = 0; j < f->height; ++j)
        for (int i = 0; i < f->width; ++i) f->data[0][j * f->linesize[0] + i] = y;
    for (int j = 0; j < f->height / 2; ++j)
        for (int i = 0; i < f->width / 2; ++i) {
            f->data[1][j * f->linesize[1] + i] = u;
            f->data[2][j * f->linesize[2] + i] = v;
        }
}

bool Drain(AVCodecContext* c, AVFormatContext* oc, AVStream* st, AVPacket* pkt)
{
    for (;;) {
        const int rc = avcodec_receive_packet(c, pkt);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        av_packet_rescale_ts(pkt, c->time_base, st->time_base);
        pkt->stream_index = st->index;
        if (av_interleaved_write_frame(oc, pkt) < 0) return false;
    }
}

// One solid colour per frame, MPEG-4 part 2 in AVI, every frame a key frame.
bool EncodeClip(const std::string& path)
{
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "avi", path.c_str()) < 0) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* st = avformat_new_stream(oc, nullptr);
    AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    bool ok = codec && st && c && frame && pkt;
    if (ok) {
        c->width = kWidth;
        c->height = kHeight;
        c->time_base = AVRational{1, kFps};
        c->framerate = AVRational{kFps, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = 1;
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, c) >= 0;
        st->time_base = c->time_base;
    }
    ok = ok && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
    if (ok) {
        frame->format = c->pix_fmt;
        frame->width = kWidth;
        frame->height = kHeight;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (int i = 0; ok && i < int(std::size(kColours)); ++i) {
        ok = av_frame_make_writable(frame) >= 0;
        FillYuv(frame, kColours[i]);
        frame->pts = i;
        ok = ok && avcodec_send_frame(c, frame) >= 0 && Drain(c, oc, st, pkt);
    }
    ok = ok && avcodec_send_frame(c, nullptr) >= 0 && Drain(c, oc, st, pkt) && av_write_trailer(oc) >= 0;
    if (oc && oc->pb) avio_closep(&oc->pb);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avformat_free_context(oc);
    return ok;
}

// Delivered async events: subtype and the map's "type".
std::vector<std::pair<int32_t, std::string>> g_events;

void RecordEvent(int32_t subtype)
{
    std::string type = "<none>";
    if (CDS_Map* map = DS_GetMap(AsyncLoadMap)) {
        RValue key;
        RValue_InitStringCopy(&key, "type");
        if (DsMapEntry* e = map->Find(&key)) type = RValue_StringText(&e->value);
        RValue_Free(&key);
    }
    g_events.emplace_back(subtype, type);
}

void DestroyMap(int32_t map) { DestroyDsMap(map, true); }

struct Drawn {
    double status = -99;
    int32_t surface = -99;
    int32_t second = -99;
};

class VideoTest : public ::testing::Test {
protected:
    VideoTest() : box("game", "VideoTest")
    {
        // Frames land in a surface: surfaces live on the GPU device.
        Gpu_SetBackend(&Gpu_Recording());
        GR_D3D_CreateDevice();
        ScriptTest_ThrowErrors();
        VideoPlayer_Free();
        Video_FreeFrameTarget();
        Async_SetDeliveryHooks(nullptr, nullptr);
        Async_DispatchEvents();
        g_events.clear();
        clipOk = EncodeClip(box.bundle + "/clip.avi");
    }
    ~VideoTest() override
    {
        VideoPlayer_Free();
        Video_FreeFrameTarget();
        Async_SetDeliveryHooks(nullptr, nullptr);
        Async_DispatchEvents();
        GR_Surface_FreeAll();
        GR_D3D_Shutdown();
        Gpu_SetBackend(nullptr);
    }

    static double Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = TestBuiltins_CallTakingStrings(Platform_AddFunctions, name, std::move(args));
        const double n = r.Kind() == VALUE_REAL ? r.real : -99;
        RValue_Free(&r);
        return n;
    }
    static Drawn Draw()
    {
        RValue r = TestBuiltins_Call(Platform_AddFunctions, "video_draw", {});
        Drawn d;
        if (r.Kind() == VALUE_ARRAY) {
            d.status = Array_ElementForRead(&r, 0)->real;
            d.surface = RefPayload_Index(Array_ElementForRead(&r, 1)->bits);
            d.second = RefPayload_Index(Array_ElementForRead(&r, 2)->bits);
        }
        RValue_Free(&r);
        return d;
    }
    static Rgb Pixel(int32_t surface)
    {
        int32_t w = 0, h = 0;
        std::vector<uint8_t> px;
        if (!GR_Surface_ReadPixels(surface, &w, &h, &px) || px.empty()) return {0, 0, 0};
        const uint8_t* p = &px[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
        EXPECT_EQ(p[3], 255);
        return {p[0], p[1], p[2]};
    }
    static void ExpectColour(int32_t surface, const Rgb& want)
    {
        const Rgb got = Pixel(surface);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 12) << "channel " << k;
    }
    static std::vector<std::pair<int32_t, std::string>> Events()
    {
        g_events.clear();
        Async_SetDeliveryHooks(RecordEvent, DestroyMap);
        Async_DispatchEvents();
        Async_SetDeliveryHooks(nullptr, nullptr);
        return g_events;
    }

    TempSandbox box;
    bool clipOk = false;
};

using EventList = std::vector<std::pair<int32_t, std::string>>;

} // namespace

TEST_F(VideoTest, BeforeAnyOpenThereIsNoVideo)
{
    EXPECT_EQ(Call("video_get_status"), 0);
    EXPECT_EQ(Call("video_get_volume"), 1);
    EXPECT_EQ(Call("video_get_duration"), 0);
    EXPECT_EQ(Call("video_is_looping"), 0);
    EXPECT_EQ(Call("video_get_format"), 0);
    const Drawn d = Draw();
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.surface, -1);
    EXPECT_EQ(d.second, -1);
}

TEST_F(VideoTest, AClipPlaysFrameByFrameIntoTheSurfaceAndRaisesStartAndEnd)
{
    ASSERT_TRUE(clipOk);
    EXPECT_EQ(Call("video_open", {TestValue_String("clip.avi")}), 0);
    EXPECT_EQ(Call("video_get_status"), 2);
    EXPECT_NEAR(Call("video_get_duration"), 500, 1);

    Drawn d = Draw();
    ASSERT_EQ(d.status, 0);
    EXPECT_EQ(d.second, -1);
    EXPECT_EQ(GR_Surface_GetWidth(d.surface), kWidth);
    EXPECT_EQ(GR_Surface_GetHeight(d.surface), kHeight);
    ExpectColour(d.surface, kColours[0]);
    // No time passed: the same frame stays.
    EXPECT_EQ(Draw().surface, d.surface);
    ExpectColour(d.surface, kColours[0]);
    EXPECT_NEAR(Call("video_get_position"), 100, 1);

    Video_AdvanceFrame(kFrameMicros);
    d = Draw();
    ExpectColour(d.surface, kColours[1]);

    // Paused: the clock stands and the last frame's surface keeps coming back.
    EXPECT_EQ(Call("video_pause"), 0);
    EXPECT_EQ(Call("video_get_status"), 3);
    Video_AdvanceFrame(kFrameMicros);
    Video_AdvanceFrame(kFrameMicros);
    EXPECT_EQ(Draw().surface, d.surface);
    ExpectColour(d.surface, kColours[1]);
    Call("video_resume");
    EXPECT_EQ(Call("video_resume"), 0); // already playing: nothing changes
    EXPECT_EQ(Call("video_get_status"), 2);

    for (size_t k = 2; k < std::size(kColours); ++k) {
        Video_AdvanceFrame(kFrameMicros);
        d = Draw();
        ASSERT_EQ(d.status, 0) << k;
        ExpectColour(d.surface, kColours[k]);
    }
    // Past the last frame the stream ends; the next update closes the player.
    Video_AdvanceFrame(kFrameMicros);
    Draw();
    EXPECT_EQ(Call("video_get_status"), 0);
    Video_AdvanceFrame(kFrameMicros);
    EXPECT_EQ(VideoPlayer_State(), kVideoStateClosed);
    const int32_t surface = d.surface;
    d = Draw();
    EXPECT_EQ(d.status, -1);
    EXPECT_EQ(d.surface, -1);
    EXPECT_FALSE(GR_Surface_Exists(surface)); // freed with the player closed

    EXPECT_EQ(Events(), (EventList{{70, "video_start"}, {70, "video_end"}}));
}

TEST_F(VideoTest, ALoopingClipStartsAgainWithoutAnEndEvent)
{
    ASSERT_TRUE(clipOk);
    Call("video_open", {TestValue_String("clip.avi")});
    Call("video_enable_loop", {TestValue_Real(1)});
    EXPECT_EQ(Call("video_is_looping"), 1);
    Drawn d = Draw();
    for (size_t k = 1; k < std::size(kColours); ++k) {
        Video_AdvanceFrame(kFrameMicros);
        d = Draw();
    }
    ExpectColour(d.surface, kColours[4]);
    Video_AdvanceFrame(kFrameMicros);
    d = Draw();
    ExpectColour(d.surface, kColours[0]);
    EXPECT_EQ(Call("video_get_status"), 2);
    Video_AdvanceFrame(kFrameMicros);
    EXPECT_EQ(Events(), (EventList{{70, "video_start"}}));
}

TEST_F(VideoTest, ASecondOpenIsRefusedUntilTheCloseIsFinished)
{
    ASSERT_TRUE(clipOk);
    Call("video_open", {TestValue_String("clip.avi")});
    Draw();
    {
        CapturedStdOut out;
        Call("video_open", {TestValue_String("clip.avi")});
        EXPECT_NE(out.Text().find("Please close video player before attempting to play a new one"), std::string::npos);
    }
    EXPECT_EQ(Call("video_get_status"), 2);
    Call("video_close");
    {
        CapturedStdOut out;
        Call("video_open", {TestValue_String("clip.avi")}); // same frame: still closing
        EXPECT_NE(out.Text().find("Please close video player"), std::string::npos);
    }
    Video_AdvanceFrame(kFrameMicros);
    Call("video_open", {TestValue_String("clip.avi")}); // the player is reused
    EXPECT_EQ(Call("video_get_status"), 2);
    EXPECT_EQ(Events(), (EventList{{70, "video_start"}, {70, "video_end"}, {70, "video_start"}}));
}

TEST_F(VideoTest, NamesFoundNowhereAndUnreadableFilesOpenNothing)
{
    {
        CapturedStdOut out;
        Call("video_open", {TestValue_String("missing.avi")});
        Call("video_open", {TestValue_String("concat:/etc/passwd")});
        EXPECT_NE(out.Text().find("Unable to find file in bundle or save area"), std::string::npos);
    }
    EXPECT_EQ(VideoPlayer_State(), -1);
    // A file that is no video: the player frees itself.
    std::FILE* f = std::fopen((box.bundle + "/junk.avi").c_str(), "wb");
    std::fputs("not a video", f);
    std::fclose(f);
    {
        CapturedStdOut out;
        Call("video_open", {TestValue_String("junk.avi")});
        EXPECT_NE(out.Text().find("Video player being freed"), std::string::npos);
    }
    EXPECT_EQ(VideoPlayer_State(), -1);
    EXPECT_EQ(Call("video_get_status"), 0);
    EXPECT_TRUE(Events().empty());
}

TEST_F(VideoTest, SeekingMovesTheClockToTheAskedTime)
{
    ASSERT_TRUE(clipOk);
    Call("video_open", {TestValue_String("clip.avi")});
    Draw();
    Call("video_seek_to", {TestValue_Real(300)});
    EXPECT_NEAR(Call("video_get_position"), 300, 1);
    const Drawn d = Draw();
    ExpectColour(d.surface, kColours[3]);
}
