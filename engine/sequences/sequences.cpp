#include "sequences/sequences.h"

// No sequence instances exist yet.
void Sequence_CallEventHooks(CRoom*, int32_t, int32_t) {}
void Sequences_Update() {}
void Sequences_DispatchBroadcasts() {}
void Sequences_ClearBroadcasts() {}
