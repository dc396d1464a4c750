// The font builtins of the resource table, over the font table. A font
// argument is a font reference checked against the table's size; an in-range
// empty slot passes and finds no font, so queries give their neutral values.
#include "graphics/font_builtins.h"

#include <cmath>

#include "graphics/fonts.h"
#include "graphics/sprites.h"
#include "graphics/text_draw.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

using FontArgs = RValue*;

// The font index a value names, or -1, unchecked: a number, or a reference to a font.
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

int32_t FontArgIndex(FontArgs args, int index) { return Arg_GetRefIndex(args, index, REFTYPE_FONT, Font_Count()); }
CFontKV* FontArg(FontArgs args, int index) { return Font_Data(FontArgIndex(args, index)); }

void F_FontGetName(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, Font_GetName(FontIndexOf(args[0])));
}

void F_FontExists(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    Result_SetNumber(result, Font_IsValid(FontIndexOf(args[0])) ? 1 : 0);
}

void F_FontGetFontName(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const CFontKV* font = FontArg(args, 0);
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, font != nullptr ? font->GetFontName() : "");
}

void F_FontGetSize(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const CFontKV* font = FontArg(args, 0);
    Result_SetNumber(result, font != nullptr ? double(font->GetSize()) : 0.0);
}

void F_FontGetBold(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const CFontKV* font = FontArg(args, 0);
    Result_SetNumber(result, font != nullptr && font->IsBold() ? 1 : 0);
}

void F_FontGetItalic(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const CFontKV* font = FontArg(args, 0);
    Result_SetNumber(result, font != nullptr && font->IsItalic() ? 1 : 0);
}

void F_FontGetFirst(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const CFontKV* font = FontArg(args, 0);
    Result_SetNumber(result, font != nullptr ? font->GetFirst() : -1);
}

void F_FontGetLast(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const CFontKV* font = FontArg(args, 0);
    Result_SetNumber(result, font != nullptr ? font->GetLast() : -1);
}

void F_FontDelete(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    Result_SetNumber(result, 0);
    const int32_t index = FontArgIndex(args, 0);
    if (!Font_IsValid(index)) {
        Code_RaiseError("Trying to delete non-existing font.");
        return;
    }
    Result_SetNumber(result, Font_Delete(index) ? 1 : 0);
}

void F_FontSetCacheSize(RValue& result, CInstance*, CInstance*, int32_t, FontArgs) { Result_SetNumber(result, 0); }

void F_FontAddEnableAA(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    Font_SetAddAntialiased(Arg_GetBool(args, 0));
    RValue_FreeIfOwned(&result);
    RValue_InitUndefined(&result);
}

void F_FontAddGetEnableAA(RValue& result, CInstance*, CInstance*, int32_t, FontArgs)
{
    Result_SetNumber(result, Font_AddAntialiased() ? 1 : 0);
}

int32_t FontSpriteArg(FontArgs args, int index) { return int32_t(Arg_GetRefOfType(args, index, REFTYPE_SPRITE, true)); }

void SetFontResult(RValue& result, int32_t index)
{
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, REFTYPE_FONT, uint32_t(index));
}

void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const int32_t sprite = FontSpriteArg(args, 0);
    if (!Sprite_IsValid(sprite)) {
        Code_RaiseError("Trying to create font from non-existing sprite.");
        return;
    }
    SetFontResult(result,
                  Font_AddSprite(sprite, Arg_GetInt32(args, 1), Arg_GetBool(args, 2), float(Arg_GetReal(args, 3))));
}

void F_FontAddSpriteExt(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const int32_t sprite = FontSpriteArg(args, 0);
    if (!Sprite_IsValid(sprite)) {
        Code_RaiseError("Trying to create font from non-existing sprite.");
        return;
    }
    SetFontResult(result,
                  Font_AddSpriteExt(sprite, Arg_GetString(args, 1), Arg_GetBool(args, 2), float(Arg_GetReal(args, 3))));
}

// font_replace_sprite(_ext): the checks both share; the sprite, or -1 when the call ends false.
int32_t FontReplaceChecks(RValue& result, FontArgs args)
{
    Result_SetNumber(result, 0);
    if (!Font_IsValid(FontIndexOf(args[0]))) Code_Warning("Trying to replace non-existing font.");
    const int32_t sprite = FontSpriteArg(args, 1);
    if (!Sprite_IsValid(sprite)) {
        Code_RaiseError("Trying to replace font from non-existing sprite.");
        return -1;
    }
    return sprite;
}

void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const int32_t sprite = FontReplaceChecks(result, args);
    if (sprite < 0) return;
    Result_SetNumber(result, Font_ReplaceSprite(FontIndexOf(args[0]), sprite, Arg_GetInt32(args, 2),
                                                Arg_GetBool(args, 3), float(Arg_GetReal(args, 4)))
                                 ? 1
                                 : 0);
}

void F_FontReplaceSpriteExt(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    const int32_t sprite = FontReplaceChecks(result, args);
    if (sprite < 0) return;
    Result_SetNumber(result, Font_ReplaceSpriteExt(FontIndexOf(args[0]), sprite, Arg_GetString(args, 2),
                                                   Arg_GetBool(args, 3), float(Arg_GetReal(args, 4)))
                                 ? 1
                                 : 0);
}

void F_FontAdd(RValue& result, CInstance*, CInstance*, int32_t, FontArgs args)
{
    SetFontResult(result, Font_AddFreeType(Arg_GetString(args, 0), float(Arg_GetReal(args, 1)), Arg_GetBool(args, 2),
                                           Arg_GetBool(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

} // namespace

void Font_AddFunctions()
{
    Text_AddFunctions();
    Function_Add("font_add", F_FontAdd, 6, false);
    Function_Add("font_get_name", F_FontGetName, 1, false);
    Function_Add("font_exists", F_FontExists, 1, false);
    Function_Add("font_get_fontname", F_FontGetFontName, 1, false);
    Function_Add("font_get_size", F_FontGetSize, 1, false);
    Function_Add("font_get_bold", F_FontGetBold, 1, false);
    Function_Add("font_get_italic", F_FontGetItalic, 1, false);
    Function_Add("font_get_first", F_FontGetFirst, 1, false);
    Function_Add("font_get_last", F_FontGetLast, 1, false);
    Function_Add("font_delete", F_FontDelete, 1, false);
    Function_Add("font_set_cache_size", F_FontSetCacheSize, 2, false);
    Function_Add("font_add_enable_aa", F_FontAddEnableAA, 1, false);
    Function_Add("font_add_get_enable_aa", F_FontAddGetEnableAA, 0, false);
    Function_Add("font_add_sprite", F_FontAddSprite, 4, false);
    Function_Add("font_add_sprite_ext", F_FontAddSpriteExt, 4, false);
    Function_Add("font_replace_sprite", F_FontReplaceSprite, 5, false);
    Function_Add("font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, false);
}
