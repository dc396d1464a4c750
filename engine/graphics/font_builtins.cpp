// The font builtins over the font asset table.
#include "graphics/font_builtins.h"

#include <cmath>

#include "graphics/fonts.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

// The font index a value names, or -1: a number, or a reference to a font.
int32_t FontIndexOf(const RValue& v)
{
    switch (v.Kind()) {
    case VALUE_REAL: return std::isfinite(v.real) ? int32_t(v.real) : -1;
    case VALUE_INT32: return v.i32;
    case VALUE_INT64: return int32_t(v.i64);
    case VALUE_REF: return RefPayload_Type(uint64_t(v.i64)) == REFTYPE_FONT ? RefPayload_Index(uint64_t(v.i64)) : -1;
    default: return -1;
    }
}

void F_FontGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = Font_GetName(FontIndexOf(args[0]));
    RValue_Free(&result);
    RValue_InitStringCopy(&result, name != nullptr ? name : "<undefined>");
}

} // namespace

void Font_AddFunctions() { Function_Add("font_get_name", F_FontGetName, 1, false); }
