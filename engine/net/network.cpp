#include "net/network.h"

// No sockets, async records or extension packages exist yet.
void Network_Poll() {}
void Async_DispatchEvents() {}
void Network_FreeAllSockets() {}
bool Extension_Initialize() { return true; }
bool Extension_Finalize() { return true; }
