// The runtime's own version.
#pragma once

inline constexpr int kKelvrinVersionMajor = 24;
inline constexpr int kKelvrinVersionMinor = 14;
inline constexpr int kKelvrinVersionPatch = 4;
inline constexpr int kKelvrinVersionBuild = 268;
inline constexpr const char* kKelvrinVersionString = "24.14.4.268";
