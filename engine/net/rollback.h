// Rollback's builtin variables.
#pragma once

#include <cstdint>

#include "script/rollback_state.h"

// Registers the read-only rollback builtin variables.
void Rollback_AddVariables();
