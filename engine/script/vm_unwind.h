// The builtins through which interpreted try blocks reach the unwinding:
// "@@try_hook@@" (catch offset, finally offset), "@@try_unhook@@",
// "@@throw@@" (value), "@@finish_catch@@", "@@finish_finally@@".
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

void F_TryHook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_TryUnhook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Throw(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_FinishCatch(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_FinishFinally(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
