#include "net/network.h"

#include <deque>

int32_t AsyncLoadMap = -1;

namespace {

// A ready async record: its map and subtype.
struct AsyncEventRecord {
    int32_t map;
    int32_t subtype;
    int32_t buffer;
};

std::deque<AsyncEventRecord> g_AsyncEvents;
AsyncEventPerformer g_Perform = nullptr;
AsyncMapDestroyer g_DestroyMap = nullptr;

} // namespace

// No sockets, HTTP requests or extension packages exist yet.
void Network_Poll() {}

void Async_DispatchEvents()
{
    // Events posted during delivery wait for the next stage.
    std::deque<AsyncEventRecord> ready;
    ready.swap(g_AsyncEvents);
    for (const AsyncEventRecord& record : ready) {
        AsyncLoadMap = record.map;
        if (record.subtype >= 60 && g_Perform != nullptr) g_Perform(record.subtype);
        AsyncLoadMap = -1;
        if (g_DestroyMap != nullptr) g_DestroyMap(record.map);
    }
}

void Async_PostMapEvent(int32_t map, int32_t subtype) { g_AsyncEvents.push_back({map, subtype, -1}); }

int32_t Async_PendingCount() { return int32_t(g_AsyncEvents.size()); }

void Async_SetDeliveryHooks(AsyncEventPerformer perform, AsyncMapDestroyer destroyMap)
{
    g_Perform = perform;
    g_DestroyMap = destroyMap;
}
void Network_FreeAllSockets() {}
bool Extension_Initialize() { return true; }
bool Extension_Finalize() { return true; }

namespace {
// Raised by each asynchronous request made.
int32_t g_AsyncRequestCounter = 0;
} // namespace

int32_t Async_PeekRequestId() { return g_AsyncRequestCounter; }

int32_t Async_TakeRequestId() { return g_AsyncRequestCounter++; }
