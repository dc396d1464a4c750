#include "script/type_builtins.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/extensions.h"
#include "script/args.h"
#include "script/assets.h"
#include "script/code.h"
#include "script/array.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/calls.h"
#include "script/function_registry.h"
#include "script/hashmap.h"
#include "script/instance_services.h"
#include "script/gc.h"
#include "script/script.h"
#include "script/method.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/text_format.h"
#include "script/value.h"

#define NATIVE(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

namespace {

void SetBool(RValue& result, bool value)
{
    RValue_FreeIfOwned(&result);
    RValue_InitBool(&result, value);
}

bool IsObject(const RValue& v) { return v.kind == VALUE_OBJECT && v.obj; }
bool IsMethodObject(const RValue& v) { return IsObject(v) && v.obj->kind == OBJECT_KIND_METHOD; }

// The value as a double with errors only recorded.
double QuietReal(const RValue* v)
{
    ErrorProbeScope quiet;
    return RValue_ToReal(v);
}

template <uint32_t KindWord> NATIVE(F_IsKindWord)
{
    (void)self, (void)other, (void)argc;
    SetBool(result, args[0].kind == KindWord);
}

NATIVE(F_IsNumeric)
{
    (void)self, (void)other, (void)argc;
    uint32_t k = args[0].Kind();
    SetBool(result, k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL || k == VALUE_REF);
}

NATIVE(F_IsHandle)
{
    (void)self, (void)other, (void)argc;
    SetBool(result, args[0].Kind() == VALUE_REF);
}

NATIVE(F_IsStruct)
{
    (void)self, (void)other, (void)argc;
    SetBool(result, IsObject(args[0]) && args[0].obj->kind != OBJECT_KIND_INSTANCE);
}

NATIVE(F_IsMethod)
{
    (void)self, (void)other, (void)argc;
    SetBool(result, IsMethodObject(args[0]));
}

NATIVE(F_IsCallable)
{
    (void)self, (void)other, (void)argc;
    SetBool(result, Method_IsCallable(&args[0]));
}

NATIVE(F_IsNaN)
{
    (void)self, (void)other, (void)argc;
    const RValue& v = args[0];
    bool nan;
    if (v.kind == VALUE_STRING) {
        double parsed;
        nan = !v.str || !v.str->text || !String_ToReal(v.str->text, &parsed);
    } else if (v.kind == VALUE_ARRAY || v.kind == VALUE_UNDEFINED || v.kind == VALUE_OBJECT) {
        nan = true;
    } else {
        nan = std::isnan(QuietReal(&v));
    }
    SetBool(result, nan);
}

NATIVE(F_IsInfinity)
{
    (void)self, (void)other, (void)argc;
    SetBool(result, std::isinf(QuietReal(&args[0])));
}

NATIVE(F_TypeOf)
{
    (void)self, (void)other, (void)argc;
    if (args[0].Kind() == VALUE_UNSET) {
        Code_RaiseError("typeof : argument is unset");
        return;
    }
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, RValue_KindName(&args[0]));
}

// The class name instanceof reports for a plain struct, or null.
const char* StructClassName(const DVObjectBase* object)
{
    const char* name = object->prototype ? object->prototype->className : object->className;
    if (!name) return object == g_GlobalObject ? "global" : "<unknown>";
    if (strncmp(name, "krs_Script_", 11) == 0) name += 11;
    if (strncmp(name, "___struct___", 12) == 0) return "struct";
    return name;
}

NATIVE(F_InstanceOf)
{
    (void)self, (void)other;
    if (argc != 1) {
        Code_RaiseError("too many arguments to instanceof");
        return;
    }
    if (!IsObject(args[0])) return;
    const DVObjectBase* object = args[0].obj;
    const char* name = nullptr;
    switch (object->kind) {
    case OBJECT_KIND_STRUCT: name = StructClassName(object); break;
    case OBJECT_KIND_INSTANCE: name = "instance"; break;
    case OBJECT_KIND_ACCESSOR_PAIR: name = "accessor"; break;
    case OBJECT_KIND_METHOD: name = "function"; break;
    case OBJECT_KIND_WEAKREF: name = "weakref"; break;
    default: return;
    }
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, name);
}

