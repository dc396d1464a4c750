// The resource builtin table: asset lookups and the script builtins, in the
// order that fixes their ids.
#pragma once

void Resource_RegisterBuiltins();
