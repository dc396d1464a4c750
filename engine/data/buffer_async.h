// Asynchronous buffer saves and loads: a request is queued on the async list,
// its file work is done on the main thread when the list is next walked, and
// the outcome arrives as an Other event of subtype 72 with {id, status, error}.
//
// Requests can be batched into one named group at a time; a group's files live
// in a folder of the save area named after it, and a group holds only saves or
// only loads. A buffer with a pending load cannot be deleted by scripts until
// the request completes.
#pragma once

#include <cstdint>

#include "net/network.h"

inline constexpr int32_t kSaveLoadEventSubtype = 72;

struct AsyncBufferEntry {
    AsyncBufferEntry* next = nullptr;
    int32_t buffer = -1;
    char* name = nullptr;    // owned
    uint8_t* data = nullptr; // owned; saves only: the bytes copied at request time
    int32_t size = 0;
    int32_t offset = 0;
    void* user = nullptr;
    uint8_t skip = 0;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT final : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncBufferEntry* entries, const char* groupName, bool isSave, ProcessCallback process,
                                void* platform);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncBufferEntry* entries = nullptr; // most recent request first
    char* groupName = nullptr;
    bool isSave = false;
    int32_t status = 1; // 0 once any file failed
    int32_t error = 0;
    bool fromGroup = false;
    bool groupNameEmpty = false;
    void* platform = nullptr;
};

// Queue a save of the buffer's range (copied now) or a load into the buffer.
// A null process callback gives the default completion (the event map); a
// requester's own callback gives back the in-use counts its loads raised.
// Answers the request id, or -1 when refused or when the entry joined an open group.
int32_t Buffer_SaveAsync(int32_t buffer, const char* name, int32_t offset, int32_t size,
                         HTTP_REQ_CONTEXT::ProcessCallback process, void* user, void* platform, bool grouped,
                         const char* groupName);
int32_t Buffer_LoadAsync(int32_t buffer, const char* name, int32_t bufferOffset, int32_t size,
                         HTTP_REQ_CONTEXT::ProcessCallback process, void* user, void* platform, bool grouped,
                         const char* groupName);
bool Buffer_IsGroupOpen();

// The group builtins' work: begin reports and opens; end answers the group's request id or -1.
void Buffer_AsyncGroupBegin(const char* name);
int32_t Buffer_AsyncGroupEnd();
// buffer_async_group_option: option name and its value (text or number).
int32_t Buffer_AsyncGroupOption(const char* option, const char* text, double number);
// Lowers a buffer's in-use count, logging the faults the default completion names.
void Buffer_ReleaseInUse(int32_t buffer);
// Closes any group and drops its pending entries (shut-down and tests).
void Buffer_AsyncReset();
