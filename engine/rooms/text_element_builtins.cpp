// The text-element builtins. An element counts only while its type word is
// exactly a text element. Texts are owned copies: nothing reads text items
// from the game data yet, so every replaced text is freed.
#include <cstdlib>
#include <cstring>

#include "graphics/fonts.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/room.h"
#include "script/function_registry.h"
#include "script/string.h"

namespace {

CLayerTextElement* TextElement(LayerArgs args)
{
    return Layer_ElementOfKind<CLayerTextElement>(Layer_GetTargetRoom(), Arg_GetInt32(args, 0), LAYER_ELEMENT_TEXT);
}

// A font reference or index; an invalid one is reported and still given.
int32_t FontArg(LayerArgs args, int index) { return Arg_GetRefChecked(args, index, REFTYPE_FONT, Font_IsValid); }

void ReplaceText(CLayerTextElement& e, const char* text)
{
    std::free(e.text);
    e.text = text != nullptr ? strdup(text) : nullptr; // freed with std::free
}

void F_TextCreate(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_textitem_create", argc, 5)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (room == nullptr || layer == nullptr) {
        Code_RaiseError("layer_textitem_create() - could not find specified layer in current room\n");
        return;
    }
    CLayerTextElement* e = Layer_NewTextElement();
    e->font_index = FontArg(args, 3);
    e->x = Arg_GetFloat(args, 1);
    e->y = Arg_GetFloat(args, 2);
    ReplaceText(*e, Arg_GetString(args, 4));
    Layer_AddElement(room, layer, e, room == Layer_CurrentRoom());
    Result_SetNumber(result, e->id);
}

// Any kind of element of that id is removed (after the stage in the current room).
void F_TextDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_text_destroy", argc, 1)) return;
    const int32_t id = Arg_GetInt32(args, 0);
    Layer_QueueElementRemoval(Layer_GetTargetRoom(), Layer_CurrentRoom(), id);
}

void F_TextExists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_text_exists", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    const CLayerElement* e = Layer_ElementInList(layer, Arg_GetInt32(args, 1));
    Result_SetNumber(result, e != nullptr && e->typeWord == LAYER_ELEMENT_TEXT ? 1 : 0);
}

void F_TextGetId(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_text_get_id", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer != nullptr)
        Result_SetNumber(result, Layer_ElementIdByName(layer, Arg_GetString(args, 1), LAYER_ELEMENT_TEXT));
}

// Getters and setters; name null: no count check.
template <typename Read>
void TextGet(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Read read)
{
    Result_SetNumber(result, fallback);
    if (name != nullptr && !LayerArgs_Count(name, argc, 1)) return;
    if (CLayerTextElement* e = TextElement(args)) Result_SetNumber(result, read(*e));
}

template <typename Write>
void TextSet(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Write write)
{
    Result_SetNumber(result, fallback);
    if (name != nullptr && !LayerArgs_Count(name, argc, 2)) return;
    if (CLayerTextElement* e = TextElement(args)) write(*e, args);
}

#define TEXT_GET(fn, label, fallback, expr)                                                                            \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        TextGet(result, argc, args, label, fallback, [](const CLayerTextElement& e) { return double(expr); });         \
    }
#define TEXT_SET(fn, label, fallback, stmt)                                                                            \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        TextSet(result, argc, args, label, fallback, [](CLayerTextElement& e, LayerArgs a) { stmt; });                 \
    }

// No UI layer owns a text element yet, so the moves and scales change the record.
TEXT_SET(F_TextX, nullptr, 0, e.x = Arg_GetFloat(a, 1))
TEXT_SET(F_TextY, nullptr, 0, e.y = Arg_GetFloat(a, 1))
TEXT_SET(F_TextXscale, nullptr, 0, e.xscale = Arg_GetFloat(a, 1))
TEXT_SET(F_TextYscale, nullptr, 0, e.yscale = Arg_GetFloat(a, 1))
TEXT_SET(F_TextAngle, "layer_text_angle", -1, e.angle = Arg_GetFloat(a, 1))
TEXT_SET(F_TextBlend, "layer_text_blend", -1, e.blend = uint32_t(Arg_GetInt32(a, 1)))
TEXT_SET(F_TextAlpha, "layer_text_alpha", -1, e.alpha = Arg_GetFloat(a, 1))
TEXT_SET(F_TextFont, "layer_text_font", 0, e.font_index = FontArg(a, 1))
TEXT_SET(F_TextXorigin, "layer_text_xorigin", -1, e.xorigin = Arg_GetFloat(a, 1))
TEXT_SET(F_TextYorigin, "layer_text_yorigin", -1, e.yorigin = Arg_GetFloat(a, 1))
TEXT_SET(F_TextOrigin, "layer_text_origin", -1, e.origin = Arg_GetInt32(a, 1))
TEXT_SET(F_TextText, "layer_text_text", 0, ReplaceText(e, Arg_GetString(a, 1)))
TEXT_SET(F_TextHalign, "layer_text_halign", 0,
         e.alignment = int32_t((uint32_t(e.alignment) & ~0xFFu) | (uint32_t(Arg_GetInt32(a, 1)) & 0xFFu)))
