// The time builtin table: time sources, call_later and the beat conversions.
// A handle argument is read as a time-source reference without validation;
// an unknown id writes its console line and the call does nothing (getters
// answer undefined, as they do for a value of -1).
#include <limits>

#include "platform/console.h"
#include "instances/time_sources.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

using Args = RValue*;

CTimeSource* SourceArg(Args args, int index)
{
    const int32_t id = int32_t(uint32_t(Arg_GetRefOfType(args, index, REFTYPE_TIME_SOURCE, true)));
    CTimeSource* source = TimeSource_Find(id);
    if (source == nullptr)
        g_MainConsole->Output("Error: Index %d does not correspond to an existing time source\n", id);
    return source;
}

bool IsConfigurable(const CTimeSource* s) { return s->kind >= TIME_SOURCE_KIND_CONFIGURABLE; }
CConfigurableTimeSource* Configurable(CTimeSource* s)
{
    return IsConfigurable(s) ? static_cast<CConfigurableTimeSource*>(s) : nullptr;
}
// Kinds 1 and 2 have a state the scripts may change.
CStatefulTimeSource* Stateful(CTimeSource* s)
{
    if (s->kind == TIME_SOURCE_KIND_STATEFUL || s->kind == TIME_SOURCE_KIND_CONFIGURABLE)
        return static_cast<CStatefulTimeSource*>(s);
    g_MainConsole->Output("Error: Cannot change the state of a stateless built-in time source\n");
    return nullptr;
}

void SetHandle(RValue& result, int32_t id)
{
    if (id < 0) {
        Result_SetNumber(result, -1);
        return;
    }
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_TIME_SOURCE, uint32_t(id));
}

// -1 (a wrong kind, an endless count) reads as undefined.
void SetAnswer(RValue& result, double value)
{
    if (value == -1) {
        RValue_Free(&result);
        RValue_InitUndefined(&result);
        return;
    }
    Result_SetNumber(result, value);
}

// The optional tail of create and reconfigure: arguments array, repetitions, expiry type.
struct Options {
    const RValue* arguments = nullptr;
    int64_t repetitions = 1;
    int32_t expiry = TIME_SOURCE_EXPIRE_AFTER;
};
Options ReadOptions(int32_t argc, Args args)
{
    Options o;
    if (argc > 4) o.arguments = &args[4];
    if (argc > 5) o.repetitions = Arg_GetInt64(args, 5);
    if (argc > 6) o.expiry = Arg_GetInt32(args, 6);
    return o;
}

void F_TimeSourceCreate(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, -1);
    if (argc < 4 || argc > 7) {
        Code_RaiseError("time_source_create: 4-7 arguments are required");
        return;
    }
    const int32_t parent = int32_t(uint32_t(Arg_GetRefOfType(args, 0, REFTYPE_TIME_SOURCE, true)));
    const double period = Arg_GetReal(args, 1);
    const int32_t units = Arg_GetInt32(args, 2);
    const Options o = ReadOptions(argc, args);
    SetHandle(result, TimeSource_Create(parent, period, units, &args[3], o.arguments, o.repetitions, o.expiry));
}

void F_TimeSourceDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    if (argc < 1) return;
    const int32_t id = int32_t(uint32_t(Arg_GetRefOfType(args, 0, REFTYPE_TIME_SOURCE, true)));
    if (argc > 1 && Arg_GetBool(args, 1))
        TimeSource_DestroyTree(id);
    else
        TimeSource_Destroy(id);
}

void F_TimeSourceStart(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CTimeSource* s = SourceArg(args, 0))
        if (CStatefulTimeSource* stateful = Stateful(s)) stateful->Start();
}

void F_TimeSourcePause(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CTimeSource* s = SourceArg(args, 0))
        if (CStatefulTimeSource* stateful = Stateful(s)) stateful->Pause();
}

void F_TimeSourceResume(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    if (CTimeSource* s = SourceArg(args, 0))
        if (CStatefulTimeSource* stateful = Stateful(s)) stateful->Resume();
}

void F_TimeSourceStop(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CTimeSource* s = SourceArg(args, 0);
    if (s == nullptr) return;
    if (CConfigurableTimeSource* c = Configurable(s))
        c->Stop();
    else
        g_MainConsole->Output("Error: Cannot stop a built-in time source\n");
}

void F_TimeSourceReset(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CTimeSource* s = SourceArg(args, 0);
    if (s == nullptr) return;
    if (CConfigurableTimeSource* c = Configurable(s))
        c->Reset();
    else
        g_MainConsole->Output("Error: Cannot reset a built-in time source\n");
}

void F_TimeSourceReconfigure(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, 0);
    if (argc < 4 || argc > 7) {
        Code_RaiseError("time_source_reconfigure: 4-7 arguments are required");
        return;
    }
    CTimeSource* s = SourceArg(args, 0);
    if (s == nullptr) return;
    CConfigurableTimeSource* c = Configurable(s);
    if (c == nullptr) {
        g_MainConsole->Output("Error: Cannot reset a built-in time source\n");
        return;
    }
    const double period = Arg_GetReal(args, 1);
    const int32_t units = Arg_GetInt32(args, 2);
    const Options o = ReadOptions(argc, args);
    c->Configure(period, units, &args[3], o.arguments, o.repetitions, o.expiry);
}

