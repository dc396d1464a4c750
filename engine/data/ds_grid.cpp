// The grid operations: cells, regions, disks, statistics, searches, shuffle and row sort.
//
// Every rectangle is clipped to the grid before a cell is touched, so corners in any
// order, far outside or not finite never reach outside the cells.
#include "data/ds_grid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "platform/console.h"
#include "script/args.h"
#include "script/conversions.h"
#include "script/random.h"
#include "script/string.h"

namespace {

bool g_checking = true;

// A clipped rectangle of cells, inclusive; empty when x0 > x1 or y0 > y1.
struct Span {
    int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    bool Empty() const { return x0 > x1 || y0 > y1; }
};

Span RegionSpan(const CDS_Grid& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    Span s;
    if (g.cells == nullptr) return s;
    s.x0 = std::max(0, std::min(x1, x2));
    s.x1 = std::min(g.width - 1, std::max(x1, x2));
    s.y0 = std::max(0, std::min(y1, y2));
    s.y1 = std::min(g.height - 1, std::max(y1, y2));
    return s;
}

// Clamps a real bound into [lo, hi] before it becomes an integer.
int32_t ClampBound(double v, int32_t lo, int32_t hi)
{
    if (v < double(lo)) return lo;
    if (v > double(hi)) return hi;
    return int32_t(v);
}

Span DiskSpan(const CDS_Grid& g, double cx, double cy, double r)
{
    Span s;
    if (g.cells == nullptr || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return s;
    s.x0 = ClampBound(std::floor(cx - r), 0, g.width);
    s.x1 = ClampBound(std::ceil(cx + r), -1, g.width - 1);
    s.y0 = ClampBound(std::floor(cy - r), 0, g.height);
    s.y1 = ClampBound(std::ceil(cy + r), -1, g.height - 1);
    return s;
}

bool InDisk(int32_t x, int32_t y, double cx, double cy, double r)
{
    const double dx = double(x) - cx, dy = double(y) - cy;
    return dx * dx + dy * dy <= r * r;
}

// Visits the span in scan order; visit returns false to stop.
template <typename Visit> void ScanRegion(const Span& s, Visit&& visit)
{
    for (int32_t x = s.x0; x <= s.x1; ++x)
        for (int32_t y = s.y0; y <= s.y1; ++y)
            if (!visit(x, y)) return;
}

template <typename Visit> void ScanDisk(const CDS_Grid& g, double cx, double cy, double r, Visit&& visit)
{
    ScanRegion(DiskSpan(g, cx, cy, r),
               [&](int32_t x, int32_t y) { return InDisk(x, y, cx, cy, r) ? visit(x, y) : true; });
}

void ApplyToCell(RValue* cell, int32_t op, const RValue* value, DS_GCProxy* proxy)
{
    switch (op) {
    case GRID_OP_SET: DS_StoreValue(cell, value, proxy); break;
    case GRID_OP_ADD:
        if (cell->kind == VALUE_STRING && value->kind == VALUE_STRING) {
            RValue_ConcatAssign(cell, value);
        } else if (cell->Kind() != VALUE_OBJECT && value->Kind() != VALUE_OBJECT && cell->Kind() != VALUE_STRING &&
                   value->Kind() != VALUE_STRING) {
            const double sum = RValue_ToReal(cell) + RValue_ToReal(value);
            RValue n;
            RValue_InitReal(&n, sum);
            DS_StoreValue(cell, &n, proxy);
        }
        break;
    case GRID_OP_MULTIPLY:
        if (cell->Kind() != VALUE_STRING && value->Kind() != VALUE_STRING) {
            const double product = RValue_ToReal(cell) * RValue_ToReal(value);
            RValue n;
            RValue_InitReal(&n, product);
            DS_StoreValue(cell, &n, proxy);
        }
        break;
    default: break;
    }
}

bool MixedKinds(const RValue* a, const RValue* b) { return (a->kind == VALUE_STRING) != (b->kind == VALUE_STRING); }

// The extreme cell of a scan: sign +1 keeps the largest, -1 the smallest.
struct Extreme {
    const RValue* candidate = nullptr;
    bool mixed = false;
    int sign;
    explicit Extreme(int s) : sign(s) {}
    void Offer(const RValue* cell)
    {
        if (candidate == nullptr) {
            candidate = cell;
            return;
        }
        if (g_checking && MixedKinds(candidate, cell)) mixed = true;
        const int c = DS_Compare(candidate, cell);
        if ((sign > 0 && c < 0) || (sign < 0 && c > 0)) candidate = cell;
    }
    void Finish(RValue* out, const char* name) const
    {
        if (candidate != nullptr) RValue_Assign(out, candidate);
        if (mixed)
            g_MainConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    }
};

void SetNumber(RValue* out, double value)
{
    RValue_Free(out);
    RValue_InitReal(out, value);
}

// The sort's process-wide state: the sort is not re-entrant.
const CDS_Grid* g_sortGrid = nullptr;
int32_t g_sortColumn = 0;
int32_t g_sortDirection = 1;

int CompareRows(const void* a, const void* b)
{
    const RValue* ca = g_sortGrid->Cell(g_sortColumn, *static_cast<const int32_t*>(a));
    const RValue* cb = g_sortGrid->Cell(g_sortColumn, *static_cast<const int32_t*>(b));
    return DS_Compare(ca, cb) * g_sortDirection;
}

} // namespace

bool DS_GridChecking() { return g_checking; }
void DS_GridNoteChecking(bool on) { g_checking = on; }

CDS_Grid::CDS_Grid(int32_t w, int32_t h) { SetSize(w, h); }

CDS_Grid::~CDS_Grid() { Release(); }

bool CDS_Grid::SetSize(int32_t w, int32_t h)
{
    if (cells != nullptr) {
        const int64_t n = int64_t(width) * height;
        for (int64_t i = 0; i < n; ++i) RValue_Free(&cells[i]);
        delete[] cells;
        cells = nullptr;
    }
    width = w;
    height = h;
    if (w <= 0 || h <= 0) return true;
    const int64_t n = int64_t(w) * h;
    if (n <= 0x7FFFFFFF) cells = new (std::nothrow) RValue[size_t(n)];
    if (cells == nullptr) {
        width = height = 0;
        return false;
    }
    for (int64_t i = 0; i < n; ++i) RValue_InitReal(&cells[i], 0.0);
    return true;
}

void CDS_Grid::Release()
{
    SetSize(0, 0);
    DS_DetachProxy(&proxy);
}

void CDS_Grid::Store(int32_t x, int32_t y, const RValue* value)
{
    if (!Inside(x, y)) return;
    DS_NoteStore(&proxy, DS_TYPE_GRID, this, value);
    DS_StoreValue(Cell(x, y), value, proxy);
}

void CDS_Grid::CellOp(int32_t gridIndex, int32_t op, int32_t x, int32_t y, const RValue* value)
{
    if (!Inside(x, y)) {
        g_MainConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", gridIndex, x, y,
                              width, height);
        return;
    }
    if (op == GRID_OP_SET) DS_NoteStore(&proxy, DS_TYPE_GRID, this, value);
    ApplyToCell(Cell(x, y), op, value, proxy);
}

