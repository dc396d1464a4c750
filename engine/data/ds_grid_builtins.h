// The ds_grid builtins, the direct grid entries of compiled scripts and the switch between
// the guarded and unguarded natives of ds_grid_get and ds_grid_set.
//
// No grid builtin takes "DsMutex". A cell is never read or written outside the grid, in
// either form; the unguarded forms only drop the warnings.
#pragma once

#include <cstdint>

#include "script/value.h"

// Registers the grid builtins (guarded forms) and the grid destroy function.
void DsGrid_AddFunctions();

// Follows the argument-checking setting: guarded natives when on, unguarded when off.
void DS_GridSwitch(bool checking);

void DS_GridCreate(RValue* result, int32_t width, int32_t height);
void DS_GridGet(RValue* result, int32_t grid, int32_t x, int32_t y);
void DS_GridSet(int32_t grid, int32_t x, int32_t y, RValue* value);
