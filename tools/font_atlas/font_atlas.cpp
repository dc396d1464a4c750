// Renders the engine's built-in font: characters 32-127 of a monospaced font
// file at 11 points (96 dpi) into a 256 x 128 RGBA atlas (white, coverage as
// alpha), written as a C++ source with the atlas as PNG bytes and one record
// {char, x, y, w, h, shift, offset} per character.
// Usage: font-atlas <font file> <output .cpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 256, kHeight = 128, kCellW = 16, kCellH = 21, kColumns = 16;
constexpr int kFirst = 32, kLast = 127;

void PngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void PngFlush(png_structp) {}

bool EncodePng(const std::vector<unsigned char>& rgba, std::vector<unsigned char>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) return false;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, PngBytes, PngFlush);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * kWidth * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

int Ceil26(long v) { return int((v + 63) >> 6); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: font-atlas <font file> <output .cpp>\n");
        return 2;
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, argv[1], 0, &face) != 0 ||
        FT_Set_Char_Size(face, 0, 11 * 64, 96, 96) != 0) {
        std::fprintf(stderr, "font-atlas: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    std::vector<int> records;
    const long ascender = face->size->metrics.ascender;
    for (int c = kFirst; c <= kLast; ++c) {
        const int cell = c - kFirst;
        const int cx = (cell % kColumns) * kCellW + 1, cy = (cell / kColumns) * kCellH + 1;
        int w = 0, h = 0, shift = 9, offset = 0;
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& b = g->bitmap;
            const int top =
                Ceil26(ascender - g->metrics.horiBearingY) > 0 ? Ceil26(ascender - g->metrics.horiBearingY) : 0;
            w = int(b.width);
            h = b.rows > 0 ? top + int(b.rows) : 0;
            offset = g->bitmap_left;
            for (int r = 0; r < int(b.rows) && top + r < kCellH - 2; ++r)
                for (int k = 0; k < int(b.width) && k < kCellW - 2; ++k)
                    rgba[(size_t(cy + top + r) * kWidth + size_t(cx + k)) * 4 + 3] = b.buffer[r * b.pitch + k];
            if (w > kCellW - 2) w = kCellW - 2;
            if (h > kCellH - 2) h = kCellH - 2;
        }
        records.insert(records.end(), {c, cx, cy, w, h, shift, offset});
    }
    std::vector<unsigned char> png;
    if (!EncodePng(rgba, png)) return 1;
    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "// Written by font-atlas from %s; do not edit.\n#include <cstdint>\n\n", argv[1]);
    std::fprintf(out, "extern const uint8_t kBuiltinFontAtlas[];\nextern const uint32_t kBuiltinFontAtlasSize;\n");
    std::fprintf(out, "extern const int16_t kBuiltinFontGlyphs[%d][7];\n\n", kLast - kFirst + 1);
    std::fprintf(out, "const uint8_t kBuiltinFontAtlas[] = {");
    for (size_t i = 0; i < png.size(); ++i) std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n" : "", png[i]);
    std::fprintf(out, "\n};\nconst uint32_t kBuiltinFontAtlasSize = %zu;\n\n", png.size());
    std::fprintf(out, "const int16_t kBuiltinFontGlyphs[%d][7] = {\n", kLast - kFirst + 1);
    for (size_t i = 0; i < records.size(); i += 7)
        std::fprintf(out, "    {%d, %d, %d, %d, %d, %d, %d},\n", records[i], records[i + 1], records[i + 2],
                     records[i + 3], records[i + 4], records[i + 5], records[i + 6]);
    std::fprintf(out, "};\n");
    std::fclose(out);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
