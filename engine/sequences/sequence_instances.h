// Sequences as the layers use them: a sequence's length by index, and the
// table of sequence instances that play them. Sounds and event methods come
// with the sequence player.
//
// Invariant: an instance's id is its slot in the table; a freed slot is
// reused by the next instance made.
#pragma once

#include <cstdint>

struct RValue;

struct CSequence {
    int32_t index = -1;
    float length = 0; // frames
};

struct CSequenceInstance {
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
