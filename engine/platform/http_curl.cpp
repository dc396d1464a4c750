#include "platform/http.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <mutex>

namespace {

void HttpGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HttpRun {
    const HttpTransfer* transfer;
    std::string headers;
    bool headersSent = false;
    CURL* curl;
};

void HttpFlushHeaders(HttpRun* run)
{
    if (run->headersSent) return;
    run->headersSent = true;
    long status = 0;
    curl_easy_getinfo(run->curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(run->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (run->transfer->onHeaders)
        run->transfer->onHeaders(run->transfer->user, int32_t(status), run->headers, int64_t(length));
}

size_t HttpHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* run = static_cast<HttpRun*>(user);
    const size_t n = size * count;
    // A new status line (a redirect or a 100 answer went before): only the last response's headers count.
    if (n >= 5 && std::string(data, 5) == "HTTP/") run->headers.clear();
    run->headers.append(data, n);
    return n;
}

size_t HttpBodyPiece(char* data, size_t size, size_t count, void* user)
{
    auto* run = static_cast<HttpRun*>(user);
    HttpFlushHeaders(run);
    const size_t n = size * count;
    if (run->transfer->onData && !run->transfer->onData(run->transfer->user, reinterpret_cast<uint8_t*>(data), n))
        return 0;
    return n;
}

int HttpProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* run = static_cast<HttpRun*>(user);
    return run->transfer->cancel && run->transfer->cancel->load() ? 1 : 0;
}

const char* HttpOperationOf(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return "InternetCanonicalizeUrl";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: return "InternetConnect";
    case CURLE_WRITE_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return "InternetReadFile";
    default: return "HttpSendRequest";
    }
}

} // namespace

bool Http_Perform(const HttpTransfer& transfer, std::string* error)
{
    HttpGlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        if (error) *error = "InternetOpen: the HTTP client could not start\n";
        return false;
    }
    HttpRun run{&transfer, {}, false, curl};
    curl_slist* headers = nullptr;
    size_t start = 0;
    while (start < transfer.headerText.size()) {
        size_t end = transfer.headerText.find("\r\n", start);
        if (end == std::string::npos) end = transfer.headerText.size();
        if (end > start) headers = curl_slist_append(headers, transfer.headerText.substr(start, end - start).c_str());
        start = end + 2;
    }
    // No cache: ask every proxy on the way for a fresh answer.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(curl, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Kelvrin HTTP");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(transfer.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 32768L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HttpHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &run);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HttpBodyPiece);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &run);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, HttpProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &run);
    if (transfer.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        if (transfer.method == "POST")
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, transfer.method.c_str());
        if (transfer.sendBody || transfer.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                             transfer.body ? reinterpret_cast<const char*>(transfer.body) : "");
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.body ? transfer.bodyLength : 0));
        }
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(curl);
    HttpFlushHeaders(&run);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code == CURLE_OK) return true;
    if (error) *error = std::string(HttpOperationOf(code)) + ": " + curl_easy_strerror(code) + "\n";
    return false;
}

bool Http_IsInternetConnected()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next)
        up = a->ifa_addr && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up;
}
