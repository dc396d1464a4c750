// The ds_queue, ds_stack and ds_priority builtins.
//
// Values handed back are new references with the kind word as stored; a take-out moves
// the value to the result and leaves no reference in the structure.
#include "data/ds_queue_builtins.h"

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "data/ds_queue.h"
#include "data/ds_text.h"
#include "script/args.h"
#include "script/function_registry.h"

namespace {

using Args = RValue*;

template <typename T> struct Kind;
template <> struct Kind<CDS_Queue> {
    static constexpr int32_t type = DS_TYPE_QUEUE;
    static constexpr int32_t ref = REFTYPE_DS_QUEUE;
};
template <> struct Kind<CDS_Stack> {
    static constexpr int32_t type = DS_TYPE_STACK;
    static constexpr int32_t ref = REFTYPE_DS_STACK;
};
template <> struct Kind<CDS_Priority> {
    static constexpr int32_t type = DS_TYPE_PRIORITY;
    static constexpr int32_t ref = REFTYPE_DS_PRIORITY;
};

// The structure the argument names, or null after the invalid-reference report.
template <typename T> T* At(Args args, int index, int32_t* slot = nullptr)
{
    DS_Table* t = DS_GetTable(Kind<T>::type);
    const int32_t i = Arg_GetRefIndex(args, index, Kind<T>::ref, t->used, t->slots);
    if (slot != nullptr) *slot = i;
    return static_cast<T*>(t->At(i));
}

template <typename T> void Destroy(void* structure) { delete static_cast<T*>(structure); }

// The slot copied into the result; null leaves the result as prepared.
void CopyOrLeave(RValue& result, const RValue* slot)
{
    if (slot != nullptr) RValue_Assign(&result, slot);
}

template <typename T> void F_Create(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    DS_Table* t = DS_GetTable(Kind<T>::type);
    const int32_t index = DS_AllocSlot(t);
    t->slots[index] = new T();
    RValue_Free(&result);
    RValue_InitRef(&result, Kind<T>::ref, uint32_t(index));
}

template <typename T> void F_Destroy(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    int32_t slot = -1;
    T* structure = At<T>(args, 0, &slot);
    if (structure == nullptr) return;
    DS_GetTable(Kind<T>::type)->slots[slot] = nullptr;
    delete structure;
}

template <typename T> void F_Clear(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (T* s = At<T>(args, 0)) s->Clear();
}

template <typename T> void F_Copy(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    T* destination = At<T>(args, 0);
    if (destination == nullptr) return;
    if (T* source = At<T>(args, 1)) destination->Assign(source);
}

template <typename T> void F_Size(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (T* s = At<T>(args, 0)) RValue_AssignReal(&result, s->Size());
}

template <typename T> void F_Empty(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (T* s = At<T>(args, 0)) RValue_AssignReal(&result, s->Empty() ? 1.0 : 0.0);
}

void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (CDS_Queue* q = At<CDS_Queue>(args, 0))
        for (int32_t i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Queue* q = At<CDS_Queue>(args, 0)) q->Dequeue(&result);
}

void F_DsQueueHead(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Queue* q = At<CDS_Queue>(args, 0)) CopyOrLeave(result, q->Head());
}

void F_DsQueueTail(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Queue* q = At<CDS_Queue>(args, 0)) CopyOrLeave(result, q->Tail());
}

void F_DsStackPush(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (CDS_Stack* s = At<CDS_Stack>(args, 0))
        for (int32_t i = 1; i < argc; ++i) s->Push(&args[i]);
}

void F_DsStackPop(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Stack* s = At<CDS_Stack>(args, 0)) s->Pop(&result);
}

void F_DsStackTop(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Stack* s = At<CDS_Stack>(args, 0)) CopyOrLeave(result, s->Top());
}

void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Priority* p = At<CDS_Priority>(args, 0)) p->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Priority* p = At<CDS_Priority>(args, 0)) p->ChangePriority(&args[1], &args[2]);
}

void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Priority* p = At<CDS_Priority>(args, 0)) CopyOrLeave(result, p->FindPriority(&args[1]));
}

void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Priority* p = At<CDS_Priority>(args, 0)) p->DeleteValue(&args[1]);
}

void F_DsPriorityDeleteMin(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Priority* p = At<CDS_Priority>(args, 0)) p->DeleteMin(&result);
}

void F_DsPriorityDeleteMax(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Priority* p = At<CDS_Priority>(args, 0)) p->DeleteMax(&result);
}

void F_DsPriorityFindMin(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Priority* p = At<CDS_Priority>(args, 0)) CopyOrLeave(result, p->FindMin());
}

void F_DsPriorityFindMax(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_Priority* p = At<CDS_Priority>(args, 0)) CopyOrLeave(result, p->FindMax());
}

