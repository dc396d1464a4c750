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

CLayerTextElement* Element(LayerArgs args)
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

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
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
void F_Destroy(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_text_destroy", argc, 1)) return;
    const int32_t id = Arg_GetInt32(args, 0);
    Layer_QueueElementRemoval(Layer_GetTargetRoom(), Layer_CurrentRoom(), id);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_text_exists", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    const CLayerElement* e = Layer_ElementInList(layer, Arg_GetInt32(args, 1));
    Result_SetNumber(result, e != nullptr && e->typeWord == LAYER_ELEMENT_TEXT ? 1 : 0);
}

void F_GetId(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_text_get_id", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer != nullptr)
        Result_SetNumber(result, Layer_ElementIdByName(layer, Arg_GetString(args, 1), LAYER_ELEMENT_TEXT));
}

// Getters and setters; name null: no count check.
template <typename Read>
void Get(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Read read)
{
    Result_SetNumber(result, fallback);
    if (name != nullptr && !LayerArgs_Count(name, argc, 1)) return;
    if (CLayerTextElement* e = Element(args)) Result_SetNumber(result, read(*e));
}

template <typename Write>
void Set(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Write write)
{
    Result_SetNumber(result, fallback);
    if (name != nullptr && !LayerArgs_Count(name, argc, 2)) return;
    if (CLayerTextElement* e = Element(args)) write(*e, args);
}

#define TEXT_GET(fn, label, fallback, expr)                                                                            \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        Get(result, argc, args, label, fallback, [](const CLayerTextElement& e) { return double(expr); });             \
    }
#define TEXT_SET(fn, label, fallback, stmt)                                                                            \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        Set(result, argc, args, label, fallback, [](CLayerTextElement& e, LayerArgs a) { stmt; });                     \
    }

// No UI layer owns a text element yet, so the moves and scales change the record.
TEXT_SET(F_X, nullptr, 0, e.x = Arg_GetFloat(a, 1))
TEXT_SET(F_Y, nullptr, 0, e.y = Arg_GetFloat(a, 1))
TEXT_SET(F_Xscale, nullptr, 0, e.xscale = Arg_GetFloat(a, 1))
TEXT_SET(F_Yscale, nullptr, 0, e.yscale = Arg_GetFloat(a, 1))
TEXT_SET(F_Angle, "layer_text_angle", -1, e.angle = Arg_GetFloat(a, 1))
TEXT_SET(F_Blend, "layer_text_blend", -1, e.blend = uint32_t(Arg_GetInt32(a, 1)))
TEXT_SET(F_Alpha, "layer_text_alpha", -1, e.alpha = Arg_GetFloat(a, 1))
TEXT_SET(F_Font, "layer_text_font", 0, e.font_index = FontArg(a, 1))
TEXT_SET(F_Xorigin, "layer_text_xorigin", -1, e.xorigin = Arg_GetFloat(a, 1))
TEXT_SET(F_Yorigin, "layer_text_yorigin", -1, e.yorigin = Arg_GetFloat(a, 1))
TEXT_SET(F_Origin, "layer_text_origin", -1, e.origin = Arg_GetInt32(a, 1))
TEXT_SET(F_Text, "layer_text_text", 0, ReplaceText(e, Arg_GetString(a, 1)))
TEXT_SET(F_Halign, "layer_text_halign", 0,
         e.alignment = int32_t((uint32_t(e.alignment) & ~0xFFu) | (uint32_t(Arg_GetInt32(a, 1)) & 0xFFu)))
TEXT_SET(F_Valign, "layer_text_valign", 0,
         e.alignment = int32_t((uint32_t(e.alignment) & 0xFFu) | ((uint32_t(Arg_GetInt32(a, 1)) & 0xFFu) << 8)))
TEXT_SET(F_CharSpacing, "layer_text_charspacing", -1, e.char_spacing = Arg_GetFloat(a, 1))
TEXT_SET(F_LineSpacing, "layer_text_linespacing", -1, e.line_spacing = Arg_GetFloat(a, 1))
TEXT_SET(F_ParagraphSpacing, "layer_text_paragraphspacing", -1, e.paragraph_spacing = Arg_GetFloat(a, 1))
TEXT_SET(F_FrameW, "layer_text_framew", -1, e.frame_width = Arg_GetFloat(a, 1))
TEXT_SET(F_FrameH, "layer_text_frameh", -1, e.frame_height = Arg_GetFloat(a, 1))
TEXT_SET(F_Wrap, "layer_text_wrap", -1, e.wrap = Arg_GetBool(a, 1) ? 1 : 0)
TEXT_SET(F_WrapMode, "layer_text_wrapmode", -1, e.wrap_mode = Arg_GetInt32(a, 1))
TEXT_GET(F_GetX, nullptr, 0, e.x)
TEXT_GET(F_GetY, nullptr, 0, e.y)
TEXT_GET(F_GetXscale, "layer_text_get_xscale", -1, e.xscale)
TEXT_GET(F_GetYscale, "layer_text_get_yscale", -1, e.yscale)
TEXT_GET(F_GetAngle, "layer_text_get_angle", -1, e.angle)
TEXT_GET(F_GetBlend, "layer_text_get_blend", -1, e.blend)
TEXT_GET(F_GetAlpha, "layer_text_get_alpha", -1, e.alpha)
TEXT_GET(F_GetXorigin, "layer_text_get_xorigin", -1, e.xorigin)
TEXT_GET(F_GetYorigin, "layer_text_get_yorigin", -1, e.yorigin)
TEXT_GET(F_GetOrigin, "layer_text_get_origin", -1, e.origin)
TEXT_GET(F_GetCharSpacing, "layer_text_get_charspacing", -1, e.char_spacing)
TEXT_GET(F_GetLineSpacing, "layer_text_get_linespacing", -1, e.line_spacing)
TEXT_GET(F_GetParagraphSpacing, "layer_text_get_paragraphspacing", -1, e.paragraph_spacing)
TEXT_GET(F_GetFrameW, "layer_text_get_framew", -1, e.frame_width)
TEXT_GET(F_GetFrameH, "layer_text_get_frameh", -1, e.frame_height)
TEXT_GET(F_GetWrap, "layer_text_get_wrap", -1, e.wrap != 0 ? 1 : 0)
TEXT_GET(F_GetWrapMode, "layer_text_get_wrapmode", -1, e.wrap_mode)

