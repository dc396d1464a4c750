// File access for streams over the registered file operations, and the WAV file stream.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/dval_buffer_chunk.h"
#include "audio/dval_platform.h"
#include "audio/dval_stream.h"
#include "audio/dval_library_context.h"

namespace {

struct FileOpenRequest {
    std::string path;
    void* user;
    AudioFileOpened onOpened;
    AudioFileFailed onFailed;
};

int32_t FileRequestOpened(void* handle, void* request)
{
    auto* r = static_cast<FileOpenRequest*>(request);
    auto* file = new AudioFile{r->path, handle};
    r->onOpened(file, r->user);
    delete r;
    return 0;
}

int32_t FileRequestFailed(void* request)
{
    auto* r = static_cast<FileOpenRequest*>(request);
    r->onFailed(r->user);
    delete r;
    return 1;
}

uint32_t LittleU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t LittleU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool WavRateSupported(uint32_t rate)
{
    for (uint32_t r : {5512u, 11025u, 22050u, 32000u, 44100u, 48000u})
        if (r == rate) return true;
    return false;
}

// The fmt checks in order; null when the fields pass.
const char* WavFmtProblem(const WavReader& w)
{
    if (w.formatTag != 1) return "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n";
    if (w.channels != 1 && w.channels != 2) return "Invalid 'fmt' subchunk: Number of channels is not supported\n";
    if (!WavRateSupported(w.sampleRate)) return "Invalid 'fmt' subchunk: Sample rate is not supported\n";
    if (w.bitsPerSample != 8 && w.bitsPerSample != 16) return "Invalid 'fmt' subchunk: Bit depth is not supported\n";
    const uint32_t bytes = w.bitsPerSample / 8u;
    if (w.byteRate != w.sampleRate * w.channels * bytes) return "Invalid 'fmt' subchunk: Byte rate is invalid\n";
    if (w.blockAlign != w.channels * bytes) return "Invalid 'fmt' subchunk: Block align is invalid\n";
    return nullptr;
}

void LogWavInfoOpened(AudioFile* file, void* user)
{
    WavReader reader;
    reader.ReadHeader(file);
    if (!reader.error.empty()) {
        DVAL_FileClose(file);
        DVAL_Log(2, "Error: Failed to open file stream: %s\n", reader.error.c_str());
        return;
    }
    if (auto* info = static_cast<StreamInfo*>(user)) {
        info->duration = double(reader.dataSize) / (double(reader.blockAlign) * double(reader.sampleRate));
        info->sampleRate = int32_t(reader.sampleRate);
        info->channels = reader.channels;
    }
    DVAL_FileClose(file);
}

void LogWavInfoFailed(void*) { DVAL_Log(2, "Error: Failed to open file stream\n"); }

} // namespace

void DVAL_FileOpen(const char* path, void* user, AudioFileOpened onOpened, AudioFileFailed onFailed)
{
    if (!AudioLibraryContext::Exists()) {
        onFailed(user);
        return;
    }
    auto* request = new FileOpenRequest{path != nullptr ? path : "", user, onOpened, onFailed};
    DVAL_GetFileOps().Open(request->path.c_str(), request, FileRequestOpened, FileRequestFailed);
}

int32_t DVAL_FileClose(AudioFile* file)
{
    if (file == nullptr) return -1;
    const int32_t result = DVAL_GetFileOps().Close(file->handle);
    delete file;
    return result;
}

size_t DVAL_FileRead(void* destination, size_t size, size_t count, AudioFile* file)
{
    return file != nullptr ? DVAL_GetFileOps().Read(destination, size, count, file->handle) : 0;
}

int32_t DVAL_FileSeek(AudioFile* file, int32_t offset, int32_t origin)
{
    return file != nullptr ? DVAL_GetFileOps().Seek(file->handle, offset, origin) : -1;
}

int32_t DVAL_FileTell(AudioFile* file) { return file != nullptr ? DVAL_GetFileOps().Tell(file->handle) : -1; }

