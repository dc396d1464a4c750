// The font table: fonts by index with their asset names, read from the FONT
// chunk or added at run time, and the text seam: drawing and measuring text
// with the current font, colour and alignment goes through one renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TexturePageEntry;
struct FT_FaceRec_;
struct RValue;

// One glyph; the same layout in memory and in the FONT chunk (chunk glyphs are
// used in place). `kerningCount` {preceding char, amount} pairs follow,
// sorted by the preceding character.
struct FontGlyph {
    uint16_t ch;
    int16_t x, y, w, h, shift, offset, yoffset;
    int16_t kerningCount;

    const int16_t* Kerning() const { return reinterpret_cast<const int16_t*>(this) + 9; }
    // The kerning amount after `previous`; false when there is no pair for it.
    bool FindKerning(int32_t previous, int16_t* amount) const;
};
static_assert(sizeof(FontGlyph) == 18);

constexpr int32_t kFontFallbackChar = 0x25AF;

// One cell of a glyph cache; the list runs from the most recently taken cell
// (head) to the next one to be reused (tail).
struct GlyphCacheSlot {
    GlyphCacheSlot* next = nullptr;     // towards the tail
    GlyphCacheSlot* previous = nullptr; // towards the head
    FontGlyph* glyph = nullptr;
    uint32_t x = 0, y = 0; // the cell's top-left inside its border
    uint64_t frame = 0;    // the frame it was last drawn in
};

// Glyph images of a FreeType font, rendered on first use into the equal cells
// of one square RGBA texture: white with coverage as alpha.
struct GlyphCache {
    GlyphCacheSlot* head = nullptr;
    GlyphCacheSlot* tail = nullptr;
    std::unique_ptr<GlyphCacheSlot[]> slots;
    FT_FaceRec_* face = nullptr;
    int32_t texture = -1; // the font's own texture
    int32_t slotCount = 0;
    int32_t cellWidth = -1, cellHeight = -1; // the largest glyph seen; -1 unset
    int32_t width = 0, height = 0;
    int32_t borderX = 2, borderY = 2;
    bool sdf = false;

    // Evicts every glyph and lays the cells out again for the cell size.
    void Layout();
    // Renders the glyph into the next cell; null when it could not be cached.
    GlyphCacheSlot* AddGlyph(FontGlyph* glyph, uint64_t frame, bool antialias);
    // The same, distance fields rendered with the spread (FreeType's is set to it first).
    GlyphCacheSlot* AddGlyph(FontGlyph* glyph, uint64_t frame, bool antialias, int32_t spread, const char* fontName);
    // The first slot in list order, for tests and the bench.
    const GlyphCacheSlot* Head() const { return head; }
};

// How a distance-field font is drawn: thickness, glow, outline and drop
// shadow. Colours are colour words (red in the low byte; the top byte is not
// used), distances font pixels.
struct FontEffects {
    bool enabled = false;
    float thickness = 0;
    uint32_t coreColour = 0xFFFFFFFF;
    float coreAlpha = 1;
    bool glowEnable = false;
    float glowStart = 0, glowEnd = 32;
    uint32_t glowColour = 0xFFFFFFFF;
    float glowAlpha = 1;
    bool outlineEnable = false;
    float outlineDistance = 1;
    uint32_t outlineColour = 0xFFFFFFFF;
    float outlineAlpha = 1;
    bool dropShadowEnable = false;
    float dropShadowSoftness = 0, dropShadowOffsetX = 0, dropShadowOffsetY = 0;
    uint32_t dropShadowColour = 0xFF000000;
    float dropShadowAlpha = 1;
};

class CFontKV {
public:
    CFontKV();
    virtual ~CFontKV();
    CFontKV(const CFontKV&) = delete;
    CFontKV& operator=(const CFontKV&) = delete;

    void Clear();
    // Frees the FreeType face, the glyph cache and the records made from the file.
    void ReleaseFreeType();
    // A font whose glyphs are the sprite's frames, one per character of the
    // UTF-8 glyph string; invalid unless the sprite exists with frames.
    void BuildFromSprite(int32_t sprite, const char* glyphString, bool proportional, float separation);

