#include "net/extensions.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

#include "net/network.h"
#include "platform/console.h"
#include "platform/dynamic_library.h"
#include "script/args.h"
#include "script/calls.h"
#include "script/checksum.h"
#include "script/chunk_reader.h"
#include "script/errors.h"
#include "script/extensions.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/random.h"
#include "script/script.h"
#include "script/string.h"
#include "script/value.h"

namespace {

// ---- process-wide state ----

bool g_NoCalls = false;
bool g_LiveWallpaper = false;
bool (*g_ResolveBundle)(const char*, std::string*) = nullptr;
const void* g_RunnerInterface = nullptr;
size_t g_RunnerInterfaceSize = 0;
CInstance* (*g_MakeTemp)() = nullptr;
void (*g_DestroyTemp)(CInstance*) = nullptr;
void* g_RegisterCallbacks[4] = {};

std::vector<CExtensionPackage*> g_Packages; // null for an empty slot
std::vector<DLL_RFunction*> g_DLLFunctions;
// Per extension function id: the script runtime's view (name, call kind, DLL function id).
std::vector<ExtensionFunction> g_ById;
std::vector<std::string> g_ByIdNames;
std::vector<std::string> g_ByIdExternal;

std::string g_LastInspectedPath;
std::string g_LastInspection;

constexpr const char kEngineMaker[] = "DravinGames";

// The builtin shape: void name(RValue&, CInstance*, CInstance*, int, RValue*).
using BuiltinShape = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

void SecondConsole(const char* format, ...) KELVRIN_PRINTF(1, 2);
void SecondConsole(const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_OutputConsole->Output("%s", text);
}

// ---- chunk reading ----

// Reads a u32 at a file offset; false when it lies outside the file.
bool FileU32(uint32_t offset, uint32_t* out)
{
    if (!GameData_InFile(offset, 4)) return false;
    *out = LoadU32(GameData_Base() + offset);
    return true;
}

std::string FileText(uint32_t offset)
{
    const char* text = offset ? GameData_String(offset) : nullptr;
    return text ? text : "";
}

// A list of record offsets at a file offset: count then the offsets.
bool ReadOffsetList(uint32_t at, std::vector<uint32_t>* out)
{
    out->clear();
    if (at == 0) return true;
    uint32_t count = 0;
    if (!FileU32(at, &count)) return false;
    if (!GameData_InFile(uint64_t(at) + 4, uint64_t(count) * 4)) return false;
    out->resize(count);
    for (uint32_t i = 0; i < count; ++i) FileU32(at + 4 + 4 * i, &(*out)[i]);
    return true;
}

bool ReadFunction(uint32_t at, CExtensionFunction* f)
{
    uint32_t name = 0, id = 0, convention = 0, result = 0, external = 0, count = 0;
    if (!FileU32(at, &name) || !FileU32(at + 4, &id) || !FileU32(at + 8, &convention) || !FileU32(at + 12, &result) ||
        !FileU32(at + 16, &external) || !FileU32(at + 20, &count))
        return false;
    f->name = FileText(name);
    f->id = int32_t(id);
    f->callingConvention = int32_t(convention);
    f->resultKind = int32_t(result);
    f->externalName = FileText(external);
    f->argumentCount = int32_t(count);
    // The count is kept as written; only the first 16 kinds are stored.
    if (!GameData_InFile(uint64_t(at) + 24, uint64_t(count) * 4)) return false;
    for (uint32_t i = 0; i < count && i < 16; ++i) {
        uint32_t kind = 0;
        FileU32(at + 24 + 4 * i, &kind);
        f->argumentKinds[i] = int32_t(kind);
    }
    return true;
}

bool ReadFile(uint32_t at, CExtensionFile* file)
{
    uint32_t name = 0, final = 0, init = 0, kind = 0;
    if (!FileU32(at, &name) || !FileU32(at + 4, &final) || !FileU32(at + 8, &init) || !FileU32(at + 12, &kind))
        return false;
    file->fileName = FileText(name);
    file->finalFunction = FileText(final);
    file->initFunction = FileText(init);
    file->kind = int32_t(kind);
    std::vector<uint32_t> functions;
    if (!ReadOffsetList(at + 16, &functions)) return false;
    file->functions.resize(functions.size());
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i] && !ReadFunction(functions[i], &file->functions[i])) return false;
    return true;
}

