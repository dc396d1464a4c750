// The live room's record in saved games: caption, size, views, layers and the
// active and deactivated instances, in that order.
#pragma once

#include <cstdint>

class CRoom;
class IBuffer;

void Room_WriteState(CRoom* room, IBuffer* buffer);
// Reads past one room record, changing nothing; false when it is cut short or out of range.
bool Room_CheckState(IBuffer* buffer);
// Fills a new live room of the slot from its record (checked before); its
// active instances join the object lists when it is the current room.
bool Room_ReadState(CRoom* room, int32_t slot, IBuffer* buffer, bool current);
