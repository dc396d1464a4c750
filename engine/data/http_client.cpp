#include "data/http_client.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_async.h"
#include "data/buffer_table.h"
#include "data/ds_list_map_builtins.h"
#include "data/http_results.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "platform/http.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/runner_state.h"
#include "script/string.h"
#include "script/value.h"

namespace {

constexpr int32_t kReceiveStart = 0x20000;
constexpr size_t kMaxThreads = 8;

enum class HttpKind { Get, Post, Request };

struct HttpRecord final : HTTP_REQ_CONTEXT {
    HttpRecord(const char* url, ProcessCallback process, CleanupCallback cleanup, void* user)
        : HTTP_REQ_CONTEXT(url, kReceiveStart, process, cleanup, user)
    {}
    ~HttpRecord() override
    {
        if (thread.joinable()) thread.join();
    }
    HttpKind kind = HttpKind::Get;
    std::string method;
    std::string headerText;
    bool noCookies = false;
    int32_t bodyLength = 0;
    int32_t connectTimeout = 60000;
    std::string errorText; // set by the thread on failure, read after it ended
    bool headersSeen = false;
    std::atomic<bool> ended{false};
    std::thread thread;
};

std::vector<HttpRecord*> g_HttpThreads; // under the async lock
std::atomic<int32_t> g_ConnectTimeout{60000};
std::atomic<bool> g_HttpUsed{false};
std::atomic<bool> g_HttpCancel{false};

// Receive-buffer growth; the caller holds the async lock.
void GrowTo(HttpRecord* r, int64_t size)
{
    if (size <= r->receiveSize || size > INT32_MAX) return;
    auto* grown = static_cast<uint8_t*>(std::realloc(r->receiveBuffer, size_t(size)));
    if (!grown) return;
    r->receiveBuffer = grown;
    r->receiveSize = int32_t(size);
}

void HttpOnHeaders(void* user, int32_t status, const std::string& raw, int64_t contentLength)
{
    auto* r = static_cast<HttpRecord*>(user);
    int32_t headerMap = -1;
    {
        Async_Lock();
        r->httpStatus = status; // 0 when no status line arrived
        r->headersSeen = true;
        headerMap = r->responseHeaders;
        Async_Unlock();
    }
    // Each line "Name: value"; the status line and lines without ": " are skipped; the first value of a name stays.
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find_first_of("\r\n", start);
        if (end == std::string::npos) end = raw.size();
        const std::string line = raw.substr(start, end - start);
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && headerMap >= 0)
            DsMapAddString(headerMap, line.substr(0, colon).c_str(), line.substr(colon + 2).c_str());
        start = end + 1;
    }
    Async_Lock();
    r->state = HTTP_REQ_CONTEXT::IN_PROGRESS;
    if (contentLength >= 0) {
        r->contentLength = int32_t(contentLength > INT32_MAX ? INT32_MAX : contentLength);
        if (r->receiveSize < contentLength) GrowTo(r, contentLength + 1);
    }
    Async_Unlock();
}

bool HttpOnData(void* user, const uint8_t* data, size_t size)
{
    auto* r = static_cast<HttpRecord*>(user);
    Async_Lock();
    while (int64_t(r->receiveSize) - r->bytesReceived < int64_t(size)) {
        const int32_t before = r->receiveSize;
        GrowTo(r, int64_t(r->receiveSize) * 3 / 2 + (r->receiveSize < 2 ? 2 : 0));
        if (r->receiveSize == before) {
            Async_Unlock();
            return false;
        }
    }
    std::memcpy(r->receiveBuffer + r->bytesReceived, data, size);
    r->bytesReceived += int32_t(size);
    Async_Unlock();
    return true;
}

