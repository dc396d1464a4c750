// Native extension functions as the script runtime sees them: each declared
// function has an id; compiled code calls it as function id 500000 + id.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

struct ExtensionFunction {
    const char* name;
    int32_t kind;        // 0 native library function, 2 a script file's function: the game script of its name;
                         // 5 or -1 never called
    int32_t dllFunction; // the library function's number
    const char* externalName = nullptr; // the name inside the library; found as well as the name
};

// Installs the declared functions in id order (the table is not copied).
void Extension_SetFunctionTable(const ExtensionFunction* functions, int32_t count);
int32_t Extension_FunctionCount();
// Id of the first function whose external name or name equals the text, or -1.
int32_t Extension_FindFunction(const char* name);
// Name of the function with that id, or null.
const char* Extension_GetFunctionName(int32_t id);

// Calling extension functions. Native library functions go through a bridge
// that the platform's extension loader installs; with none installed nothing
// is called.
using ExtensionDLLBridge = void (*)(CInstance* self, CInstance* other, int32_t dllFunction, int32_t argc, RValue* args,
                                    RValue* result);
void Extension_SetDLLBridge(ExtensionDLLBridge bridge);
// False, with nothing called, for an index outside the table or an unsupported kind.
bool Extension_CallFunction(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args,
                            RValue* result);
void Extension_CallDLLFunction(CInstance* self, CInstance* other, int32_t dllFunction, int32_t argc, RValue* args,
                               RValue* result);
// Subtracts 500000 from the id and calls Extension_CallFunction.
void Extension_CallFunctionFromScriptId(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                                        RValue* result);
// The kind and library function number of an extension function; false when
// the index is outside the table.
bool Extension_GetFunctionKind(int32_t index, int32_t* kind, int32_t* dllFunction);
