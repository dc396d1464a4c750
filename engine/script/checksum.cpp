// CRC-32, MD5 (RFC 1321), HMAC-SHA1 (RFC 2104) and base64 (RFC 4648 alphabet).
#include "script/checksum.h"

#include "script/errors.h"
#include "script/sha1.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t g_crcTable[256];
bool g_crcTableBuilt = false;

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Place in the alphabet, or -1 for any other character (the terminator included).
int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

void CRC32_InitTable()
{
    if (g_crcTableBuilt) return;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_crcTable[i] = c;
    }
    g_crcTableBuilt = true;
}

uint32_t CRC32_Compute(const void* data, int64_t length)
{
    CRC32_InitTable();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (int64_t i = 0; i < length; ++i) crc = (crc >> 8) ^ g_crcTable[(crc ^ p[i]) & 0xFF];
    return crc;
}

uint32_t CRC32_String(const char* text)
{
    if (text == nullptr) return 0xFFFFFFFFu;
    return CRC32_Compute(text, int64_t(std::strlen(text)));
}

// ---- MD5 -------------------------------------------------------------------

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadLE(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The sine-derived constants and per-step shifts of the four rounds.
const uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

} // namespace

void MD5_Init(MD5Context* ctx)
{
    ctx->bitCount[0] = ctx->bitCount[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

void MD5_Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i >> 4;
        uint32_t f;
        int g;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
            break;
        }
        const uint32_t next = b + Rotl(a + f + kMd5K[i] + x[g], kMd5Shift[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_Update(MD5Context* ctx, const void* data, uint32_t length)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    uint32_t have = (ctx->bitCount[0] >> 3) & 63;
    const uint32_t bitsLow = length << 3;
    ctx->bitCount[0] += bitsLow;
    if (ctx->bitCount[0] < bitsLow) ++ctx->bitCount[1];
    ctx->bitCount[1] += length >> 29;

    uint32_t i = 0;
    const uint32_t room = 64 - have;
    if (length >= room) {
        std::memcpy(ctx->buffer + have, in, room);
        MD5_Transform(ctx->state, ctx->buffer);
        for (i = room; i + 63 < length; i += 64) MD5_Transform(ctx->state, in + i);
        have = 0;
    }
    std::memcpy(ctx->buffer + have, in + i, length - i);
}

void MD5_Final(MD5Context* ctx)
{
    uint8_t bits[8];
    StoreLE(bits, ctx->bitCount[0]);
    StoreLE(bits + 4, ctx->bitCount[1]);
    const uint32_t have = (ctx->bitCount[0] >> 3) & 63;
    static const uint8_t kPadding[64] = {0x80};
    MD5_Update(ctx, kPadding, have < 56 ? 56 - have : 120 - have);
    MD5_Update(ctx, bits, 8);
    for (int i = 0; i < 4; ++i) StoreLE(ctx->digest + 4 * i, ctx->state[i]);
}

// ---- HMAC-SHA1 -------------------------------------------------------------

namespace {

void Sha1Feed(SHA1Context* ctx, const void* bytes, int64_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        const uint32_t n = length > 0x40000000 ? 0x40000000u : uint32_t(length);
        SHA1_Input(ctx, p, n);
        p += n;
        length -= n;
    }
}

void Sha1Digest(SHA1Context* ctx, uint8_t out[HMAC_SHA1_BYTES])
{
    SHA1_Result(ctx);
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) out[4 * i + b] = uint8_t(ctx->hash[i] >> (24 - 8 * b));
}

} // namespace

void HMAC_SHA1(const void* key, int64_t keyLength, const void* message, int64_t length, uint8_t out[HMAC_SHA1_BYTES])
{
    constexpr int kBlock = 64;
    uint8_t k[kBlock] = {};
    SHA1Context ctx;
    if (keyLength > kBlock) {
        SHA1_Reset(&ctx);
        Sha1Feed(&ctx, key, keyLength);
        Sha1Digest(&ctx, k);
    } else if (keyLength > 0) {
        std::memcpy(k, key, size_t(keyLength));
    }
    uint8_t pad[kBlock];
    for (int i = 0; i < kBlock; ++i) pad[i] = uint8_t(k[i] ^ 0x36);
    uint8_t inner[HMAC_SHA1_BYTES];
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, pad, kBlock);
    Sha1Feed(&ctx, message, length);
    Sha1Digest(&ctx, inner);
    for (int i = 0; i < kBlock; ++i) pad[i] = uint8_t(k[i] ^ 0x5c);
    SHA1_Reset(&ctx);
    SHA1_Input(&ctx, pad, kBlock);
    SHA1_Input(&ctx, inner, HMAC_SHA1_BYTES);
    Sha1Digest(&ctx, out);
}

// ---- base64 ----------------------------------------------------------------

int Base64_Encode(const void* data, int length, char* dest, int destSize)
{
    if (length < 0) length = 0;
    const int encoded = (length + 2) / 3 * 4;
    if (encoded > destSize) {
        Code_RaiseError(
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size %d\n",
            encoded, destSize);
        return -1;
    }
    const uint8_t* in = static_cast<const uint8_t*>(data);
    char* out = dest;
    int i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *out++ = kBase64Alphabet[v >> 18];
        *out++ = kBase64Alphabet[(v >> 12) & 63];
        *out++ = kBase64Alphabet[(v >> 6) & 63];
        *out++ = kBase64Alphabet[v & 63];
    }
    if (i < length) {
        const uint32_t b0 = in[i];
        const uint32_t b1 = i + 1 < length ? in[i + 1] : 0;
        *out++ = kBase64Alphabet[b0 >> 2];
        *out++ = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = i + 1 < length ? kBase64Alphabet[(b1 & 15) << 2] : '=';
        *out++ = '=';
    }
    // The terminator is dropped when only the text itself fits.
    if (encoded < destSize) *out = '\0';
    return encoded;
}

int Base64_Decode(const char* text, int destSize, uint8_t* dest, bool terminate)
{
    int written = 0;
    int sextets[4];
    int have = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);; ++p) {
        const int v = Base64Value(*p);
        if (v < 0) break;
        sextets[have++] = v;
        if (have == 4) {
            const uint8_t bytes[3] = {uint8_t(sextets[0] << 2 | sextets[1] >> 4),
                                      uint8_t((sextets[1] & 15) << 4 | sextets[2] >> 2),
                                      uint8_t((sextets[2] & 3) << 6 | sextets[3])};
            for (uint8_t b : bytes)
                if (written < destSize) dest[written++] = b;
            have = 0;
        }
    }
    if (have >= 2) {
        const uint8_t bytes[2] = {uint8_t(sextets[0] << 2 | sextets[1] >> 4),
                                  uint8_t((sextets[1] & 15) << 4 | (have == 3 ? sextets[2] >> 2 : 0))};
        // With a terminator to come, a byte goes in only while one more byte of room stays.
        const int limit = terminate ? destSize - 1 : destSize;
        for (int k = 0; k < have - 1; ++k)
            if (written < limit) dest[written++] = bytes[k];
    }
    if (terminate && destSize - written >= 2) dest[written] = 0;
    return written;
}

int Base64_DecodedLength(const char* text)
{
    const int n = int(std::strlen(text));
    const int r = (n + 3) / 4 * 4;
    int result = 3 * (r - 4) / 4;
    for (int i = r - 3; i < n; ++i) {
        if (i < 0) continue;
        if (Base64Value(static_cast<unsigned char>(text[i])) < 0) break;
        ++result;
    }
    return result;
}
