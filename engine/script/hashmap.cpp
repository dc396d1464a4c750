#include "script/hashmap.h"

#include "script/memory.h"

void* HashMap_AllocBuckets(size_t bytes) { return MemoryManager::Alloc(bytes, __FILE__, __LINE__, true); }

void HashMap_FreeBuckets(void* buckets) { MemoryManager::Free(buckets); }
