#include "graphics/nine_slice.h"

#include "graphics/sprites.h"
#include "platform/console.h"
#include "script/args.h"
#include "script/array.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/gc_proxy.h"
#include "script/runtime_objects.h"

namespace {

// The index the runtime passes for a member read or written without one.
constexpr int64_t kNineSliceNoIndex = -2147483648LL;

DVObjectBase* g_NineSlicePrototype = nullptr;

CNineSliceData* NineSliceOf(CInstance* self)
{
    auto* object = reinterpret_cast<DVObjectBase*>(self);
    return object != nullptr && object->kind == OBJECT_KIND_NINESLICE ? static_cast<CNineSliceData*>(object) : nullptr;
}

// Getters get the index as their one argument; setters get the value and,
// after it, the index (their count says 1).
bool NineSliceIndexed(int32_t argc, RValue* args, int32_t at)
{
    return (argc > at || at == 1) && RValue_ToInt64(&args[at]) != kNineSliceNoIndex;
}

// Borders and "enabled": plain numbers, never indexed.
void GetBorder(RValue& result, CInstance* self, int32_t argc, RValue* args, int32_t CNineSliceData::*field)
{
    CNineSliceData* n = NineSliceOf(self);
    if (n == nullptr) return;
    if (NineSliceIndexed(argc, args, 0)) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    RValue_InitReal(&result, double(n->*field));
}

void SetBorder(CInstance* self, int32_t argc, RValue* args, int32_t CNineSliceData::*field)
{
    CNineSliceData* n = NineSliceOf(self);
    if (n == nullptr || argc < 1) return;
    if (NineSliceIndexed(argc, args, 1)) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    n->*field = Arg_GetInt32(args, 0);
    n->mesh.changed = true;
}

#define NINESLICE_BORDER(name)                                                                                         \
    void Get_##name(RValue& r, CInstance* self, CInstance*, int32_t argc, RValue* args)                                \
    {                                                                                                                  \
        GetBorder(r, self, argc, args, &CNineSliceData::name);                                                         \
    }                                                                                                                  \
    void Set_##name(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)                                  \
    {                                                                                                                  \
        SetBorder(self, argc, args, &CNineSliceData::name);                                                            \
    }
NINESLICE_BORDER(left)
NINESLICE_BORDER(top)
NINESLICE_BORDER(right)
NINESLICE_BORDER(bottom)
#undef NINESLICE_BORDER

void Get_enabled(RValue& r, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CNineSliceData* n = NineSliceOf(self);
    if (n == nullptr) return;
    if (NineSliceIndexed(argc, args, 0)) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    RValue_InitReal(&r, n->enabled ? 1.0 : 0.0);
}

void Set_enabled(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CNineSliceData* n = NineSliceOf(self);
    if (n == nullptr || argc < 1) return;
    if (NineSliceIndexed(argc, args, 1)) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    n->enabled = Arg_GetBool(args, 0);
}

void Get_tilemode(RValue& r, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CNineSliceData* n = NineSliceOf(self);
    if (n == nullptr) return;
    if (NineSliceIndexed(argc, args, 0)) {
        const int64_t index = RValue_ToInt64(&args[0]);
        if (index < 0 || index >= kNineSliceModeCount) {
            Code_RaiseError("trying to access index %d from an array with %d elements", int32_t(index),
                            kNineSliceModeCount);
            return;
        }
        RValue_InitReal(&r, double(n->tileModes[index]));
        return;
    }
    const int32_t* m = n->tileModes;
    Array_FromReals(&r, kNineSliceModeCount, double(m[0]), double(m[1]), double(m[2]), double(m[3]), double(m[4]));
}

void Set_tilemode(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CNineSliceData* n = NineSliceOf(self);
    if (n == nullptr || argc < 1) return;
    if (NineSliceIndexed(argc, args, 1)) {
        const int64_t index = RValue_ToInt64(&args[1]);
        if (index < 0 || index >= kNineSliceModeCount) {
            Code_RaiseError("trying to access index %d from an array with %d elements", int32_t(index),
                            kNineSliceModeCount);
            return;
        }
        n->tileModes[index] = Arg_GetInt32(args, 0);
        n->mesh.changed = true;
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY) return;
    const RValueArray* a = args[0].arr;
    if (a == nullptr || (a->length > 0 && a->elements == nullptr)) {
        Code_RaiseError("Invalid array passed to tilemode property");
        return;
    }
    if (a->length < kNineSliceModeCount) {
        Code_RaiseError("Array passed to tilemode property is too small - should have %d elements",
                        kNineSliceModeCount);
        return;
    }
    for (int32_t i = 0; i < kNineSliceModeCount; ++i) {
        int32_t mode = Arg_GetInt32(a->elements, i);
        if (mode < 0 || mode > NINESLICE_HIDE) {
            g_MainConsole->Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n", mode);
            mode = NINESLICE_STRETCH;
        }
        n->tileModes[i] = mode;
        n->mesh.changed = true;
    }
}

const NativeClassMember kNineSliceMembers[] = {
    {"left", Get_left, Set_left},          {"top", Get_top, Set_top},
    {"right", Get_right, Set_right},       {"bottom", Get_bottom, Set_bottom},
    {"enabled", Get_enabled, Set_enabled}, {"tilemode", Get_tilemode, Set_tilemode},
};

// The sprite argument; a missing sprite prints its message and gives null.
CSprite* NineSliceSprite(RValue* args)
{
    const int32_t id =
        Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems), true);
    CSprite* s = Sprite_Data(id);
    if (s == nullptr) g_MainConsole->Output("Sprite id %d not found\n", id);
    return s;
}