NATIVE(F_MethodGetSelf)
{
    (void)self, (void)other, (void)argc;
    if (!IsMethodObject(args[0])) return;
    DVObjectBase* bound = static_cast<CScriptRef*>(args[0].obj)->BoundSelf();
    if (!bound) return;
    RValue_FreeIfOwned(&result);
    if (bound->kind == OBJECT_KIND_INSTANCE)
        RValue_InitRef(&result, REFTYPE_INSTANCE, uint32_t(g_InstanceServices.idOf(AsInstance(bound))));
    else
        RValue_InitObject(&result, bound);
}

// ---- weak references -------------------------------------------------------

NATIVE(F_WeakRefCreate)
{
    if (argc != 1) {
        Code_RaiseError("incorrect number of arguments to weak_ref_create");
        return;
    }
    DVObjectBase* target = IsObject(args[0]) ? args[0].obj : nullptr;
    if (!target && args[0].Kind() != VALUE_OBJECT)
        target = reinterpret_cast<DVObjectBase*>(Instance_FindFirst(self, other, &args[0]));
    if (!target) {
        Code_RaiseError("invalid argument passed to weak_ref_create");
        return;
    }
    CWeakRef* ref = new CWeakRef();
    ref->SetTarget(target);
    RValue_FreeIfOwned(&result);
    RValue_InitObject(&result, ref);
}

const CWeakRef* AsWeakRef(const RValue& v)
{
    return IsObject(v) && v.obj->kind == OBJECT_KIND_WEAKREF ? static_cast<const CWeakRef*>(v.obj) : nullptr;
}

NATIVE(F_WeakRefAlive)
{
    (void)self, (void)other;
    if (argc != 1) {
        Code_RaiseError("incorrect number of arguments to weak_ref_alive");
        return;
    }
    if (const CWeakRef* ref = AsWeakRef(args[0])) SetBool(result, ref->LiveTarget() != nullptr);
}

NATIVE(F_WeakRefAnyAlive)
{
    (void)self, (void)other;
    if (argc < 1 || argc > 3) {
        Code_RaiseError("incorrect number of arguments to weak_ref_any_alive");
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY) {
        Code_RaiseError("first argument to weak_ref_any_alive is not an array");
        return;
    }
    const RValueArray* array = args[0].arr;
    if (!array || array->length <= 0) {
        Code_RaiseError("array passed to weak_ref_any_alive is invalid");
        return;
    }
    int32_t n = array->length;
    int32_t offset = argc > 1 ? Arg_GetInt32(args, 1) : 0;
    int32_t length = argc > 2 ? Arg_GetInt32(args, 2) : n;
    int32_t start = offset > 0 ? offset : 0;
    if (start >= n) return;
    int64_t count = int64_t(offset) + length < n ? int64_t(length) + (offset < 0 ? offset : 0) : n - start;
    if (count > n - start) count = n - start; // never past the last element
    if (count <= 0) return;
    SetBool(result, false);
    for (int64_t i = start; i < start + count; ++i) {
        const CWeakRef* ref = AsWeakRef(array->elements[i]);
        if (!ref)
            result.kind = VALUE_UNDEFINED;
        else if (ref->LiveTarget())
            result.real = 1.0;
    }
}

// ---- methods -----------------------------------------------------------------

// The script a method calls (by record or compiled function), or null.
CScript* MethodScript(const CScriptRef* method)
{
    if (method->scriptRecord) return method->scriptRecord;
    return method->compiledFunction ? Script_FindByFunction(method->compiledFunction) : nullptr;
}

int32_t ScriptIndexOf(const CScript* script)
{
    for (int32_t i = Script_Count() - 1; i >= 0; --i)
        if (Script_Get(i) == script) return i;
    return -1;
}

// Unbound methods made from numeric ids, one per id for the whole run.
CHashMap<int32_t, CScriptRef*>& MethodCache()
{
    static CHashMap<int32_t, CScriptRef*> cache(8);
    return cache;
}

// The script a numeric id names: from 100000 by index, below by code index.
CScript* ScriptForId(int32_t id)
{
    if (id >= FUNCTION_ID_SCRIPT_BASE) return Script_Get(id - FUNCTION_ID_SCRIPT_BASE);
    return Script_FindByCodeIndex(id);
}

