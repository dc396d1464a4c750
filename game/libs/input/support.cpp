// Helpers the library's sources share: argument arrays, calls with an argument
// array, and the player-index check of the public functions.
#include <vector>

#include "libs/input/input.h"
#include "script/array.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_BUILTINS(is_numeric, typeof, array_length)
} // namespace KRS_FILE

namespace input {

Value ArgumentArray(int32_t from)
{
    Frame* frame = CurrentFrame();
    std::vector<RValue*> items;
    for (int32_t i = from; i < frame->argc; ++i) items.push_back(const_cast<RValue*>(frame->Argument(i)));
    Value array;
    Array_FromValues(&array.raw, AsObject(frame->self), int32_t(items.size()), items.data());
    return array;
}

Value CallWithArray(const Script& function, const Value& args)
{
    const int32_t n = KRS_FILE::array_length(args).Int();
    std::vector<Value> held;
    held.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) held.push_back(At(args, i));
    std::vector<RValue*> argv;
    for (Value& v : held) argv.push_back(&v.raw);
    Value result;
    Frame* frame = CurrentFrame();
    function.function(frame->self, frame->other, &result.raw, n, argv.data());
    return result;
}

void CheckPlayerIndex(const Value& playerIndex)
{
    if (!KRS_FILE::is_numeric(playerIndex))
        __InputError(KRS_TEXT("Player index must be a number (typeof = \""), KRS_FILE::typeof(playerIndex),
                     KRS_TEXT("\")"));
    if (playerIndex >= Value(INPUT_MAX_PLAYERS))
        __InputError(KRS_TEXT("Player index "), playerIndex,
                     KRS_TEXT(" too large. Must be less than config `INPUT_MAX_PLAYERS` ("), INPUT_MAX_PLAYERS,
                     KRS_TEXT(")"));
    if (playerIndex < Value(0)) __InputError(KRS_TEXT("Player index "), playerIndex, KRS_TEXT(" less than zero"));
}

} // namespace input
} // namespace game
