// The extended instructions: words from 0xFF000000 up, told apart by their
// break code (bits 0-15). Array-access steps for nested reads and writes, the
// static-initialisation guards, the copy-on-write owner, the nullish test,
// asset references, and the breakpoint.
#include <cstring>

#include "script/array.h"
#include "script/breakpoints.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/script.h"
#include "script/variable_access.h"
#include "script/vm_handlers.h"
#include "script/vm_stack.h"

namespace {

enum BreakCode : uint32_t {
    BREAK_POINT = 0x0000,
    BREAK_PUSHREF = 0xFFF5,
    BREAK_ISNULLISH = 0xFFF6,
    BREAK_RESTOREAREF = 0xFFF7,
    BREAK_SAVEAREF = 0xFFF8,
    BREAK_SETSTATIC = 0xFFF9,
    BREAK_ISSTATICOK = 0xFFFA,
    BREAK_SETOWNER = 0xFFFB,
    BREAK_PUSHAC = 0xFFFC,
    BREAK_POPAF = 0xFFFD,
    BREAK_PUSHAF = 0xFFFE,
    BREAK_CHKINDEX = 0xFFFF,
};

// The highest array index plus one that chkindex lets through.
constexpr int32_t kArrayIndexLimit = 32000;
// The member of a static object that marks its initialisation as done.
constexpr int32_t kStaticInitialisedSlot = 99999;

// The wrapper of the array that the last pushac stepped into, and its save slot.
GCArrayThing* g_ArrayWriteContext = nullptr;
GCArrayThing* g_ArrayWriteContextSaved = nullptr;

// A pointer value made by pushac stands for the value it points to.
RValue* Followed(RValue* value) { return value->Kind() == VALUE_PTR ? static_cast<RValue*>(value->ptr) : value; }

uint8_t* CheckIndex(uint8_t* sp, VMExec* vm)
{
    if (!VM_StackHas(vm, sp, 4)) return sp;
    const int32_t index = VM_ReadI32(sp);
    if (index < 0)
        VM_Error(vm, "Array index must be positive");
    else if (index >= kArrayIndexLimit)
        VM_Error(vm, "Array index must be < %d", kArrayIndexLimit);
    return sp;
}

// [index, value] -> [element]
uint8_t* PushArrayElement(uint8_t* sp, VMExec* vm)
{
    if (!VM_StackHas(vm, sp, 20)) return sp;
    const int32_t index = VM_ReadI32(sp);
    auto* slot = reinterpret_cast<RValue*>(sp + 4);
    RValue* array = Followed(slot);
    RValue element;
    RValue_InitUndefined(&element);
    g_ArrayIndexError.raised = false;
    const bool read = array && Variable_ReadElement(&element, array, nullptr, index, false, false);
    if (!read && g_ArrayIndexError.raised)
        Code_RaiseError("Variable Index [%d] out of range [%d]", index, g_ArrayIndexError.length);
    if (slot->Kind() != VALUE_PTR) RValue_FreeIfOwned(slot);
    std::memcpy(static_cast<void*>(slot), &element, 16);
    return sp + 4;
}

// [index, reference, value] -> []
uint8_t* PopArrayElement(uint8_t* sp, VMExec* vm)
{
    if (!VM_StackHas(vm, sp, 36)) return sp;
    const int32_t index = VM_ReadI32(sp);
    auto* reference = reinterpret_cast<RValue*>(sp + 4);
    auto* value = reinterpret_cast<RValue*>(sp + 20);
    if (reference->Kind() != VALUE_PTR || !reference->ptr) {
        RValue_FreeIfOwned(value);
        Code_RaiseError("Array setup incorrect");
        return sp + 36;
    }
    GCArrayThing* context = g_ArrayWriteContext;
    if (context) GC_PushWriteContext(context);
    Variable_WriteElement(static_cast<RValue*>(reference->ptr), value, nullptr, index);
    if (context) GC_PopWriteContext(1);
    g_ArrayWriteContext = nullptr;
    RValue_FreeIfOwned(value);
    return sp + 36;
}

// Grows an array to hold index, the new elements reading as 0.
void GrowToHold(RValueArray* array, int32_t index)
{
    const int32_t length = index + 1;
    if (length > array->capacity && (array->flags & ARRAY_FLAG_GROW_BY_HALF)) {
        const int64_t half = int64_t(array->capacity) * 3 / 2;
        const int32_t capacity = half > length && half < INT32_MAX ? int32_t(half) : length;
        Array_Resize(array, capacity);
    }
    Array_Resize(array, length);
}

// [index, value] -> [reference to the element, made an array]
uint8_t* StepIntoArray(uint8_t* sp, VMExec* vm)
{
    if (!VM_StackHas(vm, sp, 20)) return sp;
    const int32_t index = VM_ReadI32(sp);
    auto* slot = reinterpret_cast<RValue*>(sp + 4);
    RValue* container = Followed(slot);
    if (!container || container->Kind() != VALUE_ARRAY) {
        Code_RaiseError("variable is not an array");
        return sp + 4;
    }
    RValueArray* array = container->arr;
    if (array && array->ownerStamp == 0) array->ownerStamp = Array_OwnerStamp;
    if (index < 0 || !array) {
        Code_RaiseError("Variable Index [%d] out of range [%d]", index, array ? array->length : 0);
        return sp + 4;
    }
    if (index >= array->length) GrowToHold(array, index);
    RValue* element = array->ElementAt(index);
    if (element->Kind() != VALUE_ARRAY) {
        RValue_FreeIfOwned(element);
        RValueArray* inner = Array_New();
        element->arr = inner;
        element->flags = 0;
        element->kind = VALUE_ARRAY;
        GC_WriteBarrier(array->wrapper, inner->wrapper);
    }
    slot->ptr = element;
    slot->flags = 0;
    slot->kind = VALUE_PTR;
    g_ArrayWriteContext = array->wrapper;
    return sp + 4;
}

// The code object's static object, made on first use with the code's name as
// class name and recorded in its script.
DVObjectBase* StaticObject(VMExec* vm)
{
    CCode* code = vm->code;
    if (!code) return nullptr;
    if (!code->staticObject) {
        DVObjectBase* object = Prototype_Create();
        DVObjectBase::SetClassNameOnce(object, code->name);
        code->staticObject = object;
        if (CScript* script = Script_FindByCodeIndex(code->index)) script->staticObject = object;
    }
    return code->staticObject;
}

uint8_t* PushReference(const uint8_t* operand, uint8_t* sp, VMExec* vm)
{
    if (vm->programCounter - vm->currentInstruction < 8) {
        VM_Error(vm, "pushref without its operand");
        return sp;
    }
    const uint32_t w = uint32_t(VM_ReadI32(operand));
    const uint32_t kind = w >> 24;
    const int32_t type = kind == 0x0E   ? REFTYPE_INSTANCE
                         : kind == 0x0F ? REFTYPE_PARTICLE_SYSTEM_INSTANCE
                                        : int32_t(REFTYPE_ASSET_BASE + kind);
    sp -= 16;
    RValue_InitRef(reinterpret_cast<RValue*>(sp), type, w & 0xFFFFFFu);
    return sp;
}

} // namespace