void CDS_Grid::RegionOp(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value)
{
    DS_NoteStore(&proxy, DS_TYPE_GRID, this, value);
    ScanRegion(RegionSpan(*this, x1, y1, x2, y2), [&](int32_t x, int32_t y) {
        ApplyToCell(Cell(x, y), op, value, proxy);
        return true;
    });
}

void CDS_Grid::DiskOp(int32_t op, double cx, double cy, double r, const RValue* value)
{
    DS_NoteStore(&proxy, DS_TYPE_GRID, this, value);
    ScanDisk(*this, cx, cy, r, [&](int32_t x, int32_t y) {
        ApplyToCell(Cell(x, y), op, value, proxy);
        return true;
    });
}

void CDS_Grid::GridRegionOp(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t xpos, int32_t ypos)
{
    if (source == nullptr || cells == nullptr) return;
    if (proxy == nullptr && source->proxy != nullptr) proxy = new DS_GCProxy(DS_TYPE_GRID, this);
    Span s = RegionSpan(*source, x1, y1, x2, y2);
    if (s.Empty()) return;
    const int32_t dx0 = std::max(0, xpos), dy0 = std::max(0, ypos);
    if (xpos < 0) s.x0 = int32_t(std::min<int64_t>(int64_t(s.x0) - xpos, INT32_MAX));
    if (ypos < 0) s.y0 = int32_t(std::min<int64_t>(int64_t(s.y0) - ypos, INT32_MAX));
    s.x1 = int32_t(std::min<int64_t>(s.x1, int64_t(s.x0) + (width - 1 - dx0)));
    s.y1 = int32_t(std::min<int64_t>(s.y1, int64_t(s.y0) + (height - 1 - dy0)));
    if (s.Empty()) return;
    const bool leftward = dx0 > s.x0, upward = dy0 > s.y0;
    const int32_t cols = s.x1 - s.x0 + 1, rows = s.y1 - s.y0 + 1;
    for (int32_t i = 0; i < cols; ++i) {
        const int32_t sx = leftward ? s.x1 - i : s.x0 + i;
        for (int32_t j = 0; j < rows; ++j) {
            const int32_t sy = upward ? s.y1 - j : s.y0 + j;
            const int32_t tx = dx0 + (sx - s.x0), ty = dy0 + (sy - s.y0);
            if (!source->Inside(sx, sy) || !Inside(tx, ty)) continue;
            ApplyToCell(Cell(tx, ty), op, source->Cell(sx, sy), proxy);
        }
    }
}

