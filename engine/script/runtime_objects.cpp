#include "script/runtime_objects.h"

#include "script/calls.h"
#include "script/method.h"
#include "script/object.h"

namespace {
DVObjectBase* g_RootPrototype = nullptr;
}

DVObjectBase* Struct_CreateRootPrototype()
{
    if (!g_RootPrototype) {
        DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_NATIVE_PROTOTYPE);
        proto->className = "struct";
        DVObjectBase_InstallHooks(proto, false);
        g_RootPrototype = proto;
    }
    return g_RootPrototype;
}

DVObjectBase* Method_CreateForBuiltin(BuiltinFunction native, int32_t, bool)
{
    CScriptRef* method = new CScriptRef();
    method->builtinNative = native;
    method->className = "Function";
    return method;
}

void Struct_DefaultText(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

CInstance* Instance_FindFirst(CInstance* self, CInstance* other, const RValue* target)
{
    WithIterator it;
    CInstance* selfSlot = self;
    CInstance* otherSlot = other;
    CInstance* found = WithIterator_Begin(&it, &selfSlot, &otherSlot, target) > 0 ? selfSlot : nullptr;
    WithIterator_End(&it, &selfSlot, &otherSlot);
    return found;
}
