// Bound-argument tools: a function bound, as a method, to a new small struct
// that holds one to three values (`v`, or `a`, `b`, `c`), which is how the rule
// compiler builds its closures. Invariant: every call makes its own struct, so
// two closures never share their values.
#include "libs/loc/loc.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(v, a, b, c)
KRS_BUILTINS(method)
} // namespace KRS_FILE

KRS_FUNCTION(cmn_loc_lp_tools_bind1, value, f)
{
    KRS_LINE(1);
    Value bound = NewStruct();
    Of(bound)[var::v] = value;
    return method(bound, f);
}

KRS_FUNCTION(cmn_loc_lp_tools_bind2, first, second, f)
{
    KRS_LINE(8);
    Value bound = NewStruct();
    Of(bound)[var::a] = first;
    Of(bound)[var::b] = second;
    return method(bound, f);
}

KRS_FUNCTION(cmn_loc_lp_tools_bind3, first, second, third, f)
{
    KRS_LINE(16);
    Value bound = NewStruct();
    Of(bound)[var::a] = first;
    Of(bound)[var::b] = second;
    Of(bound)[var::c] = third;
    return method(bound, f);
}

} // namespace game
