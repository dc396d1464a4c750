// Drawing and measuring plain text with the current font: the text state
// (current font, alignments), splitting a string into lines (breaks and word
// wrap), the four line-drawing variants and the string measures. Glyphs become
// textured quads in the vertex batch; sprite fonts draw sprite frames.
// Invariants: the current font index is -1 (the built-in font) or was valid
// when set; alignments hold 0, 1 or 2; each operation builds and frees its own
// line list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFontKV;
struct FontEffects;

// The lines of a text, zero-terminated UTF-32 inside one buffer the list owns.
struct TStringList {
    std::u32string buffer;
    std::vector<const char32_t*> lines;
    int32_t Count() const { return int32_t(lines.size()); }
};

// Whitespace for wrapping.
bool Text_IsWhitespace(char32_t c);

void Font_SetCurrent(int32_t index);
int32_t Font_GetCurrent();
// The font the next operation draws with: the current one, else the built-in font.
CFontKV* Font_ResolveCurrent();
// The built-in font (made on first use); null when its atlas cannot be made.
CFontKV* Font_BuiltIn();
void GR_Text_SetHAlign(int32_t align);
void GR_Text_SetVAlign(int32_t align);
int32_t GR_Text_GetHAlign();
int32_t GR_Text_GetVAlign();
// Current font -1, alignments 0, draw colour and alpha back to their defaults.
void GR_Text_ResetState();
// Destroys the built-in font and resets the state.
void GR_Text_Shutdown();

// Splits UTF-8 text at breaks (CR LF and LF CR count once) and, with a wrap
// width of 0 or more, wraps it with the drawing font.
void GR_Text_SplitLines(const char* text, int32_t wrapWidth, TStringList& list);

// A negative separation means the font's line height; a negative wrap width no wrapping.
void GR_Text_Draw(float x, float y, const char* text, int32_t separation = -1, int32_t wrapWidth = -1);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t wrapWidth, float xScale,
                             float yScale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t wrapWidth,
                                   float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                   uint32_t c4, float alpha);
// The widest line; the separation is not used.
int32_t GR_Text_Width(const char* text, int32_t separation = -1, int32_t wrapWidth = -1, int32_t spacing = 0);
// 0 without lines, else the height of "M" plus the separation per further line.
int32_t GR_Text_Height(const char* text, int32_t separation = -1, int32_t wrapWidth = -1);

// Text laid out into a frame for text items: lines with their place, width,
// justification and paragraph ends, zero-terminated UTF-32 inside the list's buffer.
struct TextLayoutLine {
    const char32_t* text = nullptr;
    float x = 0;             // from the horizontal alignment
    float y = 0;             // top of the line
    float extraPerSpace = 0; // justification
    float width = 0;
    bool lastOfParagraph = false;
    int32_t words = 0;
};
struct TextLayoutList {
    std::vector<char32_t> buffer;
    std::vector<TextLayoutLine> lines;
};

// Alignment word: low byte horizontal (0 left, 1 centre, 2 right, 3 justify),
// second byte vertical (0 top, 1 middle, 2 bottom; with wrap only).
// Lays the text out with the drawing font into `list`; a null text leaves
// the results alone, an empty one gives widest 0 and height -ls - ps.
void GR_Text_LayoutLines(const char* text, TextLayoutList& list, int32_t frameWidth, int32_t frameHeight,
                         int32_t alignment, bool wrap, bool breakWords, float cs, float ls, float ps, float* widest,
                         float* height);
// The laid-out size with `font` (current only meanwhile): without wrap, or wrapped to `wrapWidth`.
void GR_Text_Layout(const char* text, int32_t font, float cs, float ls, float ps, float* widest, float* height);
void GR_Text_LayoutExt(const char* text, int32_t font, int32_t wrapWidth, bool wrap, bool breakWords, float cs,
                       float ls, float ps, float* widest, float* height);
// Draws the non-empty lines at (x, y) plus their offsets with the current
// font, draw colour and alpha (SDF passes with `effects`, else the font's own).
void GR_Text_DrawLines(float x, float y, const TextLayoutList& list, float spacing, const FontEffects* effects,
                       bool baseline);

// The text builtins of the graphics table (draw_text ... string_height_ext).
void Text_AddFunctions();
