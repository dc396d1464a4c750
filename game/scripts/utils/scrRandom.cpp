// scrRandom: the seeded random stream. `randomNumbers` holds 1000 draws of the
// engine's generator made when the stream is seeded; `randomIndex` is the
// next one handed out. Every draw function takes exactly one value, and the
// stream repeats with period 1000 until it is seeded again.
#include "scripts/utils/scrRandom.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(randomNumbers, randomIndex)
KRS_BUILTINS(random_set_seed, random, array_push, array_length, frac, lerp, floor, round)
} // namespace KRS_FILE

// Reseeds the engine's generator and draws the stream from it; the generator
// stays advanced by the 1000 draws.
KRS_FUNCTION(randomR_init, seed)
{
    KRS_LINE(3);
    if (seed.IsUndefined()) seed = 0;
    KRS_LINE(4);
    random_set_seed(seed);
    KRS_LINE(5);
    global[var::randomNumbers] = ArrayOf();
    KRS_LINE(6);
    global[var::randomIndex] = 0;
    KRS_LINE(7);
    for (Value i = 0; i < 1000; i += 1) {
        KRS_LINE(8);
        array_push(global[var::randomNumbers], random(9999999.0));
    }
    return undefined;
}

KRS_FUNCTION(randomR_next)
{
    KRS_LINE(13);
    Value i = global[var::randomIndex];
    KRS_LINE(14);
    global[var::randomIndex] += 1;
    KRS_LINE(15);
    if (global[var::randomIndex] > array_length(global[var::randomNumbers]) - 1) global[var::randomIndex] = 0;
    KRS_LINE(16);
    return global[var::randomNumbers][i];
}

// In [0, |n|) for any n not within the comparison tolerance of 0.
KRS_FUNCTION(randomR, n)
{
    KRS_LINE(21);
    Value r = randomR_next();
    KRS_LINE(22);
    if (n == 0) return 0;
    KRS_LINE(23);
    return r % n;
}

KRS_FUNCTION(irandomR, n)
{
    KRS_LINE(28);
    return floor(randomR(n));
}

KRS_FUNCTION(randomR_range, low, high)
{
    KRS_LINE(33);
    Value r = randomR_next();
    KRS_LINE(34);
    return lerp(low, high, frac(r));
}

KRS_FUNCTION(irandomR_range, low, high)
{
    KRS_LINE(39);
    return round(randomR_range(low, high));
}

KRS_GLOBAL_SCRIPT(scrRandom)
{
    KRS_LINE(1);
    KRS_BIND(randomR_init);
    KRS_BIND(randomR_next);
    KRS_BIND(randomR);
    KRS_BIND(irandomR);
    KRS_BIND(randomR_range);
    KRS_BIND(irandomR_range);
}

} // namespace game
