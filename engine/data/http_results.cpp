#include "data/http_results.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/buffer.h"
#include "data/buffer_async.h"
#include "data/buffer_table.h"
#include "data/ds_handles.h"
#include "data/ds_map.h"
#include "data/sandbox.h"
#include "platform/console.h"
#include "platform/threads.h"
#include "script/string.h"
#include "script/value_text.h"

namespace {

bool HeaderSafe(const std::string& key, const std::string& value)
{
    return key.find_first_of("\r\n:") == std::string::npos && value.find_first_of("\r\n") == std::string::npos;
}

} // namespace

char* HTTP_BuildHeaderText(int32_t headerMap, int32_t* contentLength, bool* hasCookie)
{
    DsMutexLock hold;
    const CDS_Map* map = DS_GetMap(headerMap);
    std::string text;
    if (map) {
        map->ForEach([&](const RValue* key, const RValue* value) {
            if (key->Kind() != VALUE_STRING) return;
            const char* name = RValue_StringText(key);
            if (!name) return;
            if (strcasecmp(name, "Content-Length") == 0) {
                const int32_t n = int32_t(std::strtol(RValue_ToText(value).c_str(), nullptr, 10));
                if (contentLength && (*contentLength < 0 || n < *contentLength)) *contentLength = n;
            } else if (strcasecmp(name, "Cookie") == 0 && hasCookie) {
                *hasCookie = true;
            }
        });
        map->ForEach([&](const RValue* key, const RValue* value) {
            const std::string name = RValue_ToText(key);
            const bool exactLength = key->Kind() == VALUE_STRING && name == "Content-Length";
            const std::string shown =
                exactLength && contentLength ? std::to_string(*contentLength) : RValue_ToText(value);
            if (!HeaderSafe(name, shown)) {
                g_MainConsole->Output("HTTP header refused: CR, LF or ':' in key or value\n");
                return;
            }
            text += name + ": " + shown + "\r\n";
        });
    }
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

int32_t HTTP_ProcessBufferResult(HTTP_REQ_CONTEXT* request, int32_t* map)
{
    const auto buffer = int32_t(reinterpret_cast<intptr_t>(request->user));
    int32_t cursor = 0;
    {
        MutexLock hold(Buffer_AllocLock());
        if (IBuffer* b = Buffer_Get(buffer)) {
            const int32_t end = Buffer_CopyMemory(b, request->receiveBuffer, request->bytesReceived, 0,
                                                  request->bytesReceived, b->cursor, true, false, false);
            cursor = end < 0 ? 0 : end;
            b->cursor = cursor;
        }
    }
    *map = CreateDsMap(8, "id", double(request->id), nullptr, "url", 0.0, request->url ? request->url : "", "result",
                       double(cursor), nullptr, "http_status", double(request->httpStatus), nullptr, "response_headers",
                       double(request->responseHeaders), nullptr, "contentLength", double(request->bytesReceived),
                       nullptr, "sizeDownloaded", double(request->bytesReceived), nullptr, "status",
                       request->success ? 0.0 : -1.0, nullptr);
    Buffer_ReleaseInUse(buffer);
    return kHttpEventSubtype;
}

int32_t HTTP_ProcessFileResult(HTTP_REQ_CONTEXT* request, int32_t* map)
{
    char* name = static_cast<char*>(request->user);
    request->user = nullptr;
    const bool written = name && LoadSave_WriteSaveFile(name, request->receiveBuffer, request->bytesReceived);
    *map = CreateDsMap(6, "id", double(request->id), nullptr, "url", 0.0, request->url ? request->url : "", "result",
                       0.0, name ? name : "", "http_status", double(request->httpStatus), nullptr, "response_headers",
                       double(request->responseHeaders), nullptr, "status", written ? 0.0 : -1.0, nullptr);
    std::free(name);
    return kHttpEventSubtype;
}

int32_t HTTP_ProcessTextResult(HTTP_REQ_CONTEXT* request, int32_t* map)
{
    std::string text(reinterpret_cast<const char*>(request->receiveBuffer ? request->receiveBuffer
                                                                          : reinterpret_cast<const uint8_t*>("")),
                     request->receiveBuffer ? size_t(request->bytesReceived) : 0);
    text = text.c_str(); // up to a zero byte, as a terminated text
    *map = CreateDsMap(6, "id", double(request->id), nullptr, "url", 0.0, request->url ? request->url : "", "result",
                       0.0, text.c_str(), "http_status", double(request->httpStatus), nullptr, "response_headers",
                       double(request->responseHeaders), nullptr, "status", request->success ? 0.0 : -1.0, nullptr);
    return kHttpEventSubtype;
}
