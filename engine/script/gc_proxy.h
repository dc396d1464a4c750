// A root-held stand-in of a natively owned record for the collector: tracing
// it reaches the script values the record holds. The record makes its proxy
// when it first holds a collected value and lets it go when it is released;
// from then on the proxy traces nothing and the collector frees it.
#pragma once

#include <cstdint>

#include "script/object.h"

class GC_OwnerProxy final : public DVObjectBase {
public:
    using TraceFn = void (*)(const void* owner);

    GC_OwnerProxy(const void* owner, TraceFn trace);
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;

    const void* owner; // null once let go
    TraceFn trace;
};

// The owner is going: the proxy forgets it and leaves the roots; null is fine.
void GC_OwnerProxy_Release(GC_OwnerProxy* proxy);
