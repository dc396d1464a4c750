// Streams decoded while they play: one task per playing instance, four worker threads that each
// run a pass every 16 ms, and messages from the main thread addressed by sound instance id.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "audio/dval_buffer_queue.h"
#include "audio/dval_platform.h"
#include "audio/dval_stream.h"

struct DecoderMessage {
    enum Type : int32_t { LoopState = 0, LoopStart = 1, LoopEnd = 2, Seek = 3, Stop = 4 };
    int32_t type = Stop;
    uint8_t payload[8] = {};

    static DecoderMessage Flag(int32_t type, bool on);
    static DecoderMessage Seconds(int32_t type, double seconds);
    double AsSeconds() const;
};

enum DecodingTaskState : int32_t { TaskNew = 0, TaskOpening = 1, TaskRunning = 2, TaskFinished = 3, TaskFailed = 4 };

class DecodingTask {
public:
    // The task owns the stream; the queue stays its pool's.
    DecodingTask(std::unique_ptr<CompressedAudioStream> stream, BufferQueue* queue, int32_t id);
    // Closes a stream still open so that its file and decoder go with it.
    ~DecodingTask();
    DecodingTask(const DecodingTask&) = delete;
    DecodingTask& operator=(const DecodingTask&) = delete;

    // Loop state, start and end, then the start seek: a start offset of -1 takes the asset's
    // start position when positive, a positive offset seeks there, anything else seeks nowhere.
    void QueueStartMessages(bool looping, double loopStart, double loopEnd, double startOffset, float assetStart);
    void Start();
    void PollOpen();
    void Step();

    CompressedAudioStream* stream() const { return m_stream.get(); }
    BufferQueue* queue() const { return m_queue; }
    std::deque<DecoderMessage> messages;
    int32_t state = TaskNew;
    int32_t id;

private:
    void Apply(const DecoderMessage& message);
    std::unique_ptr<CompressedAudioStream> m_stream;
    BufferQueue* m_queue;
};

class DecoderPool;

class DecoderWorker {
public:
    explicit DecoderWorker(DecoderPool* pool);
    // Joins the thread, then destroys every task it still holds.
    ~DecoderWorker();
    DecoderWorker(const DecoderWorker&) = delete;
    DecoderWorker& operator=(const DecoderWorker&) = delete;

    static uint32_t Run(void* argument);
    void Pass();
    // Active plus incoming, under the lock.
    size_t Load();

private:
    friend class DecoderPool;
    struct Mail {
        uint32_t id;
        DecoderMessage message;
    };
    DecoderPool* m_pool;
    DVAL_Mutex m_lock;
    std::vector<std::unique_ptr<DecodingTask>> m_active;
    std::vector<std::unique_ptr<DecodingTask>> m_incoming;
    std::vector<std::unique_ptr<DecodingTask>> m_finished;
    std::deque<Mail> m_mail;
    DVAL_Thread m_thread;
};

class DecoderPool {
public:
    static constexpr size_t kWorkers = 4;
    static constexpr int64_t kPassNanos = 16000000;

    DecoderPool();
    ~DecoderPool();
    DecoderPool(const DecoderPool&) = delete;
    DecoderPool& operator=(const DecoderPool&) = delete;

    // To the least-loaded worker (ties to the lower index); returns that worker's index.
    size_t AddTask(std::unique_ptr<DecodingTask> task);
    void PostMessage(int32_t id, const DecoderMessage& message);
    std::vector<std::unique_ptr<DecodingTask>> CollectFinished();
    void DestroyWorkers();
    void FillWorkers();
    size_t WorkerCount() const { return m_workers.size(); }
    // Counts for tests and the debug display, read under the workers' locks.
    size_t WorkerLoad(size_t worker) { return worker < m_workers.size() ? m_workers[worker]->Load() : 0; }
    size_t PendingMail();

private:
    std::vector<std::unique_ptr<DecoderWorker>> m_workers;
};
