// CRC-32 (without the final inversion), MD5, HMAC-SHA1 and base64 over plain byte arrays.
#pragma once
#include <cstdint>

// CRC-32 of the reflected polynomial 0xEDB88320. The register starts at all ones and is
// returned as it stands: the value is zlib's CRC XOR 0xFFFFFFFF.
void CRC32_InitTable();
uint32_t CRC32_Compute(const void* data, int64_t length);
uint32_t CRC32_String(const char* text); // null gives 0xFFFFFFFF

struct MD5Context {
    uint32_t bitCount[2]; // low word, then high word
    uint32_t state[4];    // A, B, C, D
    uint8_t buffer[64];   // pending block
    uint8_t digest[16];   // filled by MD5_Final
};

void MD5_Init(MD5Context* ctx);
void MD5_Update(MD5Context* ctx, const void* data, uint32_t length);
void MD5_Final(MD5Context* ctx);
void MD5_Transform(uint32_t state[4], const uint8_t block[64]);

// HMAC (RFC 2104) over SHA-1: the 20-byte code of the message under the key.
inline constexpr int HMAC_SHA1_BYTES = 20;
void HMAC_SHA1(const void* key, int64_t keyLength, const void* message, int64_t length, uint8_t out[HMAC_SHA1_BYTES]);

// Encodes `length` bytes and a terminating NUL into `dest` (destSize bytes) and returns the
// encoded length. A destination too small for the text raises the script error and gives -1
// with nothing written; one that holds the text but not its NUL gets the text unterminated.
int Base64_Encode(const void* data, int length, char* dest, int destSize);
// Decodes up to the first character outside the alphabet; returns the bytes written.
int Base64_Decode(const char* text, int destSize, uint8_t* dest, bool terminate);
int Base64_DecodedLength(const char* text);
