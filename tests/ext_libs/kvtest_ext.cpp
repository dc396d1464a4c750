// Test extension library: one function per call key (up to four arguments, each a
// number or a text, and a number or text result), 16 numbers, a null text, an
// initialiser that keeps the runner-interface table, and "RegisterCallbacks".
// Generated once by hand from the key list; every function reports what it got.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
char g_text[512];
double Weigh(int i, double v) { return (i + 1) * v; }
double Weigh(int i, const char* s)
{
    return (i + 1) * (s ? 1000.0 * double(uint8_t(s[0])) + double(std::strlen(s)) : -1.0);
}
void Put(double v) { std::snprintf(g_text + std::strlen(g_text), sizeof g_text - std::strlen(g_text), "n%g|", v); }
void Put(const char* s)
{
    std::snprintf(g_text + std::strlen(g_text), sizeof g_text - std::strlen(g_text), "s%s|", s ? s : "(null)");
}
} // namespace

extern "C" {
double k1()
{
    double sum = 0.5;
    return sum;
}
const char* k2()
{
    g_text[0] = 0;
    return g_text;
}
double k11(double a0)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    return sum;
}
const char* k12(double a0)
{
    g_text[0] = 0;
    Put(a0);
    return g_text;
}
double k21(const char* a0)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    return sum;
}
const char* k22(const char* a0)
{
    g_text[0] = 0;
    Put(a0);
    return g_text;
}
double k111(double a0, double a1)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    return sum;
}
const char* k112(double a0, double a1)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    return g_text;
}
double k211(double a0, const char* a1)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    return sum;
}
const char* k212(double a0, const char* a1)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    return g_text;
}
double k121(const char* a0, double a1)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    return sum;
}
const char* k122(const char* a0, double a1)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    return g_text;
}
double k221(const char* a0, const char* a1)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    return sum;
}
const char* k222(const char* a0, const char* a1)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    return g_text;
}
double k1111(double a0, double a1, double a2)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    return sum;
}
const char* k1112(double a0, double a1, double a2)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    return g_text;
}
double k2111(double a0, double a1, const char* a2)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    return sum;
}
const char* k2112(double a0, double a1, const char* a2)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    return g_text;
}
double k1211(double a0, const char* a1, double a2)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    return sum;
}
const char* k1212(double a0, const char* a1, double a2)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    return g_text;
}
double k2211(double a0, const char* a1, const char* a2)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    return sum;
}
const char* k2212(double a0, const char* a1, const char* a2)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    return g_text;
}
double k1121(const char* a0, double a1, double a2)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    return sum;
}
const char* k1122(const char* a0, double a1, double a2)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    return g_text;
}
double k2121(const char* a0, double a1, const char* a2)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    return sum;
}
const char* k2122(const char* a0, double a1, const char* a2)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    return g_text;
}
double k1221(const char* a0, const char* a1, double a2)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    return sum;
}
const char* k1222(const char* a0, const char* a1, double a2)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    return g_text;
}
double k2221(const char* a0, const char* a1, const char* a2)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    return sum;
}
const char* k2222(const char* a0, const char* a1, const char* a2)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    return g_text;
}
double k11111(double a0, double a1, double a2, double a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k11112(double a0, double a1, double a2, double a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k21111(double a0, double a1, double a2, const char* a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k21112(double a0, double a1, double a2, const char* a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k12111(double a0, double a1, const char* a2, double a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k12112(double a0, double a1, const char* a2, double a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k22111(double a0, double a1, const char* a2, const char* a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k22112(double a0, double a1, const char* a2, const char* a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k11211(double a0, const char* a1, double a2, double a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k11212(double a0, const char* a1, double a2, double a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k21211(double a0, const char* a1, double a2, const char* a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k21212(double a0, const char* a1, double a2, const char* a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k12211(double a0, const char* a1, const char* a2, double a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k12212(double a0, const char* a1, const char* a2, double a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k22211(double a0, const char* a1, const char* a2, const char* a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k22212(double a0, const char* a1, const char* a2, const char* a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k11121(const char* a0, double a1, double a2, double a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k11122(const char* a0, double a1, double a2, double a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k21121(const char* a0, double a1, double a2, const char* a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k21122(const char* a0, double a1, double a2, const char* a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k12121(const char* a0, double a1, const char* a2, double a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k12122(const char* a0, double a1, const char* a2, double a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k22121(const char* a0, double a1, const char* a2, const char* a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k22122(const char* a0, double a1, const char* a2, const char* a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k11221(const char* a0, const char* a1, double a2, double a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k11222(const char* a0, const char* a1, double a2, double a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k21221(const char* a0, const char* a1, double a2, const char* a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k21222(const char* a0, const char* a1, double a2, const char* a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k12221(const char* a0, const char* a1, const char* a2, double a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k12222(const char* a0, const char* a1, const char* a2, double a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}
double k22221(const char* a0, const char* a1, const char* a2, const char* a3)
{
    double sum = 0.5;
    sum += Weigh(0, a0);
    sum += Weigh(1, a1);
    sum += Weigh(2, a2);
    sum += Weigh(3, a3);
    return sum;
}
const char* k22222(const char* a0, const char* a1, const char* a2, const char* a3)
{
    g_text[0] = 0;
    Put(a0);
    Put(a1);
    Put(a2);
    Put(a3);
    return g_text;
}

double sum16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
             double a9, double a10, double a11, double a12, double a13, double a14, double a15)
{
    const double a[16] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
    double sum = 0;
    for (int i = 0; i < 16; ++i) sum += (i + 1) * a[i];
    return sum;
}

const char* null_text() { return nullptr; }

// Start and end functions count their calls.
static double g_inits = 0, g_finals = 0;
double ext_init() { return ++g_inits; }
double ext_final() { return ++g_finals; }
double ext_init_count() { return g_inits; }
double ext_final_count() { return g_finals; }

// The four async callbacks of a "RegisterCallbacks" function.
using PostFn = void (*)(int, int);
using CreateMapFn = int (*)(int, ...);
using AddNumberFn = bool (*)(int, const char*, double);
using AddStringFn = bool (*)(int, const char*, const char*);
static PostFn g_post;
static CreateMapFn g_createMap;
static AddNumberFn g_addNumber;
static AddStringFn g_addString;
void kv_RegisterCallbacks(void* post, void* createMap, void* addNumber, void* addString)
{
    g_post = reinterpret_cast<PostFn>(post);
    g_createMap = reinterpret_cast<CreateMapFn>(createMap);
    g_addNumber = reinterpret_cast<AddNumberFn>(addNumber);
    g_addString = reinterpret_cast<AddStringFn>(addString);
}
double callbacks_post(double subtype)
{
    if (!g_post) return -1;
    const int map = g_createMap(0);
    g_addNumber(map, "value", 42);
    g_addString(map, "from", "callbacks");
    g_post(map, int(subtype));
    return map;
}
} // extern "C"

// The runner-interface table, kept from the initialiser (C++ names, as a C++ library exports them).
struct DVRunnerInterface;
static void* const* g_table;
static unsigned long long g_tableSize;
void DVExtensionInitialise(const DVRunnerInterface* table, unsigned long long size)
{
    g_table = reinterpret_cast<void* const*>(table);
    g_tableSize = size;
}

extern "C" {
double table_size() { return double(g_tableSize); }
// Posts {"value": v} to the subtype through slots 47, 48 and 45.
double table_post(double subtype, double value)
{
    if (!g_table) return -1;
    const int map = reinterpret_cast<CreateMapFn>(g_table[47])(0);
    reinterpret_cast<AddNumberFn>(g_table[48])(map, "value", value);
    reinterpret_cast<PostFn>(g_table[45])(map, int(subtype));
    return map;
}
// The next async id, read through slot 55.
double table_next_id() { return g_table ? double(*static_cast<const int32_t*>(g_table[55])) : -1; }
}

// A function in the builtin shape: the result is the argument count plus the first argument.
struct RValue {
    double real;
    uint32_t flags;
    uint32_t kind;
};
class CInstance;
void shaped(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    result.real = argc + (argc > 0 ? args[0].real : 0);
    result.kind = 0;
}

// The pre-graphics hook keeps its argument.
static char g_preGraphics[64] = "none";
extern "C" void PreGraphicsInitialisation(const char* argument)
{
    std::snprintf(g_preGraphics, sizeof g_preGraphics, "%s", argument ? argument : "(null)");
}
extern "C" const char* pregraphics_arg() { return g_preGraphics; }

// Buffer content through slot 51: -1 for a missing buffer, else the size, plus 1000 when no block came back.
extern "C" double table_buffer_content(double buffer)
{
    using GetContent = bool (*)(int, void**, int*);
    using FreeBlock = void (*)(void*);
    void* data = reinterpret_cast<void*>(1);
    int size = -5;
    if (!reinterpret_cast<GetContent>(g_table[51])(int(buffer), &data, &size)) return -1;
    const double answer = size + (data ? 0 : 1000) + (data ? static_cast<unsigned char*>(data)[0] / 1000.0 : 0);
    if (data) reinterpret_cast<FreeBlock>(g_table[6])(data);
    return answer;
}

// Slot 65 on three bytes into a text of the given size: 1 when it wrote "YWJj".
extern "C" double table_base64(double textSize)
{
    using Encode = bool (*)(const void*, int, char*, int);
    char text[32] = {};
    if (!reinterpret_cast<Encode>(g_table[65])("abc", 3, text, int(textSize))) return 0;
    return std::strcmp(text, "YWJj") == 0 ? 1 : -1;
}

// Builtin shape: a struct made through slots 75-80 and 89.
void struct_probe(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    reinterpret_cast<void (*)(RValue*)>(g_table[75])(&result);
    reinterpret_cast<void (*)(RValue*, const char*, bool)>(g_table[76])(&result, "flag", true);
    reinterpret_cast<void (*)(RValue*, const char*, double)>(g_table[77])(&result, "real", 1.5);
    reinterpret_cast<void (*)(RValue*, const char*, int)>(g_table[78])(&result, "int", 5);
    reinterpret_cast<void (*)(RValue*, const char*, int)>(g_table[89])(&result, "int32", 6);
    reinterpret_cast<void (*)(RValue*, const char*, const char*)>(g_table[80])(&result, "text", "x");
}

// Builtin shape: slot 92 on the struct argument with room for args[1] names:
// the member total * 100 + the names stored * 10 + 1 when the first name is not empty.
void struct_keys(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const char* names[8] = {};
    int count = argc > 1 ? int(args[1].real) : 0;
    const int total = reinterpret_cast<int (*)(RValue*, const char**, int*)>(g_table[92])(&args[0], names, &count);
    result.real = total * 100 + count * 10 + (names[0] && names[0][0] ? 1 : 0);
    result.kind = 0;
}

// Slot 55 read, then slot 33 started: the id read is the request's. The result map is {"ext_http": 1, "bytes": n}.
static int ExtHttpProcess(void*, void*, int* map)
{
    *map = reinterpret_cast<CreateMapFn>(g_table[47])(1, "ext_http", 1.0, nullptr);
    return 62;
}
extern "C" double table_http_get(const char* url)
{
    const double id = double(*static_cast<const int32_t*>(g_table[55]));
    reinterpret_cast<void (*)(const char*, int (*)(void*, void*, int*), void*, void*)>(g_table[33])(url, ExtHttpProcess,
                                                                                                    nullptr, nullptr);
    return id;
}

// Builtin shape: [hash of args[0] (slot 22), args[1] as a pointer (slot 19), 1 when args[2] is a struct (slot 93)]
// as a new array through slot 29.
void value_probe(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double numbers[3] = {double(reinterpret_cast<uint32_t (*)(const RValue*)>(g_table[22])(&args[0])),
                               double(reinterpret_cast<int64_t (*)(const RValue*)>(g_table[19])(&args[1])),
                               reinterpret_cast<RValue* (*)(RValue*, int)>(g_table[93])(args, 2) ? 1.0 : 0.0};
    reinterpret_cast<void (*)(RValue*, int, const double*)>(g_table[29])(&result, 3, numbers);
}

// The allow-lists: bit 0 read allowed before slot 67, bit 1 after; bit 2 write allowed before slot 69, bit 3 after;
// bit 4 slot 83's stored copy names the folder.
extern "C" double allow_probe(const char* readFolder, const char* writeFolder, const char* added)
{
    using Check = bool (*)(const char*);
    using Allow = void (*)(const char*);
    const std::string readFile = std::string(readFolder) + "/x.txt", writeFile = std::string(writeFolder) + "/y.txt";
    int bits = reinterpret_cast<Check>(g_table[81])(readFile.c_str()) ? 1 : 0;
    reinterpret_cast<Allow>(g_table[67])(readFolder);
    bits |= reinterpret_cast<Check>(g_table[81])(readFile.c_str()) ? 2 : 0;
    bits |= reinterpret_cast<Check>(g_table[82])(writeFile.c_str()) ? 4 : 0;
    reinterpret_cast<Allow>(g_table[69])(writeFolder);
    bits |= reinterpret_cast<Check>(g_table[82])(writeFile.c_str()) ? 8 : 0;
    const char* stored = reinterpret_cast<const char* (*)(const char*, bool)>(g_table[83])(added, true);
    bits |= stored && std::strstr(stored, "kv_added") ? 16 : 0;
    return bits;
}
