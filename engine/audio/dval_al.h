// Constants of the audio core: the OpenAL 1.1 names and numbers, plus the core's own additions.
#pragma once

#include <cstdint>

inline constexpr uint32_t AL_NONE = 0;
inline constexpr uint32_t AL_NO_ERROR = 0;
inline constexpr uint32_t AL_INVALID_NAME = 0xA001;
inline constexpr uint32_t AL_INVALID_ENUM = 0xA002;
inline constexpr uint32_t AL_INVALID_VALUE = 0xA003;
inline constexpr uint32_t AL_INVALID_OPERATION = 0xA004;
inline constexpr uint32_t AL_OUT_OF_MEMORY = 0xA005;

inline constexpr uint32_t AL_POSITION = 0x1004;
inline constexpr uint32_t AL_VELOCITY = 0x1006;
inline constexpr uint32_t AL_GAIN = 0x100A;
inline constexpr uint32_t AL_ORIENTATION = 0x100F;

inline constexpr uint32_t AL_INVERSE_DISTANCE = 0xD001;
inline constexpr uint32_t AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
inline constexpr uint32_t AL_LINEAR_DISTANCE = 0xD003;
inline constexpr uint32_t AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
inline constexpr uint32_t AL_EXPONENT_DISTANCE = 0xD005;
inline constexpr uint32_t AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
// The core's faded models (last of its distance models).
inline constexpr uint32_t AL_DISTANCE_MODEL_LAST = 0xD008;

inline constexpr uint32_t AL_FORMAT_MONO8 = 0x1100;
inline constexpr uint32_t AL_FORMAT_MONO16 = 0x1101;
inline constexpr uint32_t AL_FORMAT_STEREO8 = 0x1102;
inline constexpr uint32_t AL_FORMAT_STEREO16 = 0x1103;
inline constexpr uint32_t AL_FORMAT_MONO_FLOAT32 = 0x10010;
inline constexpr uint32_t AL_FORMAT_STEREO_FLOAT32 = 0x10011;
inline constexpr uint32_t AL_FORMAT_MONO_DOUBLE = 0x10012;
inline constexpr uint32_t AL_FORMAT_STEREO_DOUBLE = 0x10013;

inline constexpr uint32_t AL_SOURCE_RELATIVE = 0x202;
inline constexpr uint32_t AL_CONE_INNER_ANGLE = 0x1001;
inline constexpr uint32_t AL_CONE_OUTER_ANGLE = 0x1002;
inline constexpr uint32_t AL_PITCH = 0x1003;
inline constexpr uint32_t AL_DIRECTION = 0x1005;
inline constexpr uint32_t AL_LOOPING = 0x1007;
inline constexpr uint32_t AL_BUFFER = 0x1009;
inline constexpr uint32_t AL_MIN_GAIN = 0x100D;
inline constexpr uint32_t AL_MAX_GAIN = 0x100E;
inline constexpr uint32_t AL_SOURCE_STATE = 0x1010;
inline constexpr uint32_t AL_BUFFERS_QUEUED = 0x1015;
inline constexpr uint32_t AL_BUFFERS_PROCESSED = 0x1016;
inline constexpr uint32_t AL_LOOP_START_SECONDS = 0x1018;
inline constexpr uint32_t AL_LOOP_END_SECONDS = 0x1019;
inline constexpr uint32_t AL_PENDING_STATE = 0x101C;
inline constexpr uint32_t AL_REFERENCE_DISTANCE = 0x1020;
inline constexpr uint32_t AL_ROLLOFF_FACTOR = 0x1021;
inline constexpr uint32_t AL_CONE_OUTER_GAIN = 0x1022;
inline constexpr uint32_t AL_MAX_DISTANCE = 0x1023;
inline constexpr uint32_t AL_SEC_OFFSET = 0x1024;
inline constexpr uint32_t AL_SAMPLE_OFFSET = 0x1025;
inline constexpr uint32_t AL_BYTE_OFFSET = 0x1026;
inline constexpr uint32_t AL_SOURCE_TYPE = 0x1027;
inline constexpr uint32_t AL_SOURCE_BUS = 0x102A;
inline constexpr uint32_t AL_SOURCE_STREAM_QUEUE = 0x102B;
inline constexpr uint32_t AL_SOURCE_MASTER = 0x102C;
inline constexpr uint32_t AL_SOURCE_NOTIFICATIONS = 0x102D;
inline constexpr uint32_t AL_SOURCE_DOPPLER_FACTOR = 0xC000;
inline constexpr uint32_t AL_DISTANCE_MODEL = 0xD000;
inline constexpr uint32_t AL_SOURCE_PANNING_OFF = 0xE000;

inline constexpr uint32_t AL_INITIAL = 0x1011;
inline constexpr uint32_t AL_PLAYING = 0x1012;
inline constexpr uint32_t AL_PAUSED = 0x1013;
inline constexpr uint32_t AL_STOPPED = 0x1014;
inline constexpr uint32_t AL_WAITING = 0x101A;
inline constexpr uint32_t AL_STOPPING = 0x101B;

inline constexpr uint32_t AL_STATIC = 0x1028;
inline constexpr uint32_t AL_STREAMING = 0x1029;
inline constexpr uint32_t AL_UNDETERMINED = 0x1030;

inline constexpr uint32_t DVAL_INVERSE_DISTANCE_FADED = 0xD007;
inline constexpr uint32_t DVAL_EXPONENT_DISTANCE_FADED = 0xD008;
