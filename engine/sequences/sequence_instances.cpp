// Sequences and sequence instances, and the SequenceManager tables that hold them by index.
//
// Invariants: an object's index is its slot; the counts are the numbers of filled slots (a
// destroy of an object no slot holds leaves them alone); creation takes the first empty slot
// and doubles a full array (0 becomes 1).
#include "sequences/sequence_instances.h"

#include <cstring>

#include "instances/instance.h"
#include "script/args.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/value.h"

SequenceManagerData g_SequenceManager;

namespace {

DVObjectBase* g_SequencePrototype = nullptr;
DVObjectBase* g_SequenceInstancePrototype = nullptr;

template <typename T> int32_t TakeFirstFreeSlot(T**& slots, int32_t& count, int32_t& capacity, T* object)
{
    if (count >= capacity) {
        const int32_t grown = capacity == 0 ? 1 : capacity * 2;
        auto** bigger = static_cast<T**>(MM_REALLOC(slots, sizeof(T*) * size_t(grown)));
        if (bigger == nullptr) return -1;
        slots = bigger;
        for (int32_t i = capacity; i < grown; ++i) slots[i] = nullptr;
        capacity = grown;
    }
    for (int32_t i = 0; i < capacity; ++i) {
        if (slots[i] != nullptr) continue;
        slots[i] = object;
        ++count;
        return i;
    }
    return -1;
}

// Empties the object's slot; answers whether a slot held it.
template <typename T> bool EmptySlotOf(T** slots, int32_t& count, int32_t capacity, const T* object)
{
    for (int32_t i = 0; i < capacity; ++i) {
        if (slots[i] != object) continue;
        slots[i] = nullptr;
        --count;
        return true;
    }
    return false;
}

void ReleaseTableObject(CSequenceBaseClass* object)
{
    if (g_GCOn)
        DVObject_Unregister(object);
    else
        SequenceObject_Delete(object);
}

} // namespace

namespace {
const bool g_sequenceFacesForgotten = (RuntimeObjects_RegisterPrototypeSlot(&g_SequencePrototype),
                                       RuntimeObjects_RegisterPrototypeSlot(&g_SequenceInstancePrototype), true);
} // namespace

// ---- sequences --------------------------------------------------------------------------------

CSequence::CSequence()
    : messageEvents(new CKeyFrameStore(KEY_MESSAGE_EVENT)), moments(new CKeyFrameStore(KEY_MOMENT_EVENT)),
      eventFunctions(8)
{
    kind = OBJECT_KIND_SEQUENCE;
    SetupNativeClass(&g_SequencePrototype, "Sequence", "SequencePrototype", nullptr, 0);
    for (const char* member : {"event_create", "event_destroy", "event_clean_up", "event_step", "event_step_begin",
                               "event_step_end", "event_async_system", "event_broadcast_message"})
        AddRealByName(member, -1.0);
    GC_WriteBarrier(this, messageEvents);
    GC_WriteBarrier(this, moments);
}

CSequence::~CSequence()
{
    if (!g_GCOn) {
        SequenceObject_Delete(messageEvents);
        SequenceObject_Delete(moments);
        // The root tracks go too: nothing else would free them.
        for (CSequenceBaseTrack* t = firstTrack; t != nullptr;) {
            CSequenceBaseTrack* following = t->next;
            SequenceObject_Delete(t);
            t = following;
        }
    }
    firstTrack = lastTrack = nullptr;
    messageEvents = moments = nullptr;
    MM_FREE(name);
}

bool CSequence::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    GC_QueueObject(messageEvents, false);
    GC_QueueObject(moments, false);
    for (CSequenceBaseTrack* t = firstTrack; t != nullptr; t = t->next) GC_QueueObject(t, false);
    return true;
}

// ---- instances ----------------------------------------------------------------------------------

CSequenceInstance::CSequenceInstance()
{
    kind = OBJECT_KIND_SEQUENCE_INSTANCE;
    SetupNativeClass(&g_SequenceInstancePrototype, "SequenceInstance", "SequenceInstancePrototype", nullptr, 0);
}

