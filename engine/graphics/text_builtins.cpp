// The text builtins of the graphics table: the draw_text family, the current
// font and alignments, and the string measures, over the text drawing.
#include <cmath>

#include "graphics/fonts.h"
#include "graphics/text_draw.h"
#include "script/args.h"
#include "platform/console.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

using TextArgs = RValue*;

float TxF(TextArgs a, int i) { return Arg_GetFloat(a, i); }
int32_t TxI(TextArgs a, int i) { return Arg_GetInt32(a, i); }
uint32_t TxC(TextArgs a, int i) { return uint32_t(Arg_GetInt32(a, i)); }

void F_DrawText(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    GR_Text_Draw(TxF(a, 0), TxF(a, 1), Arg_GetString(a, 2), -1, -1);
}

void F_DrawTextExt(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    GR_Text_Draw(TxF(a, 0), TxF(a, 1), Arg_GetString(a, 2), TxI(a, 3), TxI(a, 4));
}

void F_DrawTextColour(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    GR_Text_DrawColour(TxF(a, 0), TxF(a, 1), Arg_GetString(a, 2), -1, -1, TxC(a, 3), TxC(a, 4), TxC(a, 5), TxC(a, 6),
                       TxF(a, 7));
}

void F_DrawTextExtColour(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    GR_Text_DrawColour(TxF(a, 0), TxF(a, 1), Arg_GetString(a, 2), TxI(a, 3), TxI(a, 4), TxC(a, 5), TxC(a, 6), TxC(a, 7),
                       TxC(a, 8), TxF(a, 9));
}

void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    GR_Text_DrawTransformed(TxF(a, 0), TxF(a, 1), Arg_GetString(a, 2), -1, -1, TxF(a, 3), TxF(a, 4), TxF(a, 5));
}

void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    GR_Text_DrawTransformed(TxF(a, 0), TxF(a, 1), Arg_GetString(a, 2), TxI(a, 3), TxI(a, 4), TxF(a, 5), TxF(a, 6),
                            TxF(a, 7));
}

void F_DrawTextTransformedColour(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    GR_Text_DrawTransformedColour(TxF(a, 0), TxF(a, 1), Arg_GetString(a, 2), -1, -1, TxF(a, 3), TxF(a, 4), TxF(a, 5),
                                  TxC(a, 6), TxC(a, 7), TxC(a, 8), TxC(a, 9), TxF(a, 10));
}

void F_DrawTextExtTransformedColour(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    GR_Text_DrawTransformedColour(TxF(a, 0), TxF(a, 1), Arg_GetString(a, 2), TxI(a, 3), TxI(a, 4), TxF(a, 5), TxF(a, 6),
                                  TxF(a, 7), TxC(a, 8), TxC(a, 9), TxC(a, 10), TxC(a, 11), TxF(a, 12));
}

// A font reference read without the range check: any index is accepted.
int32_t TextFontIndex(const RValue& v)
{
    switch (v.Kind()) {
    case VALUE_REAL: return std::isfinite(v.real) ? int32_t(v.real) : -1;
    case VALUE_INT32: return v.i32;
    case VALUE_INT64: return int32_t(v.i64);
    case VALUE_REF: return RefPayload_Index(uint64_t(v.i64));
    default: return -1;
    }
}

void F_DrawSetFont(RValue&, CInstance*, CInstance*, int32_t, TextArgs a) { Font_SetCurrent(TextFontIndex(a[0])); }

void F_DrawGetFont(RValue& result, CInstance*, CInstance*, int32_t, TextArgs)
{
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, REFTYPE_FONT, uint32_t(Font_GetCurrent()));
}

void F_DrawSetHAlign(RValue&, CInstance*, CInstance*, int32_t, TextArgs a) { GR_Text_SetHAlign(TxI(a, 0)); }
void F_DrawSetVAlign(RValue&, CInstance*, CInstance*, int32_t, TextArgs a) { GR_Text_SetVAlign(TxI(a, 0)); }
void F_DrawGetHAlign(RValue& r, CInstance*, CInstance*, int32_t, TextArgs) { Result_SetNumber(r, GR_Text_GetHAlign()); }
void F_DrawGetVAlign(RValue& r, CInstance*, CInstance*, int32_t, TextArgs) { Result_SetNumber(r, GR_Text_GetVAlign()); }

void F_StringWidth(RValue& r, CInstance*, CInstance*, int32_t, TextArgs a)
{
    Result_SetNumber(r, GR_Text_Width(Arg_GetString(a, 0), -1, -1, 0));
}

void F_StringWidthExt(RValue& r, CInstance*, CInstance*, int32_t, TextArgs a)
{
    Result_SetNumber(r, GR_Text_Width(Arg_GetString(a, 0), TxI(a, 1), TxI(a, 2), 0));
}

