// CStream: a growable little-endian byte stream in memory, its hexadecimal text form and
// zlib inflation of blocks held in it.
#pragma once
#include <cstdint>

class CStream {
public:
    explicit CStream(int64_t size = 0);
    // Wraps someone else's bytes; the stream never frees them (and never grows them:
    // a write that needs room first copies them into a buffer of its own).
    CStream(void* borrowed, int64_t size);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    int64_t Size() const { return m_size; }
    int64_t Position() const { return m_position; }
    uint8_t* Data() { return m_buffer; }
    const uint8_t* Data() const { return m_buffer; }

    int64_t Seek(int64_t offset, int origin);
    int64_t Read(void* dest, int64_t n);
    int64_t Write(const void* src, int64_t n);

    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);
    void WriteString(const char* text);

    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    char* ReadString(); // owned (delete[]), or null for length 0

    void FromHex(const char* text);
    char* ToHex() const; // owned (delete[]), or null when nothing was written

    int Inflate(CStream* output);

private:
    bool Reserve(int64_t n);
    template <typename T> T ReadValue();
    template <typename T> void WriteValue(T value);

    bool m_borrowed = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_buffer = nullptr;
};

// Reads {i32 length; zlib stream} at the source's position (length 0: the whole source is
// the stream) and inflates it into a new stream at position 0, or null on failure.
CStream* ZDecompressStream(CStream* source);
