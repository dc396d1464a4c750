#include "audio/dval_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "audio/dval_buffer_chunk.h"
#include "audio/dval_platform.h"

struct VorbisStream::Decoder {
    OggVorbis_File file;
};

namespace {

size_t ReadFromMemory(void* destination, size_t size, size_t count, void* data)
{
    auto* s = static_cast<CompressedAudioStream*>(data);
    const uint64_t left = uint64_t(std::max<int64_t>(0, s->encodedSize - s->readPosition));
    const size_t n = size_t(std::min<uint64_t>(uint64_t(size) * uint64_t(count), left));
    std::memcpy(destination, static_cast<const uint8_t*>(s->source) + s->readPosition, n);
    s->readPosition += int64_t(n);
    return n;
}

int SeekInMemory(void* data, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<CompressedAudioStream*>(data);
    int64_t target;
    if (whence == SEEK_SET)
        target = offset;
    else if (whence == SEEK_CUR)
        target = s->readPosition + offset;
    else if (whence == SEEK_END)
        target = s->encodedSize + offset;
    else
        return -1;
    if (target >= 0 && target <= s->encodedSize) {
        s->readPosition = target;
        return 0;
    }
    s->readPosition = target > s->encodedSize ? s->encodedSize : 0;
    return -1;
}

int CloseMemory(void*) { return 0; }

long TellMemory(void* data) { return long(static_cast<CompressedAudioStream*>(data)->readPosition); }

size_t ReadFromAudioFile(void* destination, size_t size, size_t count, void* file)
{
    return DVAL_FileRead(destination, size, count, static_cast<AudioFile*>(file));
}

int SeekInAudioFile(void* file, ogg_int64_t offset, int whence)
{
    if (offset < INT32_MIN || offset > INT32_MAX) return -1; // file positions are 32-bit
    return DVAL_FileSeek(static_cast<AudioFile*>(file), int32_t(offset), whence) == 0 ? 0 : -1;
}

int CloseAudioFile(void* file) { return DVAL_FileClose(static_cast<AudioFile*>(file)); }

long TellAudioFile(void* file) { return DVAL_FileTell(static_cast<AudioFile*>(file)); }

const ov_callbacks kAudioFileCallbacks{ReadFromAudioFile, SeekInAudioFile, CloseAudioFile, TellAudioFile};

// Info from an open decoder; the first failure's text, or null.
const char* ReadVorbisInfo(OggVorbis_File* file, StreamInfo* info, int64_t* raw, int64_t* pcm)
{
    const vorbis_info* vi = ov_info(file, -1);
    if (vi == nullptr) return "Failed to retrieve vorbis info\n";
    info->sampleRate = int32_t(vi->rate);
    if (info->sampleRate <= 0) return "Sample rate was invalid\n";
    info->channels = vi->channels;
    if (info->channels <= 0) return "Number of channels was invalid\n";
    *raw = ov_raw_total(file, -1);
    if (*raw == OV_EINVAL) return "Failed to read the length of the encoded stream\n";
    if (*raw <= 0) return "Encoded stream contained no data\n";
    *pcm = ov_pcm_total(file, -1);
    if (*pcm == OV_EINVAL) return "Failed to read the length of the decoded stream\n";
    if (*pcm <= 0) return "Decoded stream contained no data\n";
    info->duration = double(*pcm) / double(info->sampleRate);
    return nullptr;
}

} // namespace

void CompressedAudioStream::Rearm()
{
    if (state == StreamAtEnd && (position < length || (looping && InLoopRegion()))) state = StreamOpen;
}

void CompressedAudioStream::SetLooping(bool on)
{
    looping = on;
    Rearm();
}

void CompressedAudioStream::SetLoopStart(double seconds)
{
    int64_t s = FramesAt(seconds);
    if (s >= length)
        s = std::max<int64_t>(length - 1, 0);
    else if (s < 0)
        s = 0;
    else if (s >= loopEnd)
        s = std::max<int64_t>(loopEnd - 1, 0);
    loopStart = s;
    Rearm();
}

