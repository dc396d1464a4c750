// Functions of rule expressions: `is_int`, `abs`, `sign` (one argument) and
// `min`, `max` (two). Each is a record (`cmn_loc_lp_api`) of its argument count
// and the compiler that turns the call's argument nodes into the call's node.
// Invariants: the table `cmn_loc_lp_api_map` is built by the first call that
// is read (while it is -1), once, and never freed; names match exactly.
#include <cmath>

#include "libs/loc/rules.h"
#include "libs/loc/rules_reader.h"

namespace game {
using namespace krs;
using namespace rules;
namespace KRS_FILE {
KRS_VARS(cmn_loc_lp_api_map, mt_cmn_loc_lp_api, arg_count, compiler, v, a, b)
KRS_BUILTINS(ds_map_create, ds_map_set, ds_map_find_value, array_push, array_length, real, string)
// The static member naming a struct's class record.
::krs::Name classMember{"__class__"};

constexpr int kOpenParen = 40, kCloseParen = 41, kComma = 44;

double ArgumentOf(const Value& n) { return real(Call(self[var::v], n)).Real(); }

// record.compiler(args): the compiler runs with the record as self.
Value CallCompiler(const Value& record, const Value& args)
{
    Value compile = Of(record)[var::compiler];
    Value result;
    RValue* argv[] = {const_cast<RValue*>(&args.raw)};
    Frame* frame = CurrentFrame();
    Method_CallValue(AsSelf(record.raw.obj), frame->other, &result.raw, 1, &compile.raw, argv);
    return result;
}
} // namespace KRS_FILE

// ---- Call nodes ---------------------------------------------------------------------

// Whole without tolerance: the remainder by 1 is exactly 0.
KRS_FUNCTION(cmn_loc_lp_api_is_int_node, n)
{
    KRS_LINE(1);
    return std::fmod(ArgumentOf(n), 1.0) == 0.0 ? 1 : 0;
}

KRS_FUNCTION(cmn_loc_lp_api_abs_node, n)
{
    KRS_LINE(1);
    return std::fabs(ArgumentOf(n));
}

KRS_FUNCTION(cmn_loc_lp_api_sign_node, n)
{
    KRS_LINE(1);
    const double x = ArgumentOf(n);
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}

// Compared exactly; the first argument when neither is smaller.
KRS_FUNCTION(cmn_loc_lp_api_min_node, n)
{
    KRS_LINE(1);
    Value x = Call(self[var::a], n), y = Call(self[var::b], n);
    KRS_LINE(2);
    return y.Real() < x.Real() ? y : x;
}

KRS_FUNCTION(cmn_loc_lp_api_max_node, n)
{
    KRS_LINE(1);
    Value x = Call(self[var::a], n), y = Call(self[var::b], n);
    KRS_LINE(2);
    return y.Real() > x.Real() ? y : x;
}

// ---- Compilers: the call's argument nodes in, the call's node out ------------------------

KRS_FUNCTION(cmn_loc_lp_api_is_int_compile, args)
{
    KRS_LINE(1);
    return Bind1(At(args, 0), FunctionValue(Script(krs_Script_cmn_loc_lp_api_is_int_node)));
}

KRS_FUNCTION(cmn_loc_lp_api_abs_compile, args)
{
    KRS_LINE(1);
    return Bind1(At(args, 0), FunctionValue(Script(krs_Script_cmn_loc_lp_api_abs_node)));
}

KRS_FUNCTION(cmn_loc_lp_api_sign_compile, args)
{
    KRS_LINE(1);
    return Bind1(At(args, 0), FunctionValue(Script(krs_Script_cmn_loc_lp_api_sign_node)));
}

KRS_FUNCTION(cmn_loc_lp_api_min_compile, args)
{
    KRS_LINE(1);
    return Bind2(At(args, 0), At(args, 1), FunctionValue(Script(krs_Script_cmn_loc_lp_api_min_node)));
}

KRS_FUNCTION(cmn_loc_lp_api_max_compile, args)
{
    KRS_LINE(1);
    return Bind2(At(args, 0), At(args, 1), FunctionValue(Script(krs_Script_cmn_loc_lp_api_max_node)));
}

// ---- The table --------------------------------------------------------------------------

KRS_CONSTRUCTOR(cmn_loc_lp_api, arg_count, compiler)
{
    KRS_LINE(1);
    InitStatic(classMember, global[var::mt_cmn_loc_lp_api]);
    InitStatic(var::arg_count, undefined);
    InitStatic(var::compiler, undefined);
    KRS_LINE(4);
    self[var::arg_count] = arg_count;
    self[var::compiler] = compiler;
    return undefined;
}

KRS_FUNCTION(cmn_loc_lp_api_init)
{
    struct Row {
        const char* name;
        int argCount;
        ScriptFunction compiler;
    };
    static const Row rows[] = {
        {"is_int", 1, krs_Script_cmn_loc_lp_api_is_int_compile}, {"abs", 1, krs_Script_cmn_loc_lp_api_abs_compile},
        {"sign", 1, krs_Script_cmn_loc_lp_api_sign_compile},     {"min", 2, krs_Script_cmn_loc_lp_api_min_compile},
        {"max", 2, krs_Script_cmn_loc_lp_api_max_compile},
    };
    KRS_LINE(1);
    global[var::cmn_loc_lp_api_map] = ds_map_create();
    KRS_LINE(2);
    for (const Row& row : rows)
        ds_map_set(global[var::cmn_loc_lp_api_map], row.name,
                   New(cmn_loc_lp_api, row.argCount, FunctionValue(Script(row.compiler))));
    return undefined;
}

// A call: the position stands right after the function's name.
KRS_FUNCTION(cmn_loc_lp_api_read, reader, end, name)
{
    KRS_LINE(1);
    if (global[var::cmn_loc_lp_api_map] == -1) cmn_loc_lp_api_init();
    KRS_LINE(2);
    Value record = ds_map_find_value(global[var::cmn_loc_lp_api_map], name);
    if (record.IsUndefined()) return cmn_loc_lp_builder_expect_str(reader, KRS_TEXT("an expression"), name);
    KRS_LINE(4);
    SkipSpaces(reader, end);
    Value c = ReadByte(reader);
    if (c != kOpenParen)
        return cmn_loc_lp_builder_expect(reader, KRS_TEXT("an opening `(` after `") + name + KRS_TEXT("`"), c);
    KRS_LINE(8);
    Value args = ArrayOf();
    while (Tell(reader) < end) {
        KRS_LINE(10);
        SkipSpaces(reader, end);
        Value e = cmn_loc_lp_builder_read_expr(reader, end, true);
        if (e.IsUndefined()) return undefined;
        array_push(args, e);
        KRS_LINE(14);
        c = ReadByte(reader);
        if (c == kCloseParen) break;
        if (c == kComma) continue;
        KRS_LINE(17);
        return cmn_loc_lp_builder_expect(
            reader, KRS_TEXT("a \")\" or \",\" after an argument in \"") + name + KRS_TEXT("\" call"), c);
    }
    KRS_LINE(20);
    Value expected = Of(record)[var::arg_count];
    if (array_length(args) != expected)
        return cmn_loc_lp_builder_error(KRS_TEXT("Function \"") + name + KRS_TEXT("\" expects ") + string(expected) +
                                        KRS_TEXT(" argument(s), got ") + string(array_length(args)));
    KRS_LINE(24);
    return CallCompiler(record, args);
}

} // namespace game
