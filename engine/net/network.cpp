#include "net/network.h"

int32_t AsyncLoadMap = -1;

// No sockets, async records or extension packages exist yet.
void Network_Poll() {}
void Async_DispatchEvents() {}
void Network_FreeAllSockets() {}
bool Extension_Initialize() { return true; }
bool Extension_Finalize() { return true; }

namespace {
// Raised by each asynchronous request made (none are made yet).
int32_t g_AsyncRequestCounter = 0;
} // namespace

int32_t Async_PeekRequestId() { return g_AsyncRequestCounter; }
