// The sequence table by index and the sequence-instance slots.
#include "sequences/sequence_instances.h"

#include <vector>

#include "script/args.h"
#include "script/string.h"
#include "script/value.h"
#include "sequences/sequence_assets.h"

namespace {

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
    delete t[size_t(index)];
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
    delete instance;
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
    for (CSequence* s : Sequences()) delete s;
    Sequences().clear();
    for (CSequenceInstance* i : Instances()) delete i;
    Instances().clear();
}
