// The with-list: a with-statement gathering the instances of an object links
// each one here, so that an instance met in more than one collection is
// taken once and stands where it was found last.
#include "instances/instance.h"

WithListState g_WithList;

void CInstance::UnlinkFromWithList() {
  if (!withList) return;
  (withPrev ? withPrev->withNext : withList->first) = withNext;
  (withNext ? withNext->withPrev : withList->last) = withPrev;
  withNext = withPrev = nullptr;
  withList = nullptr;
}

bool CInstance::RelinkToWithList() {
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

void WithList_Clear() {
  while (g_WithList.first) g_WithList.first->UnlinkFromWithList();
}
