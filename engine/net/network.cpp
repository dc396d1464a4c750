#include "net/network.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/buffer_table.h"
#include "platform/threads.h"

int32_t AsyncLoadMap = -1;

namespace {

// The async list, oldest first, and the lock every change of it holds.
Mutex& HttpMutex()
{
    static Mutex mutex("HttpMutex");
    return mutex;
}
HTTP_REQ_CONTEXT* g_First = nullptr;
HTTP_REQ_CONTEXT* g_Last = nullptr;
AsyncEventPerformer g_Perform = nullptr;
AsyncMapDestroyer g_DestroyMap = nullptr;
// Raised by each asynchronous request made.
std::atomic<int32_t> g_AsyncRequestCounter{0};

void LinkAtTail(HTTP_REQ_CONTEXT* request)
{
    request->next = nullptr;
    if (g_Last)
        g_Last->next = request;
    else
        g_First = request;
    g_Last = request;
}

// Caller holds the lock; false when the record is not in the list.
bool Unlink(HTTP_REQ_CONTEXT* request)
{
    HTTP_REQ_CONTEXT* previous = nullptr;
    for (HTTP_REQ_CONTEXT* r = g_First; r; previous = r, r = r->next) {
        if (r != request) continue;
        (previous ? previous->next : g_First) = r->next;
        if (g_Last == r) g_Last = previous;
        r->next = nullptr;
        return true;
    }
    return false;
}

void Finish(HTTP_REQ_CONTEXT* request)
{
    if (request->cleanup) request->cleanup(request);
    delete request;
}

// A ready record carrying a map made elsewhere.
struct PostedMapEvent final : HTTP_REQ_CONTEXT {
    PostedMapEvent(int32_t map, int32_t subtype) : HTTP_REQ_CONTEXT(Posted{}, Deliver), map(map), subtype(subtype) {}
    static int32_t Deliver(HTTP_REQ_CONTEXT* request, int32_t* out)
    {
        auto* self = static_cast<PostedMapEvent*>(request);
        *out = self->map;
        return self->subtype;
    }
    int32_t map;
    int32_t subtype;
    int32_t buffer = -1; // freed after the event
};

} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t receiveSize, ProcessCallback process,
                                   CleanupCallback cleanup, void* user)
    : id(g_AsyncRequestCounter.fetch_add(1)), process(process), cleanup(cleanup), user(user)
{
    if (url) this->url = strdup(url);
    if (receiveSize > 0) {
        receiveBuffer = static_cast<uint8_t*>(std::calloc(size_t(receiveSize), 1));
        this->receiveSize = receiveBuffer ? receiveSize : 0;
    }
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(Posted, ProcessCallback process) : state(READY), process(process) {}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    std::free(url);
    std::free(receiveBuffer);
    if (responseHeaders >= 0 && g_DestroyMap) g_DestroyMap(responseHeaders);
}

void Async_AddRequest(HTTP_REQ_CONTEXT* request)
{
    MutexLock hold(HttpMutex());
    LinkAtTail(request);
}

void HTTP_DiscardRequest(HTTP_REQ_CONTEXT* request)
{
    if (!request) return;
    {
        MutexLock hold(HttpMutex());
        if (!Unlink(request)) return;
    }
    Finish(request);
}

void Async_DispatchEvents()
{
    MutexLock hold(HttpMutex());
    // Only the records there when the walk starts; later ones wait.
    std::vector<HTTP_REQ_CONTEXT*> walk;
    for (HTTP_REQ_CONTEXT* r = g_First; r; r = r->next) walk.push_back(r);
    for (HTTP_REQ_CONTEXT* record : walk) {
        if (!record->active) continue;
        if (record->work) record->work(record);
        if (record->state != HTTP_REQ_CONTEXT::READY) continue;
        Unlink(record);
        int32_t map = -1;
        const int32_t subtype = record->process ? record->process(record, &map) : -1;
        AsyncLoadMap = map;
        if (subtype >= 60 && g_Perform != nullptr) g_Perform(subtype);
        AsyncLoadMap = -1;
        if (map >= 0 && g_DestroyMap != nullptr) g_DestroyMap(map);
        Finish(record);
    }
}

void Async_PostMapEvent(int32_t map, int32_t subtype) { Async_AddRequest(new PostedMapEvent(map, subtype)); }

void Async_PostMapBufferEvent(int32_t map, int32_t buffer, int32_t subtype)
{
    auto* record = new PostedMapEvent(map, subtype);
    record->buffer = buffer;
    record->cleanup = [](HTTP_REQ_CONTEXT* request) {
        const int32_t index = static_cast<PostedMapEvent*>(request)->buffer;
        if (index >= 0) Buffer_Free(index);
    };
    Async_AddRequest(record);
}

int32_t Async_PendingCount()
{
    MutexLock hold(HttpMutex());
    int32_t count = 0;
    for (HTTP_REQ_CONTEXT* r = g_First; r; r = r->next) ++count;
    return count;
}

void Async_DiscardAll()
{
    HTTP_REQ_CONTEXT* first = nullptr;
    {
        MutexLock hold(HttpMutex());
        first = g_First;
        g_First = g_Last = nullptr;
    }
    while (first) {
        HTTP_REQ_CONTEXT* next = first->next;
        Finish(first);
        first = next;
    }
}

void Async_SetDeliveryHooks(AsyncEventPerformer perform, AsyncMapDestroyer destroyMap)
{
    g_Perform = perform;
    g_DestroyMap = destroyMap;
}
bool Extension_Initialize() { return true; }
bool Extension_Finalize() { return true; }

int32_t Async_PeekRequestId() { return g_AsyncRequestCounter.load(); }

int32_t Async_TakeRequestId() { return g_AsyncRequestCounter.fetch_add(1); }
