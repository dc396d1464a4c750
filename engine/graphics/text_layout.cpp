// Text laid out into a frame for text items: paragraphs, word wrap with
// optional splitting of long words, spacing, alignment and justification.
#include <algorithm>
#include <cmath>

#include "graphics/fonts.h"
#include "graphics/text_draw.h"
#include "script/utf8.h"

namespace {

constexpr int32_t kLayoutUnbounded = 0x7FFFFFFF;

bool IsParagraphBreak(char32_t c) { return c == 13 || c == 10; }

// A line before its text is terminated: [start, end) of the buffer.
struct PendingLine {
    size_t start, end;
    float y, width;
    int32_t words;
    bool last = false;
};

// The buffer being laid out: the decoded text with room for the terminators
// that splitting words inserts.
struct LayoutText {
    std::vector<char32_t>& buf;
    size_t length;

    // Inserts a terminator at `at`, moving the rest one place right.
    void InsertTerminator(size_t at)
    {
        std::move_backward(buf.begin() + ptrdiff_t(at), buf.begin() + ptrdiff_t(length + 1),
                           buf.begin() + ptrdiff_t(length + 2));
        buf[at] = 0;
        ++length;
    }
    // Removes `count` characters at `at`, moving the rest left.
    void Remove(size_t at, size_t count)
    {
        std::move(buf.begin() + ptrdiff_t(at + count), buf.begin() + ptrdiff_t(length + 1),
                  buf.begin() + ptrdiff_t(at));
        length -= count;
    }
};

struct Wrapper {
    const CFontKV& font;
    LayoutText& text;
    std::vector<PendingLine>& lines;
    float W, cs, ls, ps, v, F;
    float sum = 0;

    void Emit(size_t start, size_t end, float width, int32_t words)
    {
        lines.push_back({start, end, sum, width, words});
        sum += v + ls;
    }

    // One paragraph [start, *end); *end moves with insertions and removals.
    void Paragraph(size_t start, size_t* end, bool breakWords)
    {
        std::vector<char32_t>& buf = text.buf;
        size_t p = start;
        while (p < *end && buf[p] == U' ') ++p;
        if (p == *end) {
            sum += v + ls + ps;
            return;
        }
        size_t lineStart = p, lineEnd = p;
        float J = 0;
        int32_t k = 0;
        bool startPending = false; // the next word starts the line
        while (p < *end) {
            const size_t ws = p;
            while (p < *end && buf[p] != U' ') ++p;
            if (startPending) {
                lineStart = lineEnd = ws;
                startPending = false;
            }
            const int32_t n = int32_t(p - ws);
            const float w = font.TextWidthSpaced(buf.data() + ws, n, cs);
            const bool fits = !(W < (k == 0 ? J + w : J + w + (F - cs)));
            if (fits) {
                J += (k == 0 ? 0.0f : F) + w;
                ++k;
                lineEnd = p;
            } else if (breakWords && w > W) {
                if (k > 0) Emit(lineStart, lineEnd, J, k);
                size_t piece = ws;
                for (;;) {
                    size_t q = piece;
                    float run = 0;
                    int32_t previous = -1;
                    while (q < p) {
                        const float a =
                            float(font.GetShiftKerned(previous, int32_t(buf[q]))) * font.scaleX + std::trunc(cs);
                        if (q > piece && run + a > W) break;
                        run += a;
                        previous = int32_t(buf[q]);
                        ++q;
                    }
                    if (q < p) {
                        text.InsertTerminator(q);
                        ++p;
                        ++*end;
                        Emit(piece, q, run, 1);
                        piece = q + 1;
                        continue;
                    }
                    lineStart = piece;
                    lineEnd = p;
                    J = run;
                    k = 1;
                    break;
                }
            } else if (k > 0) {
                Emit(lineStart, lineEnd, J, k);
                lineStart = ws;
                lineEnd = p;
                J = w;
                k = 1;
            } else {
                Emit(ws, p, w, 1);
                startPending = true;
                J = 0;
            }
            // Runs of spaces after a word shrink to one.
            size_t spaces = 0;
            while (p + spaces < *end && buf[p + spaces] == U' ') ++spaces;
            if (spaces >= 2) {
                text.Remove(p + 1, spaces - 1);
                *end -= spaces - 1;
            }
            if (p < *end) ++p;
        }
        // A word too wide for the frame ended the paragraph: it is the last
        // line, with no empty line after it.
        if (startPending) {
            lines.back().last = true;
            sum += ps;
            return;
        }
        const int32_t rest = int32_t(*end - lineStart);
        Emit(lineStart, *end, font.TextWidthSpaced(buf.data() + lineStart, rest, cs), k);
        lines.back().last = true;
        sum += ps;
    }
};

} // namespace