bool ReadPackage(uint32_t at, CExtensionPackage* package)
{
    uint32_t internal = 0, name = 0, version = 0, fourth = 0, files = 0, options = 0;
    if (!FileU32(at, &internal) || !FileU32(at + 4, &name) || !FileU32(at + 8, &version) ||
        !FileU32(at + 12, &fourth) || !FileU32(at + 16, &files) || !FileU32(at + 20, &options))
        return false;
    if (internal) package->internalName = FileText(internal);
    package->name = FileText(name);
    package->version = FileText(version);
    package->fourthText = FileText(fourth);
    std::vector<uint32_t> list;
    if (!ReadOffsetList(files, &list)) return false;
    package->files.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && !ReadFile(list[i], &package->files[i])) return false;
    if (!ReadOffsetList(options, &list)) return false;
    package->options.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i]) continue;
        uint32_t oname = 0, value = 0, type = 0;
        if (!FileU32(list[i], &oname) || !FileU32(list[i] + 4, &value) || !FileU32(list[i] + 8, &type)) return false;
        package->options[i] = {FileText(oname), FileText(value), int32_t(type)};
    }
    return true;
}

bool ReadEXTN(uint8_t* payload, uint32_t length, uint8_t* base) { return Extension_LoadChunk(payload, length, base); }

ChunkReaderRegistrar g_ExtnReader(ChunkTag("EXTN"), ChunkPass::First, ReadEXTN);

// ---- library loading ----

// Beside the game, else the name itself. The save area is never searched: a
// script can write there (downloads), and a library must not come from there.
std::string ResolveLibraryPath(const char* name)
{
    std::string path;
    if (g_ResolveBundle && g_ResolveBundle(name, &path)) return path;
    return name;
}

// Every library opened, by resolved path; closed at shut-down or by Extension_FreeExternal.
std::map<std::string, void*> g_OpenModules;

void* OpenResolved(const std::string& path, int* code, std::string* text)
{
    if (auto it = g_OpenModules.find(path); it != g_OpenModules.end()) return it->second;
    void* module = DynamicLibrary_Open(path.c_str(), code, text);
    if (module) g_OpenModules[path] = module;
    return module;
}

const char* ElfMachineName(uint32_t machine)
{
    switch (machine) {
    case 3: return "x86/I386";
    case 40: return "ARM";
    case 62: return "x64/AMD64";
    case 183: return "ARM64";
    case 243: return "RISCV";
    default: return "Unknown";
    }
}

const char* PeMachineName(uint32_t machine)
{
    static const std::pair<uint32_t, const char*> kNames[] = {
        {0x1, "TARGET_HOST"}, {0x14C, "x86/I386"},   {0x162, "R3000"},     {0x166, "R4000"},   {0x168, "R10000"},
        {0x169, "WCEMIPSV2"}, {0x184, "ALPHA"},      {0x1A2, "SH3"},       {0x1A3, "SH3DSP"},  {0x1A4, "SH3E"},
        {0x1A6, "SH4"},       {0x1A8, "SH5"},        {0x1C0, "ARM"},       {0x1C2, "THUMB"},   {0x1C4, "ARMNT"},
        {0x1D3, "AM33"},      {0x1F0, "POWERPC"},    {0x1F1, "POWERPCFP"}, {0x200, "IA64"},    {0x266, "MIPS16"},
        {0x284, "ALPHA64"},   {0x366, "MIPSFPU"},    {0x466, "MIPSFPU16"}, {0x520, "TRICORE"}, {0xCEF, "CEF"},
        {0xEBC, "EBC"},       {0x8664, "x64/AMD64"}, {0x9041, "M32R"},     {0xAA64, "ARM64"},  {0xC0EE, "CEE"}};
    for (const auto& [value, name] : kNames)
        if (value == machine) return name;
    return "Unknown";
}

#if defined(__aarch64__)
constexpr uint32_t kOwnElfMachine = 183;
constexpr uint32_t kOwnPeMachine = 0xAA64;
#else
constexpr uint32_t kOwnElfMachine = 62;
constexpr uint32_t kOwnPeMachine = 0x8664;
#endif

void PrintLoadFailure(const std::string& path, int code, const std::string& loaderText)
{
    std::string message = loaderText;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    if (message.empty()) message = "?";
    std::string inspection;
    if (path == g_LastInspectedPath) {
        inspection = g_LastInspection;
    } else {
        inspection = Extension_InspectDLL(path.c_str());
        g_LastInspectedPath = path;
        g_LastInspection = inspection;
    }
    SecondConsole("LoadLibraryW(\"%s\") failed with error code %d (\"%s\")%s%s\n", path.c_str(), code, message.c_str(),
                  inspection.empty() ? "" : ". ", inspection.c_str());
}

// ---- binding ----

int32_t ArgumentBytes(int32_t count, const int32_t* flags)
{
    int32_t bytes = 0;
    for (int32_t i = 0; i < count && i < 17; ++i) bytes += flags && flags[i] == 1 ? 4 : 8;
    return bytes;
}

