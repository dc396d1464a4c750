// The ds_grid builtins and the direct grid entries.
//
// A handle argument is checked before anything changes; after an invalid-reference report
// the builtin returns at once. Values handed back are new references with the top byte of
// the kind word cleared.
#include "data/ds_grid_builtins.h"

#include "data/ds_element.h"
#include "data/ds_grid.h"
#include "data/ds_handles.h"
#include "data/ds_text.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"

namespace {

using Args = RValue*;

DS_Table* Grids() { return DS_GetTable(DS_TYPE_GRID); }

CDS_Grid* GridAt(Args args, int index, int32_t* slot = nullptr)
{
    DS_Table* t = Grids();
    const int32_t i = Arg_GetRefIndex(args, index, REFTYPE_DS_GRID, t->used, t->slots);
    if (slot != nullptr) *slot = i;
    return static_cast<CDS_Grid*>(t->At(i));
}

void F_DsGridWrite(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* grid = GridAt(args, 0)) DS_SetTextResult(result, grid->WriteText());
}

void F_DsGridRead(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    CDS_Grid* grid = GridAt(args, 0);
    if (grid == nullptr) return;
    const char* text = Arg_GetString(args, 1);
    const bool legacy = argc == 3 && Arg_GetReal(args, 2) > 0;
    if (text != nullptr) grid->ReadText(text, legacy);
}

void DestroyGrid(void* structure) { delete static_cast<CDS_Grid*>(structure); }

void F_DsGridCreate(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DS_GridCreate(&result, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    int32_t slot = -1;
    CDS_Grid* grid = GridAt(args, 0, &slot);
    if (grid == nullptr) return;
    Grids()->slots[slot] = nullptr;
    grid->Release();
    delete grid;
}

void F_DsGridCopy(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    CDS_Grid* destination = GridAt(args, 0);
    if (destination == nullptr) return;
    if (CDS_Grid* source = GridAt(args, 1)) destination->Assign(source);
}

void F_DsGridResize(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* g = GridAt(args, 0)) g->Resize(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_DsGridWidth(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* g = GridAt(args, 0)) RValue_AssignReal(&result, g->width);
}

void F_DsGridHeight(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* g = GridAt(args, 0)) RValue_AssignReal(&result, g->height);
}

void F_DsGridClear(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* g = GridAt(args, 0)) g->Clear(&args[1]);
}

// The cell when inside, else the warning (when warn) and null.
RValue* CheckedCell(CDS_Grid* g, int32_t slot, int32_t x, int32_t y, bool writing, bool warn)
{
    if (g->Inside(x, y)) return g->Cell(x, y);
    if (warn)
        Code_Warning("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", slot,
                     writing ? "writing" : "reading", x, y, g->width, g->height);
    return nullptr;
}

void GridGet(RValue& result, Args args, bool warn)
{
    int32_t slot = -1;
    CDS_Grid* g = GridAt(args, 0, &slot);
    if (g == nullptr) return;
    if (const RValue* cell = CheckedCell(g, slot, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), false, warn))
        DS_SetCopy(result, cell);
}

// Stores a copy of the value; the cell, or null when outside.
RValue* GridSet(Args args, bool warn)
{
    int32_t slot = -1;
    CDS_Grid* g = GridAt(args, 0, &slot);
    if (g == nullptr) return nullptr;
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    RValue* cell = CheckedCell(g, slot, x, y, true, warn);
    if (cell != nullptr) g->Store(x, y, &args[3]);
    return cell;
}

void F_DsGridGet(RValue& result, CInstance*, CInstance*, int32_t, Args args) { GridGet(result, args, true); }
void F_DsGridGetUnguarded(RValue& result, CInstance*, CInstance*, int32_t, Args args) { GridGet(result, args, false); }
void F_DsGridSet(RValue&, CInstance*, CInstance*, int32_t, Args args) { GridSet(args, true); }
void F_DsGridSetUnguarded(RValue&, CInstance*, CInstance*, int32_t, Args args) { GridSet(args, false); }

void F_DsGridSetPre(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (const RValue* cell = GridSet(args, true)) DS_SetCopy(result, cell);
}

void F_DsGridSetPost(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    int32_t slot = -1;
    CDS_Grid* g = GridAt(args, 0, &slot);
    if (g == nullptr) return;
    const int32_t x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    const RValue* cell = CheckedCell(g, slot, x, y, true, true);
    if (cell == nullptr) return;
    DS_SetCopy(result, cell);
    g->Store(x, y, &args[3]);
}

