// Rollback as the script runtime sees it: whether a rollback game runs, and
// the read-only section of its frame hook.
#pragma once

#include <cstdint>

class DVObjectBase;

struct RollbackStateRecord {
    bool running = false;
    int32_t readOnlyDepth = 0;       // above 0: managed instances may not be written
    const char* reason = "No error"; // set by the frame hook
    int64_t currentFrame = 0;
    int64_t eventId = 0;
    DVObjectBase* eventParam = nullptr; // the struct of the event being delivered
    const char* apiEnvironment = "";    // host part of the session server's address
};
extern RollbackStateRecord g_RollbackState;
