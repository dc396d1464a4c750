#include "script/callstack.h"

#include <cstdio>

#include "script/args.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/string.h"
#include "script/value.h"

void F_DebugGetCallstack(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    int32_t depth = argc > 0 ? Arg_GetInt32(args, 0) : 100;
    if (depth < 0) depth = 0;
    int32_t frames = 0;
    for (const StackTraceFrame* f = g_StackTraceHead; f; f = f->next) ++frames;
    const int32_t count = frames < depth ? frames : depth;

    RValueArray* array = Array_New();
    Array_Resize(array, count + 1); // zero-filled: the closing element reads as 0
    const StackTraceFrame* f = g_StackTraceHead;
    for (int32_t i = 0; i < count; ++i, f = f->next) {
        RValue* element = array->ElementAt(i);
        if (f->line < 0) {
            RValue_InitStringCopy(element, f->name);
        } else {
            char text[512];
            std::snprintf(text, sizeof text, "%s:%d", f->name, f->line + 1);
            RValue_InitStringCopy(element, text);
        }
    }
    RValue_FreeIfOwned(&result);
    result.arr = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
}

void Callstack_AddFunctions() { Function_Add("debug_get_callstack", F_DebugGetCallstack, 0, false); }