// The library's own export names of the two decorated forms: the Windows one
// (built-in modules use it) and this platform's C++ one.
std::string BuiltinShapeName(const char* name)
{
    char text[1100];
    std::snprintf(text, sizeof text, "?%s@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z", name);
    return text;
}

std::string BuiltinShapeItaniumName(const char* name)
{
    return "_Z" + std::to_string(std::strlen(name)) + name + "R6RValueP9CInstanceS2_iPS_";
}

void* FindExport(void* module, const char* name, int32_t argumentCount, const int32_t* flags, int32_t* kind)
{
    if (void* f = DynamicLibrary_Symbol(module, name)) {
        *kind = 0;
        return f;
    }
    char decorated[1100];
    std::snprintf(decorated, sizeof decorated, "_%s@%d", name, ArgumentBytes(argumentCount, flags));
    if (void* f = DynamicLibrary_Symbol(module, decorated)) {
        *kind = 1;
        return f;
    }
    void* f = DynamicLibrary_Symbol(module, BuiltinShapeName(name).c_str());
    if (!f) f = DynamicLibrary_Symbol(module, BuiltinShapeItaniumName(name).c_str());
    if (f) {
        *kind = 2;
        return f;
    }
    return nullptr;
}

using RegisterCallbacksShape = void (*)(void*, void*, void*, void*);

// The initialiser of a library, under its three Windows forms, then this platform's one.
void CallInitialiser(void* module, const std::string& path)
{
    static const char* const kNames[] = {"?DVExtensionInitialise@@YAXPEBUDVRunnerInterface@@_K@Z",
                                         "?DVExtensionInitialise@@YA_NPEBUDVRunnerInterface@@_K@Z",
                                         "?DVExtensionInitialise@@YANPEBUDVRunnerInterface@@_K@Z",
                                         "_Z21DVExtensionInitialisePK17DVRunnerInterfacey"};
    for (const char* name : kNames) {
        const int32_t id = Extension_DefineDLLFunction(module, path.c_str(), name, 0, 0, nullptr, 0);
        if (id < 0) continue;
        // The result (none, bool or double) is not used; passing it through an int return reads nothing.
        auto initialise =
            reinterpret_cast<void (*)(const void*, unsigned long long)>(g_DLLFunctions[size_t(id)]->function);
        initialise(g_RunnerInterface, g_RunnerInterfaceSize);
        return;
    }
}

void InstallScriptTable()
{
    for (size_t i = 0; i < g_ById.size(); ++i) {
        g_ById[i].name = g_ByIdNames[i].c_str();
        g_ById[i].externalName = g_ByIdExternal[i].empty() ? nullptr : g_ByIdExternal[i].c_str();
    }
    Extension_SetFunctionTable(g_ById.data(), int32_t(g_ById.size()));
    Extension_SetDLLBridge(Extension_CallDLL);
}

// ---- calls ----

// Numbers: real, int32, int64, bool and reference; anything else 0.
double ArgumentAsNumber(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL: return value->real;
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: return Arg_GetReal(value, 0);
    default: return 0.0;
    }
}

const char* ArgumentAsPointer(const RValue* value)
{
    if (value->kind == VALUE_PTR) return static_cast<const char*>(value->ptr);
    if (value->Kind() == VALUE_STRING) return RValue_StringText(value);
    return nullptr;
}

// One cast per call key: each of up to 4 arguments a double or a text pointer.
template <class R, class... Done>
R CallMixed(void* f, int32_t count, const int32_t* flags, const double* numbers, const char* const* texts, Done... done)
{
    constexpr int32_t index = int32_t(sizeof...(Done));
    if constexpr (index >= 4) {
        return reinterpret_cast<R (*)(Done...)>(f)(done...);
    } else {
        if (index == count) return reinterpret_cast<R (*)(Done...)>(f)(done...);
        if (flags[index] == 1) return CallMixed<R>(f, count, flags, numbers, texts, done..., texts[index]);
        return CallMixed<R>(f, count, flags, numbers, texts, done..., numbers[index]);
    }
}

template <size_t> using NumberArg = double;

template <class R, size_t... I> R CallNumbersN(void* f, const double* n, std::index_sequence<I...>)
{
    return reinterpret_cast<R (*)(NumberArg<I>...)>(f)(n[I]...);
}

