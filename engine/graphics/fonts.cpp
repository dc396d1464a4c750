#include "graphics/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "script/chunk_reader.h"
#include "script/game_header.h"
#include "script/utf8.h"

namespace {

constexpr int32_t kFontGrowth = 5;
constexpr uint8_t kFontExtendedFrom = 17; // header version of the longer entry layout
constexpr uint32_t kFontPageEntryBytes = 22;

struct FontTable {
    std::vector<CFontKV*> fonts; // null: an empty slot
    std::vector<std::unique_ptr<char[]>> names;
    std::vector<CFontKV*> chunkFonts; // owned through their slot, or here once replaced
};

FontTable& Fonts()
{
    static FontTable table;
    return table;
}

std::unique_ptr<char[]> CopyName(const char* text)
{
    const size_t n = std::strlen(text);
    auto copy = std::make_unique<char[]>(n + 1);
    std::memcpy(copy.get(), text, n + 1);
    return copy;
}

bool IsChunkFont(const CFontKV* font)
{
    const auto& chunk = Fonts().chunkFonts;
    return font != nullptr && std::find(chunk.begin(), chunk.end(), font) != chunk.end();
}

bool s_addAntialiased = true;

const ChunkReaderRegistrar g_fontChunk(ChunkTag("FONT"), ChunkPass::Second, Font_LoadChunk);

} // namespace

bool FontGlyph::FindKerning(int32_t previous, int16_t* amount) const
{
    const int16_t* pairs = Kerning();
    int32_t lo = 0, hi = kerningCount - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t key = pairs[mid * 2];
        if (key == previous) {
            *amount = pairs[mid * 2 + 1];
            return true;
        }
        if (key < previous)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

CFontKV::CFontKV() : sdfSpread(Font_FreeTypeSpread()) { Clear(); }

CFontKV::~CFontKV() { Clear(); }

void CFontKV::Clear()
{
    name.clear();
    glyphs.clear();
    ownGlyphs.clear();
    ReleaseFreeType();
    pageEntry = nullptr;
    ownPageEntry.reset();
    if (ownTexture >= 0) GR_Texture_Unload(ownTexture);
    size = 12.0f;
    ascenderOffset = ascender = 0;
    scaleX = scaleY = 1.0f;
    bold = italic = false;
    first = 32;
    last = 128;
    valid = true;
    spriteIndex = -1;
    ownTexture = -1;
    lineHeight = 0;
    effects = FontEffects{};
}

void CFontKV::BuildFromSprite(int32_t spriteIndex_, const char* glyphString, bool proportional, float separation)
{
    Clear();
    const CSprite* sprite = Sprite_Data(spriteIndex_);
    if (sprite == nullptr || sprite->frames.empty() || sprite->frames[0] == nullptr) {
        valid = false;
        return;
    }
    name = sprite->name != nullptr ? sprite->name : "";
    spriteIndex = spriteIndex_;
    std::vector<uint32_t> chars;
    for (const char* p = glyphString != nullptr ? glyphString : ""; *p != 0;) chars.push_back(UTF8_DecodeChar(&p));
    const bool hasSpace = std::find(chars.begin(), chars.end(), uint32_t(' ')) != chars.end();
    const size_t n = std::min(size_t(std::max(sprite->frameCount, 0)), chars.size());
    ownGlyphs.reserve(n + 1);
    int16_t widest = 0;
    for (size_t j = 0; j < n; ++j) {
        float left = 0, right = float(sprite->width);
        const TexturePageEntry* entry = j < sprite->frames.size() ? sprite->frames[j] : nullptr;
        if (proportional && entry != nullptr &&
            (sprite->kind == SPRITE_KIND_BITMAP || sprite->kind == SPRITE_KIND_SKELETON)) {
            left = entry->targetX;
            right = float(entry->targetX + entry->targetWidth);
        }
        FontGlyph g{};
        g.ch = uint16_t(chars[j]);
        g.w = int16_t(j);
        g.h = int16_t(sprite->height);
        g.shift = int16_t(right - left + separation);
        g.offset = int16_t(-left);
        ownGlyphs.push_back(g);
        if (g.ch != ' ') widest = std::max(widest, g.shift);
    }
    if (!hasSpace) {
        FontGlyph space{};
        space.ch = ' ';
        space.h = int16_t(sprite->height);
        space.shift = widest;
        ownGlyphs.push_back(space);
    }
    std::stable_sort(ownGlyphs.begin(), ownGlyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.ch < b.ch; });
    for (const FontGlyph& g : ownGlyphs) glyphs.push_back(&g);
    lineHeight = sprite->height;
    first = ownGlyphs.empty() ? 0 : ownGlyphs.front().ch;
    last = first + int32_t(ownGlyphs.size());
}

