// The motion-planning builtins of the game table (mp_grid_*, mp_linear_*,
// mp_potential_*) and ds_grid_to_mp_grid of the data-structure table. They
// read their arguments and hand over to the grid table and the planners.
//
// Invariants: a builtin with a path argument checks that the path exists
// before anything else and, when it does not, reports and leaves the result
// as it was; the _object forms always test with check-all on.
#include "instances/instance.h"
#include "instances/motion_grid.h"
#include "instances/paths.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

using Args = RValue*;

// The path of the argument, or null after the report.
CPath* ExistingPath(Args args, int index)
{
    const int32_t path = Arg_GetInt32(args, index);
    if (Path_Exists(path)) return Path_Data(path);
    Code_RaiseError("Trying to assign to a non-existing path.");
    return nullptr;
}

CInstance* SelfInstance(CInstance* self)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) Builtin_RequireInstanceSelf(self);
    return i;
}

void F_MpGridCreate(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    int32_t v[6];
    for (int k = 0; k < 6; ++k) v[k] = Arg_GetInt32(args, k);
    Result_SetNumber(result, MotionGrid_Create(v[0], v[1], v[2], v[3], v[4], v[5]));
}

void F_MpGridDestroy(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    MotionGrid_Destroy(Arg_GetInt32(args, 0));
}

void F_MpGridClearAll(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    MotionGrid_ClearAll(Arg_GetInt32(args, 0));
}

