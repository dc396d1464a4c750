// The sequence and animation-curve lookups behind the asset builtins (by index and by name).
#pragma once

#include "sequences/sequence_objects.h"
