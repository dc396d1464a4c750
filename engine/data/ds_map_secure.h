// Secure map data: a ds_map as its JSON text, base64-encoded behind an 80-character tag,
// in a file of the save area or in a buffer.
//
// The tag is keyed by a random key made once per install and kept beside the save area, out
// of the scripts' reach ("secure_map.key", mode 0600, in the folder SecureMap_KeyPath names): the five words of HMAC-SHA1(key, JSON text with its zero
// byte) interleaved with those of HMAC-SHA1(key, install label), each as "%08x". Data
// written by another install, or whose text or tag was changed, loads as no map (-1).
// Without a key nothing is written and nothing loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CInstance;
struct RValue;

inline constexpr int SECURE_MAP_TAG_LENGTH = 80;
inline constexpr int SECURE_MAP_KEY_BYTES = 32;
inline constexpr const char* SECURE_MAP_KEY_FILE = "secure_map.key";

// The key file's path: "<data home>/.<project>.install/secure_map.key", or empty without a
// save area (then the key lives in the folder names resolve to).
std::string SecureMap_KeyPath();
// The install's key, read or made on first use (a key an older build kept in the save area is
// moved out of it); false when it can be neither read nor made (then no secure data is
// written or read).
bool SecureMap_InstallKey(uint8_t key[SECURE_MAP_KEY_BYTES]);
// The tag of a JSON text (length counts its zero byte) into tag (80 characters and a zero byte).
bool SecureMap_BuildTag(const char* json, size_t length, char tag[SECURE_MAP_TAG_LENGTH + 1]);
// The data for a map: the tag followed by the base64 text (no terminator); false without a key.
bool SecureMap_Encode(int32_t map, char** data, int* length);
// A new map from secure data (the tag and the base64 text after it, zero-terminated), or -1.
int32_t SecureMap_Decode(const char* data, size_t length);

// Registers ds_map_secure_save, ds_map_secure_load and their buffer forms.
void DsMapSecure_AddFunctions();