    // A font read from a font file through FreeType (`font_add`); invalid when
    // the file is found nowhere or FreeType refuses it.
    void BuildFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);

    // The glyph of c, else the fallback glyph U+25AF, else null.
    const FontGlyph* GetGlyph(int32_t c) const;
    // Its place in the glyph table, or -1.
    int32_t FindPosition(int32_t c) const;
    // The same; with `cache` a FreeType glyph not in the glyph cache is put there
    // and its cell stamped with the current frame.
    const FontGlyph* GetGlyph(int32_t c, bool cache);
    int32_t GetShift(int32_t c) const;
    int32_t GetShiftKerned(int32_t previous, int32_t c) const;
    // Width of zero-terminated UTF-32 text; the running total is truncated
    // before `spacing` is added between characters.
    int32_t TextWidth(const char32_t* text, int32_t spacing) const;
    int32_t GetLineHeight() const { return int32_t(float(lineHeight) * scaleY); }
    // The same over the first n characters, unrounded; `spacing` follows every
    // character that a non-zero character follows.
    float TextWidthSpaced(const char32_t* text, int32_t n, float spacing) const;

    // One laid-out line: no ascender offset (with `baseline` the pen sits on the
    // baseline), `spacing` after every character, `extraPerSpace` after each space.
    void DrawStringExt(float x, float y, const char32_t* line, uint32_t colour, float alpha, float spacing,
                       float extraPerSpace, const FontEffects* effects, bool baseline);

    // Applies the effect keys present in a struct value; absent keys keep their values.
    void SetEffectParams(const RValue* params);
    // A new struct with every effect key (into raw storage).
    void GetEffectParams(RValue* out) const;

    bool IsBold() const { return bold; }
    bool IsItalic() const { return italic; }
    int32_t GetFirst() const { return first; }
    int32_t GetLast() const { return last; }
    const char* GetFontName() const { return name.c_str(); }
    float GetSize() const { return size; }
    bool IsSDF() const { return sdfEnabled; }
    int32_t GetSDFSpread() const { return sdfSpread; }
    bool IsFreeType() const { return !slotTable.empty(); }
    // FreeType fonts: distance-field glyphs on or off, and their spread; a change
    // that alters the cached images lays the cache out again.
    void EnableSDF(bool on);
    void SetSDFSpread(int32_t spread);
    // The texture the glyphs are drawn from: the page entry's page, else the own texture.
    int32_t DrawTexture() const;

    std::string name; // the face name
    const TexturePageEntry* pageEntry = nullptr;
    std::vector<const FontGlyph*> glyphs;           // ascending by char
    std::vector<FontGlyph> ownGlyphs;               // the records of a font not read from the file
    std::unique_ptr<TexturePageEntry> ownPageEntry; // the built-in font's atlas
    std::vector<int16_t> glyphWords;                // FreeType records, each followed by its kerning pairs
    std::unique_ptr<uint8_t[]> fileData;            // the font file FreeType reads the face from
    uint32_t fileSize = 0;
    GlyphCache cache;
    FontEffects effects;
    int32_t cacheSpread = 8;                // the spread the cached glyphs were rendered with
    std::vector<GlyphCacheSlot*> slotTable; // FreeType fonts: the cell of each glyph position
    float size = 12.0f;
    int32_t ascenderOffset = 0, ascender = 0, sdfSpread = 8;
    int32_t charset = 0, antialias = 0;
    int32_t first = 32, last = 128;
    int32_t spriteIndex = -1;
    int32_t lineHeight = 0;
    int32_t ownTexture = -1;
    float scaleX = 1.0f, scaleY = 1.0f;
    bool bold = false, italic = false, valid = true, sdfEnabled = false;
};

// Starts FreeType (once) and empties the table (loading starts and the game ends with this).
void Font_Init();
// Makes the built-in font from the atlas compiled into the engine; false when
// its texture cannot be made.
bool Font_MakeBuiltIn(CFontKV& font);
// Starts the FreeType library once and reads its "bsdf" spread.
void FontFreeType_Start();
// Sets FreeType's "bsdf" spread for a font's glyphs; false (with the message) when FreeType refuses.
bool Font_SetFreeTypeSpread(int32_t spread, const char* fontName);
// The "bsdf" spread FreeType renders distance fields with; new fonts take it.
int32_t Font_FreeTypeSpread();
// font_add: a font from a font file in the save area, the included files or the
// fonts folder; the new index, or -1 (the table unchanged).
int32_t Font_AddFreeType(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
// Reads the FONT chunk; chunk entries take the slots by their position.
bool Font_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* base);
// Distance-field drawing: the game's three SDF shaders are looked up after the
// chunks are read; around each pass over the lines of an SDF font the text code
// calls Begin (shadow pass or not; null effects: the font's own) and End.
void Font_InitSDFShaders();
// Drops the shaders of the game being left.
void Font_ForgetSDFShaders();
bool Font_UsesShadowPass(const CFontKV* font, const FontEffects* effects);
void Font_BeginSDFShader(CFontKV* font, bool shadowPass, const FontEffects* effects);
void Font_EndSDFShader();
// -1 none, 0 plain, 1 effects, 2 blur.
int32_t Font_ActiveSDFMode();

// Puts a font made at run time into a new slot; its asset name is `assetName`,
// or "__newfont<index>" without one. An invalid font is destroyed and gives -1.
int32_t Font_Add(CFontKV* font, const char* assetName = nullptr);
bool Font_Delete(int32_t index);
// Sprite fonts: the glyph string of Font_AddSprite is the characters first,
// first + 1, ..., one per frame. The replacements keep the slot's name; false
// when the index is outside the table or the new font is invalid.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, float separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* glyphString, bool proportional, float separation);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, float separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* glyphString, bool proportional, float separation);
// Whether fonts added later render antialiased (default true).
void Font_SetAddAntialiased(bool on);
bool Font_AddAntialiased();
void Font_RestoreChunkFont(int32_t index);

CFontKV* Font_Data(int32_t index);
int32_t Font_Count();
int32_t Font_ChunkCount();
// The font's index, or -1 when no font has that exact name.
int32_t Font_FindByName(const char* name);
bool Font_IsValid(int32_t index);
// The font's asset name, or "<undefined>" when no font has that index.
const char* Font_GetName(int32_t index);
// Appends the index of every existing font.
void Font_ListIds(std::vector<int32_t>& out);