void GR_Text_LayoutLines(const char* text, TextLayoutList& list, int32_t frameWidth, int32_t frameHeight,
                         int32_t alignment, bool wrap, bool breakWords, float cs, float ls, float ps, float* widest,
                         float* height)
{
    list.lines.clear();
    list.buffer.clear();
    if (text == nullptr) return;
    const CFontKV* font = Font_ResolveCurrent();
    std::vector<char32_t> decoded;
    for (const char* p = text; *p != 0;) decoded.push_back(char32_t(UTF8_DecodeChar(&p)));
    const size_t n = decoded.size();
    // Each split of a word inserts a terminator.
    list.buffer.assign(wrap && breakWords ? 2 * n + 2 : n + 2, 0);
    std::copy(decoded.begin(), decoded.end(), list.buffer.begin());
    LayoutText buffer{list.buffer, n};
    std::vector<PendingLine> lines;

    float sum = 0;
    if (font != nullptr) {
        const float v = float(font->lineHeight);
        const float F = float(font->GetShift(' ')) * font->scaleX + cs;
        Wrapper wrapper{*font, buffer, lines, float(frameWidth), cs, ls, ps, v, F};
        std::vector<char32_t>& buf = list.buffer;
        size_t start = 0;
        while (start < buffer.length) {
            size_t end = start;
            while (end < buffer.length && !IsParagraphBreak(buf[end])) ++end;
            size_t breakLength = 0;
            if (end < buffer.length) {
                breakLength = (buf[end] == 13 && buf[end + 1] == 10) || (buf[end] == 10 && buf[end + 1] == 13) ? 2 : 1;
                buf[end] = 0;
            }
            if (!wrap) {
                buf[end] = 0;
                lines.push_back({start, end, sum, float(font->TextWidth(buf.data() + start, int32_t(cs))), 0});
                sum += v + ls;
            } else {
                wrapper.sum = sum;
                wrapper.Paragraph(start, &end, breakWords);
                sum = wrapper.sum;
            }
            start = end + breakLength;
        }
        if (!wrap && !lines.empty()) {
            lines.back().last = true;
            sum += ps;
        }
    }

    // Terminate each line; every line ends on a space, a break or a terminator.
    for (const PendingLine& l : lines) list.buffer[l.end] = 0;
    const float laidOut = sum - ls - ps;
    const int32_t h = alignment & 0xFF, vertical = (alignment >> 8) & 0xFF;
    float wide = 0;
    for (const PendingLine& l : lines) wide = std::max(wide, l.width);
    const float reference = wrap ? float(frameWidth) : wide;
    const float shift = !wrap           ? 0.0f
                        : vertical == 1 ? (float(frameHeight) - laidOut) / 2.0f
                        : vertical == 2 ? float(frameHeight) - laidOut
                                        : 0.0f;
    for (const PendingLine& l : lines) {
        TextLayoutLine line;
        line.text = list.buffer.data() + l.start;
        line.y = l.y + shift;
        line.width = l.width;
        line.lastOfParagraph = l.last;
        line.words = l.words;
        if (h == 1) line.x = (reference - l.width) / 2.0f;
        if (h == 2) line.x = reference - l.width;
        if (h == 3 && !l.last && l.words > 1) line.extraPerSpace = (reference - l.width) / float(l.words - 1);
        list.lines.push_back(line);
    }
    if (widest != nullptr) *widest = wide;
    if (height != nullptr) *height = laidOut;
}

namespace {

void LayoutWithFont(const char* text, int32_t font, int32_t wrapWidth, bool wrap, bool breakWords, float cs, float ls,
                    float ps, float* widest, float* height)
{
    const int32_t previous = Font_GetCurrent();
    Font_SetCurrent(font);
    TextLayoutList list;
    GR_Text_LayoutLines(text, list, wrapWidth, kLayoutUnbounded, 0, wrap, breakWords, cs, ls, ps, widest, height);
    Font_SetCurrent(previous);
}

} // namespace

void GR_Text_Layout(const char* text, int32_t font, float cs, float ls, float ps, float* widest, float* height)
{
    LayoutWithFont(text, font, kLayoutUnbounded, false, false, cs, ls, ps, widest, height);
}

void GR_Text_LayoutExt(const char* text, int32_t font, int32_t wrapWidth, bool wrap, bool breakWords, float cs,
                       float ls, float ps, float* widest, float* height)
{
    LayoutWithFont(text, font, wrapWidth, wrap, breakWords, cs, ls, ps, widest, height);
}
