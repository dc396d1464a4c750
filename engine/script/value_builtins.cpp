#include "script/value_builtins.h"

#include "script/array_builtins.h"
#include "script/function_registry.h"
#include "script/math_builtins.h"
#include "script/memory.h"
#include "script/random.h"
#include "script/string_builtins.h"
#include "script/type_builtins.h"

void Math_RegisterBuiltins()
{
    TypeBuiltins_RegisterTypes();
    ArrayBuiltins_Register();
    Random_RegisterBuiltins();
    MathBuiltins_RegisterMath();

    Function_Add("real", F_Real, 1, true);
    Function_Add("bool", F_Bool, 1, true);
    Function_Add("string", F_String, -1, false);
    Function_Add("@@string@@", F_StringNoEscapes, -1, false);
    Function_Add("int64", F_Int64, 1, true);
    Function_Add("ptr", F_Ptr, 1, true);
    Function_Add("handle_parse", F_HandleParse, 1, true);

    Function_Add("string_format", F_StringFormat, 3, false);
    Function_Add("chr", F_Chr, 1, true);
    Function_Add("ansi_char", F_AnsiChar, 1, true);
    Function_Add("ord", F_Ord, 1, true);
    StringBuiltins_Register();

    MathBuiltins_RegisterGeometry();
    TypeBuiltins_RegisterWeakRefs();
}

char* String_NarrowFromWide(const char16_t* text)
{
    size_t length = 0;
    while (text[length] != 0) ++length;
    char* out = static_cast<char*>(MM_ALLOC(length + 1));
    for (size_t i = 0; i < length; ++i) out[i] = char(text[i] & 0xFF);
    out[length] = 0;
    return out;
}
