// What the HTTP requests share with the data layer: the text form of a
// request's header map and the completions that turn a finished request into
// the map of the HTTP event (subtype 62).
//
// Header keys and values travel into the request line by line, so a key or
// value holding a carriage return or line feed, or a key holding ':', is
// refused: it is left out of the text and logged.
#pragma once

#include <cstdint>

#include "net/network.h"

inline constexpr int32_t kHttpEventSubtype = 62;

// The header map's entries as "key: value\r\n" lines, in the map's order; a
// map index naming no map gives the empty text. The holder, when given, ends
// as the smallest of its value (when not negative) and every "Content-Length"
// entry (any case); *hasCookie is set for a "Cookie" entry. Free with std::free.
char* HTTP_BuildHeaderText(int32_t headerMap, int32_t* contentLength, bool* hasCookie);

// Completions; the request's user record is the target buffer index, the
// target file name (an owned std::malloc copy) or nothing.
int32_t HTTP_ProcessBufferResult(HTTP_REQ_CONTEXT* request, int32_t* map);
int32_t HTTP_ProcessFileResult(HTTP_REQ_CONTEXT* request, int32_t* map);
int32_t HTTP_ProcessTextResult(HTTP_REQ_CONTEXT* request, int32_t* map);
