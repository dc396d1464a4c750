// Message queue over a locked deque.
#include "platform/messages.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace {
std::mutex s_lock;
std::deque<MSG> s_queue;
std::atomic<MessageDispatcher> s_dispatcher{nullptr};
} // namespace

bool PostMessage(HWND hwnd, uint32_t message, uint64_t wParam, int64_t lParam)
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_queue.push_back(MSG{hwnd, message, wParam, lParam});
    return true;
}

bool PeekMessage(MSG* msg)
{
    std::lock_guard<std::mutex> hold(s_lock);
    if (s_queue.empty()) return false;
    *msg = s_queue.front();
    s_queue.pop_front();
    return true;
}

void Messages_Clear()
{
    std::lock_guard<std::mutex> hold(s_lock);
    s_queue.clear();
}

void Messages_SetDispatcher(MessageDispatcher dispatcher) { s_dispatcher.store(dispatcher, std::memory_order_release); }

void DispatchMessage(const MSG& msg)
{
    if (MessageDispatcher dispatcher = s_dispatcher.load(std::memory_order_acquire)) dispatcher(msg);
}
