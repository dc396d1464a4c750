#include "script/line_table.h"

#include <cstdlib>
#include <cstring>

#include "script/bytecode.h"
#include "script/hashmap.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/utf8.h"

namespace {

struct SourceAddressKey {
    static uint32_t Hash(const char* p) { return uint32_t((reinterpret_cast<uintptr_t>(p) >> 8) + 1) & 0x7fffffffu; }
    static bool Equal(const char* a, const char* b) { return a == b; }
};
using SourceLineCache = CHashMap<const char*, SourceLineTable*, SourceAddressKey>;

// Lives as long as the process: a destructor at exit would drop the tables
// it holds without freeing them.
SourceLineCache& LineTableCache()
{
    static SourceLineCache& cache = *new SourceLineCache(8);
    return cache;
}

constexpr char kLineDirective[] = "#line ";
constexpr size_t kLineDirectiveLength = sizeof kLineDirective - 1;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// "#line FILE NUMBER" right after a newline: the entry takes both.
void ReadLineDirective(const char* text, SourceLineEntry* entry)
{
    if (std::strncmp(text, kLineDirective, kLineDirectiveLength) != 0) return;
    const char* name = text + kLineDirectiveLength;
    const char* end = name;
    while (*end && !IsSpace(*end)) ++end;
    char* file = static_cast<char*>(MM_ALLOC_RAW(size_t(end - name) + 1));
    std::memcpy(file, name, size_t(end - name));
    file[end - name] = '\0';
    entry->file = file;
    while (*end == ' ' || *end == '\t') ++end;
    entry->line = int32_t(std::strtol(end, nullptr, 10));
}

SourceLineTable* SourceLineTable_Build(const char* source)
{
    int32_t newlines = 0;
    for (const char* p = source; *p; ++p) newlines += *p == '\n';
    auto* table = static_cast<SourceLineTable*>(MM_ALLOC(sizeof(SourceLineTable)));
    table->lineCount = newlines + 1;
    table->textLength = int64_t(std::strlen(source));
    table->entryCount = newlines + 2;
    table->entries = static_cast<SourceLineEntry*>(MM_ALLOC(sizeof(SourceLineEntry) * size_t(newlines + 2)));
    SourceLineEntry* e = table->entries;
    e[0] = {0, 1, nullptr};
    int32_t n = 0;
    int32_t index = 0; // code points so far
    const char* file = nullptr;
    for (const char* p = source; *p; ++index) {
        if (*p == '\n') {
            SourceLineEntry& next = e[++n];
            next = {index, e[n - 1].line + 1, file};
            ReadLineDirective(p + 1, &next);
            file = next.file;
        }
        p = UTF8_Next(p);
    }
    e[n + 1] = {index, e[n].line, nullptr};
    return table;
}

} // namespace

const SourceLineTable* SourceLineTable_Get(const char* source)
{
    if (!source) return nullptr;
    SourceLineCache& cache = LineTableCache();
    if (SourceLineTable* table = cache.Find(source)) return table;
    SourceLineTable* table = SourceLineTable_Build(source);
    cache.Insert(source, table);
    return table;
}

const LineDataPair* Code_FindLineEntry(const VMBuffer* lineData, int32_t codeOffset)
{
    if (!lineData || !lineData->code || lineData->length < int32_t(sizeof(LineDataPair))) return nullptr;
    const auto* pairs = reinterpret_cast<const LineDataPair*>(lineData->code);
    int32_t lo = 0, hi = lineData->length / int32_t(sizeof(LineDataPair));
    if (pairs[0].codeOffset > codeOffset) return nullptr;
    while (hi - lo > 1) { // pairs[lo] <= offset < pairs[hi]
        const int32_t mid = lo + (hi - lo) / 2;
        (pairs[mid].codeOffset <= codeOffset ? lo : hi) = mid;
    }
    return &pairs[lo];
}

int32_t Code_GetSourceLineNumber(const LineDataPair* pair, const char* source, char** fileName)
{
    if (!pair || !source) return -1;
    const SourceLineTable* table = SourceLineTable_Get(source);
    const SourceLineEntry* e = table->entries;
    const int32_t offset = pair->sourceOffset;
    int32_t lo = 0, hi = table->entryCount - 1; // the last entry only closes the table
    if (offset < e[0].start || offset >= e[hi].start) return -1;
    while (hi - lo > 1) { // e[lo].start <= offset < e[hi].start
        const int32_t mid = lo + (hi - lo) / 2;
        (e[mid].start <= offset ? lo : hi) = mid;
    }
    if (fileName && e[lo].file) *fileName = String_Duplicate(e[lo].file);
    return e[lo].line;
}

const char* Code_GetSourceLineText(const LineDataPair* pair, const char* source)
{
    static char text[256];
    if (!pair || !source) return "<unknown source line>";
    const int32_t length = String_UTF8Length(source);
    int32_t k = pair->sourceOffset;
    if (k > length) k = length - 1;
    const char* p = source;
    const char* lineStart = source;
    for (int32_t i = 0; i < k && *p; ++i) {
        const bool newline = *p == '\n';
        p = UTF8_Next(p);
        if (newline) lineStart = p;
    }
    char* out = text;
    for (const char* q = lineStart; *q && *q != '\n';) {
        const char* next = UTF8_Next(q);
        if ((out - text) + (next - q) > 255) break;
        std::memcpy(out, q, size_t(next - q));
        out += next - q;
        q = next;
    }
    *out = '\0';
    return text;
}