bool CSequenceInstance::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    GC_QueueObject(firstNode, false);
    return true;
}

void SequenceInstance_ReleaseInstances(CSequenceInstance* si)
{
    if (si == nullptr || si->instanceMap.entries == nullptr) return;
    for (int32_t i = 0; i < si->instanceMap.bucketCount; ++i) {
        auto& e = si->instanceMap.entries[i];
        if (e.hash == 0 || e.value.instanceId < 0) continue;
        if (CInstance* inst = Instance_FindById(e.value.instanceId)) {
            inst->instanceFlags &= 0xFF7DFFFFu;
            inst->sequenceInstance = nullptr;
            if (e.value.createdBySequence == 1) inst->Destroy();
        }
        e.value.instanceId = -1;
    }
}

void SequenceInstance_ReleaseParticles(CSequenceInstance* si)
{
    if (si == nullptr) return;
    // Particle tracks record no systems yet: only the entries go.
    si->particleMap.FreeAll();
}

// ---- the tables ----------------------------------------------------------------------------------

namespace SequenceManager {

CSequence* CreateSequence()
{
    SequenceManagerData& m = g_SequenceManager;
    auto* sequence = new CSequence();
    const int32_t slot = TakeFirstFreeSlot(m.sequences, m.sequenceCount, m.sequenceCapacity, sequence);
    if (slot < 0) {
        SequenceObject_Delete(sequence);
        return nullptr;
    }
    sequence->index = slot;
    if (g_GCOn) GC_AddToRootContainer(sequence);
    return sequence;
}

CSequenceInstance* CreateInstance()
{
    SequenceManagerData& m = g_SequenceManager;
    auto* instance = new CSequenceInstance();
    const int32_t slot = TakeFirstFreeSlot(m.instances, m.instanceCount, m.instanceCapacity, instance);
    if (slot < 0) {
        SequenceObject_Delete(instance);
        return nullptr;
    }
    instance->index = slot;
    if (g_GCOn) GC_AddToRootContainer(instance);
    return instance;
}

bool HasSequence(const CSequence* sequence)
{
    const SequenceManagerData& m = g_SequenceManager;
    for (int32_t i = 0; i < m.sequenceCapacity; ++i)
        if (m.sequences[i] == sequence) return true;
    return false;
}

CSequence* FindSequenceByName(const char* name)
{
    if (name == nullptr) return nullptr;
    const SequenceManagerData& m = g_SequenceManager;
    for (int32_t i = 0; i < m.sequenceCapacity; ++i) {
        CSequence* s = m.sequences[i];
        if (s != nullptr && s->name != nullptr && std::strcmp(s->name, name) == 0) return s;
    }
    return nullptr;
}

void DestroySequence(CSequence* sequence)
{
    if (sequence == nullptr) return;
    SequenceManagerData& m = g_SequenceManager;
    EmptySlotOf(m.sequences, m.sequenceCount, m.sequenceCapacity, sequence);
    ReleaseTableObject(sequence);
}

void DestroyInstance(CSequenceInstance* instance)
{
    if (instance == nullptr) return;
    SequenceManagerData& m = g_SequenceManager;
    SequenceInstance_ReleaseInstances(instance);
    SequenceInstance_ReleaseParticles(instance);
    EmptySlotOf(m.instances, m.instanceCount, m.instanceCapacity, instance);
    ReleaseTableObject(instance);
}

void FreeAll()
{
    SequenceManagerData& m = g_SequenceManager;
    for (int32_t i = 0; i < m.sequenceCapacity; ++i)
        if (CSequence* s = m.sequences[i]) {
            m.sequences[i] = nullptr;
            ReleaseTableObject(s);
        }
    for (int32_t i = 0; i < m.instanceCapacity; ++i)
        if (CSequenceInstance* s = m.instances[i]) {
            m.instances[i] = nullptr;
            ReleaseTableObject(s);
        }
    MM_FREE(m.sequences);
    MM_FREE(m.instances);
    m = SequenceManagerData{};
}

void Shutdown()
{
    FreeAll();
    AnimCurvePool::Clear();
}

void ResetSequences(int32_t n)
{
    FreeAll();
    SequenceManagerData& m = g_SequenceManager;
    if (n <= 0) return;
    m.sequences = static_cast<CSequence**>(MM_ALLOC(sizeof(CSequence*) * size_t(n)));
    m.sequenceCount = m.sequenceCapacity = n;
}

} // namespace SequenceManager

