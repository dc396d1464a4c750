// The with-list: a with-statement gathering the instances of an object links
// each one here, so that an instance met in more than one collection is
// taken once and stands where it was found last.
#include "instances/instance.h"

WithListState g_WithList;

void CInstance::UnlinkFromWithList()
{
    if (!withList) return;
    (withPrev ? withPrev->withNext : withList->first) = withNext;
    (withNext ? withNext->withPrev : withList->last) = withPrev;
    withNext = withPrev = nullptr;
    withList = nullptr;
}

bool CInstance::RelinkToWithList()
{
    const bool wasLinked = withList != nullptr;
    UnlinkFromWithList();
    withList = &g_WithList;
    withPrev = g_WithList.last;
    withNext = nullptr;
    (withPrev ? withPrev->withNext : g_WithList.first) = this;
    g_WithList.last = this;
    return wasLinked;
}

void CInstance::LinkToWithList() { RelinkToWithList(); }

void WithList_Clear()
{
    while (g_WithList.first) g_WithList.first->UnlinkFromWithList();
}

namespace {

// Links an active instance; counts it (noting the first two) unless it was linked.
void Take(CInstance* instance, int32_t* count, CInstance** firstTwo)
{
    if (!instance->IsActive() || instance->RelinkToWithList()) return;
    if (firstTwo && *count < 2) firstTwo[*count] = instance;
    ++*count;
}

} // namespace

int32_t WithList_CollectObject(int32_t objectIndex, CInstance** firstTwo)
{
    if (Object_FindByIndex(objectIndex) == nullptr) return -1;
    int32_t count = 0;
    CInstanceIterator it;
    CInstanceIterator::Init(&it, objectIndex, nullptr, nullptr, 0);
    for (DVObjectBase* o; (o = CInstanceIterator::Current(&it)) != nullptr; CInstanceIterator::Next(&it))
        Take(static_cast<CInstance*>(o), &count, firstTwo);
    for (CInstance* i : PendingInstanceLists.created)
        if (i->DescendsFrom(objectIndex)) Take(i, &count, firstTwo);
    return count;
}

int32_t WithList_CollectRoom(CInstance** firstTwo)
{
    int32_t count = 0;
    if (RoomInstanceList)
        for (CInstance* i = RoomInstanceList->first; i; i = i->roomNext) Take(i, &count, firstTwo);
    return count;
}
