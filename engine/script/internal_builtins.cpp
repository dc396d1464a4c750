#include "script/internal_builtins.h"

#include <vector>

#include "platform/console.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/script.h"
#include "script/string.h"
#include "script/type_builtins.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"
#include "script/vm_unwind.h"

#define NATIVE(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

namespace {

void SetObject(RValue& result, DVObjectBase* object)
{
    RValue v;
    RValue_FreeIfOwned(&result);
    if (object)
        RValue_CopyConstruct(&result, RValue_InitObject(&v, object));
    else
        RValue_InitObject(&result, nullptr);
}

bool HoldsMethod(const RValue& v) { return v.Kind() == VALUE_OBJECT && v.obj && v.obj->kind == OBJECT_KIND_METHOD; }

// The global named like the script, made (an unbound method) when missing.
void ConstructorForScript(int32_t id, RValue* holder)
{
    const char* name = Script_GetName(id);
    RValue* global = g_GlobalObject ? DVObjectBase_FindMemberByName(g_GlobalObject, name) : nullptr;
    if (global && global->Kind() != VALUE_UNSET) {
        RValue_CopyConstruct(holder, global);
        return;
    }
    DVObjectBase* method = Method_FromFunctionId(id, nullptr);
    if (!method) return;
    RValue_InitObject(holder, method);
    if (g_GlobalObject) g_GlobalObject->AddObjectByName(name, method);
}

// The constructor new calls: an object value, or the method a script id names.
CScriptRef* FindConstructor(const RValue& target, RValue* holder)
{
    RValue_InitUndefined(holder);
    if (target.Kind() == VALUE_UNSET) {
        Code_ThrowReferenceError("Trying to find a constructor which does not exist");
        return nullptr;
    }
    if (target.Kind() == VALUE_OBJECT) {
        RValue_CopyConstruct(holder, &target);
    } else {
        int32_t id = RValue_ToInt32(&target);
        if (FunctionId_IsScript(id) && Script_Exists(id - FUNCTION_ID_SCRIPT_BASE)) ConstructorForScript(id, holder);
    }
    if (!HoldsMethod(*holder)) {
        Code_RaiseError("Trying to construct something that isn't a function");
        return nullptr;
    }
    return static_cast<CScriptRef*>(holder->obj);
}

NATIVE(F_NewKRSObject)
{
    RValue_FreeIfOwned(&result);
    Struct_Create(&result);
    if (argc <= 0) return;
    RValue holder;
    CScriptRef* constructor = FindConstructor(args[0], &holder);
    if (!constructor) {
        RValue_FreeIfOwned(&holder);
        return;
    }
    if (!(constructor->flags & OBJFLAG_CONSTRUCTOR)) {
        RValue_FreeIfOwned(&holder);
        Code_RaiseError("target function for 'new' must be a constructor");
        return;
    }
    DVObjectBase* object = result.obj;
    object->prototype = constructor->staticObject;
    GC_WriteBarrier(object, constructor->staticObject);
    if (CScript* script = constructor->scriptRecord; script && script->code) {
        object->className = script->code->name;
        if (constructor->staticObject) constructor->staticObject->className = script->code->name;
    }
    GCWriteContextScope context(object);
    CInstance* callOther = constructor->IsBound() ? reinterpret_cast<CInstance*>(constructor->BoundSelf()) : self;
    int32_t savedDepth = g_NewDepth;
    g_NewDepth = 1;
    RValue dropped;
    RValue_InitUndefined(&dropped);
    CInstance* newSelf = reinterpret_cast<CInstance*>(object);
    int32_t count = argc - 1;
    try {
        if (constructor->compiledFunction) {
            std::vector<RValue*> pointers;
            for (int32_t i = 1; i < argc; ++i) pointers.push_back(&args[i]);
            constructor->compiledFunction(newSelf, callOther, &dropped, count, pointers.data());
        } else {
            std::vector<RValue> copies(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) RValue_CopyConstruct(&copies[size_t(i)], &args[i + 1]);
            Method_Call(newSelf, callOther, &dropped, constructor, count, copies.data());
            for (RValue& copy : copies) RValue_FreeIfOwned(&copy);
        }
    } catch (...) {
        g_NewDepth = savedDepth;
        RValue_FreeIfOwned(&holder);
        throw;
    }
    g_NewDepth = savedDepth;
    RValue_FreeIfOwned(&dropped);
    RValue_FreeIfOwned(&holder);
}

NATIVE(F_New)
{
    if (argc > 0 && HoldsMethod(args[0])) {
        auto* method = static_cast<CScriptRef*>(args[0].obj);
        if (!method->constructEntry) {
            Code_RaiseError("Trying to construct something that does not have a constructor");
            return;
        }
        GCWriteContextScope context(method);
        method->constructEntry(result, reinterpret_cast<CInstance*>(method), other, argc - 1, args + 1);
        return;
    }
    (void)self;
    if (argc > 0 && args[0].Kind() == VALUE_OBJECT)
        Code_RaiseError("Trying to construct something that isn't a function");
    else if (argc <= 0 || args[0].Kind() == VALUE_UNSET)
        Code_ThrowReferenceError("Trying to find a constructor which does not exist");
    else
        Code_RaiseError("Trying to construct something which isn't an object");
}

// (right-hand side, left-hand side) -> bool.
NATIVE(F_InstanceOfInternal)
{
    (void)self;
    if (argc < 2 || args[1].Kind() == VALUE_UNSET) {
        Code_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (args[0].Kind() == VALUE_UNSET) {
        Code_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    RValue_FreeIfOwned(&result);
    RValue_InitBool(&result, false);
    const RValue& rhs = args[0];
    if (rhs.Kind() != VALUE_OBJECT) {
        Code_RaiseError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!rhs.obj) return;
    if (rhs.obj->kind != OBJECT_KIND_METHOD) {
        Code_RaiseError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* method = static_cast<CScriptRef*>(rhs.obj);
    if (!method->hasInstanceEntry) {
        Code_RaiseError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    method->hasInstanceEntry(result, reinterpret_cast<CInstance*>(method), other, 1, &args[1]);
}

// (setter, getter) -> a new accessor pair.
NATIVE(F_NewProperty)
{
    (void)self, (void)other;
    RValue none;
    RValue_InitUndefined(&none);
    const RValue* setter = argc > 0 ? &args[0] : &none;
    const RValue* getter = argc > 1 ? &args[1] : &none;
    RValue_FreeIfOwned(&result);
    RValue_InitObject(&result, AccessorPair_Create(getter, setter));
}

// The script record that runs the code object, or null.
CScript* ScriptOfCode(const CCode* code)
{
    for (int32_t i = 0; i < Script_Count(); ++i)
        if (CScript* script = Script_Get(i); script && script->code == code) return script;
    return nullptr;
}

// The running bytecode's static object, made on first use.
DVObjectBase* RunningStaticObject()
{
    CCode* code = g_VMCurrent ? g_VMCurrent->code : nullptr;
    if (!code) return nullptr;
    if (!code->staticObject) {
        code->staticObject = Prototype_Create();
        code->staticObject->className = code->name;
        if (CScript* script = ScriptOfCode(code)) script->staticObject = code->staticObject;
    }
    return code->staticObject;
}

NATIVE(F_CopyStatic)
{
    (void)self, (void)other, (void)result;
    DVObjectBase* running = RunningStaticObject();
    if (argc < 1) return;
    const int32_t id = RValue_ToInt32(&args[0]);
    const CScript* parent = Script_Get(id >= FUNCTION_ID_SCRIPT_BASE ? id - FUNCTION_ID_SCRIPT_BASE : id);
    DVObjectBase* parentStatic = parent && parent->code ? parent->code->staticObject : nullptr;
    if (running && parentStatic) {
        running->prototype = parentStatic;
        GC_WriteBarrier(running, parentStatic);
    }
}

NATIVE(F_SetStatic)
{
    (void)other, (void)argc, (void)args, (void)result;
    DVObjectBase* object = reinterpret_cast<DVObjectBase*>(self);
    DVObjectBase* statics = RunningStaticObject();
    if (!object || !statics) return;
    object->prototype = statics;
    GC_WriteBarrier(object, statics);
}

NATIVE(F_NewKRSArray)
{
    (void)other;
    std::vector<RValue*> pointers;
    for (int32_t i = 0; i < argc; ++i) pointers.push_back(&args[i]);
    RValue_FreeIfOwned(&result);
    Array_FromValues(&result, reinterpret_cast<DVObjectBase*>(self), argc, pointers.data());
}

NATIVE(F_This)
{
    (void)other, (void)argc, (void)args;
    SetObject(result, reinterpret_cast<DVObjectBase*>(self));
}
NATIVE(F_Other)
{
    (void)self, (void)argc, (void)args;
    SetObject(result, reinterpret_cast<DVObjectBase*>(other));
}
NATIVE(F_Global)
{
    (void)self, (void)other, (void)argc, (void)args;
    SetObject(result, g_GlobalObject);
}

NATIVE(F_Null)
{
    (void)self, (void)other, (void)argc, (void)args;
    RValue_FreeIfOwned(&result);
    result.i64 = 0;
    result.flags = 0;
    result.kind = VALUE_NULL;
}

NATIVE(F_NullObject)
{
    (void)self, (void)other, (void)argc, (void)args;
    SetObject(result, nullptr);
}

NATIVE(F_Print)
{
    (void)self, (void)other, (void)argc;
    g_MainConsole->Output("%s", RValue_StringText(&args[0]));
}

NATIVE(F_TypeOfInternal)
{
    (void)self, (void)other, (void)argc;
    const char* name;
    switch (args[0].Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: name = "number"; break;
    case VALUE_STRING: name = "string"; break;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: name = "undefined"; break;
    case VALUE_OBJECT: name = args[0].obj && args[0].obj->kind == OBJECT_KIND_METHOD ? "function" : "object"; break;
    case VALUE_NULL: name = "object"; break;
    case VALUE_BOOL: name = "boolean"; break;
    default: name = "[[unknown]]"; break;
    }
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, name);
}

NATIVE(F_Delete)
{
    (void)self, (void)other;
    if (argc > 0) {
        RValue_FreeIfOwned(&args[0]);
        RValue_InitUndefined(&args[0]);
    }
    RValue_FreeIfOwned(&result);
    RValue_InitUndefined(&result);
}

NATIVE(F_GetInstance)
{
    (void)argc;
    SetObject(result, reinterpret_cast<DVObjectBase*>(Instance_FindFirst(self, other, &args[0])));
}

NATIVE(F_NewObject)
{
    (void)self, (void)other;
    RValue_FreeIfOwned(&result);
    Struct_Create(&result);
    DVObjectBase* object = result.obj;
    GCWriteContextScope context(object);
    for (int32_t k = 0; 2 * k + 1 < argc; ++k) {
        int32_t slot = Variable_FindSlotByName(object, RValue_StringText(&args[2 * k]));
        RValue* member = Variable_SlotForWrite(object, slot);
        RValue_FreeIfOwned(member);
        RValue_CopyConstruct(member, &args[2 * k + 1]);
        member->flags = 7;
    }
}

} // namespace

void InternalBuiltins_Register()
{
    Function_Add("@@NewKRSObject@@", F_NewKRSObject, 0, true);
    Function_Add("@@NewKRSArray@@", F_NewKRSArray, 0, true);
    Function_Add("@@This@@", F_This, 0, true);
    Function_Add("@@Global@@", F_Global, 0, true);
    Function_Add("@@try_hook@@", F_TryHook, 2, true);
    Function_Add("@@try_unhook@@", F_TryUnhook, 0, true);
    Function_Add("@@throw@@", F_Throw, 1, true);
    Function_Add("@@finish_catch@@", F_FinishCatch, 0, true);
    Function_Add("@@finish_finally@@", F_FinishFinally, 0, true);
    Function_Add("$PRINT", F_Print, 1, true);
    Function_Add("$FAIL", F_RaiseErrorText, 1, true);
    Function_Add("$ERROR", F_RaiseErrorText, 1, true);
    Function_Add("ERROR", F_RaiseErrorText, 1, true);
    Function_Add("testFailed", F_RaiseErrorText, 1, true);
    Function_Add("@@typeof@@", F_TypeOfInternal, 1, true);
    Function_Add("@@new@@", F_New, 1, true);
    Function_Add("@@delete@@", F_Delete, 1, true);
    Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, true);
    Function_Add("@@instanceof@@", F_InstanceOfInternal, 2, true);
    Function_Add("@@Null@@", F_Null, 0, true);
    Function_Add("@@NullObject@@", F_NullObject, 0, true);
    Function_Add("@@Other@@", F_Other, 0, true);
    Function_Add("@@GetInstance@@", F_GetInstance, 1, true);
    Function_Add("@@GlobalScope@@", F_Global, 0, true);
    Function_Add("@@NewObject@@", F_NewObject, 0, true);
    Function_Add("@@NewProperty@@", F_NewProperty, 0, true);
    Function_Add("@@CopyStatic@@", F_CopyStatic, 1, true);
    Function_Add("@@SetStatic@@", F_SetStatic, 1, true);
}
