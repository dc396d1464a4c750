// The buffer lock ("g_pBufferMutex"): held by the frame from the end of its
// wait to its end, and by native extensions around their buffer access.
#pragma once

class Mutex;

Mutex& Buffer_GetMutex();
