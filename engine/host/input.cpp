#include "host/input.h"

// There is no input state yet.
void IO_Clear() {}
