// Sockets, the async-event list and extension start and end as the frame and
// the game flow drive them.
//
// The async list holds request records in the order they were made. Each walk
// of the list (once a frame, on the main thread, under "HttpMutex") runs a
// record's work hook and then delivers the record when it is ready, in the
// same walk. Records made during a walk wait for the next one. Records may be
// made from any thread.
#pragma once

#include <cstdint>

// The ds_map index of the async event being delivered, -1 outside one.
extern int32_t AsyncLoadMap;

// One record of the async list. Requests of other areas derive from it.
struct HTTP_REQ_CONTEXT {
    enum State : int32_t { STARTED = 1, IN_PROGRESS = 3, READY = 7 };
    // Fills *map with the event's ds_map (or -1) and answers the event subtype.
    using ProcessCallback = int32_t (*)(HTTP_REQ_CONTEXT* request, int32_t* map);
    using CleanupCallback = void (*)(HTTP_REQ_CONTEXT* request);
    using WorkHook = void (*)(HTTP_REQ_CONTEXT* request);

    // Takes the next request id; a receive size above 0 makes a receive block
    // of that size. Async_AddRequest links the finished record into the list.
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
    int32_t responseHeaders = -1; // ds_map index, destroyed with the record
    char* url = nullptr;          // owned copy, null for none
    ProcessCallback process = nullptr;
    CleanupCallback cleanup = nullptr;
    WorkHook work = nullptr;
    void* user = nullptr;
    HTTP_REQ_CONTEXT* next = nullptr;

protected:
    // A ready record that takes no request id (events posted with a map).
    struct Posted {};
    HTTP_REQ_CONTEXT(Posted, ProcessCallback process);
};

// Links a made record at the tail of the async list; the list owns it from then on.
void Async_AddRequest(HTTP_REQ_CONTEXT* request);
// Unlinks the request from the async list and deletes it; nothing when it is not there.
void HTTP_DiscardRequest(HTTP_REQ_CONTEXT* request);

// Once a frame after Begin Step: connects, handshakes and receives of every
// socket of the table, each packet posted as a networking async event.
void Network_Poll();
// The update's async stage: runs each record's work hook, then delivers every
// ready record in the order made, each with async_load set to its map, which
// is destroyed after the event.
void Async_DispatchEvents();
// Queues an async event of the subtype carrying the ds_map for the next async stage.
void Async_PostMapEvent(int32_t map, int32_t subtype);
// The same with a buffer that belongs to the event: freed after it, also when
// no instance handles the subtype.
void Async_PostMapBufferEvent(int32_t map, int32_t buffer, int32_t subtype);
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
// At shut-down: frees every socket of the table.
void Network_FreeAllSockets();
// Runs every extension's initialisation function; false when one is missing.
bool Extension_Initialize();
// The same for the finalisation functions.
bool Extension_Finalize();

// The id the next asynchronous request will get; reading it consumes nothing.
int32_t Async_PeekRequestId();
// Gives the next asynchronous request its id.
int32_t Async_TakeRequestId();
