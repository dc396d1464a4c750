// Sequences, sequence instances and their tables as the layers and builtins use them; the
// whole object model is in sequence_objects.h.
#pragma once

#include "sequences/sequence_objects.h"
