// Motion grids: the grid table, cell and rectangle edits, instances blocking
// the cells under their boxes, the breadth-first route search over one shared
// ring-buffer queue, drawing, and the copies to and from data grids.
#include "instances/motion_grid.h"

#include <algorithm>
#include <cmath>

#include "data/ds_grid.h"
#include "data/ds_handles.h"
#include "graphics/sprites.h"
#include "script/game_header.h"
#include "instances/instance.h"
#include "instances/path.h"
#include "render/draw_hooks.h"
#include "script/calls.h"
#include "script/conversions.h"
#include "script/errors.h"

namespace {

constexpr int32_t BLOCKED = -1;
constexpr int32_t FREE = 0;
constexpr int64_t MAX_CELLS = int64_t(1) << 28;

std::vector<CGrid*> g_Grids;

// The queue of cell indices every search shares: a ring whose capacity is a
// power of two, 4096 at first use, doubled when an insertion finds it full.
struct SearchQueue {
    std::vector<int32_t> ring;
    size_t head = 0, tail = 0, count = 0;

    void Reset()
    {
        if (ring.empty()) ring.resize(4096);
        head = tail = count = 0;
    }
    void Push(int32_t cell)
    {
        if (count == ring.size()) {
            std::vector<int32_t> grown(ring.size() * 2);
            for (size_t k = 0; k < count; ++k) grown[k] = ring[(head + k) & (ring.size() - 1)];
            ring.swap(grown);
            head = 0;
            tail = count;
        }
        ring[tail] = cell;
        tail = (tail + 1) & (ring.size() - 1);
        ++count;
    }
    int32_t Pop()
    {
        const int32_t cell = ring[head];
        head = (head + 1) & (ring.size() - 1);
        --count;
        return cell;
    }
};
SearchQueue g_Queue;

CGrid* GridAt(int32_t handle)
{
    return handle >= 0 && size_t(handle) < g_Grids.size() ? g_Grids[size_t(handle)] : nullptr;
}

int32_t CellX(const CGrid& g, int32_t x) { return (x - g.left) / g.cellWidth; }
int32_t CellY(const CGrid& g, int32_t y) { return (y - g.top) / g.cellHeight; }

// The cell's value, or blocked outside the grid.
int32_t Peek(CGrid& g, int32_t x, int32_t y) { return g.Inside(x, y) ? g.Cell(x, y) : BLOCKED; }

void SetCell(int32_t handle, int32_t x, int32_t y, int32_t value)
{
    CGrid* g = GridAt(handle);
    if (g != nullptr && g->Inside(x, y)) g->Cell(x, y) = value;
}

void FillHandle(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    if (CGrid* g = GridAt(handle)) g->FillRectangle(x1, y1, x2, y2, value);
}

// The route back from the goal cell, written start point first.
void WritePath(CGrid& g, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, int32_t goalX, int32_t goalY,
               bool diagonal)
{
    std::vector<PathPoint> points{PathPoint{float(xg), float(yg), 100}};
    int32_t x = goalX, y = goalY;
    for (int32_t value = g.Cell(x, y); value > 1; --value) {
        const int32_t want = value - 1;
        auto holds = [&](int32_t cx, int32_t cy) { return Peek(g, cx, cy) == want; };
        auto open = [&](int32_t cx, int32_t cy) { return Peek(g, cx, cy) != BLOCKED; };
        int32_t nx = x, ny = y;
        if (holds(x - 1, y))
            nx = x - 1;
        else if (holds(x + 1, y))
            nx = x + 1;
        else if (holds(x, y - 1))
            ny = y - 1;
        else if (holds(x, y + 1))
            ny = y + 1;
        else if (diagonal && holds(x - 1, y + 1) && open(x - 1, y) && open(x, y + 1))
            nx = x - 1, ny = y + 1;
        else if (diagonal && holds(x + 1, y + 1) && open(x + 1, y) && open(x, y + 1))
            nx = x + 1, ny = y + 1;
        else if (diagonal && holds(x - 1, y - 1) && open(x - 1, y) && open(x, y - 1))
            nx = x - 1, ny = y - 1;
        else if (diagonal && holds(x + 1, y - 1) && open(x + 1, y) && open(x, y - 1))
            nx = x + 1, ny = y - 1;
        else
            break; // cannot happen on a finished wave; never loop on a broken one
        x = nx, y = ny;
        if (value - 1 > 1) {
            const float cx = float(g.left) + float(g.cellWidth) * float(x) + float(g.cellWidth) * 0.5f;
            const float cy = float(g.top) + float(g.cellHeight) * float(y) + float(g.cellHeight) * 0.5f;
            points.push_back(PathPoint{cx, cy, 100});
        }
    }
    points.push_back(PathPoint{float(xs), float(ys), 100});
    std::reverse(points.begin(), points.end());
    path->Clear();
    path->Load(CPath::STRAIGHT, false, path->GetPrecision(), points);
}

void Rectangle(float x1, float y1, float x2, float y2)
{
    Draw_Triangle(x1, y1, x2, y1, x1, y2);
    Draw_Triangle(x2, y1, x2, y2, x1, y2);
}

} // namespace

