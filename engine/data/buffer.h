// The engine's byte buffer: a block with a read/write cursor, a used size, an
// alignment that typed access respects, and a kind that decides what happens
// at the end of the block.
#pragma once

#include <cstdint>
#include <string>

#include "script/value.h"
#include "script/value_buffer.h"

// Element size of a data type; 0 for strings and unknown codes.
int32_t Buffer_SizeOf(int32_t dataType);
// The bytes a string element (type 11 or 13) writes: a string's text, any other value's text
// form; type 11 adds the zero byte.
std::string Buffer_ElementText(const RValue* value, int32_t dataType);

class IBuffer {
public:
    // A zero-filled block of its own; the alignment is rounded up to a power of
    // two, at most 1024. A failed allocation leaves no data and size 0.
    IBuffer(int32_t size, int32_t type, int32_t alignment);
    // Wraps an existing block without copying.
    IBuffer(void* memory, int32_t size, int32_t type, int32_t alignment, bool ownsMemory);
    // An empty grow buffer with no block.
    IBuffer();
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // One typed value at the (aligned) cursor; 0 or a negative result code.
    virtual int32_t Write(int32_t dataType, RValue* value);
    // Past the end of a non-wrap buffer the value is the number -3 and the
    // result -1.
    virtual int32_t Read(int32_t dataType, RValue* out);
    // base 0 from the start, 1 from the cursor, 2 back from the end.
    virtual int32_t Seek(int32_t base, int32_t offset);
    // Typed access at an offset: no alignment, no cursor move, no growth. An
    // unusable offset leaves the out value unchanged / writes nothing.
    virtual void Peek(int32_t offset, int32_t dataType, RValue* out);
    virtual void Poke(int32_t offset, int32_t dataType, RValue* value);

    // Unsigned bytes at the cursor (data type 1 only); no alignment, no wrap.
    int32_t WriteArray(int32_t dataType, const void* bytes, int32_t count);
    // Bytes moved; grow buffers grow exactly, wrap buffers go around the end,
    // others clip at the size.
    int32_t WriteRaw(const void* bytes, int32_t elementSize, int32_t count);
    int32_t ReadRaw(void* out, int32_t elementSize, int32_t count);
    // A new block of the new size keeping the common bytes; a negative size
    // or a failed allocation changes nothing.
    void Resize(int32_t newSize);

    // Block operations; none moves the cursor. A size of -1 means as far as the
    // range allows.
    virtual void Copy(int32_t sourceOffset, int32_t size, IBuffer* destination, int32_t destinationOffset,
                      bool onlyIfUsed);
    virtual void Fill(int32_t offset, int32_t size, int32_t dataType, RValue* value, int32_t stride, bool zeroGaps);
    // The range within the used size, into the save area; whether it was written.
    virtual bool Save(const char* name, int32_t offset, int32_t size);
    // Whether the file was read (also when nothing fitted).
    virtual bool Load(const char* name, int32_t fileOffset, int32_t size, int32_t bufferOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
    virtual bool Base64Decode(const char* text, int32_t bufferOffset, int32_t size);
    virtual void MD5(RValue* out, int32_t offset, int32_t size);
    virtual void SHA1(RValue* out, int32_t offset, int32_t size);
    virtual void CRC32(RValue* out, int32_t offset, int32_t size);
    // A new zlib block the caller frees with MemoryManager::Free, or null.
    virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outSize);
    virtual uint8_t* Decompress(int32_t* outSize);

    // A string element (type 11); a null text is written as the text "\x04".
    int32_t WriteString(const char* text);
    // A memory-manager copy of the next string element, or null.
    char* ReadString();

    // Bytes between the cursor and the end of the block.
    int32_t Remaining() const { return cursor < size ? size - cursor : 0; }

    uint8_t* block = nullptr;
    int32_t blockSize = 0;
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t alignment = 1;
    int32_t type = BUFFER_GROW;
    int32_t cursor = 0;
    int32_t usedSize = 0;
    int32_t wrapOffset = 0;
    RValue scratch{};
    bool ownsMemory = false;
    int32_t inUseCount = 0;

    // Clamps a range to the used size: false when it is empty.
    bool UsedRange(int32_t* offset, int32_t* size) const;
    // The range within the size, repeated around a wrap buffer: calls take(bytes, n).
    template <typename F> bool ForEachInRange(int32_t offset, int32_t size, F take) const;

protected:
    // Aligns the cursor and wraps it; false when a non-wrap buffer is at its end.
    bool AlignCursor();
    bool GrowToHold(int64_t need);
    void WriteBytes(const uint8_t* bytes, int32_t n);
    // Makes room (growing or failing by kind) and writes at the cursor.
    int32_t PutBytes(const uint8_t* bytes, int32_t n);
    void NoteWritten();
    // Reads n bytes at offset into out, around the end for a wrap buffer.
    bool GatherAt(int64_t offset, uint8_t* out, int32_t n) const;
};

// The kinds fixed, grow, wrap and vbuffer.
class Buffer_Standard final : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override;
};

// Unsigned bytes only, with no alignment and no wrap: the quick kind.
class Buffer_Fast final : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Fast() override;
    int32_t Write(int32_t dataType, RValue* value) override;
    int32_t Read(int32_t dataType, RValue* out) override;
    void Peek(int32_t offset, int32_t dataType, RValue* out) override;
    void Poke(int32_t offset, int32_t dataType, RValue* value) override;
};

// Copies into a buffer by its grow and wrap rules, leaving its cursor; the
// position after the last byte, or -1.
int32_t Buffer_CopyMemory(IBuffer* destination, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t size, int32_t destinationOffset, bool grow, bool wrapDestination, bool wrapSource);

// IEEE half precision: rounding at the highest dropped bit, ties away from zero.
uint16_t Buffer_FloatToHalf(float value);
float Buffer_HalfToFloat(uint16_t half);