template <int32_t Op> void F_DsGridCellOp(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    int32_t slot = -1;
    if (CDS_Grid* g = GridAt(args, 0, &slot))
        g->CellOp(slot, Op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

template <int32_t Op> void F_DsGridRegionOp(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* g = GridAt(args, 0))
        g->RegionOp(Op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                    &args[5]);
}

template <int32_t Op> void F_DsGridDiskOp(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* g = GridAt(args, 0))
        g->DiskOp(Op, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), &args[4]);
}

template <int32_t Op> void F_DsGridGridRegionOp(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    CDS_Grid* g = GridAt(args, 0);
    if (g == nullptr) return;
    CDS_Grid* source = GridAt(args, 1);
    if (source == nullptr) return;
    g->GridRegionOp(Op, source, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                    Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

using RegionRead = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t) const;
using DiskRead = void (CDS_Grid::*)(RValue*, double, double, double) const;
using RegionFind = void (CDS_Grid::*)(RValue*, int32_t, int32_t, int32_t, int32_t, const RValue*) const;
using DiskFind = void (CDS_Grid::*)(RValue*, double, double, double, const RValue*) const;

void ReadRegion(RValue& result, Args args, RegionRead read)
{
    if (CDS_Grid* g = GridAt(args, 0)) {
        (g->*read)(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
        result.kind &= KIND_MASK;
    }
}

void ReadDisk(RValue& result, Args args, DiskRead read)
{
    if (CDS_Grid* g = GridAt(args, 0)) {
        (g->*read)(&result, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
        result.kind &= KIND_MASK;
    }
}

void FindRegion(RValue& result, Args args, RegionFind find)
{
    if (CDS_Grid* g = GridAt(args, 0))
        (g->*find)(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                   &args[5]);
}

void FindDisk(RValue& result, Args args, DiskFind find)
{
    if (CDS_Grid* g = GridAt(args, 0))
        (g->*find)(&result, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), &args[4]);
}

#define GRID_READER(Fn, How, Method)                                                                                   \
    void Fn(RValue& result, CInstance*, CInstance*, int32_t, Args args) { How(result, args, &CDS_Grid::Method); }

GRID_READER(F_DsGridGetSum, ReadRegion, GetSum)
GRID_READER(F_DsGridGetMax, ReadRegion, GetMax)
GRID_READER(F_DsGridGetMin, ReadRegion, GetMin)
GRID_READER(F_DsGridGetMean, ReadRegion, GetMean)
GRID_READER(F_DsGridGetDiskSum, ReadDisk, GetDiskSum)
GRID_READER(F_DsGridGetDiskMax, ReadDisk, GetDiskMax)
GRID_READER(F_DsGridGetDiskMin, ReadDisk, GetDiskMin)
GRID_READER(F_DsGridGetDiskMean, ReadDisk, GetDiskMean)
GRID_READER(F_DsGridValueExists, FindRegion, ValueExists)
GRID_READER(F_DsGridValueX, FindRegion, ValueX)
GRID_READER(F_DsGridValueY, FindRegion, ValueY)
GRID_READER(F_DsGridValueDiskExists, FindDisk, ValueDiskExists)
GRID_READER(F_DsGridValueDiskX, FindDisk, ValueDiskX)
GRID_READER(F_DsGridValueDiskY, FindDisk, ValueDiskY)

#undef GRID_READER

void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* g = GridAt(args, 0)) g->Shuffle();
}

void F_DsGridSort(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Grid* g = GridAt(args, 0)) g->SortColumn(Arg_GetInt32(args, 1), Arg_GetBool(args, 2) ? 1 : -1);
}

// A grid named by native code as a slot index; null for a free or missing slot.
CDS_Grid* DirectGrid(int32_t grid) { return static_cast<CDS_Grid*>(Grids()->At(grid)); }

} // namespace

