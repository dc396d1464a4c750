#include "script/calls.h"
#include "platform/profiler.h"

#include <alloca.h>

#include <cstring>
#include <vector>

#include "script/extensions.h"
#include "script/array.h"
#include "script/code.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/hashmap.h"
#include "script/instance_services.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/object.h"
#include "script/script.h"
#include "script/value.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"

StackTraceFrame* g_StackTraceHead = nullptr;
const BuiltinEntry* g_RunningBuiltin = nullptr;
bool g_MethodOther = true;
int32_t g_NewDepth = 0;

const RValue g_UndefinedArgument = [] {
    RValue v;
    RValue_InitUndefined(&v);
    return v;
}();

namespace {

class RunningBuiltinScope {
public:
    explicit RunningBuiltinScope(const BuiltinEntry* entry) : m_saved(g_RunningBuiltin) { g_RunningBuiltin = entry; }
    ~RunningBuiltinScope() { g_RunningBuiltin = m_saved; }
    RunningBuiltinScope(const RunningBuiltinScope&) = delete;
    RunningBuiltinScope& operator=(const RunningBuiltinScope&) = delete;

private:
    const BuiltinEntry* m_saved;
};

// Counted copies of call arguments, released when the call is over.
class CountedArgs {
public:
    CountedArgs(int32_t argc, RValue* storage) : m_argc(argc), m_values(storage) {}
    ~CountedArgs()
    {
        for (int32_t i = 0; i < m_argc; ++i) {
            RValue_FreeIfOwned(&m_values[i]);
            RValue_InitUndefined(&m_values[i]);
        }
    }
    CountedArgs(const CountedArgs&) = delete;
    CountedArgs& operator=(const CountedArgs&) = delete;
    RValue* Values() const { return m_values; }

private:
    int32_t m_argc;
    RValue* m_values;
};

#define KELVRIN_STACK_VALUES(n) static_cast<RValue*>(alloca(size_t(n > 0 ? n : 1) * sizeof(RValue)))
#define KELVRIN_STACK_POINTERS(n) static_cast<RValue**>(alloca(size_t(n > 0 ? n : 1) * sizeof(RValue*)))

void CopyCounted(RValue* dst, int32_t argc, RValue* const* argv)
{
    for (int32_t i = 0; i < argc; ++i) RValue_CopyConstruct(&dst[i], argv[i]);
}

void ResetResult(RValue* result)
{
    RValue_FreeIfOwned(result);
    RValue_InitUndefined(result);
}

// A null entry (a call that did not resolve, already reported) calls nothing.
RValue* CallEntry(const BuiltinEntry* entry, CInstance* self, CInstance* other, RValue* result, int32_t argc,
                  RValue** argv)
{
    if (!entry) {
        ResetResult(result);
        return result;
    }
    RValue* args = KELVRIN_STACK_VALUES(argc);
    for (int32_t i = 0; i < argc; ++i) std::memcpy(&args[i], argv[i], sizeof(RValue));
    ResetResult(result);
    RunningBuiltinScope running(entry);
    Profiler::Scope profile(Profiler::kKindBuiltin, int32_t(entry - g_BuiltinTable));
    entry->function(*result, self, other, argc, args);
    return result;
}

CScriptRef* AsMethod(const RValue* value)
{
    if (value->Kind() != VALUE_OBJECT || !value->obj || value->obj->kind != OBJECT_KIND_METHOD) return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

// An unbound method of a function id, made the way the method builtin makes it.
CScriptRef* NewMethodForFunction(int32_t id)
{
    auto* method = new CScriptRef();
    if (id < FUNCTION_ID_SCRIPT_BASE) {
        Function_GetInfo(id, &method->functionName, &method->builtinNative, nullptr);
    } else if (id < FUNCTION_ID_EXTENSION_BASE) {
        CScript* script = Script_Get(id - FUNCTION_ID_SCRIPT_BASE);
        method->scriptRecord = script;
        method->compiledFunction = script->function;
        method->functionName = script->name;
        if (script->flags & SCRIPT_FLAG_CONSTRUCTOR) method->flags |= OBJFLAG_CONSTRUCTOR;
        method->staticObject = Script_GetStaticObject(id);
    } else {
        method->extensionIndex = id - FUNCTION_ID_EXTENSION_BASE;
        method->functionName = Extension_GetFunctionName(method->extensionIndex);
    }
    return method;
}

} // namespace

// ---- Arguments -----------------------------------------------------------------

ArgArray* ArgArray_Init(ArgArray* array, int32_t argc, int32_t declaredCount, RValue** argv)
{
    const int32_t count = argc > declaredCount ? argc : declaredCount;
    array->count = count;
    if (count <= 0) {
        array->items = nullptr;
        return array;
    }
    void* block = MM_ALLOC(size_t(count) * (sizeof(RValue*) + sizeof(RValue)));
    array->items = static_cast<RValue**>(block);
    RValue* values = reinterpret_cast<RValue*>(array->items + count);
    for (int32_t i = 0; i < count; ++i) {
        if (i < argc)
            RValue_CopyConstruct(&values[i], argv[i]);
        else
            RValue_InitUndefined(&values[i]);
        array->items[i] = &values[i];
    }
    return array;
}

void ArgArray_Free(ArgArray* array)
{
    for (int32_t i = 0; i < array->count; ++i) {
        RValue_FreeIfOwned(array->items[i]);
        RValue_InitUndefined(array->items[i]);
    }
    MM_FREE(array->items);
    array->items = nullptr;
    array->count = 0;
}

// ---- Calls by index ----------------------------------------------------------

RValue* Builtin_CallByIndex(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                            RValue** argv)
{
    return CallEntry(Function_EntryForCall(index, nullptr), self, other, result, argc, argv);
}

RValue* Builtin_Call(CInstance* self, CInstance* other, RValue* result, int32_t argc, const BuiltinRef* ref,
                     RValue** argv)
{
    if (FunctionId_IsExtension(ref->index)) return Extension_CallByIndex(self, other, result, argc, ref->index, argv);
    return CallEntry(Function_EntryForCall(ref->index, ref->name), self, other, result, argc, argv);
}

RValue* Extension_CallByIndex(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id,
                              RValue** argv)
{
    RValue* storage = KELVRIN_STACK_VALUES(argc);
    std::memset(static_cast<void*>(storage), 0, size_t(argc > 0 ? argc : 1) * sizeof(RValue));
    CopyCounted(storage, argc, argv);
    CountedArgs args(argc, storage);
    const int32_t index = id - FUNCTION_ID_EXTENSION_BASE;
    int32_t kind = 0, dll = 0;
    if (Extension_GetFunctionKind(index, &kind, &dll)) {
        if (kind == 0)
            Extension_CallDLLFunction(self, other, dll, argc, args.Values(), result);
        else if (kind == 2) // the id itself: the callee takes the 500000 off
            Extension_CallFunctionFromScriptId(self, other, id, argc, args.Values(), result);
        else
            Extension_CallFunction(self, other, index, argc, args.Values(), result);
    }
    return result;
}

RValue* Builtin_CallString(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv)
{
    static int32_t index = -1;
    if (index < 0 || index >= g_BuiltinCount || std::strcmp(g_BuiltinTable[index].name, "@@string@@") != 0)
        Function_Find("@@string@@", &index);
    return CallEntry(Function_EntryForCall(index, "@@string@@"), self, other, result, argc, argv);
}

// ---- Method values ---------------------------------------------------------------

RValue* Method_CallValue(CInstance* self, CInstance* other, RValue* result, int32_t argc, const RValue* callee,
                         RValue** argv)
{
    CScriptRef* method = AsMethod(callee);
    const bool wasMethod = method != nullptr;
    if (!method) {
        bool number = false;
        switch (callee->Kind()) {
        case VALUE_REF: number = RefPayload_Type(callee->bits) == REFTYPE_SCRIPT; break;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: number = true; break;
        default: break;
        }
        if (number) {
            const int32_t id = RValue_ToInt32(callee);
            if (Method_IsCallable(callee)) {
                method = NewMethodForFunction(id);
            } else {
                Code_RaiseError("attempting to call invalid function with script index %d", id);
            }
        }
        if (!method) {
            Code_RaiseError("argument is not a method, unable to call");
            return result;
        }
    }
    ResetResult(result);
    if (DVObjectBase* bound = method->BoundSelf()) {
        if (wasMethod && g_MethodOther) other = self;
        self = AsSelf(bound);
    }
    if (method->compiledFunction) return method->compiledFunction(self, other, result, argc, argv);
    RValue* storage = KELVRIN_STACK_VALUES(argc);
    CopyCounted(storage, argc, argv);
    CountedArgs args(argc, storage);
    if (method->extensionIndex < 0)
        Method_Call(self, other, result, method, argc, args.Values());
    else
        Extension_CallFunction(self, other, method->extensionIndex, argc, args.Values(), result);
    return result;
}

namespace {

// A method whose script has a code object runs in the interpreter with a new
// locals object (the method's stored object is its this-value), its
// arguments padded with undefined to its declared "length". The locals
// object is released afterwards unless the code keeps it.
void RunBytecodeMethod(CScriptRef* method, CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc,
                       RValue* args)
{
    DVObjectBase* locals = Locals_Create(g_VariableNames.localsCount);
    if (locals && method->extraValue.Kind() == VALUE_OBJECT) locals->recyclePrev = method->extraValue.obj;
    const RValue* length = DVObjectBase_FindMemberByName(method, "length");
    const int32_t declared = length && length->Kind() == VALUE_REAL ? Real_TruncateToInt32(length->real) : 0;
    std::vector<RValue> padded;
    if (declared > argc) {
        padded.resize(size_t(declared));
        if (argc > 0) std::memcpy(static_cast<void*>(padded.data()), args, sizeof(RValue) * size_t(argc));
        for (int32_t i = argc; i < declared; ++i) RValue_InitUndefined(&padded[size_t(i)]);
        args = padded.data();
        argc = declared;
    }
    VM_Exec(code, AsObject(self), AsObject(other), result, locals, argc, args);
    if (locals && !(code->flags & CODE_FLAG_KEEP_LOCALS)) {
        if (GC_Enabled) GC_ForgetObject(locals);
        GC_ReleaseObject(locals, false);
    }
}

} // namespace

int32_t Method_Call(CInstance* self, CInstance* other, RValue* result, DVObjectBase* object, int32_t argc, RValue* args)
{
    auto* method = static_cast<CScriptRef*>(object);
    if (CCode* code = method->scriptRecord ? method->scriptRecord->code : nullptr) {
        RunBytecodeMethod(method, code, self, other, result, argc, args);
    } else if (method->builtinNative) {
        GCWriteContextScope context(AsObject(self));
        method->builtinNative(*result, self, other, argc, args);
    } else if (method->compiledFunction) {
        GCWriteContextScope context(AsObject(self));
        RValue** pointers = KELVRIN_STACK_POINTERS(argc);
        for (int32_t i = 0; i < argc; ++i) pointers[i] = &args[i];
        method->compiledFunction(self, other, result, argc, pointers);
    } else if (method->extensionIndex >= 0) {
        Extension_CallFunction(self, other, method->extensionIndex, argc, args, result);
    }
    return g_VMUnwind.unwinding ? 2 : 0;
}

int32_t Method_CallWithSelfOther(CInstance* self, CInstance* other, RValue* result, const RValue* value, int32_t argc,
                                 RValue* args)
{
    CScriptRef* method = AsMethod(value);
    if (!method) return 1;
    if (DVObjectBase* bound = method->BoundSelf()) return Method_Call(AsSelf(bound), self, result, method, argc, args);
    return Method_Call(self, other, result, method, argc, args);
}

int32_t Method_CallIfMethod(CInstance* self, RValue* result, const RValue* value, int32_t argc, RValue* args)
{
    CScriptRef* method = AsMethod(value);
    if (!method) return 1;
    DVObjectBase* bound = method->BoundSelf();
    return Method_Call(bound ? AsSelf(bound) : self, self, result, method, argc, args);
}

// ---- Objects for compiled code -------------------------------------------------

namespace {
// Script index -> its static object (null when the script is missing).
CHashMap<int32_t, DVObjectBase*>& StaticObjectCache()
{
    static CHashMap<int32_t, DVObjectBase*> cache(8);
    return cache;
}
} // namespace

DVObjectBase* Script_GetStaticObject(int32_t functionId)
{
    if (functionId < FUNCTION_ID_SCRIPT_BASE) return nullptr;
    const int32_t index = functionId - FUNCTION_ID_SCRIPT_BASE;
    CHashMap<int32_t, DVObjectBase*>& cache = StaticObjectCache();
    if (DVObjectBase** hit = cache.FindSlot(index)) return *hit;
    DVObjectBase* object = nullptr;
    if (CScript* script = Script_Get(index)) object = Script_GetStaticObjectOf(script);
    cache.Insert(index, object);
    return object;
}

void Script_ForgetStaticObjects() { StaticObjectCache().Clear(); }

void Constructor_CountNew() { ++g_NewDepth; }

void Constructor_SetPrototype(DVObjectBase* object, DVObjectBase* staticObject)
{
    if (--g_NewDepth < 0)
        Code_RaiseError("calling a constructor directly - constructors should only be called using new\n");
    object->prototype = staticObject;
    GC_WriteBarrier(object, staticObject);
}

void DVObjectBase::LinkStaticChain(DVObjectBase* object, DVObjectBase* staticObject, DVObjectBase* parentStatic)
{
    staticObject->prototype = parentStatic;
    GC_WriteBarrier(staticObject, parentStatic);
    object->prototype = staticObject;
    GC_WriteBarrier(object, staticObject);
}

void DVObjectBase::SetClassNameOnce(DVObjectBase* object, const char* name)
{
    if (!object || (object->flags & OBJFLAG_CLASS_NAME_SET)) return;
    object->className = name;
    object->flags |= OBJFLAG_CLASS_NAME_SET;
}

void RValue_InitNewStruct(RValue* dst)
{
    const uint32_t hint = uint32_t(g_VariableNames.memberSlotHint > 0 ? g_VariableNames.memberSlotHint : 0);
    RValue_InitObject(dst, DVObjectBase_AllocStruct(hint, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
    Struct_InitGeneric(dst);
}

void Method_InitEmpty(RValue* dst) { RValue_InitObject(dst, new CScriptRef()); }

void Method_InitForFunction(RValue* dst, int32_t functionId)
{
    RValue_InitObject(dst, NewMethodForFunction(functionId));
}

RValue* Array_FromValues(RValue* dst, DVObjectBase* writeContext, int32_t count, RValue** values)
{
    RValueArray* array = Array_New();
    dst->arr = array;
    dst->flags = 0;
    dst->kind = VALUE_ARRAY;
    ArrayOwnerScope owner(0);
    GCWriteContextScope context(writeContext);
    Array_Resize(array, count);
    for (int32_t i = 0; i < count; ++i) RValue_CopyConstruct(array->ElementAt(i), values[i]);
    return dst;
}

DVObjectBase* Locals_Create(int32_t size)
{
    if (size < 1) return nullptr;
    DVObjectBase* locals = DVObjectBase_AllocStruct(uint32_t(size), OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    locals->className = "Locals";
    locals->recyclePrev = nullptr;
    return locals;
}

// ---- with ------------------------------------------------------------------------

namespace {

// The walk visits the last collected instance first: it goes straight into
// self; entries 1.. hold the others and entry 0 is the null that ends it.
int32_t BeginList(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot, const std::vector<CInstance*>& found)
{
    const int32_t n = int32_t(found.size());
    if (n == 0) return 0;
    it->list = static_cast<CInstance**>(MM_ALLOC(size_t(n) * sizeof(CInstance*)));
    it->list[0] = nullptr;
    for (int32_t i = 1; i < n; ++i) it->list[i] = found[size_t(i - 1)];
    it->cursor = it->list + n;
    *selfSlot = found.back();
    *otherSlot = it->savedSelf;
    return n;
}

int32_t BeginOne(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot, CInstance* self)
{
    *selfSlot = self;
    *otherSlot = it->savedSelf;
    return 1;
}

// In the with-list's order: an instance met again stands where it was met last.
void CollectObject(int32_t objectIndex, std::vector<CInstance*>& found)
{
    g_InstanceServices.withCollect(objectIndex, nullptr);
    while (CInstance* i = g_InstanceServices.withTakeFirst()) found.push_back(i);
}

} // namespace

int32_t WithIterator_Begin(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot, const RValue* target)
{
    it->savedSelf = *selfSlot;
    it->savedOther = *otherSlot;
    it->list = nullptr;
    it->cursor = nullptr;
    switch (target->Kind()) {
    case VALUE_UNDEFINED: return -1;
    case VALUE_OBJECT:
        if (!target->obj) break;
        return BeginOne(it, selfSlot, otherSlot, AsSelf(target->obj));
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        int32_t n = RValue_ToInt32(target);
        if (n == -9) n = -4;
        switch (n) {
        case -1:
        case -6: return BeginOne(it, selfSlot, otherSlot, it->savedSelf);
        case -2: return BeginOne(it, selfSlot, otherSlot, it->savedOther);
        case -3: {
            if (!g_InstanceServices.hasRoomList()) return -1;
            std::vector<CInstance*> found;
            for (CInstance* i = g_InstanceServices.roomFirst(); i; i = g_InstanceServices.roomNextOf(i))
                if (Instance_IsActive(i)) found.push_back(i);
            return BeginList(it, selfSlot, otherSlot, found);
        }
        case -4:
        case -5:
        case -7: return -1;
        default: break;
        }
        if (n < 0) return 0;
        if (n >= INSTANCE_ID_FIRST) {
            CInstance* instance = g_InstanceServices.findById(n);
            return instance && Instance_IsActive(instance) ? BeginOne(it, selfSlot, otherSlot, instance) : 0;
        }
        std::vector<CInstance*> found;
        CollectObject(n, found);
        return BeginList(it, selfSlot, otherSlot, found);
    }
    default: break;
    }
    Code_RaiseError("invalid with reference");
    return 0;
}

bool WithIterator_Next(WithIterator* it, CInstance** selfSlot)
{
    if (!it->list) return false;
    --it->cursor;
    if (!*it->cursor) return false;
    *selfSlot = *it->cursor;
    return true;
}

void WithIterator_FreeList(WithIterator* it)
{
    MM_FREE(it->list);
    it->list = nullptr;
}

void WithIterator_End(WithIterator* it, CInstance** selfSlot, CInstance** otherSlot)
{
    WithIterator_FreeList(it);
    *selfSlot = it->savedSelf;
    *otherSlot = it->savedOther;
}
