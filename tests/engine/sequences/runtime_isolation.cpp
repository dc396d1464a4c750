// Every test of this executable starts from the same script runtime state.
#include "support/script_isolation.h"