CGrid::CGrid(int32_t l, int32_t t, int32_t cols, int32_t rws, int32_t cw, int32_t ch)
    : left(l), top(t), cellWidth(cw), cellHeight(ch), columns(cols), rows(rws)
{
    const bool usable = cols > 0 && rws > 0 && cw > 0 && ch > 0 && int64_t(cols) * int64_t(rws) <= MAX_CELLS;
    if (!usable) columns = rows = 0;
    cellCount = columns * rows;
    cells.assign(size_t(cellCount), FREE);
}

void CGrid::FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    if (cellCount == 0) return;
    const int32_t firstX = std::max(0, CellX(*this, std::min(x1, x2)));
    const int32_t lastX = std::min(CellX(*this, std::max(x1, x2)), columns - 1);
    const int32_t firstY = std::max(0, CellY(*this, std::min(y1, y2)));
    const int32_t lastY = std::min(CellY(*this, std::max(y1, y2)), rows - 1);
    for (int32_t x = firstX; x <= lastX; ++x)
        for (int32_t y = firstY; y <= lastY; ++y) Cell(x, y) = value;
}

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    if (cellCount == 0) return;
    if ((instance->instanceFlags & INSTANCE_BBOX_DIRTY) != 0) instance->ComputeBoundingBox(true);
    const float m = g_GameOptions.Flag(kOptCollisionCompat) ? 0.0f : 0.0001f;
    const float cw = float(cellWidth), ch = float(cellHeight);
    const int32_t firstX = std::max(0, int32_t((instance->bboxLeft + m - float(left)) / cw));
    const int32_t lastX = std::min(int32_t((instance->bboxRight - m - float(left)) / cw), columns - 1);
    const int32_t firstY = std::max(0, int32_t((instance->bboxTop + m - float(top)) / ch));
    const int32_t lastY = std::min(int32_t((instance->bboxBottom - m - float(top)) / ch), rows - 1);
    const CSprite* sprite = Sprite_Data(instance->spriteIndex);
    const bool boxOnly =
        !precise && (instance->maskIndex >= 0 || sprite == nullptr || sprite->collisionKind != COLLISION_ROTATED_RECT);
    for (int32_t x = firstX; x <= lastX; ++x)
        for (int32_t y = firstY; y <= lastY; ++y) {
            int32_t& cell = Cell(x, y);
            if (boxOnly) {
                cell = BLOCKED;
                continue;
            }
            if (cell == BLOCKED) continue;
            const float cl = float(left + cellWidth * x), ct = float(top + cellHeight * y);
            if (instance->CollisionRectangle(cl, ct, cl + cw - 1, ct + ch - 1, true)) cell = BLOCKED;
        }
}

bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal)
{
    if (cellCount == 0) return false;
    const int32_t sx = CellX(*this, xs), sy = CellY(*this, ys);
    const int32_t gx = CellX(*this, xg), gy = CellY(*this, yg);
    if (!Inside(sx, sy) || !Inside(gx, gy) || Cell(sx, sy) == BLOCKED || Cell(gx, gy) == BLOCKED) return false;
    g_Queue.Reset();
    Cell(sx, sy) = 1;
    g_Queue.Push(sx * rows + sy);
    bool found = false;
    while (g_Queue.count > 0) {
        const int32_t b = g_Queue.Pop();
        const int32_t x = b / rows, y = b % rows;
        const int32_t d = cells[size_t(b)];
        if (x == gx && y == gy) {
            WritePath(*this, path, xs, ys, xg, yg, gx, gy, diagonal);
            found = true;
            break;
        }
        auto unvisited = [&](int32_t cx, int32_t cy) { return Inside(cx, cy) && Cell(cx, cy) == FREE; };
        // Every neighbour is judged before any of them is marked.
        const bool l = unvisited(x - 1, y), r = unvisited(x + 1, y);
        const bool u = unvisited(x, y - 1), dn = unvisited(x, y + 1);
        const bool ld = diagonal && l && dn && Cell(x - 1, y + 1) == FREE;
        const bool lu = diagonal && l && u && Cell(x - 1, y - 1) == FREE;
        const bool rd = diagonal && r && dn && Cell(x + 1, y + 1) == FREE;
        const bool ru = diagonal && r && u && Cell(x + 1, y - 1) == FREE;
        const struct {
            bool take;
            int32_t x, y;
        } next[] = {{l, x - 1, y},      {r, x + 1, y},      {u, x, y - 1},      {dn, x, y + 1},
                    {ld, x - 1, y + 1}, {lu, x - 1, y - 1}, {rd, x + 1, y + 1}, {ru, x + 1, y - 1}};
        for (const auto& n : next) {
            if (!n.take) continue;
            Cell(n.x, n.y) = d + 1;
            g_Queue.Push(n.x * rows + n.y);
        }
    }
    for (int32_t& cell : cells)
        if (cell > 0) cell = FREE;
    return found;
}

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight)
{
    auto* grid = new CGrid(left, top, columns, rows, cellWidth, cellHeight);
    for (size_t k = 0; k < g_Grids.size(); ++k)
        if (g_Grids[k] == nullptr) {
            g_Grids[k] = grid;
            return int32_t(k);
        }
    g_Grids.push_back(grid);
    return int32_t(g_Grids.size() - 1);
}

void MotionGrid_Destroy(int32_t handle)
{
    if (CGrid* g = GridAt(handle)) {
        delete g;
        g_Grids[size_t(handle)] = nullptr;
    }
}

CGrid* MotionGrid_Data(int32_t handle) { return GridAt(handle); }

void MotionGrid_AddCell(int32_t handle, int32_t x, int32_t y) { SetCell(handle, x, y, BLOCKED); }
void MotionGrid_ClearCell(int32_t handle, int32_t x, int32_t y) { SetCell(handle, x, y, FREE); }

int32_t MotionGrid_GetCell(int32_t handle, int32_t x, int32_t y)
{
    CGrid* g = GridAt(handle);
    return g != nullptr && g->Inside(x, y) ? g->Cell(x, y) : -1;
}

void MotionGrid_AddRectangle(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    FillHandle(handle, x1, y1, x2, y2, BLOCKED);
}

void MotionGrid_ClearRectangle(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    FillHandle(handle, x1, y1, x2, y2, FREE);
}

void MotionGrid_ClearAll(int32_t handle)
{
    if (CGrid* g = GridAt(handle)) std::fill(g->cells.begin(), g->cells.end(), FREE);
}

void MotionGrid_AddInstance(int32_t handle, CInstance* instance, bool precise)
{
    if (CGrid* g = GridAt(handle)) g->AddInstance(instance, precise);
}

bool MotionGrid_FindPath(int32_t handle, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal)
{
    CGrid* g = GridAt(handle);
    return g != nullptr && path != nullptr && g->FindPath(path, xs, ys, xg, yg, diagonal);
}