uint8_t* VM_ExecBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm, bool stepBack)
{
    switch (word & 0xFFFFu) {
    case BREAK_CHKINDEX: return CheckIndex(sp, vm);
    case BREAK_PUSHAF: return PushArrayElement(sp, vm);
    case BREAK_POPAF: return PopArrayElement(sp, vm);
    case BREAK_PUSHAC: return StepIntoArray(sp, vm);
    case BREAK_SETOWNER:
        if (!VM_StackHas(vm, sp, 4)) return sp;
        Array_OwnerStamp = uint64_t(int64_t(VM_ReadI32(sp)));
        return sp + 4;
    case BREAK_ISSTATICOK: {
        DVObjectBase* object = StaticObject(vm);
        return VM_PushI32(sp, object && object->FindOwnSlot(kStaticInitialisedSlot) ? 1 : 0);
    }
    case BREAK_SETSTATIC:
        if (DVObjectBase* object = StaticObject(vm)) {
            RValue* marker = object->GetOrCreateOwnSlot(kStaticInitialisedSlot);
            RValue_FreeIfOwned(marker);
            RValue_InitReal(marker, 1.0);
        }
        return sp;
    case BREAK_SAVEAREF: g_ArrayWriteContextSaved = g_ArrayWriteContext; return sp;
    case BREAK_RESTOREAREF:
        g_ArrayWriteContext = g_ArrayWriteContextSaved;
        g_ArrayWriteContextSaved = nullptr;
        return sp;
    case BREAK_ISNULLISH: {
        if (!VM_StackHas(vm, sp, 16)) return sp;
        const RValue* top = VM_Top(sp);
        const bool nullish = top->Kind() == VALUE_UNDEFINED || (top->Kind() == VALUE_PTR && !top->ptr);
        return VM_PushI32(sp, nullish ? 1 : 0);
    }
    case BREAK_PUSHREF: return PushReference(operand, sp, vm);
    case BREAK_POINT: return VM_RunBreakpoint(sp, vm, stepBack);
    default: VM_Error(vm, "Unhandled break instruction %08x", word & 0xFFFFu); return sp;
    }
}

VM_HANDLER(DoExtended) { return VM_ExecBreak(word, sp, operand, vm, true); }