TEXT_SET(F_TextValign, "layer_text_valign", 0,
         e.alignment = int32_t((uint32_t(e.alignment) & 0xFFu) | ((uint32_t(Arg_GetInt32(a, 1)) & 0xFFu) << 8)))
TEXT_SET(F_TextCharSpacing, "layer_text_charspacing", -1, e.char_spacing = Arg_GetFloat(a, 1))
TEXT_SET(F_TextLineSpacing, "layer_text_linespacing", -1, e.line_spacing = Arg_GetFloat(a, 1))
TEXT_SET(F_TextParagraphSpacing, "layer_text_paragraphspacing", -1, e.paragraph_spacing = Arg_GetFloat(a, 1))
TEXT_SET(F_TextFrameW, "layer_text_framew", -1, e.frame_width = Arg_GetFloat(a, 1))
TEXT_SET(F_TextFrameH, "layer_text_frameh", -1, e.frame_height = Arg_GetFloat(a, 1))
TEXT_SET(F_TextWrap, "layer_text_wrap", -1, e.wrap = Arg_GetBool(a, 1) ? 1 : 0)
TEXT_SET(F_TextWrapMode, "layer_text_wrapmode", -1, e.wrap_mode = Arg_GetInt32(a, 1))
TEXT_GET(F_TextGetX, nullptr, 0, e.x)
TEXT_GET(F_TextGetY, nullptr, 0, e.y)
TEXT_GET(F_TextGetXscale, "layer_text_get_xscale", -1, e.xscale)
TEXT_GET(F_TextGetYscale, "layer_text_get_yscale", -1, e.yscale)
TEXT_GET(F_TextGetAngle, "layer_text_get_angle", -1, e.angle)
TEXT_GET(F_TextGetBlend, "layer_text_get_blend", -1, e.blend)
TEXT_GET(F_TextGetAlpha, "layer_text_get_alpha", -1, e.alpha)
TEXT_GET(F_TextGetXorigin, "layer_text_get_xorigin", -1, e.xorigin)
TEXT_GET(F_TextGetYorigin, "layer_text_get_yorigin", -1, e.yorigin)
TEXT_GET(F_TextGetOrigin, "layer_text_get_origin", -1, e.origin)
TEXT_GET(F_TextGetCharSpacing, "layer_text_get_charspacing", -1, e.char_spacing)
TEXT_GET(F_TextGetLineSpacing, "layer_text_get_linespacing", -1, e.line_spacing)
TEXT_GET(F_TextGetParagraphSpacing, "layer_text_get_paragraphspacing", -1, e.paragraph_spacing)
TEXT_GET(F_TextGetFrameW, "layer_text_get_framew", -1, e.frame_width)
TEXT_GET(F_TextGetFrameH, "layer_text_get_frameh", -1, e.frame_height)
TEXT_GET(F_TextGetWrap, "layer_text_get_wrap", -1, e.wrap != 0 ? 1 : 0)
TEXT_GET(F_TextGetWrapMode, "layer_text_get_wrapmode", -1, e.wrap_mode)

void F_TextGetFont(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_text_get_font", argc, 1)) return;
    if (CLayerTextElement* e = TextElement(args)) LayerResult_Ref(result, REFTYPE_FONT, e->font_index);
}

void F_TextGetText(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_text_get_text", argc, 1)) return;
    if (CLayerTextElement* e = TextElement(args)) {
        RValue_Free(&result);
        RValue_InitStringCopy(&result, e->text != nullptr ? e->text : "");
    }
}

