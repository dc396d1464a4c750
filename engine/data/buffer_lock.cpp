#include "data/buffer_lock.h"

#include "platform/threads.h"

Mutex& Buffer_GetMutex()
{
    static Mutex lock("g_pBufferMutex");
    return lock;
}