void CompressedAudioStream::SetLoopEnd(double seconds)
{
    int64_t e = FramesAt(seconds);
    if (e == 0 || e > length)
        e = length;
    else if (e < 0)
        e = 1;
    else if (loopStart >= e)
        e = std::min(length, loopStart + 1);
    loopEnd = e;
    Rearm();
}

const char* VorbisErrorText(int32_t code)
{
    switch (code) {
    case -138: return "Bitstream is not seekable.\n";
    case -137: return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n";
    case -136: return "Invalid packet submitted to vorbis_synthesis.\n";
    case -135: return "Packet data submitted to vorbis_synthesis is not audio data.\n";
    case -134: return "Vorbis version mismatch.\n";
    case -133: return "Invalid Vorbis bitstream header.\n";
    case -132: return "Bitstream/page/packet is not Vorbis data.\n";
    case -131: return "Invalid argument value.\n";
    case -130: return "The bitstream makes use of a feature not implemented in this library version.\n";
    case -129: return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
    case -128: return "A read from media returned an error.\n";
    case -3:
        return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
               "recapture, or a corrupt page)\n";
    case -2: return "Reached end of file.\n";
    case -1: return "The call returned a 'false' status.\n";
    default: return "Unknown error code.\n";
    }
}

VorbisStream::VorbisStream() : m_decoder(new Decoder) {}

VorbisStream::~VorbisStream()
{
    if (AcceptsMessages()) ov_clear(&m_decoder->file);
}

void VorbisStream::ReadInfo()
{
    int64_t raw = 0, pcm = 0;
    if (const char* failure = ReadVorbisInfo(&m_decoder->file, &info, &raw, &pcm)) return Fail(failure);
    // The encoded size stays the byte count: the raw total leaves out the header pages, and the
    // memory reader bounded by it would stop before the last pages.
    length = pcm;
    loopEnd = pcm;
}

VorbisMemoryStream::VorbisMemoryStream(const void* bytes, int64_t size)
{
    source = bytes;
    encodedSize = size;
}

void VorbisMemoryStream::Open()
{
    state = StreamOpening;
    const ov_callbacks callbacks{ReadFromMemory, SeekInMemory, CloseMemory, TellMemory};
    const int result = ov_open_callbacks(this, &m_decoder->file, nullptr, 0, callbacks);
    if (result != 0) return Fail(VorbisErrorText(result));
    state = StreamOpen;
    ReadInfo();
}

void VorbisFileStream::Open()
{
    state = StreamOpening;
    DVAL_FileOpen(m_path.c_str(), this, Opened, OpenFailed);
}

void VorbisFileStream::Opened(AudioFile* file, void* user)
{
    auto* s = static_cast<VorbisFileStream*>(user);
    const int result = ov_open_callbacks(file, &s->m_decoder->file, nullptr, 0, kAudioFileCallbacks);
    if (result != 0) {
        DVAL_FileClose(file);
        return s->Fail(VorbisErrorText(result));
    }
    // The open may complete on another thread while a worker polls the state: everything is in
    // place before the state says open (or failed).
    s->source = file;
    int64_t raw = 0, pcm = 0;
    if (const char* failure = ReadVorbisInfo(&s->m_decoder->file, &s->info, &raw, &pcm)) {
        ov_clear(&s->m_decoder->file);
        s->source = nullptr;
        s->failureText = failure;
        s->state = StreamFailed;
        return;
    }
    s->length = pcm;
    s->loopEnd = pcm;
    s->encodedSize = raw;
    s->state = StreamOpen;
}

void VorbisFileStream::OpenFailed(void* user)
{
    static_cast<VorbisFileStream*>(user)->Fail("Failed to open file stream\n");
}

void VorbisStream::Close()
{
    if (AcceptsMessages()) ov_clear(&m_decoder->file);
    state = StreamClosed;
}

void VorbisStream::Fail(const char* text)
{
    if (AcceptsMessages()) ov_clear(&m_decoder->file);
    failureText = text;
    state = StreamFailed;
}