template <typename T> void F_Write(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (T* structure = At<T>(args, 0)) DS_SetTextResult(result, structure->WriteText());
}

// Queues and stacks: the legacy layout only with a third argument above 0 (as an integer).
template <typename T> void F_Read(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    T* structure = At<T>(args, 0);
    if (structure == nullptr) return;
    const char* text = Arg_GetString(args, 1);
    const bool legacy = argc == 3 && Arg_GetInt32(args, 2) > 0;
    if (text != nullptr) structure->ReadText(text, legacy);
}

// The priority queue reads its third argument as a bool.
void F_DsPriorityRead(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    CDS_Priority* p = At<CDS_Priority>(args, 0);
    if (p == nullptr) return;
    const char* text = Arg_GetString(args, 1);
    const bool legacy = argc >= 3 && Arg_GetBool(args, 2);
    if (text != nullptr) p->ReadText(text, legacy);
}

} // namespace

void DsQueue_AddFunctions()
{
    DS_SetDestroyFunction(DS_TYPE_QUEUE, Destroy<CDS_Queue>);
    DS_SetDestroyFunction(DS_TYPE_STACK, Destroy<CDS_Stack>);
    DS_SetDestroyFunction(DS_TYPE_PRIORITY, Destroy<CDS_Priority>);

    Function_Add("ds_queue_create", F_Create<CDS_Queue>, 0, true);
    Function_Add("ds_queue_destroy", F_Destroy<CDS_Queue>, 1, true);
    Function_Add("ds_queue_clear", F_Clear<CDS_Queue>, 1, true);
    Function_Add("ds_queue_copy", F_Copy<CDS_Queue>, 2, true);
    Function_Add("ds_queue_size", F_Size<CDS_Queue>, 1, true);
    Function_Add("ds_queue_empty", F_Empty<CDS_Queue>, 1, true);
    Function_Add("ds_queue_enqueue", F_DsQueueEnqueue, -1, true);
    Function_Add("ds_queue_dequeue", F_DsQueueDequeue, 1, true);
    Function_Add("ds_queue_head", F_DsQueueHead, 1, true);
    Function_Add("ds_queue_tail", F_DsQueueTail, 1, true);
    Function_Add("ds_queue_write", F_Write<CDS_Queue>, 1, true);
    Function_Add("ds_queue_read", F_Read<CDS_Queue>, -1, true);

    Function_Add("ds_stack_create", F_Create<CDS_Stack>, 0, true);
    Function_Add("ds_stack_destroy", F_Destroy<CDS_Stack>, 1, true);
    Function_Add("ds_stack_clear", F_Clear<CDS_Stack>, 1, true);
    Function_Add("ds_stack_copy", F_Copy<CDS_Stack>, 2, true);
    Function_Add("ds_stack_size", F_Size<CDS_Stack>, 1, true);
    Function_Add("ds_stack_empty", F_Empty<CDS_Stack>, 1, true);
    Function_Add("ds_stack_push", F_DsStackPush, -1, true);
    Function_Add("ds_stack_pop", F_DsStackPop, 1, true);
    Function_Add("ds_stack_top", F_DsStackTop, 1, true);
    Function_Add("ds_stack_write", F_Write<CDS_Stack>, 1, true);
    Function_Add("ds_stack_read", F_Read<CDS_Stack>, -1, true);

    Function_Add("ds_priority_create", F_Create<CDS_Priority>, 0, true);
    Function_Add("ds_priority_destroy", F_Destroy<CDS_Priority>, 1, true);
    Function_Add("ds_priority_clear", F_Clear<CDS_Priority>, 1, true);
    Function_Add("ds_priority_copy", F_Copy<CDS_Priority>, 2, true);
    Function_Add("ds_priority_size", F_Size<CDS_Priority>, 1, true);
    Function_Add("ds_priority_empty", F_Empty<CDS_Priority>, 1, true);
    Function_Add("ds_priority_add", F_DsPriorityAdd, 3, true);
    Function_Add("ds_priority_change_priority", F_DsPriorityChangePriority, 3, true);
    Function_Add("ds_priority_find_priority", F_DsPriorityFindPriority, 2, true);
    Function_Add("ds_priority_delete_value", F_DsPriorityDeleteValue, 2, true);
    Function_Add("ds_priority_delete_min", F_DsPriorityDeleteMin, 1, true);
    Function_Add("ds_priority_find_min", F_DsPriorityFindMin, 1, true);
    Function_Add("ds_priority_delete_max", F_DsPriorityDeleteMax, 1, true);
    Function_Add("ds_priority_find_max", F_DsPriorityFindMax, 1, true);
    Function_Add("ds_priority_write", F_Write<CDS_Priority>, 1, true);
    Function_Add("ds_priority_read", F_DsPriorityRead, -1, true);
}