// A new method that runs the script, bound to context when there is one.
CScriptRef* BuildScriptMethod(CScript* script, DVObjectBase* context)
{
    auto* method = new CScriptRef();
    method->className = "method";
    DVObjectBase* statics = script->staticObject;
    if (!statics && script->code) statics = script->code->staticObject;
    if (!statics) {
        statics = Prototype_Create();
        statics->className = script->name;
    }
    script->staticObject = statics;
    if (script->code) script->code->staticObject = statics;
    method->functionName = script->name;
    method->staticObject = statics;
    GC_WriteBarrier(method, statics);
    if (script->flags & SCRIPT_FLAG_CONSTRUCTOR) method->flags |= OBJFLAG_CONSTRUCTOR;
    if (context) method->Bind(context);
    if (script->code)
        method->scriptRecord = script;
    else
        method->compiledFunction = script->function;
    return method;
}

// A new method for a function id, or null when the id names nothing.
CScriptRef* NewMethodForId(int32_t id, DVObjectBase* context)
{
    if (id == -1) return nullptr;
    CScriptRef* method = nullptr;
    if ((id & 0xFFFFFF) < g_BuiltinCount) {
        const BuiltinEntry& entry = g_BuiltinTable[id & 0xFFFFFF];
        method = static_cast<CScriptRef*>(Method_CreateForBuiltin(entry.function, entry.argumentCount, false));
        method->functionName = entry.name;
    } else if (id & 0x1000000) {
        return nullptr;
    } else if (CScript* script = ScriptForId(id)) {
        return BuildScriptMethod(script, context);
    } else if (FunctionId_IsExtension(id) && id - FUNCTION_ID_EXTENSION_BASE < Extension_FunctionCount()) {
        method = static_cast<CScriptRef*>(Method_CreateForBuiltin(nullptr, 0, false));
        method->extensionIndex = id - FUNCTION_ID_EXTENSION_BASE;
        method->functionName = Extension_GetFunctionName(method->extensionIndex);
    } else {
        return nullptr; // names nothing: undefined rather than an empty object value
    }
    if (context) method->Bind(context);
    return method;
}

void SetMethod(RValue& result, DVObjectBase* method)
{
    RValue v;
    RValue_FreeIfOwned(&result);
    RValue_CopyConstruct(&result, RValue_InitObject(&v, method));
}

} // namespace

DVObjectBase* Method_FromFunctionId(int32_t id, DVObjectBase* context)
{
    if (!context) {
        if (CScriptRef* cached = MethodCache().Find(id)) return cached;
    }
    CScriptRef* method = NewMethodForId(id, context);
    if (method && !context) {
        MethodCache().Insert(id, method);
        GC_AddToRootContainer(method);
    }
    return method;
}

void Method_ClearCache() { MethodCache().Clear(); }

NATIVE(F_Method)
{
    (void)argc;
    DVObjectBase* context = nullptr;
    const RValue& ctx = args[0];
    if (ctx.Kind() == VALUE_OBJECT) {
        context = ctx.obj;
    } else if (ctx.Kind() != VALUE_UNDEFINED) {
        int32_t id = RValue_ToInt32(&ctx);
        context = reinterpret_cast<DVObjectBase*>(Instance_FindFirst(self, other, &ctx));
        if (!context && id != -16) {
            Code_RaiseError("Unable to find instance for id %d", id);
            return;
        }
    }
    const RValue& fn = args[1];
    if (fn.Kind() == VALUE_OBJECT) {
        if (!IsMethodObject(fn)) return;
        CScript* script = MethodScript(static_cast<CScriptRef*>(fn.obj));
        if (!script) {
            RValue_Assign(&result, &fn); // builtin and extension methods stay as they are
            return;
        }
        SetMethod(result, BuildScriptMethod(script, context));
        return;
    }
    if (DVObjectBase* method = Method_FromFunctionId(RValue_ToInt32(&fn), context)) SetMethod(result, method);
}

NATIVE(F_IsInstanceOf)
{
    (void)self, (void)other, (void)argc;
    SetBool(result, false);
    const char* name = nullptr;
    const RValue& c = args[1];
    if (c.Kind() == VALUE_OBJECT) {
        if (!IsMethodObject(c)) return;
        CScript* script = MethodScript(static_cast<const CScriptRef*>(c.obj));
        name = script ? script->name : nullptr;
    } else {
        int32_t id = RValue_ToInt32(&c);
        if (id == -1) return;
        if ((id & 0xFFFFFF) < g_BuiltinCount) {
            name = g_BuiltinTable[id & 0xFFFFFF].name;
        } else if (!(id & 0x1000000)) {
            CScript* script = ScriptForId(id);
            name = script ? script->name : nullptr;
        }
    }
    if (!name || !IsObject(args[0])) return;
    const DVObjectBase* object = args[0].obj;
    bool match = false;
    switch (object->kind) {
    case OBJECT_KIND_STRUCT:
        for (const DVObjectBase* p = object->prototype; p && !match; p = p->prototype)
            match = p->className && strcmp(p->className, name) == 0;
        break;
    case OBJECT_KIND_INSTANCE: {
        const char* objectName = g_InstanceServices.objectNameOf(reinterpret_cast<const CInstance*>(object));
        match = objectName && strcmp(objectName, name) == 0;
        break;
    }
    case OBJECT_KIND_ACCESSOR_PAIR: match = strcmp("accessor", name) == 0; break;
    case OBJECT_KIND_METHOD: match = strcmp("function", name) == 0; break;
    case OBJECT_KIND_WEAKREF: match = strcmp("weakref", name) == 0; break;
    default: break;
    }
    SetBool(result, match);
}

