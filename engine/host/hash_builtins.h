// The digest and base64 builtins of the platform table: MD5 and SHA-1 of texts
// (their UTF-8 bytes, or the "unicode" form of 16-bit units) and of files, and
// base64 of texts. Every argument is read as a string, so numbers hash as their
// text. Digests are lowercase hexadecimal: 32 digits for MD5, 40 for SHA-1.
#pragma once

#include <cstdint>
#include <vector>

// The "unicode" bytes of a UTF-8 text: one little-endian 16-bit unit per code
// point below 65536, two (the low 16 bits, then the bits above) for larger ones;
// no surrogate pairs and no terminator. Decoding stops at the first code point 0.
std::vector<uint8_t> Hash_UnicodeBytes(const char* text);

// Registers base64_encode, base64_decode, md5_string_unicode, md5_string_utf8,
// md5_file, sha1_string_unicode, sha1_string_utf8 and sha1_file in this order.
void HashBuiltins_AddFunctions();
