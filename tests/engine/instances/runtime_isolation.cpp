// Every test of this executable starts from the same script runtime state: a
// suite that registers builtins (physics) no longer leaves them to the next.
#include "support/script_isolation.h"
