// HTTP requests: one thread per request, at most 8 at once; the ninth and later
// wait parked and start, oldest first, when the reaper frees a thread. A thread
// never makes its record ready: the reaper does, in the async stage, once the
// thread has ended. Results are delivered as HTTP events (subtype 62).
#pragma once

#include <cstdint>

#include "net/network.h"

// The entry points of the builtins, the runner interface and sprite downloads.
// Each answers the request's id, or -1 when nothing was started.
int32_t HTTP_Get(const char* url, HTTP_REQ_CONTEXT::ProcessCallback process, HTTP_REQ_CONTEXT::CleanupCallback cleanup,
                 void* user, int32_t connectTimeout);
int32_t HTTP_Post(const char* url, const char* body, HTTP_REQ_CONTEXT::ProcessCallback process,
                  HTTP_REQ_CONTEXT::CleanupCallback cleanup, void* user, int32_t connectTimeout);
// A body length of -1 takes the text's length; null sends no body.
int32_t HTTP_Request(const char* url, const char* method, const char* headerText, const void* body,
                     HTTP_REQ_CONTEXT::ProcessCallback process, HTTP_REQ_CONTEXT::CleanupCallback cleanup, void* user,
                     int32_t connectTimeout, int32_t bodyLength, bool noCookies);

// Makes the records of ended threads ready and starts parked requests on the freed threads.
void HTTP_ReapFinishedThreads();
// Running request threads.
int32_t HTTP_RunningCount();
// Waits for every running thread to end; parked requests stay parked. With cancel (shut-down)
// the transfers are stopped and the thread table is emptied, the records left to the list.
void HTTP_JoinAll(bool cancel);

// The connect timeout of new requests (milliseconds, 1..600000, 60000 at start).
int32_t HTTP_GetConnectTimeout();
void HTTP_SetConnectTimeout(int32_t milliseconds);

// Whether an interface other than the loopback one is up.
bool OS_IsInternetConnected();

// The http_* builtins.
void Http_AddFunctions();