void VorbisStream::Decode(BufferChunk& chunk)
{
    chunk.SetFormat(info.sampleRate, info.channels, 2);
    const int64_t frameBytes = int64_t(info.channels) * 2;
    chunk.AddPosition(chunk.used / uint64_t(frameBytes), uint64_t(position));
    for (;;) {
        const int64_t free = chunk.FreeBytes();
        if (free <= 0) return;
        int64_t want = free;
        if (looping && InLoopRegion()) want = std::min(free / frameBytes, loopEnd - position) * frameBytes;
        want = std::min<int64_t>(want, INT_MAX / frameBytes * frameBytes);
        int bitstream = 0;
        const long got =
            ov_read(&m_decoder->file, reinterpret_cast<char*>(chunk.WritePointer()), int(want), 0, 2, 1, &bitstream);
        if (got == 0) {
            state = StreamAtEnd;
            return;
        }
        if (got < 0) return Fail(VorbisErrorText(int32_t(got)));
        const int64_t before = position;
        chunk.Commit(uint64_t(got));
        position = ov_pcm_tell(&m_decoder->file);
        if (looping && before < loopEnd && position >= loopEnd) {
            const int r = ov_pcm_seek(&m_decoder->file, loopStart);
            if (r != 0) return Fail(VorbisErrorText(r));
            position = ov_pcm_tell(&m_decoder->file);
            chunk.AddPosition(chunk.used / uint64_t(frameBytes), uint64_t(position));
        }
    }
}

void VorbisStream::Seek(double seconds)
{
    const int64_t p = FramesAt(seconds);
    if (p == position) return;
    const int r = ov_pcm_seek(&m_decoder->file, p);
    if (r != 0) return Fail(VorbisErrorText(r));
    position = ov_pcm_tell(&m_decoder->file);
    Rearm();
}

BufferChunk* DecodeVorbisMemory(const void* bytes, int64_t size)
{
    VorbisMemoryStream stream(bytes, size);
    stream.Open();
    if (stream.GetState() != StreamOpen) {
        DVAL_Log(2, "%s", stream.failureText.c_str());
        return nullptr;
    }
    const uint64_t capacity = uint64_t(stream.info.channels) * uint64_t(stream.length) * 2;
    void* memory = DVAL_Alloc(size_t(capacity));
    if (memory == nullptr) {
        stream.Close();
        return nullptr;
    }
    auto* chunk = new BufferChunk(memory, capacity, -1);
    stream.Decode(*chunk);
    if (stream.GetState() == StreamFailed) {
        DVAL_Log(2, "%s", stream.failureText.c_str());
        delete chunk;
        DVAL_Free(memory);
        return nullptr;
    }
    if (chunk->FreeBytes() != 0 || stream.position != stream.length)
        DVAL_Log(3, "Warning: Memory stream did not finish where expected\n");
    stream.Close();
    return chunk;
}

void ReadVorbisMemoryInfo(const void* bytes, int64_t size, StreamInfo* info)
{
    VorbisMemoryStream stream(bytes, size);
    stream.Open();
    if (stream.GetState() == StreamOpen) {
        if (info != nullptr) *info = stream.info;
        stream.Close();
    } else {
        DVAL_Log(2, "%s", stream.failureText.c_str());
    }
}

namespace {

void VorbisInfoOpened(AudioFile* file, void* user)
{
    OggVorbis_File decoder;
    const int result = ov_open_callbacks(file, &decoder, nullptr, 0, kAudioFileCallbacks);
    if (result != 0) {
        DVAL_FileClose(file);
        DVAL_Log(2, "Error: Failed to open file stream: %s\n", VorbisErrorText(result));
        return;
    }
    StreamInfo info;
    int64_t raw = 0, pcm = 0;
    if (const char* failure = ReadVorbisInfo(&decoder, &info, &raw, &pcm))
        DVAL_Log(2, "%s", failure);
    else if (user != nullptr)
        *static_cast<StreamInfo*>(user) = info;
    ov_clear(&decoder);
}

void VorbisInfoFailed(void*) { DVAL_Log(2, "Error: Failed to open file stream\n"); }

} // namespace

void ReadVorbisFileInfo(const char* path, StreamInfo* info)
{
    DVAL_FileOpen(path, info, VorbisInfoOpened, VorbisInfoFailed);
}