CSequence* Sequence_Data(int32_t index)
{
    const SequenceManagerData& m = g_SequenceManager;
    return index >= 0 && index < m.sequenceCapacity ? m.sequences[index] : nullptr;
}

CSequenceInstance* SequenceInstance_Data(int32_t index)
{
    const SequenceManagerData& m = g_SequenceManager;
    return index >= 0 && index < m.instanceCapacity ? m.instances[index] : nullptr;
}

CSequence* Sequence_FromArg(const RValue* value)
{
    if (value->Kind() == VALUE_STRING) return SequenceManager::FindSequenceByName(RValue_StringText(value));
    return Sequence_Data(int32_t(Arg_GetRefOfType(value, 0, REFTYPE_SEQUENCE) & 0xFFFFFFFF));
}

void SequenceInstance_Pause(CSequenceInstance* instance)
{
    if (instance != nullptr) instance->paused = true;
}

void SequenceInstance_Resume(CSequenceInstance* instance)
{
    if (instance != nullptr) instance->paused = false;
}

bool Sequence_Exists(int32_t index) { return Sequence_Data(index) != nullptr; }

const char* Sequence_GetName(int32_t index)
{
    const CSequence* s = Sequence_Data(index);
    return s != nullptr ? s->name : nullptr;
}

int32_t Sequence_FindIndexByName(const char* name)
{
    const CSequence* s = SequenceManager::FindSequenceByName(name);
    return s != nullptr ? s->index : -1;
}

void Sequence_CollectIndices(std::vector<int32_t>& out)
{
    const SequenceManagerData& m = g_SequenceManager;
    for (int32_t i = 0; i < m.sequenceCapacity; ++i)
        if (m.sequences[i] != nullptr) out.push_back(i);
}

// ---- objects used by instance tracks ------------------------------------------------------------

namespace {

void CollectObjects(const CSequence* s, std::vector<int32_t>& out, std::vector<const CSequence*>& path);

void CollectTrackObjects(CSequenceBaseTrack* t, std::vector<int32_t>& out, std::vector<const CSequence*>& path)
{
    for (; t != nullptr; t = t->next) {
        CKeyFrameStore* store = t->GetKeyframeStore();
        if (store != nullptr && (t->type == TRACK_INSTANCE || t->type == TRACK_SEQUENCE)) {
            for (int32_t k = 0; k < store->count; ++k) {
                KeyframeChannelMap* map = store->keys[k]->channels;
                if (map == nullptr) continue;
                map->ForEach([&](int32_t, CTrackKeyBase* key) {
                    if (key == nullptr) return;
                    if (t->type == TRACK_INSTANCE) {
                        const int32_t object = static_cast<CInstanceTrackKey*>(key)->objectIndex;
                        if (object == -1) return;
                        for (int32_t seen : out)
                            if (seen == object) return;
                        out.push_back(object);
                    } else if (const CSequence* nested =
                                   Sequence_Data(static_cast<CSequenceTrackKey*>(key)->sequence)) {
                        CollectObjects(nested, out, path);
                    }
                });
            }
        }
        CollectTrackObjects(t->firstSub, out, path);
    }
}

void CollectObjects(const CSequence* s, std::vector<int32_t>& out, std::vector<const CSequence*>& path)
{
    // A sequence that contains itself is walked once along any path.
    for (const CSequence* p : path)
        if (p == s) return;
    path.push_back(s);
    CollectTrackObjects(s->firstTrack, out, path);
    path.pop_back();
}

} // namespace

std::vector<int32_t> Sequence_GetObjectIndices(CSequence* sequence)
{
    std::vector<int32_t> out;
    std::vector<const CSequence*> path;
    if (sequence != nullptr) CollectObjects(sequence, out, path);
    return out;
}