// The getters of a configurable source.
template <double (*Read)(const CConfigurableTimeSource&)>
void F_ConfigurableGetter(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    CTimeSource* s = SourceArg(args, 0);
    if (s == nullptr) return;
    const CConfigurableTimeSource* c = Configurable(s);
    SetAnswer(result, c != nullptr ? Read(*c) : -1);
}

double InUnits(const CConfigurableTimeSource& c, int64_t value)
{
    return c.units == TIME_SOURCE_UNITS_SECONDS ? double(value) / 1000000.0 : double(value);
}
double ReadPeriod(const CConfigurableTimeSource& c) { return InUnits(c, c.period); }
double ReadCompleted(const CConfigurableTimeSource& c) { return double(c.completedRepetitions); }
double ReadRemaining(const CConfigurableTimeSource& c) { return double(c.remainingRepetitions); }
double ReadUnits(const CConfigurableTimeSource& c) { return c.units; }
double ReadTimeRemaining(const CConfigurableTimeSource& c)
{
    return InUnits(c, c.period - c.elapsed > 0 ? c.period - c.elapsed : 0);
}
double ReadParent(const CConfigurableTimeSource& c) { return c.parent->id; }

void F_TimeSourceGetState(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    CTimeSource* s = SourceArg(args, 0);
    if (s == nullptr) return;
    const bool stateful = s->kind == TIME_SOURCE_KIND_STATEFUL || s->kind == TIME_SOURCE_KIND_CONFIGURABLE;
    SetAnswer(result, stateful ? static_cast<CStatefulTimeSource*>(s)->state : -1);
}

void F_TimeSourceGetChildren(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    CTimeSource* s = SourceArg(args, 0);
    if (s == nullptr) return;
    Result_NewArray(result);
    for (const CConfigurableTimeSource* child : s->children) {
        RValue id;
        RValue_InitReal(&id, child->id);
        Array_AppendValue(&result, &id);
    }
}

void F_TimeSourceExists(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t id = int32_t(uint32_t(Arg_GetRefOfType(args, 0, REFTYPE_TIME_SOURCE, true)));
    Result_SetBool(result, TimeSource_Find(id) != nullptr);
}

double SixtyOver(double value) { return value <= 0 ? std::numeric_limits<double>::infinity() : 60.0 / value; }

void F_TimeSecondsToBpm(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, SixtyOver(Arg_GetReal(args, 0)));
}

void F_TimeBpmToSeconds(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, SixtyOver(Arg_GetReal(args, 0)));
}

void F_CallLater(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, -1);
    if (argc < 3) return;
    const double period = Arg_GetReal(args, 0);
    const int32_t units = Arg_GetInt32(args, 1);
    const bool loop = argc > 3 && Arg_GetBool(args, 3);
    SetHandle(result, TimeSource_CallLater(period, units, &args[2], loop));
}

void F_CallCancel(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    TimeSource_CallCancel(int32_t(uint32_t(Arg_GetRefOfType(args, 0, REFTYPE_TIME_SOURCE, true))));
}

} // namespace

void Time_AddFunctions()
{
    Function_Add("time_source_create", F_TimeSourceCreate, -1, false);
    Function_Add("time_source_destroy", F_TimeSourceDestroy, -1, false);
    Function_Add("time_source_start", F_TimeSourceStart, 1, false);
    Function_Add("time_source_stop", F_TimeSourceStop, 1, false);
    Function_Add("time_source_pause", F_TimeSourcePause, 1, false);
    Function_Add("time_source_resume", F_TimeSourceResume, 1, false);
    Function_Add("time_source_reset", F_TimeSourceReset, 1, false);
    Function_Add("time_source_reconfigure", F_TimeSourceReconfigure, -1, false);
    Function_Add("time_source_get_period", F_ConfigurableGetter<ReadPeriod>, 1, false);
    Function_Add("time_source_get_reps_completed", F_ConfigurableGetter<ReadCompleted>, 1, false);
    Function_Add("time_source_get_reps_remaining", F_ConfigurableGetter<ReadRemaining>, 1, false);
    Function_Add("time_source_get_units", F_ConfigurableGetter<ReadUnits>, 1, false);
    Function_Add("time_source_get_time_remaining", F_ConfigurableGetter<ReadTimeRemaining>, 1, false);
    Function_Add("time_source_get_state", F_TimeSourceGetState, 1, false);
    Function_Add("time_source_get_parent", F_ConfigurableGetter<ReadParent>, 1, false);
    Function_Add("time_source_get_children", F_TimeSourceGetChildren, 1, false);
    Function_Add("time_source_exists", F_TimeSourceExists, 1, false);
    Function_Add("time_bpm_to_seconds", F_TimeBpmToSeconds, 1, false);
    Function_Add("time_seconds_to_bpm", F_TimeSecondsToBpm, 1, false);
    Function_Add("call_later", F_CallLater, -1, false);
    Function_Add("call_cancel", F_CallCancel, 1, false);
}
