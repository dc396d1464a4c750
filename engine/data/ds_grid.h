// The grid behind a ds_grid handle: width x height values, cell (x, y) at x + y * width.
//
// cells is null exactly when width or height is not positive; every cell holds an owned
// value (a fresh cell is the number 0). Region and disk work visits columns left to right
// and rows top to bottom inside each, and never touches a cell outside the grid.
#pragma once

#include <cstdint>

#include "script/value.h"

class DS_GCProxy;

enum GridOp : int32_t { GRID_OP_SET = 1, GRID_OP_ADD = 2, GRID_OP_MULTIPLY = 3 };

class CDS_Grid {
public:
    RValue* cells = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    DS_GCProxy* proxy = nullptr;

    CDS_Grid(int32_t w, int32_t h);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    bool Inside(int32_t x, int32_t y) const { return cells != nullptr && x >= 0 && y >= 0 && x < width && y < height; }
    RValue* Cell(int32_t x, int32_t y) const { return &cells[x + y * width]; }

    // Every cell released; a size not positive frees the cells but keeps the numbers given.
    // False, leaving an empty grid, when the cells cannot be had (more than 2^31 - 1, or
    // out of memory).
    bool SetSize(int32_t w, int32_t h);
    void Release();
    // Stores a copy of the value in the cell (inside the grid only).
    void Store(int32_t x, int32_t y, const RValue* value);
    void CellOp(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value);
    void RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void DiskOp(int32_t op, double cx, double cy, double r, const RValue* value);
    void GridRegionOp(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos,
                      int32_t ypos);
    void Clear(const RValue* value);
    // False, leaving the grid as it was, when the new cells cannot be had.
    bool Resize(int32_t w, int32_t h);
    // A grid assigned to itself stays as it is.
    void Assign(const CDS_Grid* source);
    // The text form, column by column: a new[] text the caller deletes; a text that fails
    // to read changes nothing.
    char* WriteText() const;
    bool ReadText(const char* text, bool legacy);

    // An empty region or disk leaves out untouched.
    void GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void GetDiskMax(RValue* out, double cx, double cy, double r) const;
    void GetDiskMin(RValue* out, double cx, double cy, double r) const;
    void GetDiskSum(RValue* out, double cx, double cy, double r) const;
    void GetDiskMean(RValue* out, double cx, double cy, double r) const;
    void ValueExists(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueX(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueY(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const;
    void ValueDiskExists(RValue* out, double cx, double cy, double r, const RValue* value) const;
    void ValueDiskX(RValue* out, double cx, double cy, double r, const RValue* value) const;
    void ValueDiskY(RValue* out, double cx, double cy, double r, const RValue* value) const;

    void Shuffle();
    // direction +1 ascending, -1 descending; a column outside the grid (negative too) does nothing.
    void SortColumn(int32_t column, int32_t direction);
};

// Whether the grid argument checks are on (the default); turning them off or on swaps the
// natives of ds_grid_get and ds_grid_set.
bool DS_GridChecking();
// Records the setting; the builtin switch calls this.
void DS_GridNoteChecking(bool on);
