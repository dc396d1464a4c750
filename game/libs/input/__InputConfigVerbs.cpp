// __InputConfigVerbs: the game's nine verbs with their default bindings, run
// once by the system build. The export names key the saved bindings files and
// must never change. Verb 8 is defined before verb 7, so the defined-index list
// reads 0-6, 8, 7.
#include "libs/input/input.h"

namespace game {
using namespace krs;

KRS_FUNCTION(__InputConfigVerbs)
{
    KRS_LINE(2);
    InputDefineVerb(0, KRS_TEXT("up"), ArrayOf(KRS_TEXT("W"), 38), ArrayOf(-32786, 32781), undefined);
    InputDefineVerb(1, KRS_TEXT("down"), ArrayOf(KRS_TEXT("S"), 40), ArrayOf(32786, 32782), undefined);
    InputDefineVerb(2, KRS_TEXT("left"), ArrayOf(KRS_TEXT("A"), 37), ArrayOf(-32785, 32783), undefined);
    InputDefineVerb(3, KRS_TEXT("right"), ArrayOf(KRS_TEXT("D"), 39), ArrayOf(32785, 32784), undefined);
    InputDefineVerb(4, KRS_TEXT("use"), ArrayOf(88, 13), ArrayOf(32771, undefined), undefined);
    InputDefineVerb(5, KRS_TEXT("cancel"), ArrayOf(27, undefined), ArrayOf(32770, undefined), undefined);
    InputDefineVerb(6, KRS_TEXT("jump"), ArrayOf(32, 90), ArrayOf(32769, undefined), undefined);
    InputDefineVerb(8, KRS_TEXT("pause"), ArrayOf(27, undefined), ArrayOf(32778, undefined), undefined);
    InputDefineVerb(7, KRS_TEXT("zorp"), ArrayOf(undefined, undefined), ArrayOf(32772, undefined), undefined);
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputConfigVerbs) { KRS_BIND(__InputConfigVerbs); }

} // namespace game