void F_GetFont(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_text_get_font", argc, 1)) return;
    if (CLayerTextElement* e = Element(args)) LayerResult_Ref(result, REFTYPE_FONT, e->font_index);
}

void F_GetText(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_text_get_text", argc, 1)) return;
    if (CLayerTextElement* e = Element(args)) {
        RValue_Free(&result);
        RValue_InitStringCopy(&result, e->text != nullptr ? e->text : "");
    }
}

// The alignment bytes go out as 32-bit integers.
template <int kShift> void F_GetAlign(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count(kShift == 0 ? "layer_text_get_halign" : "layer_text_get_valign", argc, 1)) return;
    if (CLayerTextElement* e = Element(args)) {
        RValue_Free(&result);
        RValue_InitInt32(&result, int32_t((uint32_t(e->alignment) >> kShift) & 0xFFu));
    }
}

} // namespace

void LayerTexts_AddFunctions()
{
    Function_Add("layer_text_create", F_Create, 5, false);
    Function_Add("layer_text_destroy", F_Destroy, 1, false);
    Function_Add("layer_text_exists", F_Exists, 2, false);
    Function_Add("layer_text_get_id", F_GetId, 2, false);
    Function_Add("layer_text_x", F_X, 2, false);
    Function_Add("layer_text_y", F_Y, 2, false);
    Function_Add("layer_text_xscale", F_Xscale, 2, false);
    Function_Add("layer_text_yscale", F_Yscale, 2, false);
    Function_Add("layer_text_angle", F_Angle, 2, false);
    Function_Add("layer_text_blend", F_Blend, 2, false);
    Function_Add("layer_text_alpha", F_Alpha, 2, false);
    Function_Add("layer_text_font", F_Font, 2, false);
    Function_Add("layer_text_xorigin", F_Xorigin, 2, false);
    Function_Add("layer_text_yorigin", F_Yorigin, 2, false);
    Function_Add("layer_text_origin", F_Origin, 2, false);
    Function_Add("layer_text_text", F_Text, 2, false);
    Function_Add("layer_text_halign", F_Halign, 2, false);
    Function_Add("layer_text_valign", F_Valign, 2, false);
    Function_Add("layer_text_charspacing", F_CharSpacing, 2, false);
    Function_Add("layer_text_linespacing", F_LineSpacing, 2, false);
    Function_Add("layer_text_paragraphspacing", F_ParagraphSpacing, 2, false);
    Function_Add("layer_text_framew", F_FrameW, 2, false);
    Function_Add("layer_text_frameh", F_FrameH, 2, false);
    Function_Add("layer_text_wrap", F_Wrap, 2, false);
    Function_Add("layer_text_wrapmode", F_WrapMode, 2, false);
    Function_Add("layer_text_get_x", F_GetX, 1, false);
    Function_Add("layer_text_get_y", F_GetY, 1, false);
    Function_Add("layer_text_get_xscale", F_GetXscale, 1, false);
    Function_Add("layer_text_get_yscale", F_GetYscale, 1, false);
    Function_Add("layer_text_get_angle", F_GetAngle, 1, false);
    Function_Add("layer_text_get_blend", F_GetBlend, 1, false);
    Function_Add("layer_text_get_alpha", F_GetAlpha, 1, false);
    Function_Add("layer_text_get_font", F_GetFont, 1, false);
    Function_Add("layer_text_get_xorigin", F_GetXorigin, 1, false);
    Function_Add("layer_text_get_yorigin", F_GetYorigin, 1, false);
    Function_Add("layer_text_get_origin", F_GetOrigin, 1, false);
    Function_Add("layer_text_get_text", F_GetText, 1, false);
    Function_Add("layer_text_get_halign", F_GetAlign<0>, 1, false);
    Function_Add("layer_text_get_valign", F_GetAlign<8>, 1, false);
    Function_Add("layer_text_get_charspacing", F_GetCharSpacing, 1, false);
    Function_Add("layer_text_get_linespacing", F_GetLineSpacing, 1, false);
    Function_Add("layer_text_get_paragraphspacing", F_GetParagraphSpacing, 1, false);
    Function_Add("layer_text_get_framew", F_GetFrameW, 1, false);
    Function_Add("layer_text_get_frameh", F_GetFrameH, 1, false);
    Function_Add("layer_text_get_wrap", F_GetWrap, 1, false);
    Function_Add("layer_text_get_wrapmode", F_GetWrapMode, 1, false);
}
