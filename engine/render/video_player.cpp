// The single video player. Everything runs on the main thread; the state word
// is atomic because pause, resume and close exchange it.
#include "render/video_player.h"

#include <atomic>
#include <memory>
#include <string>

#include "data/ds_map.h"
#include "platform/console.h"
#include "net/network.h"
#include "platform/media_reader.h"

namespace {

struct VideoPlayer {
    std::atomic<int32_t> state{kVideoStateCreated};
    int64_t duration = 0;
    bool looping = false;
    double appliedVolume = -1.0;
    double requestedVolume = 1.0;
    int32_t height = 720;
    int32_t width = 1280;
    int32_t stride = 0;
    bool canSeek = false;
    bool started = false;
    int64_t frameEnd = 0;
    int64_t clock = 0;
    std::unique_ptr<MediaReader> reader;
    MediaFrame held;
    bool hasHeld = false;
};

std::unique_ptr<VideoPlayer> s_player;

void PostEvent(const char* type)
{
    const int32_t map = CreateDsMap(1, "type", 0.0, type);
    Async_PostMapEvent(map, kVideoAsyncSubtype);
}

// False when the source could not be opened or holds no video stream.
bool OpenSource(VideoPlayer& p, const char* source)
{
    p.reader = Media_CreateReader();
    std::string error;
    if (!p.reader->Open(source, error)) {
        g_MainConsole->Output("Failed to get file video source. Error: %s.\n", error.c_str());
        p.reader.reset();
        return false;
    }
    p.width = p.reader->Width();
    p.height = p.reader->Height();
    p.state.exchange(kVideoStatePreparing);
    p.duration = p.reader->Duration();
    p.canSeek = p.reader->CanSeek();
    p.stride = 0;
    p.hasHeld = false;
    PostEvent("video_start");
    p.clock = 0;
    p.frameEnd = 0;
    p.started = false;
    p.state.exchange(kVideoStatePlaying);
    return true;
}

void CopyHeldFrame(const VideoPlayer& p, uint8_t* rgba, int32_t width, int32_t height)
{
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* src = p.held.pixels.data() + size_t(row) * size_t(p.stride);
        uint8_t* dst = rgba + size_t(row) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
    }
}

} // namespace

void VideoPlayer_Open(const char* source)
{
    if (!s_player) {
        s_player = std::make_unique<VideoPlayer>();
    } else if (s_player->state.load() != kVideoStateClosed) {
        g_MainConsole->Output("Please close video player before attempting to play a new one\n");
        return;
    }
    VideoPlayer& p = *s_player;
    p.state.exchange(kVideoStateCreated);
    p.appliedVolume = -1.0;
    p.requestedVolume = 1.0;
    if (!OpenSource(p, source ? source : "")) {
        g_MainConsole->Output("Video player being freed\n");
        s_player.reset();
    }
}

void VideoPlayer_Close()
{
    if (s_player && s_player->state.load() != kVideoStateClosed) s_player->state.exchange(kVideoStateClosing);
}

void VideoPlayer_Pause()
{
    if (!s_player) return;
    int32_t playing = kVideoStatePlaying;
    s_player->state.compare_exchange_strong(playing, kVideoStatePaused);
}

void VideoPlayer_Resume()
{
    if (!s_player) return;
    int32_t paused = kVideoStatePaused;
    s_player->state.compare_exchange_strong(paused, kVideoStatePlaying);
}

int32_t VideoPlayer_ReadFrame(uint8_t* rgba, int32_t width, int32_t height)
{
    if (!s_player || !s_player->reader) return 0;
    VideoPlayer& p = *s_player;
    if (p.state.load() == kVideoStatePaused || p.frameEnd > p.clock) return 2;
    MediaFrame frame;
    for (bool more = true; more;) {
        const MediaRead read = p.reader->ReadFrame(frame);
        if (read == MediaRead::Failed) break;
        if (read == MediaRead::EndOfStream) {
            if (!p.looping) {
                p.state.exchange(kVideoStateClosing);
                break;
            }
            if (!p.reader->SeekTo(0)) {
                g_MainConsole->Output("Failed to reset source reader position. Error: seek failed.\n");
                break;
            }
            p.frameEnd = 0;
            p.clock = 0;
            continue;
        }
        p.started = true;
        if (p.stride == 0) p.stride = frame.stride;
        if (frame.duration > 0) {
            p.frameEnd = frame.timestamp + frame.duration;
            p.held = std::move(frame);
            p.hasHeld = true;
            frame = MediaFrame();
            if (p.frameEnd > p.clock) more = false;
        }
    }
    if (!p.hasHeld) return 2;
    // The destination must fit inside the decoded frame.
    if (width <= 0 || height <= 0 || int64_t(width) * 4 > p.stride ||
        p.held.pixels.size() < size_t(height) * size_t(p.stride))
        return 0;
    CopyHeldFrame(p, rgba, width, height);
    return 1;
}

void Video_AdvanceFrame(int64_t deltaMicros)
{
    if (!s_player) return;
    VideoPlayer& p = *s_player;
    // No audio voice: the requested volume is only remembered.
    p.appliedVolume = p.requestedVolume;
    if (p.state.load() == kVideoStatePlaying && p.started) p.clock += deltaMicros * 10;
    if (p.state.load() == kVideoStateClosing) {
        p.state.exchange(kVideoStateClosed);
        p.reader.reset();
        p.held = MediaFrame();
        p.hasHeld = false;
        PostEvent("video_end");
    }
}

void VideoPlayer_SeekTo(double milliseconds)
{
    if (!s_player) return;
    VideoPlayer& p = *s_player;
    if (!p.canSeek || !p.reader) {
        g_MainConsole->Output("Error seeking video (No capability)\n");
        return;
    }
    const int64_t time = int64_t(milliseconds * 10000.0);
    if (!p.reader->SeekTo(time < 0 ? 0 : time)) {
        g_MainConsole->Output("Error seeking video Error: seek failed.\n");
        return;
    }
    p.clock = p.frameEnd = time < 0 ? 0 : time;
}

void VideoPlayer_SetLooping(double value)
{
    if (s_player) s_player->looping = value > 0.5;
}

double VideoPlayer_IsLooping() { return s_player && s_player->looping ? 1.0 : 0.0; }

void VideoPlayer_SetVolume(double volume)
{
    if (s_player) s_player->requestedVolume = volume;
}

double VideoPlayer_GetVolume() { return 1.0; }

double VideoPlayer_GetStatus()
{
    switch (VideoPlayer_State()) {
    case kVideoStatePreparing: return 1;
    case kVideoStatePlaying: return 2;
    case kVideoStatePaused: return 3;
    default: return 0;
    }
}

double VideoPlayer_GetDuration() { return s_player ? double(s_player->duration) / 10000.0 : 0.0; }
double VideoPlayer_GetPosition() { return s_player ? double(s_player->frameEnd) / 10000.0 : 0.0; }
double VideoPlayer_GetFormat() { return 0.0; }
double VideoPlayer_GetWidth() { return s_player ? s_player->width : 0.0; }
double VideoPlayer_GetHeight() { return s_player ? s_player->height : 0.0; }

double VideoPlayer_IsClosed() { return !s_player || s_player->state.load() == kVideoStateClosed ? -1.0 : 0.0; }

int32_t VideoPlayer_State() { return s_player ? s_player->state.load() : -1; }

void VideoPlayer_Free() { s_player.reset(); }