int32_t CFontKV::FindPosition(int32_t c) const
{
    for (;;) {
        auto at = std::lower_bound(glyphs.begin(), glyphs.end(), c,
                                   [](const FontGlyph* g, int32_t key) { return int32_t(g->ch) < key; });
        if (at != glyphs.end() && int32_t((*at)->ch) == c) return int32_t(at - glyphs.begin());
        if (c == kFontFallbackChar) return -1;
        c = kFontFallbackChar;
    }
}

const FontGlyph* CFontKV::GetGlyph(int32_t c) const
{
    const int32_t at = FindPosition(c);
    return at >= 0 ? glyphs[size_t(at)] : nullptr;
}

int32_t CFontKV::GetShift(int32_t c) const
{
    const FontGlyph* g = GetGlyph(c);
    return g != nullptr ? g->shift : 0;
}

int32_t CFontKV::GetShiftKerned(int32_t previous, int32_t c) const
{
    const FontGlyph* g = GetGlyph(c);
    if (g == nullptr) return 0;
    int16_t amount = 0;
    return g->FindKerning(previous, &amount) ? g->shift + amount : g->shift;
}

int32_t CFontKV::TextWidth(const char32_t* text, int32_t spacing) const
{
    if (text == nullptr || text[0] == 0) return 0;
    int32_t total = 0;
    int32_t previous = -1;
    for (const char32_t* p = text; *p != 0; ++p) {
        const FontGlyph* g = GetGlyph(int32_t(*p));
        if (g != nullptr) {
            int16_t kern = 0;
            const int32_t advance = g->shift + (g->FindKerning(previous, &kern) ? kern : 0);
            total = int32_t(float(total) + float(advance) * scaleX);
        }
        if (p[1] != 0) total += spacing;
        previous = int32_t(*p);
    }
    return total;
}

float CFontKV::TextWidthSpaced(const char32_t* text, int32_t n, float spacing) const
{
    if (text == nullptr) return 0;
    float total = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < n && text[i] != 0; ++i) {
        if (const FontGlyph* g = GetGlyph(int32_t(text[i])); g != nullptr) {
            int16_t kern = 0;
            total += float(g->shift + (g->FindKerning(previous, &kern) ? kern : 0)) * scaleX;
        }
        if (text[i + 1] != 0) total += spacing;
        previous = int32_t(text[i]);
    }
    return total;
}

// ---- The built-in font ----

extern const uint8_t kBuiltinFontAtlas[];
extern const uint32_t kBuiltinFontAtlasSize;
extern const int16_t kBuiltinFontGlyphs[96][7];

bool Font_MakeBuiltIn(CFontKV& font)
{
    font.Clear();
    font.name = "Roboto Mono";
    font.size = 11;
    font.bold = true;
    font.first = 32;
    font.charset = 1;
    font.antialias = 2;
    font.last = 127;
    const int32_t texture = GR_Texture_AddImage(kBuiltinFontAtlas, kBuiltinFontAtlasSize);
    const TextureTableEntry* e = GR_Texture_GetEntry(texture);
    if (e == nullptr) return false;
    font.ownTexture = texture;
    const auto w = int16_t(e->width), h = int16_t(e->height);
    font.ownPageEntry =
        std::make_unique<TexturePageEntry>(TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture)});
    font.pageEntry = font.ownPageEntry.get();
    font.ownGlyphs.reserve(96);
    int32_t tallest = 0;
    for (const auto& r : kBuiltinFontGlyphs) {
        FontGlyph g{};
        g.ch = uint16_t(r[0]);
        g.x = r[1], g.y = r[2], g.w = r[3], g.h = r[4], g.shift = r[5], g.offset = r[6];
        font.ownGlyphs.push_back(g);
        tallest = std::max<int32_t>(tallest, g.h);
    }
    for (const FontGlyph& g : font.ownGlyphs) font.glyphs.push_back(&g);
    font.lineHeight = tallest;
    return true;
}

// ---- The table ----

void Font_Init()
{
    FontFreeType_Start();
    Font_ForgetSDFShaders();
    FontTable& t = Fonts();
    for (CFontKV* font : t.fonts)
        if (!IsChunkFont(font)) delete font;
    for (CFontKV* font : t.chunkFonts) delete font;
    t = FontTable{};
}

