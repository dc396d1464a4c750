// CSV loading into a grid.
//
// Counting, splitting and filling share one reading of quotes: outside quotes '"' enters
// them; inside, '""' is one escaped quote and any other '"' leaves. Line ends count only
// outside quotes and only after a non-empty line, so CR, LF and CR LF each end one line.
#include "data/csv.h"

#include <cstring>
#include <string>

#include "data/ds_grid.h"
#include "data/ds_grid_builtins.h"
#include "data/ds_handles.h"
#include "data/sandbox.h"
#include "script/string.h"
#include "script/value.h"

namespace {

// Walks the text up to its end or first 0 byte, calling lineEnd(index) for every line end
// that closes a non-empty line; returns the index where the walk stopped.
template <typename F> int32_t WalkLines(const char* text, int32_t length, F lineEnd)
{
    bool quoted = false;
    bool lineHasText = false;
    int32_t i = 0;
    for (; i < length && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (quoted) {
            lineHasText = true;
            if (c == '"') {
                if (i + 1 < length && text[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (lineHasText) lineEnd(i);
            lineHasText = false;
            continue;
        }
        if (c == '"') quoted = true;
        lineHasText = true;
    }
    if (lineHasText) lineEnd(i);
    return i;
}

int32_t CountColumns(const char* row)
{
    int32_t columns = 1;
    bool quoted = false;
    for (const char* p = row; *p != '\0'; ++p) {
        if (quoted) {
            if (*p == '"') {
                if (p[1] == '"')
                    ++p;
                else
                    quoted = false;
            }
        } else if (*p == '"') {
            quoted = true;
        } else if (*p == ',') {
            ++columns;
        }
    }
    return columns;
}

void FillRow(CDS_Grid* grid, int32_t row, const char* text)
{
    std::string field;
    int32_t column = 0;
    bool quoted = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (quoted) {
            if (*p != '"') {
                field += *p;
            } else if (p[1] == '"') {
                field += '"';
                ++p;
            } else {
                quoted = false;
            }
        } else if (*p == '"') {
            quoted = true;
        } else if (*p == ',') {
            Grid_SetCellText(grid, column++, row, field.c_str());
            field.clear();
        } else {
            field += *p;
        }
    }
    Grid_SetCellText(grid, column, row, field.c_str());
}

} // namespace

int32_t CSV_CountRows(const char* text, int32_t length)
{
    int32_t rows = 0;
    WalkLines(text, length, [&](int32_t) { ++rows; });
    return rows;
}

std::vector<char*> CSV_SplitRows(char* text, int32_t rows, int32_t length)
{
    std::vector<char*> starts;
    starts.reserve(size_t(rows > 0 ? rows : 0));
    int32_t lineStart = 0;
    bool atLineStart = true;
    // A row begins at the first byte of a line that is not itself a line end.
    bool quoted = false;
    for (int32_t i = 0; i < length && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (!quoted && (c == '\r' || c == '\n')) {
            if (!atLineStart) text[i] = '\0';
            atLineStart = true;
            continue;
        }
        if (atLineStart) {
            lineStart = i;
            if (int32_t(starts.size()) < rows) starts.push_back(text + lineStart);
            atLineStart = false;
        }
        if (quoted) {
            if (c == '"') {
                if (i + 1 < length && text[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        }
    }
    return starts;
}

void Grid_SetCellText(CDS_Grid* grid, int32_t column, int32_t row, const char* text)
{
    if (grid == nullptr || text == nullptr || !grid->Inside(column, row)) return;
    RValue value;
    RValue_InitStringCopy(&value, text);
    grid->Store(column, row, &value);
    RValue_Free(&value);
}

int32_t CSV_LoadToGrid(const char* name)
{
    int32_t length = 0;
    uint8_t* block = LoadSave_ReadFile(name, &length);
    if (block == nullptr) return -1;
    // Freed also when the grid's creation raises (a size whose cells cannot be had).
    struct FreeBlock {
        uint8_t* block;
        ~FreeBlock() { LoadSave_FreeBlock(block); }
    } release{block};

    char* text = reinterpret_cast<char*>(block);
    if (length > 2 && block[0] == 0xEF && block[1] == 0xBB && block[2] == 0xBF) {
        text += 3;
        length -= 3;
    }
    const int32_t rows = CSV_CountRows(text, length);
    const std::vector<char*> starts = CSV_SplitRows(text, rows, length);
    const int32_t columns = CountColumns(starts.empty() ? "" : starts[0]);

    RValue handle;
    RValue_InitReal(&handle, 0);
    DS_GridCreate(&handle, columns, rows);
    const int32_t index = RefPayload_Index(handle.bits);
    RValue_Free(&handle);
    DS_Table* grids = DS_GetTable(DS_TYPE_GRID);
    auto* grid = static_cast<CDS_Grid*>(grids != nullptr ? grids->At(index) : nullptr);
    if (grid == nullptr) return -1;
    for (int32_t row = 0; row < int32_t(starts.size()); ++row) FillRow(grid, row, starts[size_t(row)]);
    return index;
}
