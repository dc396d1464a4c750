#include "gamedata_writer_fonts.h"

ChunkWriter& WriteFonts(GameDataWriter& writer, const std::vector<FontDesc>& fonts, uint8_t headerVersion)
{
    const bool extended = headerVersion >= 17;
    ChunkWriter& c = writer.Chunk("FONT");
    c.U32(uint32_t(fonts.size()));
    const uint32_t table = Placeholders(c, fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontDesc& f = fonts[i];
        if (!f.present) continue;
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(f.name).String(f.faceName);
        if (extended)
            c.F32(f.size);
        else
            c.I32(int32_t(f.size));
        c.U32(f.bold ? 1 : 0).U32(f.italic ? 1 : 0);
        c.U32((f.first & 0xFFFF) | (f.charset & 0xFF) << 16 | ((f.antialias + 1) & 0xFF) << 24).U32(f.last);
        if (f.pageEntry.chunk < 0)
            c.U32(0);
        else
            c.Ref(f.pageEntry);
        c.F32(f.scaleX).F32(f.scaleY);
        if (extended) c.I32(f.ascenderOffset).I32(f.ascender).I32(f.sdfSpread).U32(f.lineHeight);
        c.U32(uint32_t(f.glyphs.size()));
        const uint32_t glyphTable = Placeholders(c, f.glyphs.size());
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const FontGlyphDesc& d = f.glyphs[g];
            c.RefAt(glyphTable + 4 * uint32_t(g), c.Here());
            c.U16(d.ch).U16(uint16_t(d.x)).U16(uint16_t(d.y)).U16(uint16_t(d.w)).U16(uint16_t(d.h));
            c.U16(uint16_t(d.shift)).U16(uint16_t(d.offset)).U16(uint16_t(d.yoffset));
            c.U16(uint16_t(d.kerning.size()));
            for (const auto& [previous, amount] : d.kerning) c.U16(uint16_t(previous)).U16(uint16_t(amount));
        }
        while (c.Size() % 4 != 0) c.U8(0);
    }
    return c;
}

std::vector<FontGlyphDesc> FontBoxGlyphs(uint16_t first, uint16_t last, int16_t w, int16_t h)
{
    std::vector<FontGlyphDesc> glyphs;
    for (uint32_t ch = first; ch <= last; ++ch) {
        FontGlyphDesc g;
        g.ch = uint16_t(ch);
        g.x = int16_t((ch - first) * uint32_t(w));
        g.w = w, g.h = h, g.shift = w;
        glyphs.push_back(g);
    }
    return glyphs;
}
