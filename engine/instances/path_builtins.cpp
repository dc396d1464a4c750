// The path builtins of the resource table, and path_start / path_end of the
// game table. A path argument is a path reference checked against the table's
// size; an in-range empty slot passes and then finds no path, so editors do
// nothing and queries give their missing-path answer.
#include "instances/instance.h"
#include "instances/paths.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

using Args = RValue*;

int32_t PathIndexArg(Args args, int index) { return Arg_GetRefIndex(args, index, REFTYPE_PATH, Path_Count()); }
CPath* PathArg(Args args, int index) { return Path_Data(PathIndexArg(args, index)); }

void F_PathAdd(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, REFTYPE_PATH, uint32_t(Path_Create()));
}

void F_PathAddPoint(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->AddPoint(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

void F_PathInsertPoint(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0))
        p->InsertPoint(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}

void F_PathChangePoint(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0))
        p->ChangePoint(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}

void F_PathDeletePoint(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->DeletePoint(Arg_GetInt32(args, 1));
}

void F_PathClearPoints(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->Clear();
}

void F_PathAppend(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CPath* p = PathArg(args, 0);
    if (p == nullptr) {
        Code_RaiseError("Appending to non-existing path.");
        return;
    }
    const CPath* source = PathArg(args, 1);
    if (source == nullptr) {
        Code_RaiseError("Appending a non-existing path.");
        return;
    }
    p->Append(source);
}

void F_PathAssign(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    const int32_t target = PathIndexArg(args, 0);
    if (!Path_Assign(target, PathIndexArg(args, 1))) Code_RaiseError("Error assigning a path.");
}

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    const int32_t index = PathIndexArg(args, 0);
    if (!Path_Exists(index)) {
        Code_RaiseError("Trying to duplicate non-existing path.");
        return;
    }
    Result_SetNumber(result, Path_Duplicate(index));
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    const int32_t index = PathIndexArg(args, 0);
    if (!Path_Exists(index)) {
        Code_RaiseError("Trying to delete non-existing path.");
        return;
    }
    Result_SetNumber(result, Path_Delete(index) ? 1 : 0);
}

void F_PathExists(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, Path_Exists(int32_t(Arg_GetRefOfType(args, 0, REFTYPE_PATH, true))) ? 1 : 0);
}

void F_PathGetName(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const char* name = Path_GetName(int32_t(Arg_GetRefOfType(args, 0, REFTYPE_PATH, true)));
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, name != nullptr ? name : "<undefined>");
}

// A query of the whole path; `missing` without a path.
template <double (*Get)(const CPath&), int Missing>
void F_PathQuery(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, Missing);
    if (const CPath* p = PathArg(args, 0)) Result_SetNumber(result, Get(*p));
}
double Length(const CPath& p) { return p.GetLength(); }
double KindOf(const CPath& p) { return p.GetKind(); }
double Closed(const CPath& p) { return p.GetClosed() ? 1 : 0; }
double Precision(const CPath& p) { return p.GetPrecision(); }
double Number(const CPath& p) { return p.GetPointCount(); }

template <float PathPoint::*Field> void F_PathPointField(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, -1);
    if (const CPath* p = PathArg(args, 0)) Result_SetNumber(result, p->GetPoint(Arg_GetInt32(args, 1)).*Field);
}

template <float PathComputedPoint::*Field> void F_PathAt(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, -1);
    if (const CPath* p = PathArg(args, 0)) Result_SetNumber(result, p->GetPosition(Arg_GetFloat(args, 1)).*Field);
}

void F_PathSetKind(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->SetKind(Arg_GetInt32(args, 1));
}

void F_PathSetClosed(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->SetClosed(Arg_GetBool(args, 1));
}

void F_PathSetPrecision(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->SetPrecision(Arg_GetInt32(args, 1));
}

void F_PathShift(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->Shift(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_PathRescale(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->Scale(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_PathRotate(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) p->Rotate(Arg_GetFloat(args, 1));
}

template <void (CPath::*Op)()> void F_PathTransform(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CPath* p = PathArg(args, 0)) (p->*Op)();
}

bool InstanceSelf(CInstance* self)
{
    Builtin_RequireInstanceSelf(self);
    return self != nullptr && self->kind == OBJECT_KIND_INSTANCE;
}

void F_PathStart(RValue& result, CInstance* self, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (!InstanceSelf(self)) return;
    const int32_t path = int32_t(Arg_GetRefOfType(args, 0, REFTYPE_PATH));
    self->StartPath(path, Arg_GetFloat(args, 1), 1.0f, 0.0f, !Arg_GetBool(args, 3), Arg_GetInt32(args, 2));
}

void F_PathEnd(RValue& result, CInstance* self, CInstance*, int32_t, Args)
{
    Result_SetNumber(result, 0);
    if (!InstanceSelf(self)) return;
    self->StartPath(-1, 0, 1, 0, false, 0);
}

} // namespace

void Path_AddFunctions()
{
    Function_Add("path_add", F_PathAdd, 0, false);
    Function_Add("path_add_point", F_PathAddPoint, 4, false);
    Function_Add("path_insert_point", F_PathInsertPoint, 5, false);
    Function_Add("path_change_point", F_PathChangePoint, 5, false);
    Function_Add("path_delete_point", F_PathDeletePoint, 2, false);
    Function_Add("path_clear_points", F_PathClearPoints, 1, false);
    Function_Add("path_append", F_PathAppend, 2, false);
    Function_Add("path_assign", F_PathAssign, 2, false);
    Function_Add("path_duplicate", F_PathDuplicate, 1, false);
    Function_Add("path_delete", F_PathDelete, 1, false);
    Function_Add("path_exists", F_PathExists, 1, false);
    Function_Add("path_get_name", F_PathGetName, 1, false);
    Function_Add("path_get_length", F_PathQuery<Length, -1>, 1, false);
    Function_Add("path_get_kind", F_PathQuery<KindOf, -1>, 1, false);
    Function_Add("path_get_closed", F_PathQuery<Closed, 0>, 1, false);
    Function_Add("path_get_precision", F_PathQuery<Precision, -1>, 1, false);
    Function_Add("path_get_number", F_PathQuery<Number, -1>, 1, false);
    Function_Add("path_get_point_x", F_PathPointField<&PathPoint::x>, 2, false);
    Function_Add("path_get_point_y", F_PathPointField<&PathPoint::y>, 2, false);
    Function_Add("path_get_point_speed", F_PathPointField<&PathPoint::speed>, 2, false);
    Function_Add("path_get_x", F_PathAt<&PathComputedPoint::x>, 2, false);
    Function_Add("path_get_y", F_PathAt<&PathComputedPoint::y>, 2, false);
    Function_Add("path_get_speed", F_PathAt<&PathComputedPoint::speed>, 2, false);
    Function_Add("path_set_kind", F_PathSetKind, 2, false);
    Function_Add("path_set_closed", F_PathSetClosed, 2, false);
    Function_Add("path_set_precision", F_PathSetPrecision, 2, false);
    Function_Add("path_shift", F_PathShift, 3, false);
    Function_Add("path_rescale", F_PathRescale, 3, false);
    Function_Add("path_rotate", F_PathRotate, 2, false);
    Function_Add("path_mirror", F_PathTransform<&CPath::Mirror>, 1, false);
    Function_Add("path_flip", F_PathTransform<&CPath::Flip>, 1, false);
    Function_Add("path_reverse", F_PathTransform<&CPath::Reverse>, 1, false);
}

void PathFollow_AddFunctions()
{
    Function_Add("path_start", F_PathStart, 4, false);
    Function_Add("path_end", F_PathEnd, 0, false);
}
