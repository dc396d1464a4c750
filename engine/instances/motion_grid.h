// Motion grids: a rectangle of the room cut into equal cells that are free (0)
// or blocked (-1), the table of grids by handle, the breadth-first route
// search between two points written as a straight open path, and the copies
// to and from data grids.
//
// Invariants: cells are stored column by column (cell (x, y) at x * rows + y);
// between searches every cell holds 0 or -1 (a search marks reached cells
// with their step distance plus one and sets them back before it returns); a
// grid without cells is never written; searches share one queue and never
// overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CInstance;
class CPath;
struct RValue;

class CGrid {
public:
    int32_t left = 0, top = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t columns = 0, rows = 0;
    int32_t cellCount = 0;
    std::vector<int32_t> cells;

    // Counts or sizes that are not positive, or a count too large to hold,
    // make a grid without cells.
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid() = default;

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < columns && y < rows; }
    int32_t& Cell(int32_t x, int32_t y) { return cells[size_t(x) * size_t(rows) + size_t(y)]; }
    // Blocks (-1) or frees (0) the cells of the block from one corner's cell to the other's.
    void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // Blocks the cells under the instance's bounding box (tested precisely when asked).
    void AddInstance(CInstance* instance, bool precise);
    // The fewest-steps route from the start point's cell to the goal point's;
    // false (the path untouched) when either cell is outside or blocked.
    bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
};

// Handles reuse the first empty slot; out of range or empty handles do nothing.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight);
void MotionGrid_Destroy(int32_t handle);
CGrid* MotionGrid_Data(int32_t handle);
void MotionGrid_AddCell(int32_t handle, int32_t x, int32_t y);
void MotionGrid_ClearCell(int32_t handle, int32_t x, int32_t y);
// -1 out of range or without a grid.
int32_t MotionGrid_GetCell(int32_t handle, int32_t x, int32_t y);
void MotionGrid_AddRectangle(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_ClearRectangle(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_ClearAll(int32_t handle);
void MotionGrid_AddInstance(int32_t handle, CInstance* instance, bool precise);
bool MotionGrid_FindPath(int32_t handle, CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
// Every cell as a filled rectangle: red when blocked, dark green when free.
void MotionGrid_Draw(int32_t handle);
// Each data-grid cell (x, y) takes the number in cell (x, y); reports a
// missing grid or different sizes and changes nothing then.
void MotionGrid_ToDataGrid(int32_t handle, int32_t dataGrid);
// Cell (x, y) is blocked when the function (value, x, y) answers true, or
// without one when the data-grid value is a non-zero number.
void MotionGrid_FromDataGrid(int32_t dataGrid, int32_t handle, const RValue* function, CInstance* self,
                             CInstance* other);
// Existing grids; *highest gets the highest handle in use (-1 when none).
int32_t MotionGrid_Count(int32_t* highest);
void MotionGrid_FreeAll();

// The direction in degrees from one point to the other (0 right, 90 up).
float MotionPlan_Direction(float x1, float y1, float x2, float y2);
// The step planners' settings; each number is stored as at least 1.
void MotionPlan_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool rotateOnSpot);
struct PotentialSettings {
    float maxRotation = 30;
    float rotationStep = 10;
    float lookAhead = 3;
    bool rotateOnSpot = true;
};
const PotentialSettings& MotionPlan_GetPotentialSettings();

// The motion-planning builtins of the game table (mp_grid_, mp_linear_, mp_potential_).
void MotionPlan_AddFunctions();
// ds_grid_to_mp_grid, registered with the data-structure builtins.
void MotionGrid_AddDsFunctions();
