// Encoded sounds decoded a chunk at a time from a movable position with an optional loop region.
// A stream is used by one thread at a time. Frames are 64-bit; seconds become frames as
// rate x seconds truncated toward zero.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <cstddef>
#include <string>
#include <utility>

struct BufferChunk;

struct StreamInfo {
    double duration = -1.0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
};

enum StreamState : int32_t {
    StreamClosed = 0,
    StreamOpening = 1,
    StreamOpen = 2,
    StreamAtEnd = 3,
    StreamFailed = 4,
};

class CompressedAudioStream {
public:
    virtual ~CompressedAudioStream() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Fail(const char* text) = 0;
    virtual void Decode(BufferChunk& chunk) = 0;
    virtual void Seek(double seconds) = 0;

    int32_t GetState() const { return state; }
    bool AcceptsMessages() const { return state == StreamOpen || state == StreamAtEnd; }
    bool InLoopRegion() const { return loopStart <= position && position < loopEnd; }
    // An ended stream with data left to decode (or a loop to run) is open again.
    void Rearm();
    void SetLooping(bool on);
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    int64_t FramesAt(double seconds) const { return int64_t(double(info.sampleRate) * seconds); }

    const void* source = nullptr;
    int64_t encodedSize = 0;
    int64_t length = 0;
    int64_t readPosition = 0;
    int64_t position = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    bool looping = false;
    StreamInfo info;
    // Written by a file-open completion on another thread while a worker polls it.
    std::atomic<int32_t> state{StreamClosed};
    std::string failureText;
};

// ---- File access for streams -------------------------------------------------------------------

// A file opened through the registered file operations.
struct AudioFile {
    std::string path;
    void* handle = nullptr;
};

using AudioFileOpened = void (*)(AudioFile* file, void* user);
using AudioFileFailed = void (*)(void* user);

// Opens through the registered Open; exactly one continuation runs (possibly later, on another
// thread, if the registered Open works that way).
void DVAL_FileOpen(const char* path, void* user, AudioFileOpened onOpened, AudioFileFailed onFailed);
// Closes and frees the file; the platform result.
int32_t DVAL_FileClose(AudioFile* file);
size_t DVAL_FileRead(void* destination, size_t size, size_t count, AudioFile* file);
int32_t DVAL_FileSeek(AudioFile* file, int32_t offset, int32_t origin);
int32_t DVAL_FileTell(AudioFile* file);

// The text of a vorbisfile result code.
const char* VorbisErrorText(int32_t code);

// Ogg Vorbis through vorbisfile: closing, failing, decoding and seeking are shared by the memory
// and the file stream.
class VorbisStream : public CompressedAudioStream {
public:
    VorbisStream();
    // Clears a decoder left open, so that a stream dropped without Close loses nothing.
    ~VorbisStream() override;
    void Close() override;
    void Fail(const char* text) override;
    void Decode(BufferChunk& chunk) override;
    void Seek(double seconds) override;

    struct Decoder;

protected:
    // After a successful open: the info and lengths, or Fail with the first problem.
    void ReadInfo();

    std::unique_ptr<Decoder> m_decoder;
};

// Ogg Vorbis over encoded bytes held in memory (they stay the caller's).
class VorbisMemoryStream : public VorbisStream {
public:
    VorbisMemoryStream(const void* bytes, int64_t size);
    void Open() override;
};

// Ogg Vorbis from a file opened through the library's file access.
class VorbisFileStream : public VorbisStream {
public:
    explicit VorbisFileStream(std::string path) : m_path(std::move(path)) {}
    void Open() override;

private:
    static void Opened(AudioFile* file, void* user);
    static void OpenFailed(void* user);
    std::string m_path;
};

// The whole sound decoded into one 16-bit chunk over memory from the library allocator (no core
// buffer); null when it does not open or decode. The caller frees chunk and memory.
BufferChunk* DecodeVorbisMemory(const void* bytes, int64_t size);
// Fills `info` from the headers; logs the failure text (level 2) and leaves `info` when it fails.
void ReadVorbisMemoryInfo(const void* bytes, int64_t size, StreamInfo* info);
// The same from a file, written when the open completes.
void ReadVorbisFileInfo(const char* path, StreamInfo* info);

// ---- WAV files ---------------------------------------------------------------------------------

// The parsed RIFF/WAVE header and the open file.
struct WavReader {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataSize = 0;
    int64_t dataStart = 0;
    AudioFile* file = nullptr;
    std::string error;

    // Walks the header; with an error text set the reader forgets the file (the caller closes it).
    void ReadHeader(AudioFile* opened);
};

// PCM (8-bit unsigned or 16-bit, mono or stereo) copied from a WAV file a chunk at a time.
class WavFileStream : public CompressedAudioStream {
public:
    explicit WavFileStream(std::string path) : m_path(std::move(path)) {}
    ~WavFileStream() override;
    void Open() override;
    void Close() override;
    void Fail(const char* text) override;
    void Decode(BufferChunk& chunk) override;
    void Seek(double seconds) override;

    const WavReader& Reader() const { return m_reader; }

private:
    static void Opened(AudioFile* file, void* user);
    static void OpenFailed(void* user);
    void CloseFile();
    // The frame the file position is at.
    int64_t FilePosition();

    std::string m_path;
    WavReader m_reader;
};

// Fills `info` from the file's header when the open completes; logs failures at level 2.
void ReadWavFileInfo(const char* path, StreamInfo* info);
