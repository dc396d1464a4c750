// The code record of one object event or timeline moment. It only points at
// its code object: code objects belong to the script runtime's global list and
// outlive every record that refers to them.
#pragma once

#include <cstdint>

struct CCode;
class CInstance;

class CEvent {
public:
    CCode* code = nullptr;
    // The object whose map owns the record; event_inherited continues from its parent.
    int32_t objectIndex = -1;

    CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads an action list at that file offset (u32 count, then u32 action
    // offsets): the first action's code index becomes the code. An action list
    // or action record outside the file refuses the chunk being read.
    bool Load(uint32_t actionListOffset);
    bool Prepare() const { return true; }
    // Runs the code with self and other while argument_relative reads false;
    // an event without code does nothing. False when the code raised an error.
    bool Execute(CInstance* self, CInstance* other);
};
