// Incremental SHA-1 digest shared by the hashing builtins, buffer digests and handshakes.
#pragma once
#include <cstdint>

struct SHA1Context {
    uint32_t hash[5];    // working hash; the digest once the result is computed
    uint32_t lengthLow;  // message length in bits, low word
    uint32_t lengthHigh; // message length in bits, high word
    uint8_t block[64];   // the block being filled
    int32_t blockIndex;  // bytes used in `block`
    int32_t computed;    // the result has been computed
    int32_t corrupted;   // unusable: length overflow or input after the result
};

void SHA1_Reset(SHA1Context* ctx);
// Input after the result, or into a corrupted context, marks the context corrupted.
void SHA1_Input(SHA1Context* ctx, const void* bytes, uint32_t count);
void SHA1_ProcessBlock(SHA1Context* ctx);
// Pads and finishes; false when the context is corrupted.
bool SHA1_Result(SHA1Context* ctx);
// Writes the 40 lower-case hex digits and a NUL into `out`.
void SHA1_DigestText(const SHA1Context* ctx, char out[41]);
