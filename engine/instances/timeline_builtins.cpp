// The timeline builtins of the resource table. A timeline argument is a
// timeline reference checked against the table's size; an in-range empty slot
// passes and finds no timeline, so editors do nothing and queries answer -1.
#include "instances/timelines.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/type_builtins.h"
#include "script/value.h"

namespace {

using Args = RValue*;

int32_t TimeLineIndexArg(Args args, int index)
{
    return Arg_GetRefIndex(args, index, REFTYPE_TIMELINE, TimeLine_Count());
}
CTimeLine* TimeLineArg(Args args, int index) { return TimeLine_Data(TimeLineIndexArg(args, index)); }

void F_TimeLineAdd(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, REFTYPE_TIMELINE, uint32_t(TimeLine_Create()));
}

void F_TimeLineDelete(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    const int32_t index = TimeLineIndexArg(args, 0);
    if (!TimeLine_Exists(index)) {
        Code_RaiseError("Trying to delete non-existing timeline.");
        return;
    }
    Result_SetNumber(result, TimeLine_Delete(index) ? 1 : 0);
}

void F_TimeLineExists(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, TimeLine_Exists(int32_t(Arg_GetRefOfType(args, 0, REFTYPE_TIMELINE, true))) ? 1 : 0);
}

void F_TimeLineGetName(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, TimeLine_GetName(int32_t(Arg_GetRefOfType(args, 0, REFTYPE_TIMELINE, true))));
}

void F_TimeLineClear(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CTimeLine* t = TimeLineArg(args, 0)) t->Clear();
}

void F_TimeLineSize(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, -1);
    if (const CTimeLine* t = TimeLineArg(args, 0)) Result_SetNumber(result, t->GetMomentCount());
}

void F_TimeLineMaxMoment(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, -1);
    if (const CTimeLine* t = TimeLineArg(args, 0)) Result_SetNumber(result, t->GetMomentTime(t->GetMomentCount() - 1));
}

void F_TimeLineMomentAddScript(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CTimeLine* t = TimeLineArg(args, 0);
    if (t == nullptr) return;
    const int32_t step = Arg_GetInt32(args, 1);
    // A method value gives its function id; a number is taken as one.
    const int32_t function = args[2].Kind() == VALUE_OBJECT ? Method_GetFunctionIndex(&args[2]) : Arg_GetInt32(args, 2);
    if (t->FindMoment(step) < 0)
        t->AddMoment(step, function);
    else
        t->SetMoment(step, function);
}

void F_TimeLineMomentClear(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CTimeLine* t = TimeLineArg(args, 0)) t->RemoveMoment(Arg_GetInt32(args, 1));
}

} // namespace

void TimeLine_AddFunctions()
{
    Function_Add("timeline_add", F_TimeLineAdd, 0, false);
    Function_Add("timeline_delete", F_TimeLineDelete, 1, false);
    Function_Add("timeline_exists", F_TimeLineExists, 1, false);
    Function_Add("timeline_get_name", F_TimeLineGetName, 1, false);
    Function_Add("timeline_clear", F_TimeLineClear, 1, false);
    Function_Add("timeline_size", F_TimeLineSize, 1, false);
    Function_Add("timeline_max_moment", F_TimeLineMaxMoment, 1, false);
    Function_Add("timeline_moment_add_script", F_TimeLineMomentAddScript, 3, false);
    Function_Add("timeline_moment_clear", F_TimeLineMomentClear, 2, false);
}