void HttpThreadMain(HttpRecord* r)
{
    HttpTransfer t;
    std::vector<uint8_t> body;
    Async_Lock();
    t.url = r->url ? r->url : "";
    t.connectTimeoutMs = r->connectTimeout;
    if (r->kind != HttpKind::Get && r->bodyLength > 0) body.assign(r->receiveBuffer, r->receiveBuffer + r->bodyLength);
    switch (r->kind) {
    case HttpKind::Get:
        t.method = "GET";
        r->state = HTTP_REQ_CONTEXT::SENT;
        break;
    case HttpKind::Post:
        t.method = "POST";
        t.headerText = "Content-Type: application/x-www-form-urlencoded\r\n";
        t.sendBody = true;
        r->state = HTTP_REQ_CONTEXT::SENT;
        break;
    case HttpKind::Request:
        t.method = r->method;
        t.headerText = r->headerText;
        t.sendBody = r->bodyLength > 0;
        if (r->method == "POST")
            r->state = HTTP_REQ_CONTEXT::SENT_POST;
        else if (r->method == "GET")
            r->state = HTTP_REQ_CONTEXT::SENT;
        break;
    }
    Async_Unlock();
    t.body = body.data();
    t.bodyLength = body.size();
    t.user = r;
    t.cancel = &g_HttpCancel;
    t.onHeaders = HttpOnHeaders;
    t.onData = HttpOnData;
    std::string error;
    const bool ok = Http_Perform(t, &error);
    Async_Lock();
    if (ok) {
        r->success = 1;
    } else {
        r->errorText = error;
        if (!r->headersSeen) r->httpStatus = 0; // no answer at all: no status code either
    }
    Async_Unlock();
    r->ended.store(true, std::memory_order_release);
}

// Starts the record's thread; false (nothing started) when 8 run. The caller holds the async lock.
bool StartThread(HttpRecord* r)
{
    if (g_HttpThreads.size() >= kMaxThreads) return false;
    try {
        r->thread = std::thread(HttpThreadMain, r);
    } catch (const std::system_error& e) {
        // No thread: the request is answered at once as a failure (status -1, http_status 0).
        g_MainConsole->Output("Create Http Thread: %s\n", e.what());
        r->errorText = std::string("Create Http Thread: ") + e.what() + "\n";
        r->httpStatus = 0;
        r->state = HTTP_REQ_CONTEXT::READY;
        return true;
    }
    g_HttpThreads.push_back(r);
    return true;
}

int32_t Launch(HttpRecord* r, int32_t parkedState)
{
    const int32_t id = r->id;
    Async_Lock();
    Async_AddRequestAtHead(r);
    if (!StartThread(r)) r->state = parkedState;
    Async_Unlock();
    return id;
}

// Copies a body into the receive buffer (growing it) and records its length.
void TakeBody(HttpRecord* r, const void* body, int32_t length)
{
    if (!body || length <= 0) return;
    if (length > r->receiveSize) GrowTo(r, length);
    if (length > r->receiveSize) return;
    std::memcpy(r->receiveBuffer, body, size_t(length));
    r->bodyLength = length;
}

bool IsParked(const HTTP_REQ_CONTEXT* r)
{
    return r->state == HTTP_REQ_CONTEXT::PARKED_POST || r->state == HTTP_REQ_CONTEXT::PARKED_GET ||
           r->state == HTTP_REQ_CONTEXT::PARKED_REQUEST;
}

bool HttpUrlAccepted(const char* url)
{
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

} // namespace

int32_t HTTP_Get(const char* url, HTTP_REQ_CONTEXT::ProcessCallback process, HTTP_REQ_CONTEXT::CleanupCallback cleanup,
                 void* user, int32_t connectTimeout)
{
    auto* r = new HttpRecord(url, process, cleanup, user);
    r->kind = HttpKind::Get;
    r->connectTimeout = connectTimeout;
    return Launch(r, HTTP_REQ_CONTEXT::PARKED_GET);
}

