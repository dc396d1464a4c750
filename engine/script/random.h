// The process-wide pseudo-random generator (WELL512a) behind every random
// draw of scripts and engine, its seeding rules and its saved state.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

struct RandomState {
    uint32_t words[16];
    uint32_t index;
    uint32_t seed;
};

// Set by the rollback system while it owns the generator: reseeding builtins refuse.
extern bool g_RandomSeedReadOnly;

uint32_t Random_Next();
// A uniform real in [0, x).
double Random_Real(double x);
// One draw modulo |n| (n != 0).
uint32_t Random_Mod(int32_t n);
// Two draws (low word, then high word) as a non-negative 63-bit number,
// modulo |n| with the sign of n (n != 0).
int64_t Random_Int64(int64_t n);
// Rule A: each word is the previous one stepped and shifted right 16.
void Random_SeedShifted(uint32_t seed);
// Rule B: each word is the previous one stepped and masked to 31 bits.
void Random_SeedMasked(uint32_t seed);
uint32_t Random_GetSeed();
// The seed randomize derives from the engine clock.
uint32_t Random_ClockSeed();
void Random_SaveState(RandomState* out);
void Random_RestoreState(const RandomState* in);

// The draws of the random builtins, shared with the direct calls of compiled code.
double Random_Builtin(double x);
double Random_RangeBuiltin(double a, double b);
double Random_IRandomBuiltin(int64_t n);
double Random_IRandomRangeBuiltin(int64_t a, int64_t b);
// result := a copy of one of the count values (the number 0 for none).
void Random_ChooseInto(RValue* result, int32_t count, const RValue* const* values);

// The natives of the random builtins.
void F_Random(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_RandomRange(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IRandom(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IRandomRange(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_RandomSetSeed(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_RandomGetSeed(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// randomize and randomise.
void F_Randomize(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Choose(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Registers random, random_range, irandom, irandom_range, random_set_seed,
// random_get_seed, randomize and randomise in that order (choose goes with
// the math builtins).
void Random_RegisterBuiltins();