void MotionGrid_Draw(int32_t handle)
{
    CGrid* g = GridAt(handle);
    if (g == nullptr) return;
    const uint32_t colour = Draw_GetColour();
    for (int32_t x = 0; x < g->columns; ++x)
        for (int32_t y = 0; y < g->rows; ++y) {
            Draw_SetColour(g->Cell(x, y) == BLOCKED ? 0xFF : 0x8000);
            const float l = float(g->left + g->cellWidth * x), t = float(g->top + g->cellHeight * y);
            Rectangle(l, t, l + float(g->cellWidth), t + float(g->cellHeight));
        }
    Draw_SetColour(colour);
}

namespace {

CDS_Grid* DataGridAt(int32_t index)
{
    int32_t count = 0;
    void** table = DS_GetGridTable(&count);
    return index >= 0 && index < count && table != nullptr ? static_cast<CDS_Grid*>(table[index]) : nullptr;
}

bool SameSize(const CGrid* g, const CDS_Grid* d) { return d->width == g->columns && d->height == g->rows; }

} // namespace

void MotionGrid_ToDataGrid(int32_t handle, int32_t dataGrid)
{
    CGrid* g = GridAt(handle);
    CDS_Grid* d = DataGridAt(dataGrid);
    if (g == nullptr || d == nullptr) {
        Code_RaiseError("Invalid source or destination grid");
        return;
    }
    if (!SameSize(g, d)) {
        Code_RaiseError("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int32_t y = 0; y < g->rows; ++y)
        for (int32_t x = 0; x < g->columns; ++x) RValue_AssignReal(d->Cell(x, y), g->Cell(x, y));
}

void MotionGrid_FromDataGrid(int32_t dataGrid, int32_t handle, const RValue* function, CInstance* self,
                             CInstance* other)
{
    CGrid* g = GridAt(handle);
    CDS_Grid* d = DataGridAt(dataGrid);
    if (g == nullptr || d == nullptr) {
        Code_RaiseError("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return;
    }
    if (!SameSize(g, d)) {
        Code_RaiseError("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return;
    }
    for (int32_t y = 0; y < g->rows; ++y)
        for (int32_t x = 0; x < g->columns; ++x) {
            const RValue* value = d->Cell(x, y);
            bool blocked;
            if (function != nullptr) {
                RValue args[3], answer;
                RValue_CopyConstruct(&args[0], value);
                RValue_InitReal(&args[1], x);
                RValue_InitReal(&args[2], y);
                RValue_InitUndefined(&answer);
                Method_CallWithSelfOther(self, other, &answer, function, 3, args);
                blocked = RValue_ToBool(&answer);
                RValue_FreeIfOwned(&answer);
                RValue_FreeIfOwned(&args[0]);
            } else {
                blocked = RValue_ToReal(value) != 0;
            }
            g->Cell(x, y) = blocked ? BLOCKED : FREE;
        }
}

int32_t MotionGrid_Count(int32_t* highest)
{
    int32_t count = 0;
    *highest = -1;
    for (size_t k = 0; k < g_Grids.size(); ++k)
        if (g_Grids[k] != nullptr) ++count, *highest = int32_t(k);
    return count;
}

void MotionGrid_FreeAll()
{
    for (CGrid*& g : g_Grids) {
        delete g;
        g = nullptr;
    }
    g_Grids.clear();
}

// ---- Step planners' shared pieces ------------------------------------------------

namespace {
PotentialSettings g_Potential;
} // namespace

float MotionPlan_Direction(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    const float a = std::atan2(dy, dx) * 180.0f / 3.1415927f;
    return a <= 0 ? -a : 360.0f - a;
}

void MotionPlan_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool rotateOnSpot)
{
    g_Potential.maxRotation = std::max(maxRotation, 1.0f);
    g_Potential.rotationStep = std::max(rotationStep, 1.0f);
    g_Potential.lookAhead = std::max(lookAhead, 1.0f);
    g_Potential.rotateOnSpot = rotateOnSpot;
}

const PotentialSettings& MotionPlan_GetPotentialSettings() { return g_Potential; }
