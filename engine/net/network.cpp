#include "net/network.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/threads.h"
#include "script/calls.h"
#include "script/object.h"
#include "script/value.h"

int32_t AsyncLoadMap = -1;

namespace {

// The async list and the lock every change of it holds.
Mutex& HttpMutex()
{
    static Mutex mutex("HttpMutex");
    return mutex;
}
HTTP_REQ_CONTEXT* g_First = nullptr;
HTTP_REQ_CONTEXT* g_Last = nullptr;
AsyncEventPerformer g_Perform = nullptr;
AsyncMapDestroyer g_DestroyMap = nullptr;
AsyncDataHooks g_DataHooks;
void (*g_Reaper)() = nullptr;
// Raised by every record made.
std::atomic<int32_t> g_AsyncRequestCounter{0};

struct PendingCall {
    RValue method;
    RValue argument;
};
std::deque<PendingCall> g_PendingCalls; // under HttpMutex

// Caller holds the lock.
void LinkAtTail(HTTP_REQ_CONTEXT* request)
{
    request->next = nullptr;
    if (g_Last)
        g_Last->next = request;
    else
        g_First = request;
    g_Last = request;
}

void LinkAtHead(HTTP_REQ_CONTEXT* request)
{
    request->next = g_First;
    g_First = request;
    if (!g_Last) g_Last = request;
}

// Caller holds the lock; previous is the record before it (null at the head).
void UnlinkAfter(HTTP_REQ_CONTEXT* previous, HTTP_REQ_CONTEXT* request)
{
    (previous ? previous->next : g_First) = request->next;
    if (g_Last == request) g_Last = previous;
    request->next = nullptr;
}

// Caller holds the lock; false when the record is not in the list.
bool Unlink(HTTP_REQ_CONTEXT* request)
{
    HTTP_REQ_CONTEXT* previous = nullptr;
    for (HTTP_REQ_CONTEXT* r = g_First; r; previous = r, r = r->next) {
        if (r != request) continue;
        UnlinkAfter(previous, r);
        return true;
    }
    return false;
}

void Finish(HTTP_REQ_CONTEXT* request)
{
    if (request->cleanup) request->cleanup(request);
    delete request;
}

// The user record of a posted event.
struct AsyncEventRecord {
    int32_t map;
    int32_t subtype;
    int32_t buffer; // -1 for none
};

int32_t AsyncEventRecord_Process(HTTP_REQ_CONTEXT* request, int32_t* map)
{
    auto* event = static_cast<AsyncEventRecord*>(request->user);
    *map = event->map;
    return event->subtype;
}

void AsyncEventRecord_Cleanup(HTTP_REQ_CONTEXT* request)
{
    auto* event = static_cast<AsyncEventRecord*>(request->user);
    if (!event) return;
    if (event->buffer >= 0 && g_DataHooks.freeBuffer) g_DataHooks.freeBuffer(event->buffer);
    delete event;
    request->user = nullptr;
}

HTTP_REQ_CONTEXT* PostEvent(int32_t map, int32_t buffer, int32_t subtype)
{
    MutexLock hold(HttpMutex());
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEventRecord_Process, AsyncEventRecord_Cleanup,
                                         new AsyncEventRecord{map, subtype, buffer});
    request->state = HTTP_REQ_CONTEXT::READY;
    LinkAtTail(request);
    return request;
}

void RunPendingCalls()
{
    while (!g_PendingCalls.empty()) {
        PendingCall call = g_PendingCalls.front();
        g_PendingCalls.pop_front();
        CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        RValue result;
        RValue_InitUndefined(&result);
        RValue* argv[1] = {&call.argument};
        Method_CallValue(global, global, &result, 1, &call.method, argv);
        RValue_FreeIfOwned(&result);
        RValue_FreeIfOwned(&call.method);
        RValue_FreeIfOwned(&call.argument);
    }
}

// The progress event of a receiving record: async_load names a fresh map for its handlers.
void RaiseProgress(HTTP_REQ_CONTEXT* record)
{
    AsyncLoadMap = -1;
    if (record->process && g_DataHooks.progressMap) {
        AsyncLoadMap = g_DataHooks.progressMap(record);
        if (g_Perform) g_Perform(62);
        if (AsyncLoadMap >= 0 && g_DestroyMap) g_DestroyMap(AsyncLoadMap);
    }
    AsyncLoadMap = -1;
}