int32_t HTTP_Post(const char* url, const char* body, HTTP_REQ_CONTEXT::ProcessCallback process,
                  HTTP_REQ_CONTEXT::CleanupCallback cleanup, void* user, int32_t connectTimeout)
{
    auto* r = new HttpRecord(url, process, cleanup, user);
    r->kind = HttpKind::Post;
    r->connectTimeout = connectTimeout;
    TakeBody(r, body, body ? int32_t(std::strlen(body)) : 0);
    return Launch(r, HTTP_REQ_CONTEXT::PARKED_POST);
}

int32_t HTTP_Request(const char* url, const char* method, const char* headerText, const void* body,
                     HTTP_REQ_CONTEXT::ProcessCallback process, HTTP_REQ_CONTEXT::CleanupCallback cleanup, void* user,
                     int32_t connectTimeout, int32_t bodyLength, bool noCookies)
{
    auto* r = new HttpRecord(url, process, cleanup, user);
    r->kind = HttpKind::Request;
    r->method = method ? method : "GET";
    r->headerText = headerText ? headerText : "";
    r->noCookies = noCookies;
    r->connectTimeout = connectTimeout;
    if (body) TakeBody(r, body, bodyLength < 0 ? int32_t(std::strlen(static_cast<const char*>(body))) : bodyLength);
    return Launch(r, HTTP_REQ_CONTEXT::PARKED_REQUEST);
}

void HTTP_ReapFinishedThreads()
{
    Async_Lock();
    for (size_t i = 0; i < g_HttpThreads.size();) {
        HttpRecord* r = g_HttpThreads[i];
        if (!r->ended.load(std::memory_order_acquire)) {
            ++i;
            continue;
        }
        r->thread.join();
        if (!r->errorText.empty() && g_HttpUsed.load()) g_MainConsole->Output("HttpError:%s\n", r->errorText.c_str());
        r->state = HTTP_REQ_CONTEXT::READY;
        const bool wasFull = g_HttpThreads.size() == kMaxThreads;
        g_HttpThreads[i] = g_HttpThreads.back();
        g_HttpThreads.pop_back();
        if (wasFull) {
            if (auto* parked = static_cast<HttpRecord*>(Async_FindNearestTail(IsParked))) {
                parked->state = HTTP_REQ_CONTEXT::STARTED;
                StartThread(parked);
            }
        }
    }
    Async_Unlock();
}

int32_t HTTP_RunningCount()
{
    Async_Lock();
    const auto count = int32_t(g_HttpThreads.size());
    Async_Unlock();
    return count;
}

