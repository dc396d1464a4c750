// __InputClassPlugIn: the record of one plug-in. __Initialize traces the
// plug-in's version line and runs its set-up once.
#include "libs/input/input.h"

namespace game {
using namespace krs;
KRS_SCRIPTS(__InputClassPlugIn___Initialize)
namespace KRS_FILE {
KRS_VARS(__alias, __author, __version, __targetInputVersion, __initCallback, __Initialize)
} // namespace KRS_FILE

KRS_CONSTRUCTOR(__InputClassPlugIn, alias, author, version, targetInputVersion, initCallback)
{
    KRS_LINE(1);
    if (input::StaticUnset(var::__Initialize))
        statics[var::__Initialize] = MethodOf(__InputClassPlugIn___Initialize, nullptr);
    KRS_LINE(3);
    self[var::__alias] = alias;
    self[var::__author] = author;
    self[var::__version] = version;
    self[var::__targetInputVersion] = targetInputVersion;
    self[var::__initCallback] = initCallback;
    return undefined;
}

KRS_FUNCTION(__InputClassPlugIn___Initialize)
{
    KRS_LINE(12);
    __InputTrace(KRS_TEXT("Using plug-in version "), self[var::__version], KRS_TEXT(" for Input version "),
                 self[var::__targetInputVersion], KRS_TEXT(": "), self[var::__author], KRS_TEXT("'s "),
                 self[var::__alias]);
    KRS_LINE(15);
    Call(self[var::__initCallback].Get());
    return undefined;
}

KRS_GLOBAL_SCRIPT(__InputClassPlugIn) { KRS_BIND_CONSTRUCTOR(__InputClassPlugIn); }

} // namespace game