template <class R> bool CallNumbers(void* f, int32_t count, const double* n, R* out)
{
    switch (count) {
    case 5: *out = CallNumbersN<R>(f, n, std::make_index_sequence<5>{}); return true;
    case 6: *out = CallNumbersN<R>(f, n, std::make_index_sequence<6>{}); return true;
    case 7: *out = CallNumbersN<R>(f, n, std::make_index_sequence<7>{}); return true;
    case 8: *out = CallNumbersN<R>(f, n, std::make_index_sequence<8>{}); return true;
    case 9: *out = CallNumbersN<R>(f, n, std::make_index_sequence<9>{}); return true;
    case 10: *out = CallNumbersN<R>(f, n, std::make_index_sequence<10>{}); return true;
    case 11: *out = CallNumbersN<R>(f, n, std::make_index_sequence<11>{}); return true;
    case 12: *out = CallNumbersN<R>(f, n, std::make_index_sequence<12>{}); return true;
    case 13: *out = CallNumbersN<R>(f, n, std::make_index_sequence<13>{}); return true;
    case 14: *out = CallNumbersN<R>(f, n, std::make_index_sequence<14>{}); return true;
    case 15: *out = CallNumbersN<R>(f, n, std::make_index_sequence<15>{}); return true;
    case 16: *out = CallNumbersN<R>(f, n, std::make_index_sequence<16>{}); return true;
    default: return false;
    }
}

void StoreResult(RValue* result, bool stringResult, double number, const char* text)
{
    if (!stringResult) {
        RValue_AssignReal(result, number);
        return;
    }
    RValue_FreeIfOwned(result);
    // A null text reads as the empty string.
    RValue_InitStringCopy(result, text ? text : "");
}

// ---- initialisation ----

void OptionDecoded(const CExtensionOption& option, std::vector<uint8_t>* block)
{
    block->assign(option.value.size() * 3 / 4 + 4, 0);
    Base64_Decode(option.value.c_str(), int(block->size() - 1), block->data(), true);
}

bool RunFileFunction(CExtensionPackage* package, const std::string& name, bool init)
{
    CInstance* temp = g_MakeTemp ? g_MakeTemp() : nullptr;
    bool ok = true;
    const int32_t script = Script_FindByName(name.c_str());
    if (script >= FUNCTION_ID_SCRIPT_BASE) {
        RValue result;
        RValue_InitUndefined(&result);
        const bool ran = Function_ExecuteById(script, temp, temp, 0, &result, nullptr);
        RValue_FreeIfOwned(&result);
        if (!ran) ok = false;
    } else if (const CExtensionFunction* f = package->FindFunction(name.c_str())) {
        if (f->id >= 0 && size_t(f->id) < g_ById.size() && g_ById[size_t(f->id)].kind == 0) {
            RValue result;
            RValue_InitUndefined(&result);
            Extension_CallDLLFunction(temp, temp, g_ById[size_t(f->id)].dllFunction, 0, nullptr, &result);
            RValue_FreeIfOwned(&result);
        }
    } else {
        char text[1024];
        std::snprintf(text, sizeof text,
                      init ? "Could not locate initialization function %s"
                           : "Could not locate finalization function %s",
                      name.c_str());
        if (temp && g_DestroyTemp) g_DestroyTemp(temp);
        Code_RaiseErrorText(text);
        return false;
    }
    if (temp && g_DestroyTemp) g_DestroyTemp(temp);
    return ok;
}

bool RunFileFunctions(bool init)
{
    for (CExtensionPackage* package : g_Packages) {
        if (!package) continue;
        for (const CExtensionFile& file : package->files) {
            const std::string& name = init ? file.initFunction : file.finalFunction;
            if (name.empty()) continue;
            if (!RunFileFunction(package, name, init)) return false;
        }
    }
    return true;
}

void PutMember(RValue* target, const char* name, RValue* value)
{
    GCWriteContextScope context(target->obj);
    RValue_Assign(DVObjectBase_GetOrCreateMemberByName(target->obj, name), value);
    RValue_FreeIfOwned(value);
}

} // namespace

// ---- set-up ----

void Extension_SetRunFlags(bool noCalls, bool liveWallpaper)
{
    g_NoCalls = noCalls;
    g_LiveWallpaper = liveWallpaper;
}

void Extension_SetBundleResolver(bool (*resolve)(const char*, std::string*)) { g_ResolveBundle = resolve; }

void Extension_SetRunnerInterface(const void* table, size_t size)
{
    g_RunnerInterface = table;
    g_RunnerInterfaceSize = size;
}

void Extension_SetTempInstanceHooks(CInstance* (*make)(), void (*destroy)(CInstance*))
{
    g_MakeTemp = make;
    g_DestroyTemp = destroy;
}

void Extension_SetRegisterCallbacks(void* postMapEvent, void* createDsMap, void* addNumber, void* addString)
{
    g_RegisterCallbacks[0] = postMapEvent;
    g_RegisterCallbacks[1] = createDsMap;
    g_RegisterCallbacks[2] = addNumber;
    g_RegisterCallbacks[3] = addString;
}

