// __InputCompareVersions(a, b): whether version a is compatible with version b:
// the same major number and a minor number not above b's. Only digits and full
// stops of a version count; the patch and later parts are ignored; parts that
// are empty or unreadable read as 0.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputCompareVersions_split, __InputCompareVersions_safeReal, __InputCompareVersions_filter)
namespace KRS_FILE {
KRS_VARS(_funcSplit, _funcSafeReal, _array, __array, __major, __minor)
KRS_BUILTINS(string, real, ord, array_push, array_resize, array_get_index, array_length, string_concat_ext,
             string_foreach, method)
} // namespace KRS_FILE

// Keeps a character of the version in the shared list when it is a digit or a full stop.
KRS_FUNCTION(__InputCompareVersions_filter, character)
{
    KRS_LINE(30);
    const Value code = ord(character);
    if ((code >= Value(48) && code <= Value(57)) || code == Value(46)) array_push(self[var::__array], character);
    return undefined;
}

KRS_FUNCTION(__InputCompareVersions_safeReal, text)
{
    KRS_LINE(36);
    if (text == KRS_TEXT("")) return 0;
    try {
        return real(text);
    } catch (const DVKRSException&) {
        return 0;
    }
}

KRS_FUNCTION(__InputCompareVersions_split, versionText)
{
    KRS_LINE(45);
    if (input::StaticUnset(var::_array)) statics[var::_array] = ArrayOf();
    Value list = statics[var::_array];
    array_resize(list, 0);
    KRS_LINE(48);
    Value parts = NewStruct();
    Of(parts)[var::__major] = 0;
    Of(parts)[var::__minor] = 0;
    KRS_LINE(51);
    Value context = NewStruct();
    Of(context)[var::__array] = list;
    string_foreach(versionText, method(context, MethodOf(__InputCompareVersions_filter, nullptr)));
    KRS_LINE(54);
    const Value d1 = array_get_index(list, KRS_TEXT("."));
    if (d1 == Value(-1)) {
        Of(parts)[var::__major] = __InputCompareVersions_safeReal(string_concat_ext(list));
    } else {
        KRS_LINE(58);
        Of(parts)[var::__major] = __InputCompareVersions_safeReal(string_concat_ext(list, 0, d1));
        const Value d2 = array_get_index(list, KRS_TEXT("."), d1 + Value(1));
        if (d2 == Value(-1)) {
            Of(parts)[var::__minor] = __InputCompareVersions_safeReal(
                string_concat_ext(list, d1 + Value(1), array_length(list) - d1 - Value(1)));
        } else {
            Of(parts)[var::__minor] =
                __InputCompareVersions_safeReal(string_concat_ext(list, d1 + Value(1), d2 - d1 - Value(1)));
        }
    }
    KRS_LINE(68);
    array_resize(list, 0);
    return parts;
}

KRS_FUNCTION(__InputCompareVersions, versionA, versionB)
{
    KRS_LINE(2);
    if (input::StaticUnset(var::_funcSplit)) {
        statics[var::_funcSplit] = MethodOf(__InputCompareVersions_split, nullptr);
        statics[var::_funcSafeReal] = MethodOf(__InputCompareVersions_safeReal, nullptr);
    }
    KRS_LINE(5);
    const Value a = Call(statics[var::_funcSplit], string(versionA));
    const Value b = Call(statics[var::_funcSplit], string(versionB));
    KRS_LINE(8);
    if (Of(a)[var::__major].Get() != Of(b)[var::__major].Get()) return false;
    if (Of(a)[var::__minor].Get() > Of(b)[var::__minor].Get()) return false;
    return true;
}

KRS_GLOBAL_SCRIPT(__InputCompareVersions) { KRS_BIND(__InputCompareVersions); }

} // namespace game