void CDS_Grid::Clear(const RValue* value)
{
    DS_NoteStore(&proxy, DS_TYPE_GRID, this, value);
    if (cells == nullptr) return;
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) DS_StoreValue(&cells[i], value, proxy);
}

bool CDS_Grid::Resize(int32_t w, int32_t h)
{
    RValue* old = cells;
    const int32_t oldWidth = width, oldHeight = height;
    cells = nullptr;
    if (!SetSize(w, h)) {
        cells = old;
        width = oldWidth;
        height = oldHeight;
        return false;
    }
    if (old == nullptr) return true;
    const int32_t keepW = std::min(oldWidth, width), keepH = std::min(oldHeight, height);
    for (int32_t y = 0; y < keepH; ++y)
        for (int32_t x = 0; x < keepW; ++x) std::swap(cells[x + y * width], old[x + y * oldWidth]);
    const int64_t n = int64_t(oldWidth) * oldHeight;
    for (int64_t i = 0; i < n; ++i) RValue_Free(&old[i]);
    delete[] old;
    return true;
}

void CDS_Grid::Assign(const CDS_Grid* source)
{
    if (source == nullptr || source == this) return;
    SetSize(source->width, source->height);
    if (proxy == nullptr && source->proxy != nullptr) proxy = new DS_GCProxy(DS_TYPE_GRID, this);
    if (cells == nullptr) return;
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) DS_StoreValue(&cells[i], &source->cells[i], proxy);
}

void CDS_Grid::GetMax(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    Extreme e(1);
    ScanRegion(RegionSpan(*this, x1, y1, x2, y2), [&](int32_t x, int32_t y) {
        e.Offer(Cell(x, y));
        return true;
    });
    e.Finish(out, "ds_grid_get_max");
}

void CDS_Grid::GetMin(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    Extreme e(-1);
    ScanRegion(RegionSpan(*this, x1, y1, x2, y2), [&](int32_t x, int32_t y) {
        e.Offer(Cell(x, y));
        return true;
    });
    e.Finish(out, "ds_grid_get_min");
}

void CDS_Grid::GetDiskMax(RValue* out, double cx, double cy, double r) const
{
    Extreme e(1);
    ScanDisk(*this, cx, cy, r, [&](int32_t x, int32_t y) {
        e.Offer(Cell(x, y));
        return true;
    });
    e.Finish(out, "ds_grid_get_disk_max");
}

void CDS_Grid::GetDiskMin(RValue* out, double cx, double cy, double r) const
{
    Extreme e(-1);
    ScanDisk(*this, cx, cy, r, [&](int32_t x, int32_t y) {
        e.Offer(Cell(x, y));
        return true;
    });
    e.Finish(out, "ds_grid_get_disk_min");
}

void CDS_Grid::GetSum(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    SetNumber(out, 0.0);
    double sum = 0.0;
    ScanRegion(RegionSpan(*this, x1, y1, x2, y2), [&](int32_t x, int32_t y) {
        sum += Arg_GetReal(Cell(x, y), 0);
        return true;
    });
    SetNumber(out, sum);
}

void CDS_Grid::GetMean(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    SetNumber(out, 0.0);
    double sum = 0.0;
    int64_t visited = 0;
    ScanRegion(RegionSpan(*this, x1, y1, x2, y2), [&](int32_t x, int32_t y) {
        sum += Arg_GetReal(Cell(x, y), 0);
        ++visited;
        return true;
    });
    SetNumber(out, visited > 0 ? sum / double(visited) : sum);
}

