// The main thread's message queue, shaped like the Windows one the host expects.
#pragma once

#include <cstdint>

using HWND = void*;

inline constexpr uint32_t WM_QUIT = 0x0012;

struct MSG {
    HWND hwnd = nullptr; // null: a thread message
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// Queues a message for the main thread; any thread may post.
bool PostMessage(HWND hwnd, uint32_t message, uint64_t wParam, int64_t lParam);
// Takes the oldest queued message; false when the queue is empty.
bool PeekMessage(MSG* msg);
// Drops every queued message (end of a pass).
void Messages_Clear();

// Receives messages that carry a window; the window code installs it.
using MessageDispatcher = void (*)(const MSG& msg);
void Messages_SetDispatcher(MessageDispatcher dispatcher);
// Hands a message to the installed dispatcher; without one it is dropped.
void DispatchMessage(const MSG& msg);