// ---- model ----

const CExtensionFunction* CExtensionPackage::FindFunction(const char* text) const
{
    for (const CExtensionFile& file : files)
        for (const CExtensionFunction& f : file.functions)
            if (f.externalName == text || f.name == text) return &f;
    return nullptr;
}

const CExtensionOption* CExtensionPackage::FindOption(const char* text) const
{
    for (const CExtensionOption& option : options)
        if (option.name == text) return &option;
    return nullptr;
}

void Extension_Reset()
{
    for (CExtensionPackage* p : g_Packages) delete p;
    g_Packages.clear();
    for (DLL_RFunction* f : g_DLLFunctions) delete f;
    g_DLLFunctions.clear();
    g_ById.clear();
    g_ByIdNames.clear();
    g_ByIdExternal.clear();
    Extension_SetFunctionTable(nullptr, 0);
    g_LastInspectedPath.clear();
    g_LastInspection.clear();
}

void Extension_Shutdown()
{
    Extension_Reset();
    for (auto& [path, module] : g_OpenModules) DynamicLibrary_Close(module);
    g_OpenModules.clear();
}

bool Extension_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    Extension_Reset();
    ChunkCursor cursor(payload, length);
    const uint32_t count = cursor.U32();
    if (!cursor.Has(count, 4)) return false;
    g_Packages.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = cursor.U32();
        if (at == 0) continue;
        auto* package = new CExtensionPackage;
        char temp[16];
        std::snprintf(temp, sizeof temp, "temp%d", int(Random_Mod(999)));
        package->internalName = temp;
        g_Packages[i] = package;
        if (!ReadPackage(at, package)) {
            GameData_RefuseChunk("extension package %u lies outside the file", i);
            return false;
        }
    }
    Extension_BindDLLFunctions();
    return false;
}

int32_t Extension_PackageCount() { return int32_t(g_Packages.size()); }

CExtensionPackage* Extension_GetPackage(int32_t index)
{
    return index >= 0 && size_t(index) < g_Packages.size() ? g_Packages[size_t(index)] : nullptr;
}

int32_t Extension_FindPackage(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_Packages.size(); ++i)
        if (g_Packages[i] && g_Packages[i]->name == name) return int32_t(i);
    return -1;
}

// ---- loading and binding ----

void Extension_BindDLLFunctions()
{
    int32_t largest = -1;
    for (CExtensionPackage* p : g_Packages) {
        if (!p || p->internalName == kEngineMaker) continue;
        for (const CExtensionFile& file : p->files)
            for (const CExtensionFunction& f : file.functions)
                if (f.id > largest) largest = f.id;
    }
    g_ById.assign(size_t(largest + 1), ExtensionFunction{nullptr, -1, -1});
    g_ByIdNames.assign(size_t(largest + 1), std::string());
    g_ByIdExternal.assign(size_t(largest + 1), std::string());
    for (CExtensionPackage* p : g_Packages) {
        if (!p || p->internalName == kEngineMaker) continue;
        for (CExtensionFile& file : p->files) {
            for (CExtensionFunction& f : file.functions) {
                if (f.id < 0 || size_t(f.id) >= g_ById.size() || !g_ByIdNames[size_t(f.id)].empty()) continue;
                g_ByIdNames[size_t(f.id)] = f.name;
                g_ByIdExternal[size_t(f.id)] = f.externalName;
            }
            const size_t dot = file.fileName.rfind('.');
            if (dot == std::string::npos || file.fileName.compare(dot + 1, 3, "krs") == 0) continue;
            std::string path;
            void* module = Extension_LoadDLL(file.fileName.c_str(), &path);
            for (CExtensionFunction& f : file.functions) {
                f.package = p;
                int32_t flags[17] = {};
                for (int32_t i = 0; i < 16; ++i) flags[i] = f.argumentKinds[i] == 1 ? 1 : 0;
                const int32_t dll = Extension_DefineDLLFunction(module, path.c_str(), f.externalName.c_str(),
                                                                f.callingConvention == 12 ? 0 : 1, f.argumentCount,
                                                                flags, f.resultKind == 1 ? 1 : 0);
                if (f.id < 0 || size_t(f.id) >= g_ById.size()) continue;
                g_ById[size_t(f.id)].dllFunction = dll;
                g_ById[size_t(f.id)].kind = file.kind == 5 ? 5 : 0;
            }
            if (module) CallInitialiser(module, path);
        }
    }
    InstallScriptTable();
}