void Fonts_Free() { Font_Init(); }

void Font_SetAddAntialiased(bool on) { s_addAntialiased = on; }
bool Font_AddAntialiased() { return s_addAntialiased; }

CFontKV* Font_Data(int32_t index)
{
    const FontTable& t = Fonts();
    return index >= 0 && index < int32_t(t.fonts.size()) ? t.fonts[size_t(index)] : nullptr;
}

int32_t Font_Count() { return int32_t(Fonts().fonts.size()); }
int32_t Font_ChunkCount() { return int32_t(Fonts().chunkFonts.size()); }
bool Font_IsValid(int32_t index) { return Font_Data(index) != nullptr; }

const char* Font_GetName(int32_t index)
{
    if (!Font_IsValid(index)) return "<undefined>";
    const char* name = Fonts().names[size_t(index)].get();
    return name != nullptr ? name : "<undefined>";
}

int32_t Font_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    const FontTable& t = Fonts();
    for (size_t i = 0; i < t.fonts.size(); ++i)
        if (t.fonts[i] != nullptr && t.names[i] && std::strcmp(t.names[i].get(), name) == 0) return int32_t(i);
    return -1;
}

void Font_ListIds(std::vector<int32_t>& out)
{
    const FontTable& t = Fonts();
    for (size_t i = 0; i < t.fonts.size(); ++i)
        if (t.fonts[i] != nullptr) out.push_back(int32_t(i));
}

int32_t Font_Add(CFontKV* font, const char* assetName)
{
    if (font == nullptr) return -1;
    if (!font->valid) {
        delete font;
        return -1;
    }
    FontTable& t = Fonts();
    if (t.fonts.size() == t.fonts.capacity()) {
        t.fonts.reserve(t.fonts.size() + kFontGrowth);
        t.names.reserve(t.fonts.size() + kFontGrowth);
    }
    const int32_t index = int32_t(t.fonts.size());
    t.fonts.push_back(font);
    if (assetName != nullptr) {
        t.names.push_back(CopyName(assetName));
    } else {
        char made[32];
        std::snprintf(made, sizeof made, "__newfont%d", index);
        t.names.push_back(CopyName(made));
    }
    return index;
}

bool Font_Delete(int32_t index)
{
    CFontKV* font = Font_Data(index);
    if (font == nullptr) return false;
    FontTable& t = Fonts();
    // A chunk font stays with the chunk list for a later restore.
    if (!IsChunkFont(font)) delete font;
    t.fonts[size_t(index)] = nullptr;
    t.names[size_t(index)].reset();
    return true;
}

namespace {

std::string SpriteGlyphString(int32_t sprite, int32_t first)
{
    std::string text;
    const int32_t frames = Sprite_GetFrameCount(sprite);
    for (int32_t k = 0; k < frames; ++k) {
        char utf8[8] = {};
        const int n = UTF8_EncodeChar(utf8, uint32_t(first + k));
        text.append(utf8, size_t(std::max(n, 0)));
    }
    return text;
}

} // namespace

