// Value copy, assignment and release, and a builtin call by index, each
// beside a plain C++ (or Lua) baseline doing the same work.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "script/calls.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

#if KELVRIN_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#endif

namespace {

// ---- Copy and release of a number -------------------------------------------

void BM_ValueCopyFreeReal(benchmark::State& state)
{
    RValue src, dst;
    RValue_InitReal(&src, 1.5);
    for (auto _ : state) {
        RValue_CopyConstruct(&dst, &src);
        benchmark::DoNotOptimize(dst);
        RValue_FreeIfOwned(&dst);
    }
}

struct PlainValue {
    double number;
    uint32_t flags, kind;
};
void BM_PlainCopyReal(benchmark::State& state)
{
    PlainValue src{1.5, 0, 0}, dst;
    for (auto _ : state) {
        dst = src;
        benchmark::DoNotOptimize(dst);
    }
}

// ---- Assignment of shared strings --------------------------------------------

void BM_ValueAssignString(benchmark::State& state)
{
    RValue a, b, dst;
    RValue_InitStringCopy(&a, "first text");
    RValue_InitStringCopy(&b, "second text");
    RValue_InitReal(&dst, 0);
    for (auto _ : state) {
        RValue_Assign(&dst, &a);
        RValue_Assign(&dst, &b);
        benchmark::DoNotOptimize(dst);
    }
    RValue_FreeIfOwned(&dst);
    RValue_FreeIfOwned(&a);
    RValue_FreeIfOwned(&b);
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_SharedPtrAssignString(benchmark::State& state)
{
    auto a = std::make_shared<const std::string>("first text");
    auto b = std::make_shared<const std::string>("second text");
    std::shared_ptr<const std::string> dst;
    for (auto _ : state) {
        dst = a;
        dst = b;
        benchmark::DoNotOptimize(dst);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// ---- A builtin call by index ------------------------------------------------------

void Add(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, args[0].real + args[1].real);
}

int32_t AddBuiltin()
{
    static int32_t index = [] {
        Function_Add("bench_add", Add, 2, false);
        int32_t id = -1;
        Function_Find("bench_add", &id);
        return id;
    }();
    return index;
}

void BM_BuiltinCallByIndex(benchmark::State& state)
{
    int32_t index = AddBuiltin();
    RValue x, y, result;
    RValue_InitReal(&x, 2);
    RValue_InitReal(&y, 3);
    RValue_InitUndefined(&result);
    RValue* argv[] = {&x, &y};
    for (auto _ : state) {
        Builtin_CallByIndex(nullptr, nullptr, &result, 2, index, argv);
        benchmark::DoNotOptimize(result);
    }
}

// The floor: the same native through a table of function pointers.
void BM_NativeCallThroughTable(benchmark::State& state)
{
    BuiltinFunction table[] = {Add};
    BuiltinFunction* volatile entry = table;
    RValue args[2], result;
    RValue_InitReal(&args[0], 2);
    RValue_InitReal(&args[1], 3);
    for (auto _ : state) {
        (*entry)(result, nullptr, nullptr, 2, args);
        benchmark::DoNotOptimize(result);
    }
}

#if KELVRIN_BENCH_LUA
int LuaAdd(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

// A peer runtime: the host calls a registered C function with two numbers.
void BM_LuaCallCFunction(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    lua_register(L, "add", LuaAdd);
    for (auto _ : state) {
        lua_getglobal(L, "add");
        lua_pushnumber(L, 2);
        lua_pushnumber(L, 3);
        lua_call(L, 2, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaCallCFunction);
#endif

BENCHMARK(BM_ValueCopyFreeReal);
BENCHMARK(BM_PlainCopyReal);
BENCHMARK(BM_ValueAssignString);
BENCHMARK(BM_SharedPtrAssignString);
BENCHMARK(BM_BuiltinCallByIndex);
BENCHMARK(BM_NativeCallThroughTable);

} // namespace
