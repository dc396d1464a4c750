// The same small programs in the bytecode interpreter and in Lua 5.4: a
// recursive fib(32), a 10^8 iteration sum loop, 200k string appends, three
// member updates per iteration, 2*10^7 iterations, on a struct held in a
// local, and the same count over a struct made by a literal whose updates read
// another member and test one first. The bytecode is what a compiler emits
// for them: locals through push.l/pop, constants through push.i and push.e.
// The Lua side runs the scripts of bench/lua/, which run.lua there also runs
// on the lua5.4 interpreter itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "host/gamedata.h"
#include "platform/threads.h"
#include "script/builtin_variables.h"
#include "script/calls.h"
#include "script/function_registry.h"
#include "script/internal_builtins.h"
#include "script/object.h"
#include "script/script.h"
#include "script/string.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"

#if KELVRIN_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

using Asm = BytecodeAssembler;

constexpr int32_t kFibN = 32;
constexpr double kFibResult = 2178309.0;
constexpr int32_t kSumN = 100000000;
constexpr int32_t kStringN = 200000;
constexpr int32_t kMemberN = 20000000;

constexpr uint32_t kLess = 1u << 8;
constexpr uint32_t kGreater = 6u << 8;

void PrepareRuntime()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    Thread_TagAsMain();
    if (!g_VariableNames.nameMap.entries) Variable_ResetNames(0, 64);
    if (!g_GlobalObject) GlobalObject_Create(8);
    if (g_VariableNames.memberSlotHint == 0) g_VariableNames.memberSlotHint = 8;
}

int32_t Slot(const char* name) { return Variable_FindSlotByName(nullptr, name); }

// Stores the top value into a local.
Asm& PopLocal(Asm& a, int32_t slot) { return a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, Asm::VarRef(slot)); }

// A string constant of the game-data string table; answers its index.
int32_t StringConstant(const char* text)
{
    g_GameData.strings.push_back(text);
    return int32_t(g_GameData.strings.size() - 1);
}

RValue RunOnce(CCode* code, DVObjectBase* self = nullptr, int32_t argc = 0, RValue* args = nullptr)
{
    RValue result;
    RValue_InitUndefined(&result);
    VM_Exec(code, self, self, &result, nullptr, argc, args);
    return result;
}

// ---- fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2) ---------------------------------------

struct FibProgram {
    FibProgram()
    {
        PrepareRuntime();
        script = new CScript;
        script->name = "fib";
        const int32_t id = 100000 + Script_Add(script);
        const int32_t argument0 = g_BuiltinVariableGlobalBoundary + 2;
        const uint32_t n = Asm::VarRef(argument0);
        Asm a;
        const Asm::Label recurse = a.NewLabel();
        a.PushVar(INSTANCE_ARGUMENT, n).PushImmediate(2).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(kLess));
        a.Branch(OP_BRANCH_FALSE, recurse).PushVar(INSTANCE_ARGUMENT, n).Ret();
        a.Bind(recurse);
        a.PushVar(INSTANCE_ARGUMENT, n).PushImmediate(1).Emit(OP_SUB, BT_INT, BT_VARIABLE).Call(id, 1);
        a.PushVar(INSTANCE_ARGUMENT, n).PushImmediate(2).Emit(OP_SUB, BT_INT, BT_VARIABLE).Call(id, 1);
        a.Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
        body = std::make_unique<AssembledCode>(a, "fib", 0, 1);
        script->code = body->code;
        Asm main;
        main.PushImmediate(kFibN).Conv(BT_INT, BT_VARIABLE).Call(id, 1).Ret();
        entry = std::make_unique<AssembledCode>(main, "fib_main");
    }
    CScript* script;
    std::unique_ptr<AssembledCode> body, entry;
};

// for (i = 0; i < n; i++) body, with i a local.
template <typename Body> void CountedLoop(Asm& a, int32_t n, Body body)
{
    const int32_t i = Slot("bench_i");
    const Asm::Label loop = a.NewLabel(), done = a.NewLabel();
    a.PushImmediate(0).Conv(BT_INT, BT_VARIABLE);
    PopLocal(a, i);
    a.Bind(loop);
    a.PushLocal(i).PushInt(n).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(kLess)).Branch(OP_BRANCH_FALSE, done);
    body();
    a.PushLocal(i).PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
    PopLocal(a, i);
    a.Branch(OP_BRANCH, loop);
    a.Bind(done);
}

// sum = 0; for (...) sum += i
std::unique_ptr<AssembledCode> SumProgram()
{
    PrepareRuntime();
    const int32_t sum = Slot("bench_sum"), i = Slot("bench_i");
    Asm a;
    a.PushImmediate(0).Conv(BT_INT, BT_VARIABLE);
    PopLocal(a, sum);
    CountedLoop(a, kSumN, [&] {
        a.PushLocal(sum).PushLocal(i).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
        PopLocal(a, sum);
    });
    a.PushLocal(sum).Ret();
    return std::make_unique<AssembledCode>(a, "sum", 4);
}