void F_SpriteNineSliceCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitObject(&result, new CNineSliceData());
}

void F_SpriteGetNineSlice(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, -1);
    if (argc != 1) {
        Code_RaiseError("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    CSprite* s = NineSliceSprite(args);
    if (s == nullptr) return;
    if (s->nineSlice == nullptr) s->SetNineSlice(new CNineSliceData());
    RValue_InitObject(&result, s->nineSlice);
}

void F_SpriteSetNineSlice(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, -1);
    if (argc != 2) {
        Code_RaiseError("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    CSprite* s = NineSliceSprite(args);
    if (s == nullptr) return;
    if (args[1].Kind() == VALUE_OBJECT && args[1].obj != nullptr && args[1].obj->kind == OBJECT_KIND_NINESLICE) {
        s->SetNineSlice(static_cast<CNineSliceData*>(args[1].obj));
        return;
    }
    if (args[1].Kind() != VALUE_OBJECT && Arg_GetInt32(args, 1) == -1) {
        s->SetNineSlice(nullptr);
        return;
    }
    g_MainConsole->Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

// The sprite's proxy reaches its nine-slice object.
void TraceSpriteNineSlice(const void* owner)
{
    const auto* s = static_cast<const CSprite*>(owner);
    if (s->nineSlice != nullptr) GC_QueueObject(s->nineSlice, false);
}

} // namespace

void CSprite::SetNineSlice(CNineSliceData* data)
{
    if (data == nineSlice) return;
    // While the collector is off a replaced object is not deleted here: a
    // script may still hold it, and the collector frees it once it runs.
    nineSlice = data;
    if (data == nullptr) {
        GC_OwnerProxy_Release(gcProxy);
        gcProxy = nullptr;
        return;
    }
    if (gcProxy == nullptr) gcProxy = new GC_OwnerProxy(this, TraceSpriteNineSlice);
    GC_WriteBarrier(gcProxy, data);
}

void Sprite_ReleaseNineSlice(CSprite* sprite)
{
    sprite->nineSlice = nullptr;
    GC_OwnerProxy_Release(sprite->gcProxy);
    sprite->gcProxy = nullptr;
}

CNineSliceData::CNineSliceData()
{
    kind = OBJECT_KIND_NINESLICE;
    GC_RegisterObject(this);
    SetupNativeClass(&g_NineSlicePrototype, "NineSlice", "NineSlicePrototype", kNineSliceMembers,
                     int32_t(sizeof kNineSliceMembers / sizeof kNineSliceMembers[0]));
    // Member reads stop at the first slot found and a prototype's accessors
    // answer nothing for it: each object carries accessors bound to itself.
    for (const NativeClassMember& m : kNineSliceMembers)
        AddObjectByName(m.name, Property_Create(this, m.getter, m.setter));
}

CNineSliceData::~CNineSliceData() = default;

void CNineSliceData::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void CNineSliceData::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

void NineSlice_ForgetPrototype() { g_NineSlicePrototype = nullptr; }

void NineSlice_AddFunctions()
{
    Function_Add("sprite_nineslice_create", F_SpriteNineSliceCreate, 0, false);
    Function_Add("sprite_get_nineslice", F_SpriteGetNineSlice, -1, false);
    Function_Add("sprite_set_nineslice", F_SpriteSetNineSlice, -1, false);
}
