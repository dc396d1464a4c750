// Fonts read from font files through FreeType: the face, the glyph records
// (images rendered on first use), "kern" table pairs, and the glyph cache
// that holds the rendered images in one texture per font.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>

#include "data/sandbox.h"
#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "graphics/texture_table.h"
#include "platform/console.h"
#include "platform/system_fonts.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "script/errors.h"

namespace {

FT_Library s_freeType = nullptr;
int32_t s_freeTypeSpread = 8;
bool s_freeTypeTried = false;

constexpr uint32_t kEmptyCachePixel = 0x00FFFFFF;

// ceil(v / 64) of a 26.6 value.
int32_t Ceil26(FT_Pos v) { return int32_t((v + 63) >> 6); }

uint16_t BigU16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// The glyph record at a word offset of the font's record storage.
FontGlyph* GlyphAt(std::vector<int16_t>& words, size_t at) { return reinterpret_cast<FontGlyph*>(words.data() + at); }

struct FtKernPair {
    int32_t character;
    int16_t amount;
};

// The horizontal format-0 pairs of the "kern" table whose right glyph is `right`,
// as {left character, amount} with the left glyph among the candidates.
void KernPairsFor(const std::vector<uint8_t>& table, FT_UInt right,
                  const std::vector<std::pair<int32_t, FT_UInt>>& candidates, FT_Fixed xScale,
                  std::vector<FtKernPair>& out)
{
    if (table.size() < 4) return;
    const uint8_t* t = table.data();
    const size_t end = table.size();
    const uint16_t subtables = BigU16(t + 2);
    size_t at = 4;
    for (uint16_t s = 0; s < subtables && at + 6 <= end; ++s) {
        const uint16_t length = BigU16(t + at + 2);
        const uint16_t coverage = BigU16(t + at + 4);
        const size_t subEnd = std::min(end, at + length);
        if (length < 6) break;
        if (coverage < 256 && (coverage & 3) == 1 && at + 8 <= subEnd) {
            const uint16_t pairs = BigU16(t + at + 6);
            size_t p = at + 14;
            for (uint16_t k = 0; k < pairs && p + 6 <= subEnd; ++k, p += 6) {
                if (BigU16(t + p + 2) != right) continue;
                const FT_UInt left = BigU16(t + p);
                const auto found = std::find_if(candidates.begin(), candidates.end(),
                                                [left](const auto& c) { return c.second == left; });
                if (found == candidates.end()) continue;
                const FT_Long value = int16_t(BigU16(t + p + 4));
                out.push_back({found->first, int16_t((FT_MulFix(value, xScale) + 32) >> 6)});
            }
        }
        at += length;
    }
}

// The cache side of a font: doubled while the cells fit worse than at the
// starting side, then halved while it holds far more cells than characters.
int32_t GlyphCacheSide(int32_t start, int32_t cellW, int32_t cellH, int32_t characters)
{
    int64_t side = std::max<int64_t>(start, 1);
    const int64_t W = std::max(cellW, 1), H = std::max(cellH, 1);
    const int64_t startCells = (side / W) * (side / H);
    while (side * side / (W * H) < startCells && side < (int64_t(1) << 14)) side *= 2;
    while (side > 1 && side * side / (W * H) > 4 * (int64_t(characters) + 1)) side /= 2;
    return int32_t(side);
}

GRTexture* CacheTexture(int32_t index)
{
    const TextureTableEntry* e = GR_Texture_GetEntry(index);
    return e != nullptr ? e->texture : nullptr;
}

} // namespace

void FontFreeType_Start()
{
    if (s_freeTypeTried) return;
    s_freeTypeTried = true;
    if (const FT_Error e = FT_Init_FreeType(&s_freeType); e != 0) {
        g_MainConsole->Output("Error while initialising FreeType %d\n", e);
        s_freeType = nullptr;
        return;
    }
    FT_Int spread = 0;
    if (const FT_Error e = FT_Property_Get(s_freeType, "bsdf", "spread", &spread); e != 0)
        g_MainConsole->Output("Couldn't get SDF spread value from FreeType %d\n", e);
    else
        s_freeTypeSpread = spread;
}

int32_t Font_FreeTypeSpread() { return s_freeTypeSpread; }

bool Font_SetFreeTypeSpread(int32_t spread, const char* fontName)
{
    if (spread == s_freeTypeSpread) return true;
    FT_Int value = spread;
    if (s_freeType == nullptr || FT_Property_Set(s_freeType, "bsdf", "spread", &value) != 0) {
        g_MainConsole->Output("Could not set spread value of %d for SDF rendering of font %s\n", spread,
                              fontName != nullptr ? fontName : "unknown");
        return false;
    }
    s_freeTypeSpread = spread;
    return true;
}