void* Extension_LoadDLL(const char* name, std::string* pathOut)
{
    if (pathOut) pathOut->clear();
    if (!name) return nullptr;
    if (g_LiveWallpaper) {
        SecondConsole("Unable to load DLL %s in Live Wallpaper\n", name);
        return nullptr;
    }
    const std::string path = ResolveLibraryPath(name);
    if (pathOut) *pathOut = path;
    int code = 0;
    std::string text;
    if (void* module = OpenResolved(path, &code, &text)) return module;
    const std::string stem(name);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos) {
        const std::string base = stem.substr(0, dot);
        static const char* const kPatterns[] = {"lib%s.so",     "%s_x64.so",   "lib%s_x64.so",  "%s_arm.so",
                                                "lib%s_arm.so", "%s_arm64.so", "lib%s_arm64.so"};
        for (const char* pattern : kPatterns) {
            char candidate[1024];
            std::snprintf(candidate, sizeof candidate, pattern, base.c_str());
            int otherCode = 0;
            std::string otherText;
            if (void* module = OpenResolved(ResolveLibraryPath(candidate), &otherCode, &otherText)) return module;
        }
    }
    PrintLoadFailure(path, code, text);
    return nullptr;
}

int32_t Extension_DefineDLLFunction(void* module, const char* path, const char* name, int32_t callKind,
                                    int32_t argumentCount, const int32_t* stringFlags, int32_t stringResult)
{
    if (!module || !name) return -1;
    (void)callKind;
    int32_t id = -1;
    for (size_t i = 0; i < g_DLLFunctions.size(); ++i)
        if (g_DLLFunctions[i]->path == path && g_DLLFunctions[i]->name == name) id = int32_t(i);
    if (id < 0) {
        int32_t kind = 0;
        void* function = FindExport(module, name, argumentCount, stringFlags, &kind);
        if (kind != 2 || !function) {
            if (argumentCount > 16) {
                g_MainConsole->Output("ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n",
                                      name, argumentCount);
                return -1;
            }
            bool anyString = false;
            for (int32_t i = 0; stringFlags && i < argumentCount && i < 17; ++i) anyString |= stringFlags[i] == 1;
            if (argumentCount > 4 && anyString) {
                g_MainConsole->Output(
                    "ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n", name);
                return -1;
            }
        }
        if (!function) {
            if (!stringFlags) return -1;
            std::string types;
            for (int32_t i = 0; i < argumentCount && i < 17; ++i) {
                if (i) types += ", ";
                types += std::to_string(stringFlags[i]);
            }
            SecondConsole("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", name, path,
                          types.c_str());
            return -1;
        }
        auto* record = new DLL_RFunction;
        record->path = path;
        record->module = module;
        record->name = name;
        record->function = function;
        record->callKind = kind;
        g_DLLFunctions.push_back(record);
        id = int32_t(g_DLLFunctions.size() - 1);
    }
    DLL_RFunction* record = g_DLLFunctions[size_t(id)];
    record->argumentCount = argumentCount > 16 ? 16 : argumentCount;
    for (int32_t i = 0; i < 17; ++i) record->stringArgs[i] = stringFlags ? stringFlags[i] : 0;
    record->stringResult = stringResult;
    if (std::strstr(name, "RegisterCallbacks"))
        reinterpret_cast<RegisterCallbacksShape>(record->function)(g_RegisterCallbacks[0], g_RegisterCallbacks[1],
                                                                   g_RegisterCallbacks[2], g_RegisterCallbacks[3]);
    return id;
}

int32_t Extension_DefineExternal(const char* library, const char* name, int32_t callKind, int32_t argumentCount,
                                 const int32_t* stringFlags, int32_t stringResult)
{
    std::string path;
    void* module = Extension_LoadDLL(library, &path);
    return Extension_DefineDLLFunction(module, library, name, callKind, argumentCount, stringFlags, stringResult);
}

void Extension_FreeExternal(const char* library)
{
    if (!library) return;
    const std::string path = ResolveLibraryPath(library);
    void* freed = nullptr;
    for (DLL_RFunction* f : g_DLLFunctions) {
        if (!f->module || (f->path != path && f->path != library)) continue;
        if (!freed) {
            freed = f->module;
            for (auto it = g_OpenModules.begin(); it != g_OpenModules.end();)
                it = it->second == freed ? g_OpenModules.erase(it) : std::next(it);
            DynamicLibrary_Close(freed);
        }
        if (f->module == freed) f->module = nullptr;
    }
}

