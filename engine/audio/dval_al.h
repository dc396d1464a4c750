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
