// The media reader: opens a video file (or an http/https URL) and hands out
// its decoded video frames one at a time, in presentation order, as 32-bit
// pixels in B, G, R, X byte order. Times are in 100-nanosecond units.
//
// Backend: libavformat and libavcodec (with libswscale converting to BGRX).
// Local files are read through the "file" protocol only and URLs through the
// web protocols only, so a name can never reach another protocol handler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MediaFrame {
    int64_t timestamp = 0; // presentation time
    int64_t duration = 0;  // 0 when unknown
    int32_t stride = 0;    // bytes from one row to the next
    std::vector<uint8_t> pixels;
};

enum class MediaRead : uint8_t { Frame, EndOfStream, Failed };

class MediaReader {
public:
    virtual ~MediaReader() = default;
    // A local path (absolute) or an http/https URL; false with `error` set on failure.
    virtual bool Open(const std::string& source, std::string& error) = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // The presentation length; 0 when unknown.
    virtual int64_t Duration() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool HasAudio() const = 0;
    // The next decoded video frame.
    virtual MediaRead ReadFrame(MediaFrame& frame) = 0;
    // The next frames start at or before the time; false on failure.
    virtual bool SeekTo(int64_t time) = 0;
};

// A reader of the libav backend; tests may install a maker of their own (null restores it).
using MediaReaderMaker = std::unique_ptr<MediaReader> (*)();
std::unique_ptr<MediaReader> Media_CreateReader();
void Media_SetReaderMaker(MediaReaderMaker maker);
