// Layer script values, the layer's collector proxy and the layer-script
// instance. Stores go through the proxy as the collector's write context so
// a struct stored into a layer passes the write barrier.
#include "rooms/layer_scripts.h"

#include "instances/camera.h"
#include "script/event_context.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "rooms/layers.h"
#include "script/calls.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/gc_proxy.h"
#include "script/method.h"
#include "script/object_table.h"
#include "script/script.h"

namespace {

CInstance* g_scriptInstance = nullptr;

bool IsObjectValue(const RValue* v) { return v->Kind() == VALUE_OBJECT && v->obj != nullptr; }

bool IsMethodValue(const RValue* v) { return IsObjectValue(v) && v->obj->kind == OBJECT_KIND_METHOD; }

// A script value that is no object, as a 32-bit integer.
int32_t ScriptNumber(const RValue* v)
{
    switch (v->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return int32_t(v->real);
    case VALUE_INT32: return v->i32;
    case VALUE_INT64: return int32_t(v->i64);
    case VALUE_REF: return RefPayload_Index(v->bits);
    default: return -1;
    }
}

bool HasScript(const RValue* v) { return IsObjectValue(v) ? IsMethodValue(v) : ScriptNumber(v) >= 0; }

// A script given by its index (a method runs without the layer-script instance).
bool HasIndexScript(const RValue* v) { return !IsObjectValue(v) && ScriptNumber(v) >= 0; }

// What a layer's begin script, end script and effect hold, reached through its proxy.
void TraceLayerValues(const void* owner)
{
    const auto* layer = static_cast<const CLayer*>(owner);
    GC_QueueValue(&layer->beginScript);
    GC_QueueValue(&layer->endScript);
    GC_QueueValue(&layer->effect);
}

// Stores a value into one of the layer's value fields: a struct gives the layer
// its proxy first; the copy is made with the proxy as the write context.
void StoreValue(CLayer* layer, RValue* slot, const RValue* value)
{
    if (IsObjectValue(value) && layer->proxy == nullptr) layer->proxy = new GC_OwnerProxy(layer, TraceLayerValues);
    if (layer->proxy != nullptr) GC_PushWriteContext(layer->proxy);
    RValue_FreeIfOwned(slot);
    RValue_CopyConstruct(slot, value);
    if (layer->proxy != nullptr) GC_PopWriteContext(1);
}

// The script instance belongs to the internal object: it goes before the objects do.
[[maybe_unused]] const bool g_dropBeforeObjects =
    (ObjectTable_AddBeforeFreeHook([] { Layer_DropScriptInstance(); }), true);

} // namespace

// ---- Proxy ----

void Layer_ReleaseProxy(CLayer* layer)
{
    if (layer == nullptr || layer->proxy == nullptr) return;
    GC_OwnerProxy_Release(layer->proxy);
    layer->proxy = nullptr;
}

// ---- Layer values ----

void CLayer::SetBeginScript(const RValue* value)
{
    if (!ScriptRef_Validate(value, "layer_script_begin")) return;
    StoreValue(this, &beginScript, value);
}

void CLayer::SetEndScript(const RValue* value)
{
    if (!ScriptRef_Validate(value, "layer_script_end")) return;
    StoreValue(this, &endScript, value);
}

void CLayer::SetEffect(const RValue* value) { StoreValue(this, &effect, value); }

int32_t Layer_ValueNumber(const RValue* value) { return ScriptNumber(value); }

void Layer_CopyValues(CLayer* to, const CLayer* from)
{
    if (to == nullptr || from == nullptr || to == from) return;
    StoreValue(to, &to->beginScript, &from->beginScript);
    StoreValue(to, &to->endScript, &from->endScript);
    StoreValue(to, &to->effect, &from->effect);
    if (Layer_HasIndexScript(to)) Layer_EnsureScriptInstance();
}

bool Layer_HasIndexScript(const CLayer* layer)
{
    return layer != nullptr && (HasIndexScript(&layer->beginScript) || HasIndexScript(&layer->endScript));
}

bool CLayer::HasBeginScript() const { return HasScript(&beginScript); }
bool CLayer::HasEndScript() const { return HasScript(&endScript); }

// ---- Script instance ----

CInstance* Layer_ScriptInstance() { return g_scriptInstance; }

CInstance* Layer_EnsureScriptInstance()
{
    if (g_scriptInstance == nullptr) g_scriptInstance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
    return g_scriptInstance;
}

// The instance is rooted for the collector while it lives; it is deleted here
// whether or not the collector runs.
void Layer_DropScriptInstance()
{
    delete g_scriptInstance;
    g_scriptInstance = nullptr;
}

void Layer_RunScript(CLayer* layer, const RValue* script, int32_t type, int32_t subtype)
{
    if (layer == nullptr || !HasScript(script)) return;
    const EventContext savedEvent = g_EventContext;
    g_EventContext.type = type;
    g_EventContext.subtype = subtype;
    g_EventContext.objectIndex = layer->id; // the layer owns the event while its script runs
    RValue result;
    RValue_InitUndefined(&result);
    if (IsObjectValue(script)) {
        // A method runs as the camera scripts do; it makes no layer-script instance.
        try {
            Method_CallIfMethod(g_CameraManager.scriptInstance, &result, script, 0, nullptr);
        } catch (...) {
            RValue_FreeIfOwned(&result);
            g_EventContext = savedEvent;
            throw;
        }
        RValue_FreeIfOwned(&result);
        g_EventContext = savedEvent;
        return;
    }
    CInstance* self = Layer_EnsureScriptInstance();
    const int32_t n = ScriptNumber(script);
    const uint32_t savedFlags = self->instanceFlags;
    const int32_t savedLayer = self->layerId;
    self->instanceFlags |= INSTANCE_MANAGED_LAYER;
    self->layerId = layer->id;
    auto restore = [&] {
        RValue_FreeIfOwned(&result);
        g_EventContext = savedEvent;
        // The script may have dropped the instance (room end inside the call).
        if (g_scriptInstance == self) {
            self->instanceFlags =
                (self->instanceFlags & ~INSTANCE_MANAGED_LAYER) | (savedFlags & INSTANCE_MANAGED_LAYER);
            self->layerId = savedLayer;
        }
    };
    try {
        Function_ExecuteById(n < FUNCTION_ID_SCRIPT_BASE ? n + FUNCTION_ID_SCRIPT_BASE : n, self, self, 0, &result,
                             nullptr);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
