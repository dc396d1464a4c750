// Display names of events and keys, used by the error text.
#pragma once

// Name of an event; constant text or a static 512-byte buffer that the next call overwrites.
const char* Event_GetName(int type, int subtype);
// Name of a virtual-key code; constant text or a static 64-byte buffer.
const char* Key_GetName(int key);
