// The process-wide buffer table: scripts and engine code name a buffer by its
// slot. Capacity 0 until the first buffer, then 32, doubling when full; freed
// slots are reused lowest first. A slot being filled holds a placeholder so no
// other creation takes it. Reservation, buffer_delete and Buffer_Free hold
// "Buffer_Alloc".
#pragma once

#include <cstdint>

#include "data/buffer.h"

class Mutex;

Mutex& Buffer_AllocLock();

// The lowest free slot, now reserved.
int32_t Buffer_AllocSlot();
// A new buffer in a reserved slot, or -1 for a type outside 0..4.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// Fast: a copy of the block; other kinds wrap it. The used size is the size.
int32_t Buffer_CreateFromMemory(void* block, int32_t size, bool owns, int32_t type, int32_t alignment);
// Stores a made buffer into a reserved slot.
void Buffer_Adopt(int32_t index, IBuffer* buffer);
// Null outside the table, for a free slot and for a slot being filled.
IBuffer* Buffer_Get(int32_t index);
// The number of slots in the table, free ones included.
int32_t Buffer_Capacity();
// Deletes regardless of the in-use count (engine-owned buffers).
void Buffer_Free(int32_t index);
// Deletes every buffer, without lock or in-use checks; the capacity goes back to 0.
void Buffer_DeleteAll();
// Raises "Illegal Buffer Index %d" for a bad index and gives -1.
int32_t Buffer_Write(int32_t index, int32_t dataType, RValue* value);
int32_t Buffer_WriteBlock(int32_t index, const void* bytes, int32_t count);
// Live buffers, the highest live index (-1 when none) and the capacity.
int32_t Buffer_CountLive(int32_t* highest, int32_t* capacity);
