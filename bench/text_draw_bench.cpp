// A 1,000-character paragraph wrapped to 400 pixels and drawn with the
// built-in font on the recording device (logging off), against emitting the
// same glyph quads with GR_PageEntry_DrawExt from positions worked out
// beforehand (baseline: no splitting, no measuring, no glyph look-ups). The
// same paragraph laid out into a 400-pixel frame, justified, and its lines drawn.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/text_draw.h"
#include "graphics/texture_draw.h"
#include "platform/gpu.h"
#include "render/gpu_device.h"
#include "render/vertex_batch.h"

namespace {

std::string Paragraph()
{
    const std::string words[] = {"keep", "marrow", "bones", "of", "the", "hub", "and", "arenas", "quests", "unlock"};
    std::string text;
    for (size_t k = 0; text.size() < 1000; ++k) text += words[k % 10] + " ";
    return text.substr(0, 1000);
}

struct TextBenchDevice {
    TextBenchDevice()
    {
        ImageDecoders_Install();
        Gpu_Recording().Reset();
        Gpu_Recording().SetLogging(false);
        Gpu_SetBackend(&Gpu_Recording());
        GR_D3D_CreateDevice();
        VertexBuilder_CreateDeviceObjects();
        Font_SetCurrent(-1);
    }
    ~TextBenchDevice()
    {
        GR_Text_Shutdown();
        GR_D3D_Shutdown();
        Gpu_SetBackend(nullptr);
    }
};

void BM_WrappedParagraph(benchmark::State& state)
{
    TextBenchDevice device;
    const std::string text = Paragraph();
    for (auto _ : state) {
        GR_Text_Draw(0, 0, text.c_str(), -1, 400);
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WrappedParagraph)->Unit(benchmark::kMicrosecond);

void BM_LaidOutJustifiedParagraph(benchmark::State& state)
{
    TextBenchDevice device;
    const std::string text = Paragraph();
    TextLayoutList list;
    for (auto _ : state) {
        float widest = 0, height = 0;
        GR_Text_LayoutLines(text.c_str(), list, 400, 0x7FFFFFFF, 3, true, true, 0, 0, 0, &widest, &height);
        GR_Text_DrawLines(0, 0, list, 0, nullptr, false);
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["lines"] = double(list.lines.size());
}
BENCHMARK(BM_LaidOutJustifiedParagraph)->Unit(benchmark::kMicrosecond);

void BM_SameQuadsByPageEntryBaseline(benchmark::State& state)
{
    TextBenchDevice device;
    CFontKV* font = Font_ResolveCurrent();
    if (font == nullptr || font->ownPageEntry == nullptr) {
        state.SkipWithError("no built-in font");
        return;
    }
    // One entry per glyph of the paragraph, placed where the wrapped draw puts it.
    const std::string text = Paragraph();
    TStringList lines;
    GR_Text_SplitLines(text.c_str(), 400, lines);
    struct Placed {
        TexturePageEntry entry;
        float x, y;
    };
    std::vector<Placed> placed;
    const TexturePageEntry& atlas = *font->ownPageEntry;
    for (int32_t j = 0; j < lines.Count(); ++j) {
        float pen = 0;
        for (const char32_t* p = lines.lines[size_t(j)]; *p != 0; ++p) {
            const FontGlyph* g = font->GetGlyph(int32_t(*p));
            if (g == nullptr) continue;
            if (g->w * g->h > 0) {
                TexturePageEntry e = atlas;
                e.sourceX = int16_t(g->x - 1), e.sourceY = int16_t(g->y - 1);
                e.sourceWidth = e.targetWidth = e.boundingWidth = int16_t(g->w + 2);
                e.sourceHeight = e.targetHeight = e.boundingHeight = int16_t(g->h + 2);
                e.targetX = e.targetY = 0;
                placed.push_back({e, pen + float(g->offset - 1), float(j * font->GetLineHeight() + g->yoffset - 1)});
            }
            pen += float(g->shift);
        }
    }
    for (auto _ : state) {
        for (Placed& p : placed) GR_PageEntry_DrawExt(&p.entry, 0, 0, p.x, p.y, 1, 1, 0, 0xFFFFFF, 1);
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["quads"] = double(placed.size());
}
BENCHMARK(BM_SameQuadsByPageEntryBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
