// Sequences as the layers use them: a sequence's length by index, and the
// table of sequence instances that play them. Both are script objects (kinds
// sequence and sequence instance) that scripts can hold. Sounds, members and
// event methods come with the sequence player.
//
// Invariants: an instance's id is its slot in the table; a freed slot is
// reused by the next instance made. While in its table an object is held by
// the collector's root container; taken out, it is left to the collector
// (deleted at once when the collector is off), so a script still holding it
// keeps it alive.
#pragma once

#include <cstdint>

#include "script/object.h"

struct RValue;

struct CSequence : DVObjectBase {
    CSequence();
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;

    int32_t index = -1;
    float length = 0; // frames
};

struct CSequenceInstance : DVObjectBase {
    CSequenceInstance();
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;

    int32_t id = -1;
    int32_t sequenceIndex = -1;
    float headPosition = 0;
    float lastHeadPosition = 0;
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    bool paused = false;
    bool finished = false;
};

// Null when out of range or empty.
CSequence* Sequence_Data(int32_t index);
// Puts a sequence into its slot (the table keeps it); null empties the slot.
void Sequence_SetData(int32_t index, CSequence* sequence);
// The sequence a value names: a name, or a sequence reference or index.
CSequence* Sequence_FromArg(const RValue* value);

// A new instance in the first free slot.
CSequenceInstance* SequenceInstance_Create();
CSequenceInstance* SequenceInstance_Data(int32_t id);
void SequenceInstance_Destroy(CSequenceInstance* instance);
void SequenceInstance_Pause(CSequenceInstance* instance);
void SequenceInstance_Resume(CSequenceInstance* instance);
// Frees every sequence and instance.
void SequenceTables_Free();