void F_StringHeight(RValue& r, CInstance*, CInstance*, int32_t, TextArgs a)
{
    Result_SetNumber(r, GR_Text_Height(Arg_GetString(a, 0), -1, -1));
}

void F_StringHeightExt(RValue& r, CInstance*, CInstance*, int32_t, TextArgs a)
{
    Result_SetNumber(r, GR_Text_Height(Arg_GetString(a, 0), TxI(a, 1), TxI(a, 2)));
}

// The font of a font reference argument bounded by the table, or null.
CFontKV* TextFontArg(TextArgs a, int i) { return Font_Data(Arg_GetRefIndex(a, i, REFTYPE_FONT, Font_Count())); }

constexpr int32_t kMinSDFSpread = 2, kMaxSDFSpread = 32;

void F_FontEnableSdf(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    CFontKV* font = TextFontArg(a, 0);
    if (font == nullptr) {
        Code_RaiseError("font_enable_sdf() - font not found");
        return;
    }
    if (!font->IsFreeType()) {
        Code_RaiseError("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype "
                        "fonts added using font_add()");
        return;
    }
    font->EnableSDF(Arg_GetBool(a, 1));
}

void F_FontGetSdfEnabled(RValue& r, CInstance*, CInstance*, int32_t, TextArgs a)
{
    const CFontKV* font = TextFontArg(a, 0);
    if (font == nullptr) {
        Code_RaiseError("font_get_sdf_enabled() - font not found");
        return;
    }
    Result_SetNumber(r, font->IsSDF() ? 1 : 0);
}

void F_FontSdfSpread(RValue&, CInstance*, CInstance*, int32_t, TextArgs a)
{
    CFontKV* font = TextFontArg(a, 0);
    if (font == nullptr) {
        Code_RaiseError("font_sdf_spread() - font not found");
        return;
    }
    if (!font->IsFreeType()) {
        Code_RaiseError("font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using "
                        "font_add()");
        return;
    }
    const int32_t spread = TxI(a, 1);
    if (spread < kMinSDFSpread || spread > kMaxSDFSpread) {
        g_MainConsole->Output(
            "font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n", spread,
            kMinSDFSpread, kMaxSDFSpread);
        return;
    }
    font->SetSDFSpread(spread);
}

void F_FontGetSdfSpread(RValue& r, CInstance*, CInstance*, int32_t, TextArgs a)
{
    const CFontKV* font = TextFontArg(a, 0);
    if (font == nullptr) {
        Code_RaiseError("font_get_sdf_spread() - font not found");
        return;
    }
    Result_SetNumber(r, font->GetSDFSpread());
}

// font_enable_effects(font, enable, [params]): the font index read as a plain integer.
void F_FontEnableEffects(RValue&, CInstance*, CInstance*, int32_t argc, TextArgs a)
{
    CFontKV* font = Font_Data(TxI(a, 0));
    if (font == nullptr) {
        Code_RaiseError("font_enable_effects() - font not found");
        return;
    }
    font->effects.enabled = Arg_GetBool(a, 1);
    if (argc >= 3 && a[2].Kind() == VALUE_OBJECT) font->SetEffectParams(&a[2]);
}

} // namespace

void Text_AddFunctions()
{
    Function_Add("font_enable_effects", F_FontEnableEffects, -1, false);
    Function_Add("font_enable_sdf", F_FontEnableSdf, 2, false);
    Function_Add("font_get_sdf_enabled", F_FontGetSdfEnabled, 1, false);
    Function_Add("font_sdf_spread", F_FontSdfSpread, 2, false);
    Function_Add("font_get_sdf_spread", F_FontGetSdfSpread, 1, false);
    Function_Add("draw_text", F_DrawText, 3, false);
    Function_Add("draw_text_ext", F_DrawTextExt, 5, false);
    Function_Add("draw_text_colour", F_DrawTextColour, 8, false);
    Function_Add("draw_text_ext_colour", F_DrawTextExtColour, 10, false);
    Function_Add("draw_text_transformed", F_DrawTextTransformed, 6, false);
    Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8, false);
    Function_Add("draw_text_transformed_colour", F_DrawTextTransformedColour, 11, false);
    Function_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, false);
    Function_Add("draw_set_font", F_DrawSetFont, 1, false);
    Function_Add("draw_get_font", F_DrawGetFont, 0, false);
    Function_Add("draw_set_halign", F_DrawSetHAlign, 1, false);
    Function_Add("draw_get_halign", F_DrawGetHAlign, 0, false);
    Function_Add("draw_set_valign", F_DrawSetVAlign, 1, false);
    Function_Add("draw_get_valign", F_DrawGetVAlign, 0, false);
    Function_Add("string_width", F_StringWidth, 1, false);
    Function_Add("string_width_ext", F_StringWidthExt, 3, false);
    Function_Add("string_height", F_StringHeight, 1, false);
    Function_Add("string_height_ext", F_StringHeightExt, 3, false);
}
