// The random builtins of scripts.
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/random.h"
#include "script/value.h"

namespace {

// The argument choose picks among count > 0.
uint32_t ChooseIndex(int32_t count)
{
    uint32_t index = Random_Mod(count);
    return index < uint32_t(count) ? index : uint32_t(count) - 1;
}

void RequireWritableSeed()
{
    if (g_RandomSeedReadOnly) Code_RaiseError("The random number seed is set to be read-only");
}

} // namespace

void Random_ChooseInto(RValue* result, int32_t count, const RValue* const* values)
{
    if (count <= 0)
        RValue_AssignReal(result, 0.0);
    else
        RValue_Assign(result, values[ChooseIndex(count)]);
}

void F_Random(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_AssignReal(&result, Random_Builtin(Arg_GetReal(args, 0)));
}

void F_RandomRange(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double a = Arg_GetReal(args, 0);
    double b = Arg_GetReal(args, 1);
    RValue_AssignReal(&result, Random_RangeBuiltin(a, b));
}

void F_IRandom(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_AssignReal(&result, Random_IRandomBuiltin(Arg_GetInt64(args, 0)));
}

void F_IRandomRange(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int64_t a = Arg_GetInt64(args, 0);
    int64_t b = Arg_GetInt64(args, 1);
    RValue_AssignReal(&result, Random_IRandomRangeBuiltin(a, b));
}

void F_RandomGetSeed(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_AssignReal(&result, double(Random_GetSeed()));
}

void F_RandomSetSeed(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RequireWritableSeed();
    uint32_t seed = Arg_GetUInt32(args, 0);
    if (argc == 1)
        Random_SeedShifted(seed);
    else
        Random_SeedMasked(seed);
}

void F_Randomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RequireWritableSeed();
    uint32_t seed = Random_ClockSeed();
    Random_SeedMasked(seed);
    RValue_AssignReal(&result, double(seed));
}

void F_Choose(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc <= 0)
        RValue_AssignReal(&result, 0.0);
    else
        RValue_Assign(&result, &args[ChooseIndex(argc)]);
}

void Random_RegisterBuiltins()
{
    Function_Add("random", F_Random, 1, true);
    Function_Add("random_range", F_RandomRange, 2, true);
    Function_Add("irandom", F_IRandom, 1, true);
    Function_Add("irandom_range", F_IRandomRange, 2, true);
    Function_Add("random_set_seed", F_RandomSetSeed, 1, true);
    Function_Add("random_get_seed", F_RandomGetSeed, 0, true);
    Function_Add("randomize", F_Randomize, 0, true);
    Function_Add("randomise", F_Randomize, 0, true);
}
