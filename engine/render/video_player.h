// The video player: one video at a time, decoded on demand by the media
// reader while a caller asks for frames, timed by a clock that the frame's
// draw step advances. Opening and closing are announced as asynchronous
// events of subtype 70 with {"type": "video_start"} and {"type": "video_end"}.
//
// States: 0 created, 1 preparing, 2 playing, 5 paused, 8 closing (asked, or
// the stream ended), 9 closed. A close finishes in the next update, which
// frees the reader and posts "video_end". A new open is refused while a
// player is in any state but 9. Times are in 100-nanosecond units.
#pragma once

#include <cstdint>

inline constexpr int32_t kVideoStateCreated = 0;
inline constexpr int32_t kVideoStatePreparing = 1;
inline constexpr int32_t kVideoStatePlaying = 2;
inline constexpr int32_t kVideoStatePaused = 5;
inline constexpr int32_t kVideoStateClosing = 8;
inline constexpr int32_t kVideoStateClosed = 9;
inline constexpr int32_t kVideoAsyncSubtype = 70;

// Opens a local path (already resolved through the sandbox) or an http/https URL.
void VideoPlayer_Open(const char* source);
void VideoPlayer_Close();
void VideoPlayer_Pause();
void VideoPlayer_Resume();
// Writes the current frame as RGBA (width x height x 4 bytes): 0 no frame,
// 1 a new frame was written, 2 the frame shown has not changed.
int32_t VideoPlayer_ReadFrame(uint8_t* rgba, int32_t width, int32_t height);
// The draw step's per-frame work, given the frame time in microseconds.
void Video_AdvanceFrame(int64_t deltaMicros);
void VideoPlayer_SeekTo(double milliseconds);
void VideoPlayer_SetLooping(double value);
double VideoPlayer_IsLooping();
void VideoPlayer_SetVolume(double volume);
double VideoPlayer_GetVolume();
// 0 (none, created, closing, closed), 1 preparing, 2 playing, 3 paused.
double VideoPlayer_GetStatus();
double VideoPlayer_GetDuration();
double VideoPlayer_GetPosition();
double VideoPlayer_GetFormat();
double VideoPlayer_GetWidth();
double VideoPlayer_GetHeight();
// -1 without a player or when closed, else 0.
double VideoPlayer_IsClosed();
// The raw state word, -1 without a player.
int32_t VideoPlayer_State();
// Drops the player without events (shut-down, tests).
void VideoPlayer_Free();
