// The instance record of saved games, beside CInstance::WriteState and ReadState.
#pragma once

class IBuffer;

// Reads past one instance record, changing nothing; false when it is cut
// short, names no object or holds a count larger than the bytes left.
bool Instance_CheckState(IBuffer* buffer);