namespace {

using PreGraphicsShape = void (*)(const char*);

int32_t CallPreGraphicsInit(const char* file, const char* function, const char* argument)
{
    std::string path;
    void* module = Extension_LoadDLL(file, &path);
    if (!module) return -1;
    const int32_t flags[17] = {1};
    int32_t kind = 0;
    void* entry = FindExport(module, function, 1, flags, &kind);
    if (!entry) {
        SecondConsole("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", function, path.c_str(),
                      "1");
        return -1;
    }
    if (kind == 2) {
        RValue arg, result;
        RValue_InitStringCopy(&arg, argument);
        RValue_InitUndefined(&result);
        reinterpret_cast<BuiltinShape>(entry)(result, nullptr, nullptr, 1, &arg);
        RValue_FreeIfOwned(&arg);
        RValue_FreeIfOwned(&result);
    } else {
        reinterpret_cast<PreGraphicsShape>(entry)(argument);
    }
    return 0;
}

} // namespace

void Extension_RunPreGraphicsInit(const char* fileList, const char* function, const char* argument)
{
    if (!fileList || !function) return;
    const std::string list = fileList;
    size_t at = 0;
    while (at <= list.size()) {
        const size_t bar = list.find('|', at);
        const std::string file = list.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        at = bar == std::string::npos ? list.size() + 1 : bar + 1;
        if (file.empty()) continue;
        // Beside the game only: the save area is not searched for libraries.
        std::string path;
        if (!g_ResolveBundle || !g_ResolveBundle(file.c_str(), &path)) continue;
        CallPreGraphicsInit(file.c_str(), function, argument ? argument : "");
        return;
    }
    g_MainConsole->Output("Failed to initialized extension, tried files: %s.\n", fileList);
}

DLL_RFunction* Extension_GetDLLFunction(int32_t id)
{
    return id >= 0 && size_t(id) < g_DLLFunctions.size() ? g_DLLFunctions[size_t(id)] : nullptr;
}

std::string Extension_InspectDLL(const char* path)
{
    struct stat info {};
    if (stat(path, &info) != 0) return "File doesn't exist.";
    if (S_ISDIR(info.st_mode)) return "Path points to a directory, not a file.";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "Couldn't open the file for inspection.";
    const uint64_t size = uint64_t(info.st_size);
    if (size == 0) return "The file is empty.";
    if (size <= 64) return "The file is too small to be a valid DLL.";
    uint8_t head[64] = {};
    if (!in.read(reinterpret_cast<char*>(head), 64)) return "Couldn't check the PE signature for the file.";
    const auto u16 = [&](int at) { return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8; };
    char text[512];
    if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        // A shared object: its machine is the u16 at 18.
        const uint32_t machine = u16(18);
        if (head[4] != 2) return "The file is a 32-bit ELF object, the game is 64-bit.";
        if (machine == kOwnElfMachine) return "";
        std::snprintf(text, sizeof text, "Machine type mismatch - library is type %u (%s), game is type %u (%s).",
                      machine, ElfMachineName(machine), kOwnElfMachine, ElfMachineName(kOwnElfMachine));
        return text;
    }
    const uint32_t signature = u16(0);
    if (signature != 0x5A4D) {
        std::snprintf(text, sizeof text, "The file is not a valid DLL (expected a 0x5a4d signature, got 0x%04x).",
                      signature);
        std::string out = text;
        const uint32_t next = u16(2);
        if (signature == 0x457F && next == 0x464C)
            out += " Looks like a Mac/Linux binary (ELF).";
        else if (((signature == 0xFACE || signature == 0xFACF) && next == 0xFEED) ||
                 (signature == 0xFECA && next == 0xBEBA))
            out += " Looks like a Mac binary (DyLib).";
        return out;
    }
    const uint32_t offset = LoadU32(head + 60);
    uint8_t pe[6] = {};
    if (uint64_t(offset) + 18 >= size || !in.seekg(offset) || !in.read(reinterpret_cast<char*>(pe), 4)) {
        std::snprintf(text, sizeof text,
                      "The file is not a valid DLL (file size of %lluB is too small to fit a PE header at reported "
                      "offset %u).",
                      static_cast<unsigned long long>(size), offset);
        return text;
    }
    const uint32_t peSignature = LoadU32(pe);
    if (peSignature != 0x00004550) {
        std::snprintf(text, sizeof text,
                      "The file is not a valid DLL (expected PE header at offset %u to start with 0x00004550, got "
                      "0x%08x).",
                      offset, peSignature);
        return text;
    }
    if (!in.read(reinterpret_cast<char*>(pe + 4), 2)) return "Couldn't check the PE signature for the file.";
    const uint32_t machine = uint32_t(pe[4]) | uint32_t(pe[5]) << 8;
    if (machine == kOwnPeMachine) return "";
    const bool known = machine == 0x14C || machine == 0x200 || machine == 0x8664 || machine == 0xAA64;
    std::snprintf(text, sizeof text, "%s mismatch - DLL is type %u (%s), game is type %u (%s).",
                  known ? "Machine type" : "Possible machine type", machine, PeMachineName(machine), kOwnPeMachine,
                  PeMachineName(kOwnPeMachine));
    return text;
}