void DsGrid_AddFunctions()
{
    DS_SetDestroyFunction(DS_TYPE_GRID, DestroyGrid);
    Function_Add("ds_grid_create", F_DsGridCreate, 2, true);
    Function_Add("ds_grid_destroy", F_DsGridDestroy, 1, true);
    Function_Add("ds_grid_copy", F_DsGridCopy, 2, true);
    Function_Add("ds_grid_resize", F_DsGridResize, 3, true);
    Function_Add("ds_grid_width", F_DsGridWidth, 1, true);
    Function_Add("ds_grid_height", F_DsGridHeight, 1, true);
    Function_Add("ds_grid_clear", F_DsGridClear, 2, true);
    Function_Add("ds_grid_set", DS_GridChecking() ? F_DsGridSet : F_DsGridSetUnguarded, 4, true);
    Function_Add("ds_grid_set_pre", F_DsGridSetPre, 4, true);
    Function_Add("ds_grid_set_post", F_DsGridSetPost, 4, true);
    Function_Add("ds_grid_add", F_DsGridCellOp<GRID_OP_ADD>, 4, true);
    Function_Add("ds_grid_multiply", F_DsGridCellOp<GRID_OP_MULTIPLY>, 4, true);
    Function_Add("ds_grid_set_region", F_DsGridRegionOp<GRID_OP_SET>, 6, true);
    Function_Add("ds_grid_add_region", F_DsGridRegionOp<GRID_OP_ADD>, 6, true);
    Function_Add("ds_grid_multiply_region", F_DsGridRegionOp<GRID_OP_MULTIPLY>, 6, true);
    Function_Add("ds_grid_set_disk", F_DsGridDiskOp<GRID_OP_SET>, 5, true);
    Function_Add("ds_grid_add_disk", F_DsGridDiskOp<GRID_OP_ADD>, 5, true);
    Function_Add("ds_grid_multiply_disk", F_DsGridDiskOp<GRID_OP_MULTIPLY>, 5, true);
    Function_Add("ds_grid_set_grid_region", F_DsGridGridRegionOp<GRID_OP_SET>, 8, true);
    Function_Add("ds_grid_add_grid_region", F_DsGridGridRegionOp<GRID_OP_ADD>, 8, true);
    Function_Add("ds_grid_multiply_grid_region", F_DsGridGridRegionOp<GRID_OP_MULTIPLY>, 8, true);
    Function_Add("ds_grid_get", DS_GridChecking() ? F_DsGridGet : F_DsGridGetUnguarded, 3, true);
    Function_Add("ds_grid_get_sum", F_DsGridGetSum, 5, true);
    Function_Add("ds_grid_get_max", F_DsGridGetMax, 5, true);
    Function_Add("ds_grid_get_min", F_DsGridGetMin, 5, true);
    Function_Add("ds_grid_get_mean", F_DsGridGetMean, 5, true);
    Function_Add("ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4, true);
    Function_Add("ds_grid_get_disk_max", F_DsGridGetDiskMax, 4, true);
    Function_Add("ds_grid_get_disk_min", F_DsGridGetDiskMin, 4, true);
    Function_Add("ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4, true);
    Function_Add("ds_grid_value_exists", F_DsGridValueExists, 6, true);
    Function_Add("ds_grid_value_x", F_DsGridValueX, 6, true);
    Function_Add("ds_grid_value_y", F_DsGridValueY, 6, true);
    Function_Add("ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5, true);
    Function_Add("ds_grid_value_disk_x", F_DsGridValueDiskX, 5, true);
    Function_Add("ds_grid_value_disk_y", F_DsGridValueDiskY, 5, true);
    Function_Add("ds_grid_shuffle", F_DsGridShuffle, 1, true);
    Function_Add("ds_grid_sort", F_DsGridSort, 3, true);
    Function_Add("ds_grid_write", F_DsGridWrite, 1, true);
    Function_Add("ds_grid_read", F_DsGridRead, -1, true);
}

void DS_GridSwitch(bool checking)
{
    DS_GridNoteChecking(checking);
    Function_Replace("ds_grid_set", checking ? F_DsGridSet : F_DsGridSetUnguarded);
    Function_Replace("ds_grid_get", checking ? F_DsGridGet : F_DsGridGetUnguarded);
}

void DS_GridCreate(RValue* result, int32_t width, int32_t height)
{
    RValue_Free(result);
    RValue_InitRef(result, REFTYPE_DS_GRID, uint32_t(-1));
    if (width < 0 || height < 0) {
        Code_RaiseError("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
        return;
    }
    // A size whose cells cannot be had is refused like a negative one.
    auto* grid = new CDS_Grid(0, 0);
    if (!grid->SetSize(width, height)) {
        delete grid;
        Code_RaiseError("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
        return;
    }
    DS_Table* t = Grids();
    const int32_t index = DS_AllocSlot(t);
    t->slots[index] = grid;
    RValue_Free(result);
    RValue_InitRef(result, REFTYPE_DS_GRID, uint32_t(index));
}

void DS_GridGet(RValue* result, int32_t grid, int32_t x, int32_t y)
{
    CDS_Grid* g = DirectGrid(grid);
    const bool checking = DS_GridChecking();
    if (g == nullptr) {
        if (checking) Code_RaiseError("Data structure with index does not exist.");
        return;
    }
    if (const RValue* cell = CheckedCell(g, grid, x, y, false, checking)) DS_SetCopy(*result, cell);
}

void DS_GridSet(int32_t grid, int32_t x, int32_t y, RValue* value)
{
    CDS_Grid* g = DirectGrid(grid);
    const bool checking = DS_GridChecking();
    if (g == nullptr) {
        if (checking) Code_RaiseError("Data structure with index does not exist.");
        return;
    }
    if (CheckedCell(g, grid, x, y, true, checking) != nullptr) g->Store(x, y, value);
}
