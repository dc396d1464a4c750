// __InputInitializeSteam: makes the Steam fields of the system state (the first
// ten), reached through __InputSystem during its build. Stand-in: answers as a
// machine without Steam (no Steam Input, Big Picture, Steam Deck or WINE).
#include "libs/input/input.h"

namespace game {
using namespace krs;
namespace KRS_FILE {
KRS_VARS(__usingSteam, __usingSteamworks, __usingBigPicture, __onSteamDeck, __onWINE, __steamHandlesArray,
         __steamSwitchLabels, __steamTypeToInputTypeMap, __steamTypeToDescriptionMap, __steamInputTypeIgnoreMap)
KRS_BUILTINS(ds_map_create)
} // namespace KRS_FILE

KRS_FUNCTION(__InputInitializeSteam)
{
    KRS_LINE(3);
    const Value system = __InputSystem();
    KRS_WITH(system)
    {
        self[var::__usingSteam] = false;
        self[var::__usingSteamworks] = false;
        self[var::__usingBigPicture] = false;
        self[var::__onSteamDeck] = false;
        self[var::__onWINE] = false;
        self[var::__steamHandlesArray] = ArrayOf();
        self[var::__steamSwitchLabels] = false;
        self[var::__steamTypeToInputTypeMap] = ds_map_create();
        self[var::__steamTypeToDescriptionMap] = ds_map_create();
        self[var::__steamInputTypeIgnoreMap] = ds_map_create();
    }
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputInitializeSteam) { KRS_BIND(__InputInitializeSteam); }

} // namespace game