// ---- calls ----

void Extension_CallDLL(CInstance* self, CInstance* other, int32_t dllFunction, int32_t argc, RValue* args,
                       RValue* result)
{
    RValue_AssignReal(result, 0);
    DLL_RFunction* f = Extension_GetDLLFunction(dllFunction);
    if (!f || !f->module) return;
    if (f->callKind == 2) {
        // The stand-ins read only the arguments they were given.
        reinterpret_cast<BuiltinShape>(f->function)(*result, self, other, argc, args);
        return;
    }
    if (argc != f->argumentCount || argc < 0 || argc > 16) return;
    if (g_NoCalls) return;
    double numbers[16] = {};
    const char* texts[16] = {};
    for (int32_t i = 0; i < argc; ++i) {
        numbers[i] = ArgumentAsNumber(&args[i]);
        texts[i] = ArgumentAsPointer(&args[i]);
    }
    const bool stringResult = f->stringResult == 1;
    if (argc <= 4) {
        if (stringResult)
            StoreResult(result, true, 0, CallMixed<const char*>(f->function, argc, f->stringArgs, numbers, texts));
        else
            StoreResult(result, false, CallMixed<double>(f->function, argc, f->stringArgs, numbers, texts), nullptr);
        return;
    }
    if (stringResult) {
        const char* text = nullptr;
        if (CallNumbers(f->function, argc, numbers, &text)) StoreResult(result, true, 0, text);
    } else {
        double number = 0;
        if (CallNumbers(f->function, argc, numbers, &number)) StoreResult(result, false, number, nullptr);
    }
}

// ---- initialisation, finalisation, queries ----

bool Extension_Initialize() { return RunFileFunctions(true); }

bool Extension_Finalize() { return RunFileFunctions(false); }

void Extension_OptionValue(const CExtensionOption& option, RValue* result)
{
    std::vector<uint8_t> block;
    OptionDecoded(option, &block);
    const char* text = reinterpret_cast<const char*>(block.data());
    RValue_FreeIfOwned(result);
    switch (option.type) {
    case 0: RValue_InitBool(result, std::strcmp(text, "True") == 0); break;
    case 1: RValue_InitReal(result, std::strtod(text, nullptr)); break;
    case 2: RValue_InitStringCopy(result, text); break;
    default: RValue_InitUndefined(result); break;
    }
}

void Extension_GetVersion(int32_t package, RValue* result)
{
    RValue_FreeIfOwned(result);
    if (CExtensionPackage* p = Extension_GetPackage(package))
        RValue_InitStringCopy(result, p->version.c_str());
    else
        RValue_InitUndefined(result);
}

void Extension_GetOptionCount(int32_t package, RValue* result)
{
    RValue_FreeIfOwned(result);
    if (CExtensionPackage* p = Extension_GetPackage(package))
        RValue_InitReal(result, double(p->options.size()));
    else
        RValue_InitUndefined(result);
}

void Extension_GetOptionNames(int32_t package, RValue* result)
{
    RValue_FreeIfOwned(result);
    CExtensionPackage* p = Extension_GetPackage(package);
    if (!p) {
        RValue_InitUndefined(result);
        return;
    }
    std::vector<RValue> names(p->options.size());
    std::vector<RValue*> pointers;
    for (size_t i = 0; i < names.size(); ++i) {
        RValue_InitStringCopy(&names[i], p->options[i].name.c_str());
        pointers.push_back(&names[i]);
    }
    Array_FromValues(result, nullptr, int32_t(names.size()), pointers.data());
    for (RValue& name : names) RValue_FreeIfOwned(&name);
}

void Extension_GetOptions(int32_t package, RValue* result)
{
    RValue_FreeIfOwned(result);
    CExtensionPackage* p = Extension_GetPackage(package);
    if (!p) {
        RValue_InitUndefined(result);
        return;
    }
    RValue_InitObject(result, DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
    Struct_InitGeneric(result);
    for (const CExtensionOption& option : p->options) {
        RValue value;
        RValue_InitUndefined(&value);
        Extension_OptionValue(option, &value);
        PutMember(result, option.name.c_str(), &value);
    }
}

void Extension_GetOptionValue(int32_t package, const char* name, RValue* result)
{
    RValue_FreeIfOwned(result);
    RValue_InitUndefined(result);
    CExtensionPackage* p = Extension_GetPackage(package);
    if (!p || !name) return;
    if (const CExtensionOption* option = p->FindOption(name)) Extension_OptionValue(*option, result);
}