void CFontKV::EnableSDF(bool on)
{
    sdfEnabled = on;
    if (cache.sdf == on) return;
    cache.sdf = on;
    cache.Layout();
}

void CFontKV::SetSDFSpread(int32_t spread)
{
    sdfSpread = spread;
    if (spread == cacheSpread) return;
    cacheSpread = spread;
    if (cache.sdf) cache.Layout();
}

void CFontKV::ReleaseFreeType()
{
    cache.head = cache.tail = nullptr;
    cache.slots.reset();
    cache.slotCount = 0;
    cache.cellWidth = cache.cellHeight = -1;
    cache.texture = -1;
    cache.sdf = false;
    if (cache.face != nullptr) FT_Done_Face(cache.face);
    cache.face = nullptr;
    slotTable.clear();
    glyphWords.clear();
    fileData.reset();
    fileSize = 0;
}

int32_t CFontKV::DrawTexture() const { return pageEntry != nullptr ? pageEntry->texture : ownTexture; }

void CFontKV::BuildFromFile(const char* fileName, float size_, bool bold_, bool italic_, int32_t first_, int32_t last_)
{
    Clear();
    FontFreeType_Start();
    name = fileName != nullptr ? fileName : "";
    size = size_;
    bold = bold_;
    italic = italic_;
    first = std::max(first_, 0);
    last = std::min(last_, 255);
    charset = 0;
    antialias = Font_AddAntialiased() ? 3 : 0;
    valid = false;

    // The save area, then the included files, then the fonts folder.
    int length = 0;
    uint8_t* block = nullptr;
    if (fileName != nullptr && fileName[0] != 0) {
        block = LoadSave_ReadSaveFile(fileName, &length);
        if (block == nullptr) block = LoadSave_ReadBundleFile(fileName, &length);
    }
    if (block != nullptr) {
        fileData = std::make_unique<uint8_t[]>(size_t(std::max(length, 0)));
        std::memcpy(fileData.get(), block, size_t(std::max(length, 0)));
        fileSize = uint32_t(std::max(length, 0));
        LoadSave_FreeBlock(block);
    } else if (fileName != nullptr) {
        fileData = SystemFont_Load(fileName, &fileSize);
    }
    if (fileData == nullptr) {
        g_MainConsole->Output("FreeType :: unable to find font file %s\n", name.c_str());
        return;
    }
    if (s_freeType == nullptr) return;
    FT_Face face = nullptr;
    if (const FT_Error e = FT_New_Memory_Face(s_freeType, fileData.get(), FT_Long(fileSize), 0, &face); e != 0) {
        g_MainConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, name.c_str());
        return;
    }
    cache.face = face;
    if (const FT_Error e = FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64.0f), 96, 96); e != 0) {
        g_MainConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
        return;
    }
    if (const FT_Error e = FT_Select_Charmap(face, FT_ENCODING_UNICODE); e != 0) {
        g_MainConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", e, e);
        return;
    }

    // The characters below U+10000, in map order.
    std::vector<std::pair<int32_t, FT_UInt>> map;
    FT_UInt glyphIndex = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyphIndex); glyphIndex != 0; c = FT_Get_Next_Char(face, c, &glyphIndex))
        if (c < 0x10000) map.emplace_back(int32_t(c), glyphIndex);
    int32_t highest = 0;
    for (const auto& m : map) highest = std::max(highest, m.first);
    last = highest;

    std::vector<std::pair<int32_t, FT_UInt>> candidates;
    for (const auto& m : map)
        if (m.first >= first && m.first <= last) candidates.push_back(m);
    std::vector<uint8_t> kern;
    if (FT_HAS_KERNING(face)) {
        FT_ULong kernLength = 0;
        if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &kernLength) == 0 && kernLength > 0) {
            kern.resize(kernLength);
            if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, kern.data(), &kernLength) != 0) kern.clear();
        }
    }

    // Records: a space record first, then one per character; each takes 9
    // words and two more per kerning pair.
    std::vector<size_t> at;
    at.reserve(map.size() + 1);
    glyphWords.reserve((map.size() + 1) * 9);
    auto append = [this, &at](const FontGlyph& g, const std::vector<FtKernPair>& pairs) {
        at.push_back(glyphWords.size());
        const size_t base = glyphWords.size();
        glyphWords.resize(base + 9 + pairs.size() * 2);
        FontGlyph record = g;
        record.kerningCount = int16_t(pairs.size());
        std::memcpy(glyphWords.data() + base, &record, sizeof record);
        for (size_t k = 0; k < pairs.size(); ++k) {
            glyphWords[base + 9 + k * 2] = int16_t(pairs[k].character);
            glyphWords[base + 9 + k * 2 + 1] = pairs[k].amount;
        }
    };
    FontGlyph space{};
    space.ch = 32;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 32), FT_LOAD_DEFAULT) == 0)
        space.shift = int16_t(Ceil26(face->glyph->advance.x));
    append(space, {});
    const FT_Pos ascenderPos = face->size->metrics.ascender;
    std::vector<FtKernPair> pairs;
    for (const auto& [character, index] : map) {
        FontGlyph g{};
        g.ch = uint16_t(character);
        g.x = g.y = -1;
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            g.w = int16_t(Ceil26(m.width));
            g.h = int16_t(Ceil26(ascenderPos - m.horiBearingY + m.height));
            g.shift = int16_t(Ceil26(face->glyph->advance.x));
            g.offset = int16_t(Ceil26(m.horiBearingX));
        }
        pairs.clear();
        if (!kern.empty() && character >= first && character <= last) {
            KernPairsFor(kern, index, candidates, face->size->metrics.x_scale, pairs);
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const FtKernPair& a, const FtKernPair& b) { return a.character < b.character; });
        }
        append(g, pairs);
    }
    glyphs.clear();
    for (size_t a : at) glyphs.push_back(GlyphAt(glyphWords, a));
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    slotTable.assign(glyphs.size(), nullptr);
    lineHeight = Ceil26(face->size->metrics.height);

    // The cache texture, all white with alpha 0.
    const int32_t cellW = Ceil26(face->size->metrics.max_advance) + 4;
    const int32_t cellH = Ceil26(face->size->metrics.height) + 4;
    const int32_t side = GlyphCacheSide(int32_t(g_FontTexturePageSize), cellW, cellH, int32_t(map.size()));
    std::vector<uint32_t> clear(size_t(side) * size_t(side), kEmptyCachePixel);
    ownTexture =
        GR_Texture_CreateFromRaw(side, side, clear.data(), uint32_t(clear.size() * 4), kTexRGBA8, kTexCreateRawCopy);
    GRTexture* texture = CacheTexture(ownTexture);
    if (texture == nullptr || texture->pixels == nullptr) {
        Code_RaiseError("Couldn't initialise glyph cache due to missing texture");
        return;
    }
    cache.texture = ownTexture;
    cache.width = texture->width;
    cache.height = texture->height;
    cacheSpread = sdfSpread;
    valid = true;
}