template <void (*Edit)(int32_t, int32_t, int32_t)>
void F_MpGridCell(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    Edit(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

template <void (*Edit)(int32_t, int32_t, int32_t, int32_t, int32_t)>
void F_MpGridRectangle(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    int32_t v[5];
    for (int k = 0; k < 5; ++k) v[k] = Arg_GetInt32(args, k);
    Edit(v[0], v[1], v[2], v[3], v[4]);
}

void F_MpGridAddInstances(RValue& result, CInstance* self, CInstance* other, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    const int32_t grid = Arg_GetInt32(args, 0);
    const int32_t target = Arg_GetInt32(args, 1);
    const bool precise = Arg_GetBool(args, 2);
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, 0);
    for (DVObjectBase* o; (o = CInstanceIterator::Current(&it)) != nullptr; CInstanceIterator::Next(&it)) {
        CInstance* i = AsInstance(o);
        if (i != nullptr && i->IsLive()) MotionGrid_AddInstance(grid, i, precise);
    }
}

void F_MpGridGetCell(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, MotionGrid_GetCell(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_MpGridPath(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    CPath* path = ExistingPath(args, 1);
    if (path == nullptr) return;
    const int32_t grid = Arg_GetInt32(args, 0);
    int32_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = Arg_GetInt32(args, 2 + k);
    const bool diagonal = Arg_GetBool(args, 6);
    Result_SetNumber(result, MotionGrid_FindPath(grid, path, v[0], v[1], v[2], v[3], diagonal) ? 1 : 0);
}

void F_MpGridDraw(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    MotionGrid_Draw(Arg_GetInt32(args, 0));
}

void F_MpGridToDsGrid(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    MotionGrid_ToDataGrid(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// The goal, step and fourth argument of the step builtins.
struct StepArgs {
    float x, y, step;
};
StepArgs ReadStep(Args args, int first)
{
    return StepArgs{Arg_GetFloat(args, first), Arg_GetFloat(args, first + 1), Arg_GetFloat(args, first + 2)};
}

// Plain forms: every instance, check-all from the argument; object forms: that object, check-all on.
template <bool ByObject> void TargetAndCheck(Args args, int index, int32_t* target, bool* checkAll)
{
    *target = ByObject ? Arg_GetInt32(args, index) : ALL_INSTANCES;
    *checkAll = ByObject ? true : Arg_GetBool(args, index);
}

template <bool ByObject, bool Potential> void F_MpStep(RValue& result, CInstance* self, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CInstance* i = SelfInstance(self);
    if (i == nullptr) return;
    const StepArgs s = ReadStep(args, 0);
    int32_t target;
    bool checkAll;
    TargetAndCheck<ByObject>(args, 3, &target, &checkAll);
    const bool reached = Potential ? i->PotentialStep(s.x, s.y, s.step, target, checkAll)
                                   : i->LinearStep(s.x, s.y, s.step, target, checkAll);
    Result_SetNumber(result, reached ? 1 : 0);
}

template <bool ByObject> void F_MpLinearPath(RValue& result, CInstance* self, CInstance*, int32_t, Args args)
{
    CPath* path = ExistingPath(args, 0);
    if (path == nullptr) return;
    Result_SetNumber(result, 0);
    CInstance* i = SelfInstance(self);
    if (i == nullptr) return;
    const StepArgs s = ReadStep(args, 1);
    int32_t target;
    bool checkAll;
    TargetAndCheck<ByObject>(args, 4, &target, &checkAll);
    Result_SetNumber(result, i->LinearPath(path, s.x, s.y, s.step, target, checkAll) ? 1 : 0);
}

template <bool ByObject> void F_MpPotentialPath(RValue& result, CInstance* self, CInstance*, int32_t, Args args)
{
    CPath* path = ExistingPath(args, 0);
    if (path == nullptr) return;
    Result_SetNumber(result, 0);
    CInstance* i = SelfInstance(self);
    if (i == nullptr) return;
    const StepArgs s = ReadStep(args, 1);
    const float factor = Arg_GetFloat(args, 4);
    int32_t target;
    bool checkAll;
    TargetAndCheck<ByObject>(args, 5, &target, &checkAll);
    Result_SetNumber(result, i->PotentialPath(path, s.x, s.y, s.step, factor, target, checkAll) ? 1 : 0);
}

void F_MpPotentialSettings(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    MotionPlan_PotentialSettings(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                 Arg_GetBool(args, 3));
}

void F_DsGridToMpGrid(RValue& result, CInstance* self, CInstance* other, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    const int32_t dataGrid = Arg_GetInt32(args, 0);
    const int32_t grid = Arg_GetInt32(args, 1);
    const RValue* function = argc > 2 ? Arg_GetMethod(args, 2, self, other) : nullptr;
    MotionGrid_FromDataGrid(dataGrid, grid, function, self, other);
}

} // namespace

void MotionPlan_AddFunctions()
{
    Function_Add("mp_grid_create", F_MpGridCreate, 6, false);
    Function_Add("mp_grid_destroy", F_MpGridDestroy, 1, false);
    Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1, false);
    Function_Add("mp_grid_clear_cell", F_MpGridCell<MotionGrid_ClearCell>, 3, false);
    Function_Add("mp_grid_clear_rectangle", F_MpGridRectangle<MotionGrid_ClearRectangle>, 5, false);
    Function_Add("mp_grid_add_cell", F_MpGridCell<MotionGrid_AddCell>, 3, false);
    Function_Add("mp_grid_add_rectangle", F_MpGridRectangle<MotionGrid_AddRectangle>, 5, false);
    Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3, false);
    Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3, false);
    Function_Add("mp_grid_path", F_MpGridPath, 7, false);
    Function_Add("mp_grid_draw", F_MpGridDraw, 1, false);
    Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 2, false);
    Function_Add("mp_linear_step", F_MpStep<false, false>, 4, false);
    Function_Add("mp_linear_step_object", F_MpStep<true, false>, 4, false);
    Function_Add("mp_linear_path", F_MpLinearPath<false>, 5, false);
    Function_Add("mp_linear_path_object", F_MpLinearPath<true>, 5, false);
    Function_Add("mp_potential_step", F_MpStep<false, true>, 4, false);
    Function_Add("mp_potential_step_object", F_MpStep<true, true>, 4, false);
    Function_Add("mp_potential_path", F_MpPotentialPath<false>, 6, false);
    Function_Add("mp_potential_path_object", F_MpPotentialPath<true>, 6, false);
    Function_Add("mp_potential_settings", F_MpPotentialSettings, 4, false);
}

void MotionGrid_AddDsFunctions() { Function_Add("ds_grid_to_mp_grid", F_DsGridToMpGrid, -1, false); }