int32_t Method_GetFunctionIndex(const RValue* value)
{
    if (!IsMethodObject(*value)) return -1;
    auto* method = static_cast<const CScriptRef*>(value->obj);
    if (CScript* script = MethodScript(method)) {
        int32_t index = ScriptIndexOf(script);
        return index >= 0 ? FUNCTION_ID_SCRIPT_BASE + index : -1;
    }
    if (method->builtinNative) {
        for (int32_t i = g_BuiltinCount - 1; i >= 0; --i)
            if (g_BuiltinTable[i].function == method->builtinNative) return i;
    }
    return -1;
}

NATIVE(F_MethodGetIndex)
{
    (void)self, (void)other, (void)argc;
    if (!IsMethodObject(args[0])) return;
    const int32_t id = Method_GetFunctionIndex(&args[0]);
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, REFTYPE_SCRIPT, uint32_t(id));
}

NATIVE(F_MethodCall)
{
    if (argc < 1) {
        Code_RaiseError("method_call : wrong number of arguments");
        return;
    }
    int32_t n = 0;
    const RValueArray* array = nullptr;
    if (argc >= 2) {
        if (args[1].kind != VALUE_ARRAY) {
            Code_RaiseError("method_call : argument 1 must be an array");
            return;
        }
        array = args[1].arr;
        n = array ? array->length : 0;
    }
    int64_t offset = argc > 2 ? Arg_GetInt32(args, 2) : 0;
    int64_t count = argc > 3 ? Arg_GetInt32(args, 3) : n;
    if (offset < 0) offset += n;
    int64_t start = offset < n ? offset : n;
    int64_t step = 1;
    if (count < 0) {
        step = -1;
        count = start + count < 0 ? start + 1 : -count;
    } else if (start + count > n) {
        count = n - start;
    }
    // Clip to the elements that exist: a start before the array or a
    // backward walk from the end never reaches outside 0 .. n - 1.
    std::vector<RValue*> pointers;
    for (int64_t i = 0, at = start; i < count; ++i, at += step)
        if (at >= 0 && at < n) pointers.push_back(array->elements + at);
    Method_CallValue(self, other, &result, int32_t(pointers.size()), &args[0], pointers.data());
}

// ---- conversions and characters -------------------------------------------

NATIVE(F_HandleParse)
{
    (void)self, (void)other, (void)argc;
    const char* text = args[0].Kind() == VALUE_STRING ? RValue_StringText(&args[0]) : nullptr;
    if (!text || std::strncmp(text, "ref ", 4) != 0) return;
    std::string copy(text + 4);
    const size_t typeEnd = copy.find(' ');
    if (typeEnd == std::string::npos) return;
    copy[typeEnd] = '\0';
    const int32_t type = RefType_FindByName(copy.c_str());
    if (type < 0) return;
    const char* idText = copy.c_str() + typeEnd + 1;
    const size_t idEnd = std::strcspn(idText, " ");
    std::string id(idText, idEnd);
    int32_t index = int32_t(std::strtoll(id.c_str(), nullptr, 10));
    const char first = id.empty() ? '\0' : id[0];
    const bool numeric = (first >= '0' && first <= '9') || first == '+' || first == '-';
    const bool assetType = uint32_t(type) >> 24 == 0x01;
    if (index == 0 && !numeric && assetType) {
        int32_t kind = -1;
        index = Asset_FindIndexByName(id.c_str(), &kind);
    }
    if (!Ref_IsValid(type, index)) index = type == REFTYPE_INSTANCE ? -4 : -1;
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, type, uint32_t(index));
}

