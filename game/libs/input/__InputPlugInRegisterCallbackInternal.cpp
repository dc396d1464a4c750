// __InputPlugInRegisterCallbackInternal(kind, priority, method): adds a callback
// record to the kind's list and re-sorts the list, highest priority first.
// Checks nothing; equal priorities keep no defined order.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputPlugInRegisterCallbackInternal_order)
namespace KRS_FILE {
KRS_VARS(_callbackArray, __priority, __method)
KRS_BUILTINS(array_push, array_sort, sign)
} // namespace KRS_FILE

KRS_FUNCTION(__InputPlugInRegisterCallbackInternal_order, a, b)
{
    KRS_LINE(12);
    return sign(Of(b)[var::__priority].Get() - Of(a)[var::__priority].Get());
}

KRS_FUNCTION(__InputPlugInRegisterCallbackInternal, kind, priority, method)
{
    KRS_LINE(3);
    if (input::StaticUnset(var::_callbackArray)) statics[var::_callbackArray] = __InputSystemCallbackArray();
    KRS_LINE(5);
    const Value list = At(statics[var::_callbackArray].Get(), kind);
    Value record = NewStruct();
    Of(record)[var::__priority] = priority;
    Of(record)[var::__method] = method;
    KRS_LINE(7);
    array_push(list, record);
    array_sort(list, MethodOf(__InputPlugInRegisterCallbackInternal_order, nullptr));
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputPlugInRegisterCallbackInternal) { KRS_BIND(__InputPlugInRegisterCallbackInternal); }

} // namespace game