void CDS_Grid::GetDiskSum(RValue* out, double cx, double cy, double r) const
{
    double sum = 0.0;
    ScanDisk(*this, cx, cy, r, [&](int32_t x, int32_t y) {
        if (Cell(x, y)->kind == VALUE_REAL) sum += Cell(x, y)->real;
        return true;
    });
    SetNumber(out, sum);
}

void CDS_Grid::GetDiskMean(RValue* out, double cx, double cy, double r) const
{
    double sum = 0.0;
    int64_t added = 0;
    ScanDisk(*this, cx, cy, r, [&](int32_t x, int32_t y) {
        if (Cell(x, y)->kind == VALUE_REAL) {
            sum += Cell(x, y)->real;
            ++added;
        }
        return true;
    });
    SetNumber(out, added > 0 ? sum / double(added) : sum);
}

namespace {

enum class Found { Exists, X, Y };

void SetFound(RValue* out, Found what, bool found, int32_t x, int32_t y)
{
    switch (what) {
    case Found::Exists: SetNumber(out, found ? 1.0 : 0.0); break;
    case Found::X: SetNumber(out, found ? double(x) : -1.0); break;
    case Found::Y: SetNumber(out, found ? double(y) : -1.0); break;
    }
}

template <typename Scan> void Search(RValue* out, Found what, const CDS_Grid& g, const RValue* value, Scan&& scan)
{
    bool found = false;
    int32_t fx = -1, fy = -1;
    scan([&](int32_t x, int32_t y) {
        if (DS_Compare(g.Cell(x, y), value) != 0) return true;
        found = true;
        fx = x;
        fy = y;
        return false;
    });
    SetFound(out, what, found, fx, fy);
}

} // namespace

#define GRID_REGION_SEARCH(Name, what)                                                                                 \
    void CDS_Grid::Name(RValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) const        \
    {                                                                                                                  \
        Search(out, what, *this, value, [&](auto&& v) { ScanRegion(RegionSpan(*this, x1, y1, x2, y2), v); });          \
    }
#define GRID_DISK_SEARCH(Name, what)                                                                                   \
    void CDS_Grid::Name(RValue* out, double cx, double cy, double r, const RValue* value) const                        \
    {                                                                                                                  \
        Search(out, what, *this, value, [&](auto&& v) { ScanDisk(*this, cx, cy, r, v); });                             \
    }

GRID_REGION_SEARCH(ValueExists, Found::Exists)
GRID_REGION_SEARCH(ValueX, Found::X)
GRID_REGION_SEARCH(ValueY, Found::Y)
GRID_DISK_SEARCH(ValueDiskExists, Found::Exists)
GRID_DISK_SEARCH(ValueDiskX, Found::X)
GRID_DISK_SEARCH(ValueDiskY, Found::Y)

#undef GRID_REGION_SEARCH
#undef GRID_DISK_SEARCH

void CDS_Grid::Shuffle()
{
    if (cells == nullptr) return;
    const int64_t times = int64_t(width) * height * 8;
    for (int64_t n = 0; n < times; ++n) {
        const int32_t x1 = int32_t(Random_Mod(width)), x2 = int32_t(Random_Mod(width));
        const int32_t y1 = int32_t(Random_Mod(height)), y2 = int32_t(Random_Mod(height));
        if (x1 == x2 && y1 == y2) continue;
        std::swap(*Cell(x1, y1), *Cell(x2, y2));
    }
}

void CDS_Grid::SortColumn(int32_t column, int32_t direction)
{
    if (cells == nullptr || column < 0 || column >= width) return;
    int32_t* order = new int32_t[size_t(height)];
    for (int32_t i = 0; i < height; ++i) order[i] = i;
    g_sortGrid = this;
    g_sortColumn = column;
    g_sortDirection = direction;
    std::qsort(order, size_t(height), sizeof(int32_t), CompareRows);
    g_sortGrid = nullptr;
    RValue* sorted = new RValue[size_t(int64_t(width) * height)];
    const size_t rowBytes = sizeof(RValue) * size_t(width);
    for (int32_t j = 0; j < height; ++j)
        std::memcpy(&sorted[int64_t(j) * width], &cells[int64_t(order[j]) * width], rowBytes);
    delete[] cells;
    cells = sorted;
    delete[] order;
}