// s = ""; for (...) s += "ab"
std::unique_ptr<AssembledCode> StringProgram()
{
    PrepareRuntime();
    const int32_t s = Slot("bench_s");
    const int32_t empty = StringConstant(""), ab = StringConstant("ab");
    Asm a;
    a.PushString(empty).Conv(BT_STRING, BT_VARIABLE);
    PopLocal(a, s);
    CountedLoop(a, kStringN, [&] {
        a.PushLocal(s).PushString(ab).Emit(OP_ADD, BT_STRING, BT_VARIABLE);
        PopLocal(a, s);
    });
    a.PushLocal(s).Ret();
    return std::make_unique<AssembledCode>(a, "strings", 4);
}

// With argument0 a struct: s = argument0; s.x = s.y = s.z = 0;
// for (...) { s.x = s.x + 1; s.y = s.y + 1; s.z = s.z + 1 }; return s.x + s.y + s.z
std::unique_ptr<AssembledCode> MemberProgram()
{
    PrepareRuntime();
    const int32_t s = Slot("bench_struct");
    const uint32_t argument0 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 2);
    const uint32_t fields[3] = {Asm::VarRef(Slot("bench_x")), Asm::VarRef(Slot("bench_y")),
                                Asm::VarRef(Slot("bench_z"))};
    Asm a;
    a.PushVar(INSTANCE_ARGUMENT, argument0);
    PopLocal(a, s);
    for (uint32_t f : fields) {
        a.PushImmediate(0).Conv(BT_INT, BT_VARIABLE).PushLocal(s);
        a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, f);
    }
    CountedLoop(a, kMemberN, [&] {
        for (uint32_t f : fields) {
            a.PushLocal(s).PushVar(INSTANCE_STACKTOP, f).PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
            a.PushLocal(s).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, f);
        }
    });
    a.PushLocal(s).PushVar(INSTANCE_STACKTOP, fields[0]);
    a.PushLocal(s).PushVar(INSTANCE_STACKTOP, fields[1]).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
    a.PushLocal(s).PushVar(INSTANCE_STACKTOP, fields[2]).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
    return std::make_unique<AssembledCode>(a, "members", 4, 1);
}

// o = {x: 0, y: 0, hp: 1}; for (...) { o.x = o.x + 1; o.y = o.y + o.x; if (o.hp > 0) o.hp = o.hp + 1 }
// return o.x + o.y + o.hp. The literal is @@NewKRSObject@@ and three stores.
constexpr double kLiteralResult = 200000050000001.0;
std::unique_ptr<AssembledCode> LiteralProgram()
{
    PrepareRuntime();
    int32_t newObject = -1;
    if (!Function_Find("@@NewKRSObject@@", &newObject)) {
        InternalBuiltins_Register();
        Function_Find("@@NewKRSObject@@", &newObject);
    }
    const int32_t o = Slot("bench_o");
    const uint32_t x = Asm::VarRef(Slot("bench_x")), y = Asm::VarRef(Slot("bench_y")),
                   hp = Asm::VarRef(Slot("bench_hp"));
    Asm a;
    a.Call(newObject, 0);
    PopLocal(a, o);
    a.PushImmediate(0).Conv(BT_INT, BT_VARIABLE).PushLocal(o).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, x);
    a.PushImmediate(0).Conv(BT_INT, BT_VARIABLE).PushLocal(o).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, y);
    a.PushImmediate(1).Conv(BT_INT, BT_VARIABLE).PushLocal(o).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, hp);
    CountedLoop(a, kMemberN, [&] {
        a.PushLocal(o).PushVar(INSTANCE_STACKTOP, x).PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
        a.PushLocal(o).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, x);
        a.PushLocal(o).PushVar(INSTANCE_STACKTOP, y).PushLocal(o).PushVar(INSTANCE_STACKTOP, x);
        a.Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).PushLocal(o).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, y);
        const Asm::Label skip = a.NewLabel();
        a.PushLocal(o).PushVar(INSTANCE_STACKTOP, hp).PushImmediate(0);
        a.Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(kGreater)).Branch(OP_BRANCH_FALSE, skip);
        a.PushLocal(o).PushVar(INSTANCE_STACKTOP, hp).PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
        a.PushLocal(o).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, hp);
        a.Bind(skip);
    });
    a.PushLocal(o).PushVar(INSTANCE_STACKTOP, x);
    a.PushLocal(o).PushVar(INSTANCE_STACKTOP, y).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
    a.PushLocal(o).PushVar(INSTANCE_STACKTOP, hp).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
    return std::make_unique<AssembledCode>(a, "literal", 4);
}

void Expect(bool ok, const char* what, benchmark::State& state)
{
    if (!ok) state.SkipWithError(what);
}