void HTTP_JoinAll(bool cancel)
{
    g_HttpCancel = cancel;
    for (;;) {
        bool running = false;
        Async_Lock();
        for (HttpRecord* r : g_HttpThreads) running |= !r->ended.load(std::memory_order_acquire);
        Async_Unlock();
        if (!running) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (cancel) {
        // Shut-down: the records are about to go with the list; the table forgets them.
        Async_Lock();
        for (HttpRecord* r : g_HttpThreads) r->thread.join();
        g_HttpThreads.clear();
        Async_Unlock();
    }
    g_HttpCancel = false;
}

int32_t HTTP_GetConnectTimeout() { return g_ConnectTimeout.load(); }

bool OS_IsInternetConnected() { return Http_IsInternetConnected(); }

void HTTP_SetConnectTimeout(int32_t milliseconds)
{
    g_ConnectTimeout.store(milliseconds < 1 ? 1 : milliseconds > 600000 ? 600000 : milliseconds);
}

// ---- builtins ----

namespace {

void HttpLiveWallpaper(const char* name)
{
    if (g_RunnerOptions.wallpaper)
        Error_Report(("Error :: " + std::string(name) + " invalid in a Live Wallpaper\n").c_str(), false, true);
}

void F_HttpGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    HttpLiveWallpaper("http_get");
    g_HttpUsed = true;
    const char* url = Arg_GetString(args, 0);
    Result_SetNumber(result, HttpUrlAccepted(url)
                                 ? HTTP_Get(url, HTTP_ProcessTextResult, nullptr, nullptr, HTTP_GetConnectTimeout())
                                 : -1);
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    HttpLiveWallpaper("http_get_file");
    g_HttpUsed = true;
    const char* url = Arg_GetString(args, 0);
    const char* file = Arg_GetString(args, 1);
    if (!HttpUrlAccepted(url) || !file) {
        Result_SetNumber(result, -1);
        return;
    }
    char path[1024];
    if (LoadSave_ResolveWritePath(path, sizeof path, file) == 0) File_CreateDirectoriesFor(path);
    Result_SetNumber(result, HTTP_Get(url, HTTP_ProcessFileResult, nullptr, strdup(file), HTTP_GetConnectTimeout()));
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    HttpLiveWallpaper("http_post_string");
    g_HttpUsed = true;
    const char* url = Arg_GetString(args, 0);
    const char* body = Arg_GetString(args, 1);
    Result_SetNumber(result, HttpUrlAccepted(url) ? HTTP_Post(url, body ? body : "", HTTP_ProcessTextResult, nullptr,
                                                              nullptr, HTTP_GetConnectTimeout())
                                                  : -1);
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    HttpLiveWallpaper("http_request");
    g_HttpUsed = true;
    const char* url = Arg_GetString(args, 0);
    const char* method = Arg_GetString(args, 1);
    const int32_t headerMap = Arg_GetInt32(args, 2);
    const char* text = args[3].Kind() == VALUE_STRING ? RValue_StringText(&args[3]) : nullptr;
    int32_t buffer = -1;
    int32_t bodyLength = -1;
    IBuffer* target = nullptr;
    if (!text) {
        buffer = Arg_GetRefChecked(args, 3, REFTYPE_BUFFER, nullptr, true, true);
        target = Buffer_Get(buffer);
        if (target && target->usedSize != 0) bodyLength = target->usedSize;
    }
    bool cookie = false;
    char* headers = HTTP_BuildHeaderText(headerMap, &bodyLength, &cookie);
    int32_t id = -1;
    if (HttpUrlAccepted(url)) {
        const int32_t timeout = HTTP_GetConnectTimeout();
        if (text) {
            id =
                HTTP_Request(url, method, headers, text, HTTP_ProcessTextResult, nullptr, nullptr, timeout, -1, cookie);
        } else if (!target) {
            id = HTTP_Request(url, method, headers, nullptr, HTTP_ProcessTextResult, nullptr, nullptr, timeout, -1,
                              cookie);
        } else if (target->usedSize != 0) {
            id = HTTP_Request(url, method, headers, target->data, HTTP_ProcessTextResult, nullptr, nullptr, timeout,
                              bodyLength < 0 ? 0 : bodyLength, cookie);
        } else {
            // An empty buffer is the target of the response; it stays in use until the event.
            ++target->inUseCount;
            id = HTTP_Request(url, method, headers, nullptr, HTTP_ProcessBufferResult, nullptr,
                              reinterpret_cast<void*>(intptr_t(buffer)), timeout, -1, cookie);
        }
    }
    std::free(headers);
    Result_SetNumber(result, id);
}

void F_HttpGetConnectTimeout(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitInt32(&result, HTTP_GetConnectTimeout());
}

void F_HttpSetConnectTimeout(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    HTTP_SetConnectTimeout(Arg_GetInt32(args, 0));
}

void F_HttpGetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitStringCopy(&result, "");
}

void F_HttpSetRequestCrossorigin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

} // namespace

void Http_AddFunctions()
{
    Async_SetReaper(HTTP_ReapFinishedThreads);
    Function_Add("http_get", F_HttpGet, 1, false);
    Function_Add("http_get_file", F_HttpGetFile, 2, false);
    Function_Add("http_post_string", F_HttpPostString, 2, false);
    Function_Add("http_request", F_HttpRequest, 4, false);
    Function_Add("http_get_connect_timeout", F_HttpGetConnectTimeout, 0, false);
    Function_Add("http_set_connect_timeout", F_HttpSetConnectTimeout, 1, false);
    Function_Add("http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0, false);
    Function_Add("http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1, false);
}
