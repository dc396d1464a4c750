// What the runtime needs of a byte buffer to write and read values in their
// binary form: the buffer kinds, the data-type codes, the result codes, and
// typed access to a buffer, which the data area installs at start-up (until
// then every write does nothing and every read fails).
#pragma once

#include <cstdint>

struct RValue;
class IBuffer;

enum BufferType : int32_t {
    BUFFER_FIXED = 0,
    BUFFER_GROW = 1,
    BUFFER_WRAP = 2,
    BUFFER_FAST = 3,
    BUFFER_VBUFFER = 4,
};

enum BufferDataType : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

// Result codes of typed access.
inline constexpr int32_t BUFFER_OK = 0;
inline constexpr int32_t BUFFER_INVALID = -1;
inline constexpr int32_t BUFFER_NO_ROOM = -2;
inline constexpr int32_t BUFFER_READ_PAST_END = -3; // the number a failed read gives
inline constexpr int32_t BUFFER_TYPE_NOT_ALLOWED = -4;

struct ValueBufferAccess {
    // One typed value at the cursor (0 or a negative result code).
    int32_t (*write)(IBuffer* buffer, int32_t dataType, RValue* value);
    int32_t (*read)(IBuffer* buffer, int32_t dataType, RValue* out);
    // A string element (type 11); the text read is a new copy, null when none could be read.
    void (*writeString)(IBuffer* buffer, const char* text);
    char* (*readString)(IBuffer* buffer);
    // The buffer's scratch value for typed access.
    RValue* (*scratch)(IBuffer* buffer);
    // Bytes after the cursor; the size of a wrap buffer, which reads around its end.
    int32_t (*remaining)(const IBuffer* buffer);
    int64_t (*readable)(const IBuffer* buffer);
};

extern ValueBufferAccess g_ValueBufferAccess;
void ValueBuffer_Install(const ValueBufferAccess& access);
