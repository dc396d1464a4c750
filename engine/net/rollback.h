// Rollback as the script runtime sees it: whether a rollback game runs, and
// the read-only section of its frame hook.
#pragma once

#include <cstdint>

struct RollbackStateRecord {
  bool running = false;
  int32_t readOnlyDepth = 0;         // above 0: managed instances may not be written
  const char* reason = "No error";   // set by the frame hook
};
extern RollbackStateRecord g_RollbackState;
