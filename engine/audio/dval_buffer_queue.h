// Two-chunk queues that carry decoded audio from a decoder to the streaming source playing it,
// lent out by a pool. The queue lock guards the FIFOs, the chunks' membership and the flags; it
// is taken inside the context lock and before the pool lock. Nothing is allocated after
// construction. Once both sides have let go, the queue is reset and goes back to its pool once.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "audio/dval_buffer_chunk.h"
#include "audio/dval_platform.h"

class BufferQueuePool;

enum BufferQueueFlags : int32_t {
    StreamEnded = 1,
    DecoderReleased = 2,
    SourceReleased = 4,
};

class BufferQueue {
public:
    static constexpr uint64_t kChunkBytes = 16384;

    explicit BufferQueue(BufferQueuePool* owner);
    ~BufferQueue();
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;

    // Decoder side.
    BufferChunk* TakeEmpty();
    void Submit(BufferChunk* chunk);
    void Recycle(BufferChunk* chunk);
    void ClearEnded();
    void NameBuffers(const char* name);
    // Source side.
    BufferChunk* TakeFilled();
    void RecycleById(uint32_t bufferId);
    void Flush();
    // Both sides.
    void Release(int32_t bits);
    int32_t GetFlags();
    void Reset();

    // Counts for tests and the debug display, read under the lock.
    size_t EmptyCount();
    size_t FilledCount();
    BufferChunk* Chunk(size_t index) { return &m_chunks[index]; }

private:
    void ClearInto(BufferChunk* chunk); // under the lock

    BufferQueuePool* m_owner;
    void* m_memory;
    std::deque<BufferChunk*> m_empty;
    std::deque<BufferChunk*> m_filled;
    std::vector<BufferChunk> m_chunks;
    DVAL_Mutex m_lock;
    int32_t m_flags = 0;
};

class BufferQueuePool {
public:
    static constexpr int32_t kInitialQueues = 64;

    explicit BufferQueuePool(int32_t count = kInitialQueues);
    ~BufferQueuePool();
    BufferQueuePool(const BufferQueuePool&) = delete;
    BufferQueuePool& operator=(const BufferQueuePool&) = delete;

    // The oldest available queue, or a new one added to the pool; never null.
    BufferQueue* Acquire();
    void Resize(int32_t count);
    // Called by a queue that both sides have released.
    void Return(BufferQueue* queue);

    size_t QueueCount();
    size_t AvailableCount();

private:
    std::deque<BufferQueue*> m_available;
    std::vector<std::unique_ptr<BufferQueue>> m_queues;
    DVAL_Mutex m_lock;
};