const FontGlyph* CFontKV::GetGlyph(int32_t c, bool cacheIt)
{
    const int32_t position = FindPosition(c);
    if (position < 0) return nullptr;
    const FontGlyph* g = glyphs[size_t(position)];
    if (!cacheIt || slotTable.empty() || g->w <= 0 || g->h <= 0) return g;
    // FreeType records live in this font's own storage.
    auto* record = const_cast<FontGlyph*>(g);
    const uint64_t frame = VertexBuilder_Frame();
    GlyphCacheSlot*& slot = slotTable[size_t(position)];
    if (record->x == -1 && record->y == -1) {
        GlyphCacheSlot* added = cache.AddGlyph(record, frame, antialias != 0, cacheSpread, name.c_str());
        if (added == nullptr) return g;
        slot = added;
    }
    if (slot != nullptr && slot->glyph == record) slot->frame = frame;
    return g;
}

void GlyphCache::Layout()
{
    VertexBuilder_Flush();
    for (GlyphCacheSlot* s = head; s != nullptr; s = s->next)
        if (s->glyph != nullptr) s->glyph->x = s->glyph->y = -1;
    head = tail = nullptr;
    slots.reset();
    slotCount = 0;
    if (cellWidth <= 0 || cellHeight <= 0) return;
    const int32_t stepX = cellWidth + 2 * borderX, stepY = cellHeight + 2 * borderY;
    slotCount = std::max(1, (height / stepY) * (width / stepX));
    slots = std::make_unique<GlyphCacheSlot[]>(size_t(slotCount));
    int32_t x = borderX, y = borderY;
    for (int32_t k = 0; k < slotCount; ++k) {
        GlyphCacheSlot* s = &slots[size_t(k)];
        s->x = uint32_t(x);
        s->y = uint32_t(y);
        s->previous = tail;
        if (tail != nullptr) tail->next = s;
        tail = s;
        if (head == nullptr) head = s;
        x += stepX;
        if (width - borderX - cellWidth < x) {
            x = borderX;
            y += stepY;
        }
    }
}

GlyphCacheSlot* GlyphCache::AddGlyph(FontGlyph* glyph, uint64_t frame, bool antialias)
{
    return AddGlyph(glyph, frame, antialias, Font_FreeTypeSpread(), nullptr);
}

