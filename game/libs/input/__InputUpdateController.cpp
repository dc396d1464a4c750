// __InputUpdateController: the library's controller object. Its Begin Step runs
// the frame's collection pass, its Game End the library's restart; the frame
// watchdog makes it and keeps it alive.
#include "libs/input/input.h"

namespace game {
using namespace krs;

KRS_PERSISTENT_OBJECT(__InputUpdateController)

KRS_EVENT(__InputUpdateController, Step, 1)
{
    KRS_LINE(1);
    __InputCollect();
}

KRS_EVENT(__InputUpdateController, Other, 3)
{
    KRS_LINE(1);
    __InputRestart();
}

} // namespace game
