// Sockets, the async-event list and extension start and end as the frame and
// the game flow drive them.
//
// The async list holds request records. Every record takes the next id (one
// counter for all producers) and owns a header map from construction to
// deletion. Posted events link at the tail, requests, dialogs and buffer groups
// at the head. Each walk of the list (once a frame, on the main thread, under
// "HttpMutex") runs the queued pending calls, then a record's work hook, raises
// the progress event of a receiving record and delivers a ready one; after a
// delivery the walk starts again at the head, so an event posted by a handler
// arrives in the same walk. Records may be made from any thread; a producer
// builds its map before it posts (lock order "HttpMutex", then "DsMutex").
#pragma once

#include <cstdint>

// The ds_map index of the async event being delivered, -1 outside one.
extern int32_t AsyncLoadMap;

// One record of the async list. Requests of other areas derive from it.
struct HTTP_REQ_CONTEXT {
    enum State : int32_t {
        STARTED = 1,
        IN_PROGRESS = 3, // receiving: headers arrived, the body is being read
        SENT = 5,
        SENT_POST = 6,
        READY = 7,
        PARKED_POST = 8,
        PARKED_GET = 9,
        PARKED_REQUEST = 10
    };
    // Fills *map with the event's ds_map (or -1) and answers the event subtype.
    using ProcessCallback = int32_t (*)(HTTP_REQ_CONTEXT* request, int32_t* map);
    using CleanupCallback = void (*)(HTTP_REQ_CONTEXT* request);
    using WorkHook = void (*)(HTTP_REQ_CONTEXT* request);

    // Takes the next request id and makes the header map; a receive size above 0
    // makes a receive block of that size, filled with 0xFF. Async_AddRequest (or
    // Async_AddRequestAtHead) links the finished record into the list.
    HTTP_REQ_CONTEXT(const char* url, int32_t receiveSize, ProcessCallback process, CleanupCallback cleanup,
                     void* user);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    int32_t state = STARTED;
    bool active = true;
    int32_t id = -1;
    int32_t httpStatus = 200;
    int32_t success = 0;
    uint8_t* receiveBuffer = nullptr;
    int32_t receiveSize = 0;
    int32_t bytesReceived = 0;
    int32_t contentLength = -1;
    int32_t responseHeaders = -1; // the header map, destroyed with the record
    int32_t kind = 0;             // 1 for a dialog
    char* url = nullptr;          // owned copy, null for none
    ProcessCallback process = nullptr;
    CleanupCallback cleanup = nullptr;
    WorkHook work = nullptr;
    void* user = nullptr;
    HTTP_REQ_CONTEXT* next = nullptr;
};

// Links a made record at the tail of the async list (at the head when the list is
// empty); the list owns it from then on.
void Async_AddRequest(HTTP_REQ_CONTEXT* request);
// Links a made record at the head (requests, dialogs, buffer groups: newest first).
void Async_AddRequestAtHead(HTTP_REQ_CONTEXT* request);
// Unlinks the request from the async list and deletes it; nothing when it is not there.
void HTTP_DiscardRequest(HTTP_REQ_CONTEXT* request);

// Once a frame after Begin Step: connects, handshakes and receives of every
// socket of the table, each packet posted as a networking async event; then
// the reliable-UDP acknowledgements and resends that are due.
void Network_Poll();
// The update's async stage: reaps finished request threads, runs the pending
// calls, then walks the list (see above), each delivery with async_load set to
// its map, which is destroyed after the event.
void Async_DispatchEvents();
// Posts a ready async event of the subtype carrying the ds_map (and a buffer that
// is freed after the event). From here on both belong to the list.
HTTP_REQ_CONTEXT* Async_PostMapEvent(int32_t map, int32_t subtype);
void Async_PostMapBufferEvent(int32_t map, int32_t buffer, int32_t subtype);
// A record, linked at the head, whose event is given later with Async_FinishEvent
// (asynchronous dialogs); answers its id.
int32_t Async_OpenEvent(int32_t kind);
// Makes the open record of the id ready with the map and subtype; false (nothing
// taken) when no open record has that id.
bool Async_FinishEvent(int32_t id, int32_t map, int32_t subtype);
// Queues a call of a method value with one argument, run with the global object
// as self and other at the start of the next async stage.
struct RValue;
void Async_QueuePendingCall(const RValue* method, const RValue* argument);
// The number of records waiting in the async list.
int32_t Async_PendingCount();
// Deletes every record without delivering it (shut-down), running cleanups.
void Async_DiscardAll();
// What delivery calls in the areas above: the performer raises the async event of a
// subtype (60 or more) on the instances, the destroyer frees a delivered map. Either
// may be null (the step is then left out).
using AsyncEventPerformer = void (*)(int32_t subtype);
using AsyncMapDestroyer = void (*)(int32_t map);
void Async_SetDeliveryHooks(AsyncEventPerformer perform, AsyncMapDestroyer destroyMap);
// What records need of the data area: a new empty map for each record's headers
// (and its quiet release), the progress map of a receiving record {"id",
// "status" 1, "url", "contentLength", "sizeDownloaded"}, and freeing a posted
// buffer. Null members leave the step out.
struct AsyncDataHooks {
    int32_t (*createHeaderMap)() = nullptr;
    void (*destroyHeaderMap)(int32_t map) = nullptr;
    int32_t (*progressMap)(const HTTP_REQ_CONTEXT* request) = nullptr;
    void (*freeBuffer)(int32_t buffer) = nullptr;
};
void Async_SetDataHooks(const AsyncDataHooks& hooks);
// Run first in every async stage, before the lock is taken (the HTTP reaper).
void Async_SetReaper(void (*reaper)());
// The active record nearest the tail that matches; the caller holds the lock.
HTTP_REQ_CONTEXT* Async_FindNearestTail(bool (*match)(const HTTP_REQ_CONTEXT*));
// The lock of the list, for producers that set a record's state.
void Async_Lock();
void Async_Unlock();
// At shut-down: frees every socket of the table.
void Network_FreeAllSockets();

// The id the next asynchronous request will get; reading it consumes nothing.
int32_t Async_PeekRequestId();
// The address of the next-id counter (an i32), for native extensions.
const void* Async_NextIdAddress();
// Gives the next asynchronous request its id.
int32_t Async_TakeRequestId();