// The alignment bytes go out as 32-bit integers.
template <int kShift> void F_TextGetAlign(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count(kShift == 0 ? "layer_text_get_halign" : "layer_text_get_valign", argc, 1)) return;
    if (CLayerTextElement* e = TextElement(args)) {
        RValue_Free(&result);
        RValue_InitInt32(&result, int32_t((uint32_t(e->alignment) >> kShift) & 0xFFu));
    }
}

} // namespace

void LayerTexts_AddFunctions()
{
    LayerTable_Add("layer_text_create", F_TextCreate, 5);
    LayerTable_Add("layer_text_destroy", F_TextDestroy, 1);
    LayerTable_Add("layer_text_exists", F_TextExists, 2);
    LayerTable_Add("layer_text_get_id", F_TextGetId, 2);
    LayerTable_Add("layer_text_x", F_TextX, 2);
    LayerTable_Add("layer_text_y", F_TextY, 2);
    LayerTable_Add("layer_text_xscale", F_TextXscale, 2);
    LayerTable_Add("layer_text_yscale", F_TextYscale, 2);
    LayerTable_Add("layer_text_angle", F_TextAngle, 2);
    LayerTable_Add("layer_text_blend", F_TextBlend, 2);
    LayerTable_Add("layer_text_alpha", F_TextAlpha, 2);
    LayerTable_Add("layer_text_font", F_TextFont, 2);
    LayerTable_Add("layer_text_xorigin", F_TextXorigin, 2);
    LayerTable_Add("layer_text_yorigin", F_TextYorigin, 2);
    LayerTable_Add("layer_text_origin", F_TextOrigin, 2);
    LayerTable_Add("layer_text_text", F_TextText, 2);
    LayerTable_Add("layer_text_halign", F_TextHalign, 2);
    LayerTable_Add("layer_text_valign", F_TextValign, 2);
    LayerTable_Add("layer_text_charspacing", F_TextCharSpacing, 2);
    LayerTable_Add("layer_text_linespacing", F_TextLineSpacing, 2);
    LayerTable_Add("layer_text_paragraphspacing", F_TextParagraphSpacing, 2);
    LayerTable_Add("layer_text_framew", F_TextFrameW, 2);
    LayerTable_Add("layer_text_frameh", F_TextFrameH, 2);
    LayerTable_Add("layer_text_wrap", F_TextWrap, 2);
    LayerTable_Add("layer_text_wrapmode", F_TextWrapMode, 2);
    LayerTable_Add("layer_text_get_x", F_TextGetX, 1);
    LayerTable_Add("layer_text_get_y", F_TextGetY, 1);
    LayerTable_Add("layer_text_get_xscale", F_TextGetXscale, 1);
    LayerTable_Add("layer_text_get_yscale", F_TextGetYscale, 1);
    LayerTable_Add("layer_text_get_angle", F_TextGetAngle, 1);
    LayerTable_Add("layer_text_get_blend", F_TextGetBlend, 1);
    LayerTable_Add("layer_text_get_alpha", F_TextGetAlpha, 1);
    LayerTable_Add("layer_text_get_font", F_TextGetFont, 1);
    LayerTable_Add("layer_text_get_xorigin", F_TextGetXorigin, 1);
    LayerTable_Add("layer_text_get_yorigin", F_TextGetYorigin, 1);
    LayerTable_Add("layer_text_get_origin", F_TextGetOrigin, 1);
    LayerTable_Add("layer_text_get_text", F_TextGetText, 1);
    LayerTable_Add("layer_text_get_halign", F_TextGetAlign<0>, 1);
    LayerTable_Add("layer_text_get_valign", F_TextGetAlign<8>, 1);
    LayerTable_Add("layer_text_get_charspacing", F_TextGetCharSpacing, 1);
    LayerTable_Add("layer_text_get_linespacing", F_TextGetLineSpacing, 1);
    LayerTable_Add("layer_text_get_paragraphspacing", F_TextGetParagraphSpacing, 1);
    LayerTable_Add("layer_text_get_framew", F_TextGetFrameW, 1);
    LayerTable_Add("layer_text_get_frameh", F_TextGetFrameH, 1);
    LayerTable_Add("layer_text_get_wrap", F_TextGetWrap, 1);
    LayerTable_Add("layer_text_get_wrapmode", F_TextGetWrapMode, 1);
}