void WavReader::ReadHeader(AudioFile* opened)
{
    file = opened;
    uint8_t header[12];
    if (DVAL_FileRead(header, 1, 12, file) < 12) {
        error = "Failed to read RIFF header\n";
    } else if (std::memcmp(header, "RIFF", 4) != 0) {
        error = "File is not of RIFF format\n";
    } else if (LittleU32(header + 4) < 4) {
        error = "RIFF chunk size is invalid\n";
    } else if (std::memcmp(header + 8, "WAVE", 4) != 0) {
        error = "File is not of WAV format\n";
    }
    bool haveFmt = false, haveData = false;
    while (error.empty() && !(haveFmt && haveData)) {
        uint8_t id[4], size[4];
        if (DVAL_FileRead(id, 1, 4, file) < 4 || DVAL_FileRead(size, 1, 4, file) < 4) break;
        const uint32_t bodySize = LittleU32(size);
        if (std::memcmp(id, "fmt", 3) == 0) {
            uint8_t body[16];
            if (DVAL_FileRead(body, 1, 16, file) < 16) {
                error = "Failed to read 'fmt' subchunk\n";
                break;
            }
            formatTag = LittleU16(body);
            channels = LittleU16(body + 2);
            sampleRate = LittleU32(body + 4);
            byteRate = LittleU32(body + 8);
            blockAlign = LittleU16(body + 12);
            bitsPerSample = LittleU16(body + 14);
            if (const char* problem = WavFmtProblem(*this)) {
                error = problem;
                break;
            }
            haveFmt = true;
            const int64_t rest = int64_t(bodySize) - 16 + int64_t(bodySize & 1u);
            if (rest > 0) DVAL_FileSeek(file, int32_t(rest), SEEK_CUR);
        } else if (std::memcmp(id, "data", 4) == 0) {
            // Samples before the format is known would be walked as chunk headers.
            if (!haveFmt) break;
            dataSize = bodySize;
            dataStart = DVAL_FileTell(file);
            haveData = true;
        } else {
            DVAL_FileSeek(file, int32_t(bodySize + (bodySize & 1u)), SEEK_CUR);
        }
    }
    if (error.empty() && !haveFmt) error = "Failed to find 'fmt' subchunk\n";
    if (error.empty() && !haveData) error = "Failed to find 'data' subchunk\n";
    if (!error.empty()) file = nullptr;
}

WavFileStream::~WavFileStream() { CloseFile(); }

void WavFileStream::Opened(AudioFile* file, void* user)
{
    auto* s = static_cast<WavFileStream*>(user);
    s->m_reader.ReadHeader(file);
    if (!s->m_reader.error.empty()) {
        const std::string text = s->m_reader.error;
        DVAL_FileClose(file);
        return s->Fail(text.c_str());
    }
    const WavReader& r = s->m_reader;
    s->source = file;
    s->info.sampleRate = int32_t(r.sampleRate);
    s->info.channels = r.channels;
    s->info.duration = double(r.dataSize) / (double(r.blockAlign) * double(r.sampleRate));
    s->length = int64_t(r.dataSize / r.blockAlign);
    s->encodedSize = s->length;
    s->loopEnd = s->length;
    s->state = StreamOpen;
}

void WavFileStream::OpenFailed(void* user) { static_cast<WavFileStream*>(user)->Fail("Failed to open file stream\n"); }

void WavFileStream::Open()
{
    state = StreamOpening;
    DVAL_FileOpen(m_path.c_str(), this, Opened, OpenFailed);
}

void WavFileStream::CloseFile()
{
    if (m_reader.file != nullptr) DVAL_FileClose(m_reader.file);
    m_reader = WavReader{};
    source = nullptr;
}

void WavFileStream::Close()
{
    CloseFile();
    state = StreamClosed;
}

void WavFileStream::Fail(const char* text)
{
    CloseFile();
    failureText = text;
    state = StreamFailed;
}

int64_t WavFileStream::FilePosition()
{
    const uint32_t offset = uint32_t(DVAL_FileTell(m_reader.file)) - uint32_t(m_reader.dataStart);
    return int64_t(offset / m_reader.blockAlign);
}

void WavFileStream::Decode(BufferChunk& chunk)
{
    if (m_reader.file == nullptr) return;
    const int64_t b = m_reader.blockAlign;
    chunk.SetFormat(int32_t(m_reader.sampleRate), m_reader.channels, m_reader.bitsPerSample / 8);
    chunk.AddPosition(chunk.used / uint64_t(b), uint64_t(position));
    for (;;) {
        int64_t want = chunk.FreeBytes();
        if (want <= 0) return;
        // Reads stop at the loop end also when they start before the loop start: a WAV read can
        // take a whole chunk, which would play far past the loop end before the first jump.
        if (looping && position < loopEnd) want = b * std::min(want / b, loopEnd - position);
        const int64_t left = m_reader.dataStart + int64_t(m_reader.dataSize) - int64_t(DVAL_FileTell(m_reader.file));
        want = std::min(want, left);
        if (want <= 0) {
            state = StreamAtEnd;
            return;
        }
        const size_t got = DVAL_FileRead(chunk.WritePointer(), 1, size_t(want), m_reader.file);
        if (got == 0) {
            state = StreamAtEnd;
            return;
        }
        const int64_t before = position;
        chunk.Commit(got);
        position = FilePosition();
        if (looping && before < loopEnd && position >= loopEnd) {
            DVAL_FileSeek(m_reader.file, int32_t(m_reader.dataStart + b * loopStart), SEEK_SET);
            position = FilePosition();
            chunk.AddPosition(chunk.used / uint64_t(b), uint64_t(position));
        }
    }
}

void WavFileStream::Seek(double seconds)
{
    if (m_reader.file == nullptr) return;
    const int64_t p = FramesAt(seconds);
    if (p == position) return;
    DVAL_FileSeek(m_reader.file, int32_t(m_reader.dataStart + p * m_reader.blockAlign), SEEK_SET);
    position = FilePosition();
    Rearm();
}

void ReadWavFileInfo(const char* path, StreamInfo* info)
{
    DVAL_FileOpen(path, info, LogWavInfoOpened, LogWavInfoFailed);
}
