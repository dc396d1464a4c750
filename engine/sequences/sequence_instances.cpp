// The sequence table by index and the sequence-instance slots.
#include "sequences/sequence_instances.h"

#include <vector>

#include "script/args.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/string.h"
#include "script/value.h"
#include "sequences/sequence_assets.h"

namespace {

// An object leaving its table: out of the roots, then the collector's (or gone now).
void Release(DVObjectBase* object)
{
    if (object == nullptr) return;
    DVObject_Unregister(object);
    if (g_GCOn) return;
    GC_UnregisterObject(object);
    delete object;
}

// An object entering its table: collected, and held by the roots.
void Hold(DVObjectBase* object)
{
    GC_RegisterObject(object);
    GC_AddToRootContainer(object);
}

std::vector<CSequence*>& Sequences()
{
    static std::vector<CSequence*> table;
    return table;
}

std::vector<CSequenceInstance*>& Instances()
{
    static std::vector<CSequenceInstance*> table;
    return table;
}

} // namespace

CSequence::CSequence()
{
    kind = OBJECT_KIND_SEQUENCE;
    Hold(this);
}
void CSequence::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}
void CSequence::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

CSequenceInstance::CSequenceInstance()
{
    kind = OBJECT_KIND_SEQUENCE_INSTANCE;
    Hold(this);
}
void CSequenceInstance::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}
void CSequenceInstance::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

CSequence* Sequence_Data(int32_t index)
{
    auto& t = Sequences();
    return index >= 0 && size_t(index) < t.size() ? t[size_t(index)] : nullptr;
}

void Sequence_SetData(int32_t index, CSequence* sequence)
{
    if (index < 0) return;
    auto& t = Sequences();
    if (size_t(index) >= t.size()) t.resize(size_t(index) + 1, nullptr);
    if (t[size_t(index)] != sequence) Release(t[size_t(index)]);
    t[size_t(index)] = sequence;
    if (sequence != nullptr) sequence->index = index;
}

CSequence* Sequence_FromArg(const RValue* value)
{
    if (value->Kind() == VALUE_STRING) return Sequence_Data(Sequence_FindByName(RValue_StringText(value)));
    return Sequence_Data(int32_t(Arg_GetRefOfType(value, 0, REFTYPE_SEQUENCE) & 0xFFFFFFFF));
}

CSequenceInstance* SequenceInstance_Create()
{
    auto& t = Instances();
    size_t slot = 0;
    while (slot < t.size() && t[slot] != nullptr) ++slot;
    if (slot == t.size()) t.resize(t.empty() ? 1 : t.size() * 2, nullptr);
    auto* instance = new CSequenceInstance();
    instance->id = int32_t(slot);
    t[slot] = instance;
    return instance;
}

CSequenceInstance* SequenceInstance_Data(int32_t id)
{
    auto& t = Instances();
    return id >= 0 && size_t(id) < t.size() ? t[size_t(id)] : nullptr;
}

void SequenceInstance_Destroy(CSequenceInstance* instance)
{
    if (instance == nullptr) return;
    auto& t = Instances();
    if (instance->id >= 0 && size_t(instance->id) < t.size() && t[size_t(instance->id)] == instance)
        t[size_t(instance->id)] = nullptr;
    Release(instance);
}

void SequenceInstance_Pause(CSequenceInstance* instance)
{
    if (instance != nullptr) instance->paused = true;
}

void SequenceInstance_Resume(CSequenceInstance* instance)
{
    if (instance != nullptr) instance->paused = false;
}

void SequenceTables_Free()
{
    for (CSequence* s : Sequences()) Release(s);
    Sequences().clear();
    for (CSequenceInstance* i : Instances()) Release(i);
    Instances().clear();
}
