#include "script/sha1.h"

#include <cstdio>

namespace {

constexpr uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void StoreByte(SHA1Context* ctx, uint8_t b)
{
    ctx->block[ctx->blockIndex++] = b;
    if (ctx->blockIndex == 64) SHA1_ProcessBlock(ctx);
}

} // namespace

void SHA1_Reset(SHA1Context* ctx)
{
    ctx->hash[0] = 0x67452301;
    ctx->hash[1] = 0xEFCDAB89;
    ctx->hash[2] = 0x98BADCFE;
    ctx->hash[3] = 0x10325476;
    ctx->hash[4] = 0xC3D2E1F0;
    ctx->lengthLow = 0;
    ctx->lengthHigh = 0;
    ctx->blockIndex = 0;
    ctx->computed = 0;
    ctx->corrupted = 0;
}

void SHA1_Input(SHA1Context* ctx, const void* bytes, uint32_t count)
{
    if (count == 0) return;
    if (ctx->computed || ctx->corrupted) {
        ctx->corrupted = 1;
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < count; ++i) {
        ctx->block[ctx->blockIndex++] = p[i];
        ctx->lengthLow += 8;
        if (ctx->lengthLow == 0 && ++ctx->lengthHigh == 0) {
            ctx->corrupted = 1;
            return;
        }
        if (ctx->blockIndex == 64) SHA1_ProcessBlock(ctx);
    }
}

void SHA1_ProcessBlock(SHA1Context* ctx)
{
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        const uint8_t* b = ctx->block + t * 4;
        w[t] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t a = ctx->hash[0], b = ctx->hash[1], c = ctx->hash[2], d = ctx->hash[3], e = ctx->hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t temp = Rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    ctx->hash[0] += a;
    ctx->hash[1] += b;
    ctx->hash[2] += c;
    ctx->hash[3] += d;
    ctx->hash[4] += e;
    ctx->blockIndex = 0;
}

bool SHA1_Result(SHA1Context* ctx)
{
    if (ctx->corrupted) return false;
    if (ctx->computed) return true;

    // Padding: 0x80, zeros up to byte 56 (through an extra block when needed), then the
    // 64-bit bit length, big-endian.
    StoreByte(ctx, 0x80);
    while (ctx->blockIndex != 56) StoreByte(ctx, 0);
    const uint32_t words[2] = {ctx->lengthHigh, ctx->lengthLow};
    for (uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8) StoreByte(ctx, uint8_t(word >> shift));
    ctx->computed = 1;
    return true;
}

void SHA1_DigestText(const SHA1Context* ctx, char out[41])
{
    for (int i = 0; i < 5; ++i) std::snprintf(out + i * 8, 9, "%08x", ctx->hash[i]);
}
