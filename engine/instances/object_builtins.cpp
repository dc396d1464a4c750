// The object builtins. A change reaches instances made from the object later;
// those alive keep their own copies.
//
// Invariants: every builtin but object_exists and object_get_name reports an
// index outside the object table and then goes on with it; a missing object
// answers the fixed default of each builtin and is never written.
#include "instances/object_builtins.h"

#include "instances/object_def.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

using Args = RValue*;

CObjectDef* ObjectArg(Args args, int index, bool checked = true)
{
    return Object_FindByIndex(Arg_GetRefIndex(args, index, REFTYPE_OBJECT, Object_Count(), nullptr, !checked));
}

void SetRef(RValue& result, int32_t type, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, type, uint32_t(index));
}

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetBool(result, ObjectArg(args, 0, false) != nullptr);
}

void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const CObjectDef* d = ObjectArg(args, 0, false);
    RValue_Free(&result);
    RValue_InitStringCopy(&result, d != nullptr && d->name != nullptr ? d->name : "<undefined>");
}

void F_ObjectGetSprite(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const CObjectDef* d = ObjectArg(args, 0);
    SetRef(result, REFTYPE_SPRITE, d != nullptr ? d->spriteIndex : -1);
}

void F_ObjectGetMask(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const CObjectDef* d = ObjectArg(args, 0);
    SetRef(result, REFTYPE_SPRITE, d != nullptr ? d->maskIndex : -1);
}

void F_ObjectGetParent(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const CObjectDef* d = ObjectArg(args, 0);
    SetRef(result, REFTYPE_OBJECT, d != nullptr ? d->parentIndex : -1);
}

template <uint32_t Bit> void F_ObjectGetFlag(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const CObjectDef* d = ObjectArg(args, 0);
    Result_SetNumber(result, d != nullptr && (d->flags & Bit) != 0 ? 1 : 0);
}

template <uint32_t Bit> void F_ObjectSetFlag(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CObjectDef* d = ObjectArg(args, 0);
    const bool on = Arg_GetBool(args, 1);
    if (d != nullptr) d->flags = on ? d->flags | Bit : d->flags & ~Bit;
}

void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    const CObjectDef* d = ObjectArg(args, 0);
    Result_SetNumber(result, d != nullptr && d->usesPhysics ? 1 : 0);
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    const CObjectDef* d = ObjectArg(args, 0);
    const int32_t ancestor = Arg_GetRefIndex(args, 1, REFTYPE_OBJECT, Object_Count());
    // Bounded by the table size: a parent chain that loops cannot hold the builtin.
    for (int32_t steps = 0; d != nullptr && steps <= Object_Count(); ++steps) {
        if (d->parentIndex == ancestor) {
            Result_SetNumber(result, 1);
            return;
        }
        d = Object_FindByIndex(d->parentIndex);
    }
}

void F_ObjectSetSprite(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CObjectDef* d = ObjectArg(args, 0);
    const int32_t sprite = Arg_GetInt32(args, 1);
    if (d != nullptr) d->spriteIndex = sprite;
}

void F_ObjectSetMask(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    Result_SetNumber(result, 0);
    CObjectDef* d = ObjectArg(args, 0);
    const int32_t mask = Arg_GetInt32(args, 1);
    if (d != nullptr) d->maskIndex = mask;
}

} // namespace

void Object_AddFunctions()
{
    Function_Add("object_exists", F_ObjectExists, 1, false);
    Function_Add("object_get_name", F_ObjectGetName, 1, false);
    Function_Add("object_get_sprite", F_ObjectGetSprite, 1, false);
    Function_Add("object_get_mask", F_ObjectGetMask, 1, false);
    Function_Add("object_get_parent", F_ObjectGetParent, 1, false);
    Function_Add("object_get_solid", F_ObjectGetFlag<OBJECTDEF_SOLID>, 1, false);
    Function_Add("object_get_visible", F_ObjectGetFlag<OBJECTDEF_VISIBLE>, 1, false);
    Function_Add("object_get_persistent", F_ObjectGetFlag<OBJECTDEF_PERSISTENT>, 1, false);
    Function_Add("object_get_physics", F_ObjectGetPhysics, 1, false);
    Function_Add("object_is_ancestor", F_ObjectIsAncestor, 2, false);
    Function_Add("object_set_sprite", F_ObjectSetSprite, 2, false);
    Function_Add("object_set_mask", F_ObjectSetMask, 2, false);
    Function_Add("object_set_solid", F_ObjectSetFlag<OBJECTDEF_SOLID>, 2, false);
    Function_Add("object_set_visible", F_ObjectSetFlag<OBJECTDEF_VISIBLE>, 2, false);
    Function_Add("object_set_persistent", F_ObjectSetFlag<OBJECTDEF_PERSISTENT>, 2, false);
}
