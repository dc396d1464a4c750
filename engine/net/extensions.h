// Native extensions: the packages of the game data ("EXTN" chunk), the loading
// of their libraries and the binding of their functions, the calls, and the
// initialisation, finalisation and option queries.
//
// Libraries are looked for beside the game first, then under the name itself,
// with the ".so" forms of the usual name patterns; modules built into the
// runtime stand in for a library when registered under its file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RValue;
class CInstance;

struct CExtensionFunction {
    std::string name;
    std::string externalName;
    int32_t callingConvention = 0; // 12 the C convention
    int32_t id = -1;
    int32_t argumentCount = -1;
    int32_t argumentKinds[16] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}; // 1 a string
    int32_t resultKind = 2;                                                       // 1 a string
    struct CExtensionPackage* package = nullptr;
};

struct CExtensionFile {
    std::string fileName;
    int32_t kind = 0; // 5: bound, never called
    std::string initFunction;
    std::string finalFunction;
    std::vector<CExtensionFunction> functions;
};

struct CExtensionOption {
    std::string name;
    std::string value; // base64
    int32_t type = 0;  // 0 bool, 1 number, 2 string
};

struct CExtensionPackage {
    std::string name;
    std::string version;
    std::string internalName; // "DravinGames": the libraries are not loaded
    std::string fourthText;
    std::vector<CExtensionFile> files;
    std::vector<CExtensionOption> options;
    const CExtensionFunction* FindFunction(const char* name) const;
    const CExtensionOption* FindOption(const char* name) const;
};

// One bound native function.
struct DLL_RFunction {
    std::string path;
    void* module = nullptr; // null once freed
    std::string name;
    void* function = nullptr;
    int32_t callKind = 0; // 0 plain name, 1 "_%s@%d", 2 builtin shape
    int32_t argumentCount = 0;
    int32_t stringArgs[17] = {};
    int32_t stringResult = 0;
};

// ---- set-up by the host ----
// "-ext" (calls of kinds 0 and 1 do nothing and give 0) and live-wallpaper mode (nothing loads).
void Extension_SetRunFlags(bool noCalls, bool liveWallpaper);
// Finds a file beside the game: true with its path. Null: none is looked for.
void Extension_SetBundleResolver(bool (*resolve)(const char* name, std::string* path));
// The table handed to a library's DVExtensionInitialise, and its size.
void Extension_SetRunnerInterface(const void* table, size_t size);
// The temporary self of the initialisation and finalisation calls.
void Extension_SetTempInstanceHooks(CInstance* (*make)(), void (*destroy)(CInstance*));
// The four callbacks a "RegisterCallbacks" function receives.
void Extension_SetRegisterCallbacks(void* postMapEvent, void* createDsMap, void* addNumber, void* addString);

// ---- the package model ----
// Builds the package table from the chunk (replacing any before), then binds the libraries.
bool Extension_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* base);
int32_t Extension_PackageCount();
CExtensionPackage* Extension_GetPackage(int32_t index); // null for an empty slot or a bad index
int32_t Extension_FindPackage(const char* name);
// Forgets every package and bound function (libraries stay loaded).
void Extension_Reset();
// At shut-down: forgets everything and closes every library opened.
void Extension_Shutdown();

// ---- loading and binding ----
void Extension_BindDLLFunctions();
void* Extension_LoadDLL(const char* name, std::string* path);
int32_t Extension_DefineDLLFunction(void* module, const char* path, const char* name, int32_t callKind,
                                    int32_t argumentCount, const int32_t* stringFlags, int32_t stringResult);
int32_t Extension_DefineExternal(const char* library, const char* name, int32_t callKind, int32_t argumentCount,
                                 const int32_t* stringFlags, int32_t stringResult);
void Extension_FreeExternal(const char* library);
DLL_RFunction* Extension_GetDLLFunction(int32_t id);
// The pre-graphics hook of "options.ini": the first file of the '|'-separated list found
// beside the game gets its function called with the argument text.
void Extension_RunPreGraphicsInit(const char* fileList, const char* function, const char* argument);
// The inspection text of a library that did not load ("" when nothing looks wrong).
std::string Extension_InspectDLL(const char* path);

// ---- calls ----
void Extension_CallDLL(CInstance* self, CInstance* other, int32_t dllFunction, int32_t argc, RValue* args,
                       RValue* result);

// ---- initialisation, finalisation, queries ----
bool Extension_Initialize();
bool Extension_Finalize();
void Extension_GetVersion(int32_t package, RValue* result);
void Extension_GetOptionCount(int32_t package, RValue* result);
void Extension_GetOptionNames(int32_t package, RValue* result);
void Extension_GetOptions(int32_t package, RValue* result);
void Extension_GetOptionValue(int32_t package, const char* option, RValue* result);
// The option's value converted by its type (undefined for an unknown type).
void Extension_OptionValue(const CExtensionOption& option, RValue* result);
