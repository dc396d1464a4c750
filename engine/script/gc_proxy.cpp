#include "script/gc_proxy.h"

#include "script/gc.h"
#include "script/method.h"

GC_OwnerProxy::GC_OwnerProxy(const void* ownerRecord, TraceFn traceValues)
    : DVObjectBase(0, OBJECT_DEFAULT_MEMBER_KIND), owner(ownerRecord), trace(traceValues)
{
    GC_RegisterObject(this);
    kind = OBJECT_KIND_CONTAINER;
    GC_AddToRootContainer(this);
}

bool GC_OwnerProxy::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    if (owner != nullptr) trace(owner);
    return true;
}

void GC_OwnerProxy::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void GC_OwnerProxy::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

void GC_OwnerProxy_Release(GC_OwnerProxy* proxy)
{
    if (proxy == nullptr) return;
    proxy->owner = nullptr;
    DVObject_Unregister(proxy);
}
