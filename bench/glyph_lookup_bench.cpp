// Glyph lookups while drawing text with a font_add font whose glyphs are all in
// its glyph cache (the look-up, the cached test and the cell's frame stamp),
// against a plain binary search of the same records (baseline).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "platform/system_fonts.h"

namespace {

const std::u32string kGlyphText = U"The quick brown fox jumps over the lazy dog, 0123456789 times!";

// A DejaVu Sans 24 font with every character of the text cached; null when the font file is missing.
CFontKV* CachedFont()
{
    static CFontKV* font = [] {
        g_FontTexturePageSize = 1024;
        auto* f = new CFontKV();
        f->BuildFromFile("DejaVuSans.ttf", 24, false, false, 32, 127);
        if (!f->valid) return static_cast<CFontKV*>(nullptr);
        for (char32_t c : kGlyphText) f->GetGlyph(int32_t(c), true);
        return f;
    }();
    return font;
}

void BM_GetGlyphCached(benchmark::State& state)
{
    CFontKV* font = CachedFont();
    if (font == nullptr) {
        state.SkipWithError("DejaVuSans.ttf is not in the fonts folder");
        return;
    }
    for (auto _ : state)
        for (char32_t c : kGlyphText) benchmark::DoNotOptimize(font->GetGlyph(int32_t(c), true));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kGlyphText.size()));
}
BENCHMARK(BM_GetGlyphCached);

void BM_GlyphBinarySearchBaseline(benchmark::State& state)
{
    CFontKV* font = CachedFont();
    if (font == nullptr) {
        state.SkipWithError("DejaVuSans.ttf is not in the fonts folder");
        return;
    }
    std::vector<FontGlyph> table;
    for (const FontGlyph* g : font->glyphs) table.push_back(*g);
    for (auto _ : state)
        for (char32_t c : kGlyphText) {
            auto at = std::lower_bound(table.begin(), table.end(), c,
                                       [](const FontGlyph& g, char32_t key) { return char32_t(g.ch) < key; });
            benchmark::DoNotOptimize(at != table.end() && char32_t(at->ch) == c ? &*at : nullptr);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kGlyphText.size()));
}
BENCHMARK(BM_GlyphBinarySearchBaseline);

} // namespace
