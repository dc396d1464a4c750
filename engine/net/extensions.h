// Native extension functions as the script runtime sees them: each declared
// function has an id; compiled code calls it as function id 500000 + id.
#pragma once

#include <cstdint>

struct ExtensionFunction {
  const char* name;
  int32_t kind;        // 0 native library function, 2 script function
  int32_t dllFunction; // the library function's number
};

// Installs the declared functions in id order (the table is not copied).
void Extension_SetFunctionTable(const ExtensionFunction* functions, int32_t count);
int32_t Extension_FunctionCount();
// Id of the first function whose name equals the text, or -1.
int32_t Extension_FindFunction(const char* name);
// Name of the function with that id, or null.
const char* Extension_GetFunctionName(int32_t id);
