// One HTTP request run to its end on the calling thread, over libcurl: the
// steps of the runtime's request threads (connect timeout, no cache, cookies
// never stored, the status code, the raw response headers, the content length,
// the body in pieces). TLS peer and host verification stay on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct HttpTransfer {
    std::string url;
    std::string method = "GET";
    std::string headerText; // "Name: value\r\n" lines
    const uint8_t* body = nullptr;
    size_t bodyLength = 0;
    bool sendBody = false;
    int32_t connectTimeoutMs = 60000;

    // Set (by another thread) to stop the transfer early.
    const std::atomic<bool>* cancel = nullptr;

    void* user = nullptr;
    // Once, when the final response's headers are in: its status (0 when no status line came), its raw
    // header block and its content length (-1 when not given).
    void (*onHeaders)(void* user, int32_t status, const std::string& rawHeaders, int64_t contentLength) = nullptr;
    // Each piece of the body (at most 32,768 bytes); false stops the transfer.
    bool (*onData)(void* user, const uint8_t* data, size_t size) = nullptr;
};

// False on failure, with "operation: text\n" in *error ("InternetConnect", "HttpSendRequest",
// "InternetReadFile" as the step that failed).
bool Http_Perform(const HttpTransfer& transfer, std::string* error);

// Whether an interface other than the loopback one is up.
bool Http_IsInternetConnected();