int32_t Font_AddSpriteExt(int32_t sprite, const char* glyphString, bool proportional, float separation)
{
    auto* font = new CFontKV();
    font->BuildFromSprite(sprite, glyphString, proportional, separation);
    return Font_Add(font);
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, float separation)
{
    return Font_AddSpriteExt(sprite, SpriteGlyphString(sprite, first).c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* glyphString, bool proportional, float separation)
{
    FontTable& t = Fonts();
    if (index < 0 || index >= int32_t(t.fonts.size())) return false;
    auto font = std::make_unique<CFontKV>();
    font->BuildFromSprite(sprite, glyphString, proportional, separation);
    if (!font->valid) return false;
    CFontKV* old = t.fonts[size_t(index)];
    if (!IsChunkFont(old)) delete old;
    t.fonts[size_t(index)] = font.release();
    return true;
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, float separation)
{
    return Font_ReplaceSpriteExt(index, sprite, SpriteGlyphString(sprite, first).c_str(), proportional, separation);
}

void Font_RestoreChunkFont(int32_t index)
{
    FontTable& t = Fonts();
    if (index < 0 || index >= int32_t(t.chunkFonts.size()) || index >= int32_t(t.fonts.size())) return;
    CFontKV* current = t.fonts[size_t(index)];
    if (current == t.chunkFonts[size_t(index)]) return;
    if (!IsChunkFont(current)) delete current;
    t.fonts[size_t(index)] = t.chunkFonts[size_t(index)];
}

// ---- The FONT chunk ----

namespace {

bool RefuseFont(uint32_t i, const char* what, uint32_t at)
{
    GameData_RefuseChunk("font %u: %s at %u lies outside the file", i, what, at);
    return false;
}

// Reads one entry at `at` into `font`; refuses the chunk when a part lies outside the file.
bool ReadFontEntry(uint32_t i, uint32_t at, uint8_t* base, CFontKV& font, const char** assetName)
{
    const bool extended = g_GameHeader.version >= kFontExtendedFrom;
    const uint32_t fixed = extended ? 60 : 44;
    if (!GameData_InFile(at, fixed)) return RefuseFont(i, "entry", at);
    const uint8_t* e = base + at;
    auto word = [e](uint32_t offset) { return LoadU32(e + offset); };
    auto real = [e](uint32_t offset) {
        float f;
        std::memcpy(&f, e + offset, 4);
        return f;
    };

    font.Clear();
    *assetName = GameData_String(word(0));
    const char* face = GameData_String(word(4));
    if (GameData_Refused()) return false;
    font.name = face != nullptr ? face : "";
    font.size = extended ? std::fabs(real(8)) : float(int32_t(word(8)));
    font.bold = word(12) != 0;
    font.italic = word(16) != 0;
    const uint32_t packed = word(20);
    font.first = int32_t(packed & 0xFFFF);
    if (((packed >> 16) & 0xFF) != 0) font.charset = int32_t((packed >> 16) & 0xFF);
    if ((packed >> 24) != 0) font.antialias = int32_t(packed >> 24) - 1;
    font.last = int32_t(word(24));
    if (const uint32_t page = word(28); page != 0) {
        if (!GameData_InFile(page, kFontPageEntryBytes)) return RefuseFont(i, "page entry", page);
        font.pageEntry = reinterpret_cast<const TexturePageEntry*>(base + page);
    }
    font.scaleX = real(32);
    font.scaleY = real(36);
    uint32_t countAt = 40;
    uint32_t lineHeight = 0;
    if (extended) {
        font.ascenderOffset = int32_t(word(40));
        font.ascender = int32_t(word(44));
        font.sdfSpread = int32_t(word(48));
        font.sdfEnabled = font.sdfSpread > 0;
        lineHeight = word(52);
        countAt = 56;
    }
    const uint32_t count = word(countAt);
    const uint64_t listAt = uint64_t(at) + countAt + 4;
    if (!GameData_InFile(listAt, uint64_t(count) * 4)) return RefuseFont(i, "glyph list", uint32_t(listAt));
    font.glyphs.reserve(count);
    int32_t tallest = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t g = LoadU32(base + listAt + uint64_t(k) * 4);
        // Glyph records are read in place as 16-bit words.
        if (g % 2 != 0 || !GameData_InFile(g, sizeof(FontGlyph))) return RefuseFont(i, "glyph", g);
        const auto* glyph = reinterpret_cast<const FontGlyph*>(base + g);
        const int32_t pairs = std::max<int32_t>(glyph->kerningCount, 0);
        if (glyph->kerningCount < 0 || !GameData_InFile(uint64_t(g) + sizeof(FontGlyph), uint64_t(pairs) * 4))
            return RefuseFont(i, "kerning of a glyph", g);
        font.glyphs.push_back(glyph);
        tallest = std::max<int32_t>(tallest, glyph->h);
    }
    // Kept ascending, whatever order the file lists them in.
    std::stable_sort(font.glyphs.begin(), font.glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    font.lineHeight = lineHeight != 0 ? int32_t(lineHeight) : tallest;
    return true;
}

} // namespace

bool Font_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* base)
{
    Font_Init();
    ChunkCursor in(payload, length);
    const uint32_t n = in.U32();
    if (!in.Has(n, 4)) return false;
    FontTable& t = Fonts();
    t.fonts.assign(n, nullptr);
    t.names.resize(n);
    t.chunkFonts.assign(n, nullptr);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t at = in.U32();
        if (at == 0) continue;
        auto font = std::make_unique<CFontKV>();
        const char* assetName = nullptr;
        if (!ReadFontEntry(i, at, base, *font, &assetName)) return false;
        t.names[i] = CopyName(assetName != nullptr ? assetName : "");
        t.fonts[i] = t.chunkFonts[i] = font.release();
    }
    return true;
}