// ---- -------------------------------------------

NATIVE(F_Real)
{
    (void)self, (void)other, (void)argc;
    double value = args[0].kind == VALUE_REAL ? args[0].real : RValue_ToReal(&args[0]);
    RValue_AssignReal(&result, value);
}

NATIVE(F_Bool)
{
    (void)self, (void)other, (void)argc;
    SetBool(result, RValue_ToBool(&args[0]));
}

NATIVE(F_Int64)
{
    (void)self, (void)other, (void)argc;
    RValue_AssignInt64(&result, RValue_ToInt64(&args[0]));
}

NATIVE(F_Ptr)
{
    (void)self, (void)other, (void)argc;
    int64_t p = RValue_ToPtr(&args[0]);
    RValue_FreeIfOwned(&result);
    result.i64 = p;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

NATIVE(F_AnsiChar)
{
    (void)self, (void)other, (void)argc;
    char text[2] = {char(Arg_GetInt32(args, 0) & 0xFF), 0};
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, text);
}

NATIVE(F_Chr)
{
    (void)self, (void)other, (void)argc;
    uint32_t cp = uint32_t(Arg_GetInt32(args, 0));
    unsigned char text[5] = {};
    if (cp < 0x80) {
        text[0] = (unsigned char)cp;
    } else if (cp < 0x800) {
        text[0] = (unsigned char)(0xC0 | cp >> 6);
        text[1] = (unsigned char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        text[0] = (unsigned char)(0xE0 | ((cp >> 12) & 0x0F));
        text[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        text[2] = (unsigned char)(0x80 | (cp & 0x3F));
    } else {
        text[0] = (unsigned char)(0xF0 | ((cp >> 18) & 0x07));
        text[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
        text[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        text[3] = (unsigned char)(0x80 | (cp & 0x3F));
    }
    RValue_FreeIfOwned(&result);
    RValue_InitStringCopy(&result, reinterpret_cast<const char*>(text));
}

NATIVE(F_Ord)
{
    (void)self, (void)other, (void)argc;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Arg_GetString(args, 0));
    uint32_t cp = 0;
    if (p && *p) {
        unsigned char c = p[0];
        int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        cp = length == 1 ? c : length == 2 ? (c & 0x1Fu) : length == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (int i = 1; i < length && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    RValue_AssignReal(&result, double(cp));
}

void TypeBuiltins_RegisterTypes()
{
    Function_Add("is_bool", F_IsKindWord<VALUE_BOOL>, 1, true);
    Function_Add("is_real", F_IsKindWord<VALUE_REAL>, 1, true);
    Function_Add("is_numeric", F_IsNumeric, 1, true);
    Function_Add("is_string", F_IsKindWord<VALUE_STRING>, 1, true);
    Function_Add("is_array", F_IsKindWord<VALUE_ARRAY>, 1, true);
    Function_Add("is_undefined", F_IsKindWord<VALUE_UNDEFINED>, 1, true);
    Function_Add("is_int32", F_IsKindWord<VALUE_INT32>, 1, true);
    Function_Add("is_int64", F_IsKindWord<VALUE_INT64>, 1, true);
    Function_Add("is_ptr", F_IsKindWord<VALUE_PTR>, 1, true);
    Function_Add("is_struct", F_IsStruct, 1, true);
    Function_Add("is_callable", F_IsCallable, 1, true);
    Function_Add("is_handle", F_IsHandle, 1, true);
    Function_Add("method", F_Method, 2, true);
    Function_Add("method_get_index", F_MethodGetIndex, 1, true);
    Function_Add("method_get_self", F_MethodGetSelf, 1, true);
    Function_Add("method_call", F_MethodCall, -1, true);
    Function_Add("is_method", F_IsMethod, 1, true);
    Function_Add("is_nan", F_IsNaN, 1, true);
    Function_Add("is_infinity", F_IsInfinity, 1, true);
    Function_Add("typeof", F_TypeOf, 1, true);
    Function_Add("instanceof", F_InstanceOf, 1, true);
    Function_Add("is_instanceof", F_IsInstanceOf, 2, true);
}

void TypeBuiltins_RegisterWeakRefs()
{
    Function_Add("weak_ref_create", F_WeakRefCreate, 1, true);
    Function_Add("weak_ref_alive", F_WeakRefAlive, 1, true);
    Function_Add("weak_ref_any_alive", F_WeakRefAnyAlive, -1, true);
}
