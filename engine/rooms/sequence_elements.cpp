// Making and ending a sequence element's sequence instance.
#include "rooms/sequence_elements.h"

#include <algorithm>

#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/errors.h"
#include "sequences/sequence_instances.h"

void SequenceElement_Build(CRoom* room, CLayerSequenceElement* element)
{
    if (room == nullptr || element == nullptr || element->runtimeBuilt != 0) return;
    CSequenceInstance* instance = SequenceManager::CreateInstance();
    if (instance == nullptr) {
        Code_Warning("Couldn't create new sequence instance for layer element\n");
        return;
    }
    instance->sequenceIndex = element->sequence;
    instance->headPosition = element->headPosition;
    instance->lastHeadPosition = element->headPosition;
    if (Sequence_Data(element->sequence) != nullptr) instance->speedScale = element->speedScale;
    room->sequenceElementIds.push_back(element->id);
    element->instance = instance->index;
    element->runtimeBuilt = 1;
}

void SequenceElement_Release(CRoom* room, CLayerSequenceElement* element)
{
    if (element == nullptr || element->runtimeBuilt == 0) return;
    if (room != nullptr) {
        auto& ids = room->sequenceElementIds;
        ids.erase(std::remove(ids.begin(), ids.end(), element->id), ids.end());
    }
    SequenceManager::DestroyInstance(SequenceInstance_Data(element->instance));
    element->instance = -1;
    element->runtimeBuilt = 0;
}