void Deliver(HTTP_REQ_CONTEXT* record)
{
    AsyncLoadMap = -1;
    if (record->process) {
        const int32_t subtype = record->process(record, &AsyncLoadMap);
        if (subtype >= 60 && g_Perform) g_Perform(subtype);
        if (AsyncLoadMap >= 0 && g_DestroyMap) g_DestroyMap(AsyncLoadMap);
    }
    AsyncLoadMap = -1;
    Finish(record);
}

} // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t receiveSize, ProcessCallback process,
                                   CleanupCallback cleanup, void* user)
    : process(process), cleanup(cleanup), user(user)
{
    MutexLock hold(HttpMutex());
    if (receiveSize > 0) {
        receiveBuffer = static_cast<uint8_t*>(std::malloc(size_t(receiveSize)));
        if (receiveBuffer) std::memset(receiveBuffer, 0xFF, size_t(receiveSize));
        this->receiveSize = receiveBuffer ? receiveSize : 0;
    }
    if (url) this->url = strdup(url);
    id = g_AsyncRequestCounter.fetch_add(1);
    if (g_DataHooks.createHeaderMap) responseHeaders = g_DataHooks.createHeaderMap();
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT()
{
    MutexLock hold(HttpMutex());
    std::free(url);
    std::free(receiveBuffer);
    if (responseHeaders >= 0 && g_DataHooks.destroyHeaderMap) g_DataHooks.destroyHeaderMap(responseHeaders);
}

void Async_AddRequest(HTTP_REQ_CONTEXT* request)
{
    MutexLock hold(HttpMutex());
    LinkAtTail(request);
}

void Async_AddRequestAtHead(HTTP_REQ_CONTEXT* request)
{
    MutexLock hold(HttpMutex());
    LinkAtHead(request);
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
    if (g_Reaper) g_Reaper();
    MutexLock hold(HttpMutex());
    RunPendingCalls();
    HTTP_REQ_CONTEXT* previous = nullptr;
    HTTP_REQ_CONTEXT* record = g_First;
    while (record) {
        if (!record->active) {
            previous = record;
            record = record->next;
            continue;
        }
        if (record->work) record->work(record);
        if (record->state == HTTP_REQ_CONTEXT::IN_PROGRESS) {
            RaiseProgress(record);
        } else if (record->state == HTTP_REQ_CONTEXT::READY) {
            UnlinkAfter(previous, record);
            Deliver(record);
            // From the head again: what the handlers posted arrives in this walk.
            previous = nullptr;
            record = g_First;
            continue;
        }
        previous = record;
        record = record->next;
    }
}

HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t map, int32_t subtype) { return PostEvent(map, -1, subtype); }

void Async_PostMapBufferEvent(int32_t map, int32_t buffer, int32_t subtype) { PostEvent(map, buffer, subtype); }

int32_t Async_OpenEvent(int32_t kind)
{
    MutexLock hold(HttpMutex());
    auto* request = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEventRecord_Process, AsyncEventRecord_Cleanup,
                                         new AsyncEventRecord{-1, 0, -1});
    request->kind = kind;
    LinkAtHead(request);
    return request->id;
}

bool Async_FinishEvent(int32_t id, int32_t map, int32_t subtype)
{
    MutexLock hold(HttpMutex());
    for (HTTP_REQ_CONTEXT* r = g_First; r; r = r->next) {
        if (r->id != id || r->state != HTTP_REQ_CONTEXT::STARTED || r->process != AsyncEventRecord_Process) continue;
        auto* event = static_cast<AsyncEventRecord*>(r->user);
        event->map = map;
        event->subtype = subtype;
        r->state = HTTP_REQ_CONTEXT::READY;
        return true;
    }
    return false;
}

void Async_QueuePendingCall(const RValue* method, const RValue* argument)
{
    PendingCall call;
    RValue_CopyConstruct(&call.method, method);
    RValue_CopyConstruct(&call.argument, argument);
    MutexLock hold(HttpMutex());
    g_PendingCalls.push_back(call);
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
        for (PendingCall& call : g_PendingCalls) {
            RValue_FreeIfOwned(&call.method);
            RValue_FreeIfOwned(&call.argument);
        }
        g_PendingCalls.clear();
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

void Async_SetDataHooks(const AsyncDataHooks& hooks)
{
    MutexLock hold(HttpMutex());
    g_DataHooks = hooks;
}

void Async_SetReaper(void (*reaper)()) { g_Reaper = reaper; }

HTTP_REQ_CONTEXT* Async_FindNearestTail(bool (*match)(const HTTP_REQ_CONTEXT*))
{
    HTTP_REQ_CONTEXT* found = nullptr;
    for (HTTP_REQ_CONTEXT* r = g_First; r; r = r->next)
        if (r->active && match(r)) found = r;
    return found;
}

void Async_Lock() { HttpMutex().Lock(); }
void Async_Unlock() { HttpMutex().Unlock(); }

int32_t Async_PeekRequestId() { return g_AsyncRequestCounter.load(); }

int32_t Async_TakeRequestId() { return g_AsyncRequestCounter.fetch_add(1); }

const void* Async_NextIdAddress()
{
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t));
    return &g_AsyncRequestCounter;
}
