// DecodeLeaderboardCharacterTemplate: the character of a leaderboard entry from
// its metadata text, in the JSON form ([version, pid, items]) or the older
// numeric one (version in the low byte, character index above). A damaged
// text never reaches the caller: every error is logged and gives undefined.
#include "krs/krs.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(characterTemplates, CharacterFind)
KRS_BUILTINS(string_char_at, json_parse, real, string, show_debug_message, array_length)

// The one metadata version there is.
constexpr int64_t kVersion = 1;
} // namespace KRS_FILE

KRS_FUNCTION(DecodeLeaderboardCharacterTemplate, metadata)
{
    KRS_LINE(2);
    if (metadata == KRS_TEXT("")) return undefined;
    Value result;
    KRS_LINE(4);
    try {
        if (string_char_at(metadata, 1) == KRS_TEXT("[")) {
            KRS_LINE(6);
            Value parsed = json_parse(metadata);
            if (At(parsed, 0) != Value(double(kVersion)))
                Throw(string(KRS_TEXT("Metadata version isn't {0}"), double(kVersion)));
            KRS_LINE(9);
            result = CallGlobal(var::CharacterFind, At(parsed, 1));
        } else {
            KRS_LINE(11);
            const int64_t n = real(metadata).Int64();
            if ((n & 255) != kVersion) Throw(string(KRS_TEXT("Metadata version isn't {0}"), double(kVersion)));
            KRS_LINE(13);
            const int64_t index = n >> 8;
            Value templates = global[var::characterTemplates];
            if (index >= 0 && Value(double(index)) < array_length(templates)) result = At(templates, double(index));
        }
    } catch (DVKRSException& e) {
        KRS_LINE(18);
        show_debug_message(Caught(e));
        show_debug_message(KRS_TEXT("Failed to decode leaderboard metadata"));
    }
    KRS_LINE(21);
    return result;
}

KRS_GLOBAL_SCRIPT(DecodeLeaderboardCharacterTemplate) { KRS_BIND(DecodeLeaderboardCharacterTemplate); }

} // namespace game
