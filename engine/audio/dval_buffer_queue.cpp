// Buffer queues and their pool.
#include "audio/dval_buffer_queue.h"

#include <algorithm>

#include "audio/dval_buffer.h"
#include "audio/dval_context.h"

BufferQueue::BufferQueue(BufferQueuePool* owner) : m_owner(owner), m_memory(DVAL_Alloc(2 * kChunkBytes))
{
    uint32_t ids[2] = {0, 0};
    dvalGenBuffers(2, ids);
    CheckALError("Generating buffers", "BufferQueue", "BufferQueue", __LINE__);
    m_chunks.reserve(2);
    for (int i = 0; i < 2; ++i)
        m_chunks.emplace_back(static_cast<uint8_t*>(m_memory) + i * kChunkBytes, kChunkBytes, int32_t(ids[i]));
    for (BufferChunk& chunk : m_chunks) m_empty.push_back(&chunk);
}

BufferQueue::~BufferQueue()
{
    const uint32_t ids[2] = {uint32_t(m_chunks[0].bufferId), uint32_t(m_chunks[1].bufferId)};
    dvalDeleteBuffers(2, ids);
    CheckALError("Deleting buffers", "BufferQueue", "~BufferQueue", __LINE__);
    DVAL_Free(m_memory);
}

void BufferQueue::ClearInto(BufferChunk* chunk)
{
    chunk->Clear();
    m_empty.push_back(chunk);
}

BufferChunk* BufferQueue::TakeEmpty()
{
    DVAL_MutexLock lock(m_lock);
    if ((m_flags & (DecoderReleased | SourceReleased)) != 0 || m_empty.empty()) return nullptr;
    BufferChunk* chunk = m_empty.front();
    m_empty.pop_front();
    return chunk;
}

void BufferQueue::Submit(BufferChunk* chunk)
{
    DVAL_MutexLock lock(m_lock);
    if ((m_flags & (DecoderReleased | SourceReleased)) != 0)
        ClearInto(chunk);
    else
        m_filled.push_back(chunk);
}

void BufferQueue::Recycle(BufferChunk* chunk)
{
    DVAL_MutexLock lock(m_lock);
    ClearInto(chunk);
}

void BufferQueue::ClearEnded()
{
    DVAL_MutexLock lock(m_lock);
    m_flags &= ~StreamEnded;
}

void BufferQueue::NameBuffers(const char* name)
{
    DVAL_MutexLock lock(m_lock);
    for (BufferChunk& chunk : m_chunks) dvalBufferName(uint32_t(chunk.bufferId), name);
}

BufferChunk* BufferQueue::TakeFilled()
{
    DVAL_MutexLock lock(m_lock);
    if (m_filled.empty()) return nullptr;
    BufferChunk* chunk = m_filled.front();
    m_filled.pop_front();
    return chunk;
}

void BufferQueue::RecycleById(uint32_t bufferId)
{
    DVAL_MutexLock lock(m_lock);
    for (BufferChunk& chunk : m_chunks)
        if (uint32_t(chunk.bufferId) == bufferId) {
            ClearInto(&chunk);
            return;
        }
}

void BufferQueue::Flush()
{
    DVAL_MutexLock lock(m_lock);
    while (!m_filled.empty()) {
        BufferChunk* chunk = m_filled.front();
        m_filled.pop_front();
        ClearInto(chunk);
    }
}

void BufferQueue::Release(int32_t bits)
{
    DVAL_MutexLock lock(m_lock);
    m_flags |= bits;
    if ((m_flags & DecoderReleased) != 0 && (m_flags & SourceReleased) != 0) {
        Reset();
        if (m_owner != nullptr) m_owner->Return(this);
    }
}

int32_t BufferQueue::GetFlags()
{
    DVAL_MutexLock lock(m_lock);
    return m_flags;
}

void BufferQueue::Reset()
{
    DVAL_MutexLock lock(m_lock);
    m_empty.clear();
    m_filled.clear();
    for (BufferChunk& chunk : m_chunks) ClearInto(&chunk);
    m_flags = 0;
}

size_t BufferQueue::EmptyCount()
{
    DVAL_MutexLock lock(m_lock);
    return m_empty.size();
}

size_t BufferQueue::FilledCount()
{
    DVAL_MutexLock lock(m_lock);
    return m_filled.size();
}

BufferQueuePool::BufferQueuePool(int32_t count) { Resize(count); }

// Queues make and delete core buffers under the context lock, which comes before the pool lock:
// they are built and destroyed outside it.
BufferQueuePool::~BufferQueuePool()
{
    std::vector<std::unique_ptr<BufferQueue>> queues;
    {
        DVAL_MutexLock lock(m_lock);
        m_available.clear();
        queues.swap(m_queues);
    }
}

BufferQueue* BufferQueuePool::Acquire()
{
    {
        DVAL_MutexLock lock(m_lock);
        if (!m_available.empty()) {
            BufferQueue* queue = m_available.front();
            m_available.pop_front();
            return queue;
        }
    }
    auto queue = std::make_unique<BufferQueue>(this);
    BufferQueue* lent = queue.get();
    DVAL_MutexLock lock(m_lock);
    m_queues.push_back(std::move(queue));
    return lent;
}

void BufferQueuePool::Resize(int32_t count)
{
    const size_t wanted = size_t(std::max(count, 0));
    size_t have;
    {
        DVAL_MutexLock lock(m_lock);
        have = m_queues.size();
    }
    std::vector<std::unique_ptr<BufferQueue>> made;
    while (have + made.size() < wanted) made.push_back(std::make_unique<BufferQueue>(this));
    std::vector<std::unique_ptr<BufferQueue>> dropped; // destroyed after the lock is let go
    DVAL_MutexLock lock(m_lock);
    m_available.clear();
    for (auto& queue : made) m_queues.push_back(std::move(queue));
    while (m_queues.size() > wanted) {
        dropped.push_back(std::move(m_queues.back()));
        m_queues.pop_back();
    }
    for (auto& queue : m_queues) m_available.push_back(queue.get());
} // the lock goes before the dropped queues are destroyed

void BufferQueuePool::Return(BufferQueue* queue)
{
    DVAL_MutexLock lock(m_lock);
    m_available.push_back(queue);
}

size_t BufferQueuePool::QueueCount()
{
    DVAL_MutexLock lock(m_lock);
    return m_queues.size();
}

size_t BufferQueuePool::AvailableCount()
{
    DVAL_MutexLock lock(m_lock);
    return m_available.size();
}
