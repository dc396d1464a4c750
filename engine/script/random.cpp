#include "script/random.h"

#include <cstdlib>

#include "platform/clock.h"

namespace {

constexpr RandomState MakeStartState()
{
    RandomState state{};
    uint32_t s = 0;
    for (uint32_t& word : state.words) {
        s = (s * 214013u + 2531011u) >> 16;
        word = s;
    }
    return state;
}

RandomState g_Random = MakeStartState();

} // namespace

bool g_RandomSeedReadOnly = false;

uint32_t Random_Next()
{
    uint32_t* S = g_Random.words;
    uint32_t i = g_Random.index;
    uint32_t a = S[i];
    uint32_t c = S[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = S[(i + 9) & 15];
    c ^= c >> 11;
    a = S[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    i = (i + 15) & 15;
    a = S[i];
    S[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_Random.index = i;
    return S[i];
}

double Random_Real(double x)
{
    double unit = double(Random_Next()) * 2.3283064365386963e-10;
    return x == 1.0 ? unit : unit * x;
}

uint32_t Random_Mod(int32_t n)
{
    uint32_t magnitude = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    return Random_Next() % magnitude;
}

int64_t Random_Int64(int64_t n)
{
    uint64_t lo = Random_Next();
    uint64_t hi = Random_Next();
    uint64_t v = ((hi << 32) | lo) & 0x7FFFFFFFFFFFFFFFull;
    uint64_t magnitude = n < 0 ? 0ull - uint64_t(n) : uint64_t(n);
    int64_t r = int64_t(v % magnitude);
    return n < 0 ? -r : r;
}

void Random_SeedShifted(uint32_t seed)
{
    g_Random.seed = seed;
    uint32_t s = seed;
    for (uint32_t& word : g_Random.words) {
        s = (s * 214013u + 2531011u) >> 16;
        word = s;
    }
    g_Random.index = 0;
}

void Random_SeedMasked(uint32_t seed)
{
    g_Random.seed = seed;
    uint32_t s = seed;
    for (uint32_t& word : g_Random.words) {
        s = (s * 214013u + 2531011u) & 0x7FFFFFFFu;
        word = s;
    }
    g_Random.index = 0;
}

uint32_t Random_GetSeed() { return g_Random.seed; }

uint32_t Random_ClockSeed()
{
    uint64_t t = uint64_t(Timing_Time() + Timing_StartCount());
    uint32_t low = uint32_t(t);
    uint32_t high = uint32_t(t >> 32);
    return (high + low) ^ uint32_t((t >> 16) & 0xFFFF) ^ (low << 16);
}

void Random_SaveState(RandomState* out) { *out = g_Random; }

void Random_RestoreState(const RandomState* in) { g_Random = *in; }

double Random_Builtin(double x) { return x * Random_Real(1.0); }

double Random_RangeBuiltin(double a, double b)
{
    double low = a < b ? a : b;
    return low + Random_Real(1.0) * std::abs(b - a);
}

double Random_IRandomBuiltin(int64_t n) { return double(Random_Int64(n >= 0 ? n + 1 : n - 1)); }

double Random_IRandomRangeBuiltin(int64_t a, int64_t b)
{
    int64_t low = a < b ? a : b;
    int64_t span = a < b ? b - a : a - b;
    return double(low + Random_Int64(span + 1));
}