void BM_Fib32_Bytecode(benchmark::State& state)
{
    FibProgram fib;
    for (auto _ : state) {
        RValue r = RunOnce(fib.entry->code);
        Expect(r.Kind() == VALUE_REAL && r.real == kFibResult, "wrong fib(32)", state);
    }
}
BENCHMARK(BM_Fib32_Bytecode)->Unit(benchmark::kMillisecond);

void BM_SumLoop_Bytecode(benchmark::State& state)
{
    auto code = SumProgram();
    for (auto _ : state) {
        RValue r = RunOnce(code->code);
        Expect(r.Kind() == VALUE_REAL && r.real == double(kSumN) * (kSumN - 1) / 2, "wrong sum", state);
    }
}
BENCHMARK(BM_SumLoop_Bytecode)->Unit(benchmark::kMillisecond);

void BM_StringBuilding_Bytecode(benchmark::State& state)
{
    auto code = StringProgram();
    for (auto _ : state) {
        RValue r = RunOnce(code->code);
        Expect(r.Kind() == VALUE_STRING && r.str->Length() == 2u * kStringN, "wrong string", state);
        RValue_FreeIfOwned(&r);
    }
}
BENCHMARK(BM_StringBuilding_Bytecode)->Unit(benchmark::kMillisecond);

void BM_MemberUpdates_Bytecode(benchmark::State& state)
{
    auto code = MemberProgram();
    RValue s;
    RValue_InitNewStruct(&s);
    for (auto _ : state) {
        RValue r = RunOnce(code->code, nullptr, 1, &s);
        Expect(r.Kind() == VALUE_REAL && r.real == 3.0 * kMemberN, "wrong members", state);
    }
}
BENCHMARK(BM_MemberUpdates_Bytecode)->Unit(benchmark::kMillisecond);

void BM_StructLiteral_Bytecode(benchmark::State& state)
{
    auto code = LiteralProgram();
    for (auto _ : state) {
        RValue r = RunOnce(code->code);
        Expect(r.Kind() == VALUE_REAL && r.real == kLiteralResult, "wrong literal program", state);
    }
}
BENCHMARK(BM_StructLiteral_Bytecode)->Unit(benchmark::kMillisecond);

#if KELVRIN_BENCH_LUA

// A Lua state with the program loaded; each run calls its function "run".
class LuaProgram {
public:
    explicit LuaProgram(const char* script) : m_state(luaL_newstate())
    {
        luaL_openlibs(m_state);
        const std::string path = std::string(KELVRIN_BENCH_LUA_DIR) + "/" + script;
        if (luaL_dofile(m_state, path.c_str()) != LUA_OK) {
            std::fprintf(stderr, "lua: %s\n", lua_tostring(m_state, -1));
            std::abort();
        }
    }
    ~LuaProgram() { lua_close(m_state); }
    // Runs "run" and answers its result as a number (or the string's length).
    double Run()
    {
        lua_getglobal(m_state, "run");
        lua_call(m_state, 0, 1);
        const double r =
            lua_type(m_state, -1) == LUA_TSTRING ? double(luaL_len(m_state, -1)) : lua_tonumber(m_state, -1);
        lua_pop(m_state, 1);
        return r;
    }

private:
    lua_State* m_state;
};

void BM_Fib32_Lua(benchmark::State& state)
{
    LuaProgram lua("fib.lua");
    for (auto _ : state) Expect(lua.Run() == kFibResult, "wrong fib(32)", state);
}
BENCHMARK(BM_Fib32_Lua)->Unit(benchmark::kMillisecond);

void BM_SumLoop_Lua(benchmark::State& state)
{
    LuaProgram lua("sum.lua");
    for (auto _ : state) Expect(lua.Run() == double(kSumN) * (kSumN - 1) / 2, "wrong sum", state);
}
BENCHMARK(BM_SumLoop_Lua)->Unit(benchmark::kMillisecond);

void BM_StringBuilding_Lua(benchmark::State& state)
{
    LuaProgram lua("strings.lua");
    for (auto _ : state) Expect(lua.Run() == 2.0 * kStringN, "wrong string", state);
}
BENCHMARK(BM_StringBuilding_Lua)->Unit(benchmark::kMillisecond);

void BM_MemberUpdates_Lua(benchmark::State& state)
{
    LuaProgram lua("members.lua");
    for (auto _ : state) Expect(lua.Run() == 3.0 * kMemberN, "wrong members", state);
}
BENCHMARK(BM_MemberUpdates_Lua)->Unit(benchmark::kMillisecond);

void BM_StructLiteral_Lua(benchmark::State& state)
{
    LuaProgram lua("struct_literal.lua");
    for (auto _ : state) Expect(lua.Run() == kLiteralResult, "wrong literal program", state);
}
BENCHMARK(BM_StructLiteral_Lua)->Unit(benchmark::kMillisecond);

#endif

} // namespace