GlyphCacheSlot* GlyphCache::AddGlyph(FontGlyph* glyph, uint64_t frame, bool antialias, int32_t spread,
                                     const char* fontName)
{
    // Distance fields are rendered with the font's spread.
    if (sdf) Font_SetFreeTypeSpread(spread, fontName);
    // 1. Render; a failure still takes a cell, left clear.
    bool rendered = face != nullptr;
    if (rendered) {
        const FT_UInt index = FT_Get_Char_Index(face, glyph->ch);
        rendered = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
                   FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0 &&
                   (!sdf || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) == 0);
    }
    const FT_GlyphSlot g = face != nullptr ? face->glyph : nullptr;
    const FT_Pos ascender = face != nullptr && face->size != nullptr ? face->size->metrics.ascender : 0;
    // 2. A larger glyph than the cells hold lays them out again.
    if (rendered) {
        const int32_t bw = int32_t(g->bitmap.width), br = int32_t(g->bitmap.rows);
        const int32_t top = std::max(0, Ceil26(ascender - g->metrics.horiBearingY));
        if (bw > cellWidth || top + br > cellHeight) {
            cellWidth = std::max(cellWidth, bw);
            cellHeight = std::max(cellHeight, top + br);
            Layout();
        }
    }
    // 3. The least recently taken cell becomes the most recent.
    GlyphCacheSlot* slot = tail;
    if (slot == nullptr) return nullptr;
    if (slot != head) {
        tail = slot->previous;
        tail->next = nullptr;
        slot->previous = nullptr;
        slot->next = head;
        head->previous = slot;
        head = slot;
    }
    // 4. Its old glyph leaves; quads of this frame may still sample the cell.
    if (slot->glyph != nullptr) {
        if (slot->frame == frame) VertexBuilder_Flush();
        slot->glyph->x = slot->glyph->y = -1;
    }
    slot->glyph = glyph;
    glyph->x = int16_t(slot->x);
    glyph->y = int16_t(slot->y);
    // 6. The bordered cell must lie inside the texture.
    const int32_t left = int32_t(slot->x) - borderX, top = int32_t(slot->y) - borderY;
    const int32_t cellW = cellWidth + 2 * borderX, cellH = cellHeight + 2 * borderX;
    GRTexture* texture = CacheTexture(this->texture);
    if (left < 0 || top < 0 || left + cellW > width || top + cellH > height || texture == nullptr ||
        texture->pixels == nullptr) {
        g_MainConsole->Output(
            "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n",
            width, height, left, top, left + cellW, top + cellH);
        glyph->x = glyph->y = -1;
        slot->glyph = nullptr;
        return nullptr;
    }
    // 7. Clear the cell with its border.
    auto* pixels = reinterpret_cast<uint32_t*>(texture->pixels);
    for (int32_t row = top; row < top + cellH; ++row)
        std::fill_n(pixels + size_t(row) * size_t(width) + size_t(left), size_t(cellW), kEmptyCachePixel);
    // 8. Metrics from the rendered glyph, and its coverage as alpha.
    if (rendered) {
        const FT_Bitmap& b = g->bitmap;
        glyph->w = int16_t(b.width);
        glyph->shift = int16_t(Ceil26(g->advance.x));
        glyph->offset = int16_t(Ceil26(g->metrics.horiBearingX));
        int32_t t = Ceil26(ascender - g->metrics.horiBearingY);
        glyph->yoffset = 0;
        if (t < 0) {
            glyph->yoffset = int16_t(t);
            t = 0;
        }
        glyph->h = int16_t(t + int32_t(b.rows));
        const int32_t rows = std::min(int32_t(b.rows), cellHeight - t);
        const int32_t bw = std::min(int32_t(b.width), cellWidth);
        for (int32_t r = 0; r < rows; ++r) {
            const uint8_t* src = b.buffer + ptrdiff_t(r) * b.pitch;
            uint32_t* dst = pixels + size_t(slot->y + uint32_t(t + r)) * size_t(width) + slot->x;
            for (int32_t c = 0; c < bw; ++c) {
                uint32_t alpha = 0;
                switch (b.pixel_mode) {
                case FT_PIXEL_MODE_MONO: alpha = (src[c >> 3] & (0x80 >> (c & 7))) != 0 ? 255 : 0; break;
                case FT_PIXEL_MODE_GRAY2: alpha = ((src[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 85; break;
                case FT_PIXEL_MODE_GRAY4: alpha = ((src[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 17; break;
                case FT_PIXEL_MODE_GRAY:
                case FT_PIXEL_MODE_LCD:
                case FT_PIXEL_MODE_LCD_V: alpha = src[c]; break;
                default: alpha = 0; break;
                }
                dst[c] = (alpha << 24) | 0x00FFFFFF;
            }
        }
    }
    // 9. Only the changed cell goes to the device.
    GR_Texture_UpdateRegion(texture, left, top, cellW, cellH);
    return slot;
}

int32_t Font_AddFreeType(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    auto* font = new CFontKV();
    font->BuildFromFile(fileName, size, bold, italic, first, last);
    return Font_Add(font);
}
