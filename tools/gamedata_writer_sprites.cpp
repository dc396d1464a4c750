#include "gamedata_writer_sprites.h"

#include <png.h>

#include <stdexcept>

namespace {

void PadToWord(ChunkWriter& c)
{
    while (c.Size() % 4 != 0) c.U8(0);
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

} // namespace

std::vector<FilePlace> WriteTexturePages(GameDataWriter& writer, const std::vector<TexturePageDesc>& pages)
{
    ChunkWriter& c = writer.Chunk("TPAG");
    c.U32(uint32_t(pages.size()));
    const uint32_t refs = Placeholders(c, pages.size());
    std::vector<FilePlace> places;
    for (size_t k = 0; k < pages.size(); ++k) {
        const TexturePageDesc& p = pages[k];
        PadToWord(c);
        places.push_back(c.Here());
        c.RefAt(refs + 4 * uint32_t(k), c.Here());
        for (int16_t v : {p.sourceX, p.sourceY, p.sourceWidth, p.sourceHeight, p.targetX, p.targetY, p.targetWidth,
                          p.targetHeight, p.boundingWidth, p.boundingHeight, p.texture})
            c.U16(uint16_t(v));
    }
    PadToWord(c);
    return places;
}

ChunkWriter& WriteTextures(GameDataWriter& writer, const std::vector<TextureDesc>& textures)
{
    ChunkWriter& c = writer.Chunk("TXTR");
    c.U32(uint32_t(textures.size()));
    const uint32_t refs = Placeholders(c, textures.size());
    std::vector<uint32_t> imageRefs;
    for (size_t k = 0; k < textures.size(); ++k) {
        const TextureDesc& t = textures[k];
        c.RefAt(refs + 4 * uint32_t(k), c.Here());
        c.U32(t.flags).U32(t.mipLevels).U32(uint32_t(t.image.size()));
        c.I32(t.width).I32(t.height).U32(t.groupPage);
        imageRefs.push_back(Placeholders(c, 1));
    }
    for (size_t k = 0; k < textures.size(); ++k) {
        if (textures[k].image.empty()) continue;
        c.RefAt(imageRefs[k], c.Here());
        c.Bytes(textures[k].image.data(), textures[k].image.size());
        PadToWord(c);
    }
    return c;
}

ChunkWriter& WriteTextureGroups(GameDataWriter& writer, const std::vector<TextureGroupDesc>& groups, uint32_t version)
{
    ChunkWriter& c = writer.Chunk("TGIN");
    c.U32(version).U32(uint32_t(groups.size()));
    const uint32_t refs = Placeholders(c, groups.size());
    for (size_t k = 0; k < groups.size(); ++k) {
        const TextureGroupDesc& g = groups[k];
        c.RefAt(refs + 4 * uint32_t(k), c.Here());
        c.String(g.name);
        if (g.directory.empty())
            c.NoString();
        else
            c.String(g.directory);
        if (g.extension.empty())
            c.NoString();
        else
            c.String(g.extension);
        c.I32(g.loadType);
        const uint32_t lists = Placeholders(c, 4);
        const std::vector<uint32_t>* all[4] = {&g.pages, &g.sprites, &g.fonts, &g.tilesets};
        for (uint32_t l = 0; l < 4; ++l) {
            c.RefAt(lists + 4 * l, c.Here());
            c.U32(uint32_t(all[l]->size()));
            for (uint32_t v : *all[l]) c.U32(v);
        }
    }
    return c;
}

std::vector<uint8_t> EncodePNG(int32_t width, int32_t height, const std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4)
        throw std::invalid_argument("EncodePNG: pixels do not match the size");
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        throw std::runtime_error("EncodePNG: libpng failed");
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

ChunkWriter& WriteSprites(GameDataWriter& writer, const std::vector<SpriteDesc>& sprites,
                          std::vector<FilePlace>* entries)
{
    ChunkWriter& c = writer.Chunk("SPRT");
    c.U32(uint32_t(sprites.size()));
    const uint32_t table = Placeholders(c, sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteDesc& s = sprites[i];
        uint32_t nineSliceAt = 0;
        if (!s.present) {
            if (entries != nullptr) entries->push_back({-1, 0});
            continue;
        }
        if (entries != nullptr) entries->push_back(c.Here());
        c.RefAt(table + 4 * uint32_t(i), c.Here());
        c.String(s.name);
        c.I32(s.width).I32(s.height);
        c.I32(s.bboxLeft).I32(s.bboxRight).I32(s.bboxBottom).I32(s.bboxTop);
        c.U32(s.transparent ? 1 : 0).U32(s.smooth ? 1 : 0).U32(s.preload ? 1 : 0);
        c.I32(s.bboxMode).I32(s.collisionKind).I32(s.xOrigin).I32(s.yOrigin);
        if (s.layout == -1) {
            c.I32(-1).I32(s.version).I32(s.kind).F32(s.playbackSpeed).I32(s.playbackSpeedType);
            if (s.version >= 2) c.U32(0); // no sequence
            if (s.version >= 3) {
                nineSliceAt = c.Size();
                c.U32(0);
            }
            c.I32(int32_t(s.frames.size()));
        } else if (s.layout == 0) {
            c.I32(0).I32(int32_t(s.frames.size()));
        } else {
            c.I32(int32_t(s.frames.size()));
        }
        for (const FilePlace& frame : s.frames) c.Ref(frame);
        c.I32(int32_t(s.masks.size()));
        for (const std::vector<uint8_t>& mask : s.masks) c.Bytes(mask.data(), mask.size());
        PadToWord(c);
        if (nineSliceAt != 0 && s.hasNineSlice) {
            c.RefAt(nineSliceAt, c.Here());
            c.I32(s.nineSliceLeft).I32(s.nineSliceTop).I32(s.nineSliceRight).I32(s.nineSliceBottom);
            c.U32(s.nineSliceEnabled ? 1 : 0);
            for (int32_t mode : s.nineSliceModes) c.I32(mode);
        }
    }
    return c;
}
