#include "audio/dval_decoder.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "audio/dval_library_context.h"

DecoderMessage DecoderMessage::Flag(int32_t type, bool on)
{
    DecoderMessage m;
    m.type = type;
    m.payload[0] = on ? 1 : 0;
    return m;
}

DecoderMessage DecoderMessage::Seconds(int32_t type, double seconds)
{
    DecoderMessage m;
    m.type = type;
    std::memcpy(m.payload, &seconds, sizeof seconds);
    return m;
}

double DecoderMessage::AsSeconds() const
{
    double seconds;
    std::memcpy(&seconds, payload, sizeof seconds);
    return seconds;
}

// ---- Tasks -------------------------------------------------------------------------------------

DecodingTask::DecodingTask(std::unique_ptr<CompressedAudioStream> stream, BufferQueue* queue, int32_t id)
    : id(id), m_stream(std::move(stream)), m_queue(queue)
{}

DecodingTask::~DecodingTask()
{
    if (m_stream != nullptr && m_stream->GetState() != StreamClosed) m_stream->Close();
}

void DecodingTask::QueueStartMessages(bool looping, double loopStart, double loopEnd, double startOffset,
                                      float assetStart)
{
    messages.push_back(DecoderMessage::Flag(DecoderMessage::LoopState, looping));
    messages.push_back(DecoderMessage::Seconds(DecoderMessage::LoopStart, loopStart));
    messages.push_back(DecoderMessage::Seconds(DecoderMessage::LoopEnd, loopEnd));
    if (startOffset == -1.0 && assetStart > 0.0f)
        messages.push_back(DecoderMessage::Seconds(DecoderMessage::Seek, double(assetStart)));
    else if (startOffset > 0.0)
        messages.push_back(DecoderMessage::Seconds(DecoderMessage::Seek, startOffset));
}

void DecodingTask::Start()
{
    state = TaskOpening;
    m_stream->Open();
}

void DecodingTask::PollOpen()
{
    const int32_t s = m_stream->GetState();
    if (s == StreamOpen) {
        state = TaskRunning;
    } else if (s == StreamFailed) {
        m_queue->Release(DecoderReleased);
        state = TaskFailed;
    }
}

void DecodingTask::Apply(const DecoderMessage& message)
{
    switch (message.type) {
    case DecoderMessage::LoopState: m_stream->SetLooping(message.payload[0] != 0); break;
    case DecoderMessage::LoopStart: m_stream->SetLoopStart(message.AsSeconds()); break;
    case DecoderMessage::LoopEnd: m_stream->SetLoopEnd(message.AsSeconds()); break;
    case DecoderMessage::Seek: m_stream->Seek(message.AsSeconds()); break;
    case DecoderMessage::Stop: m_stream->Close(); break;
    default: break;
    }
}

void DecodingTask::Step()
{
    while (!messages.empty() && m_stream->AcceptsMessages()) {
        const DecoderMessage message = messages.front();
        messages.pop_front();
        Apply(message);
    }
    if (m_stream->AcceptsMessages() && (m_queue->GetFlags() & SourceReleased) != 0) m_stream->Close();

    switch (m_stream->GetState()) {
    case StreamClosed:
        m_queue->Release(DecoderReleased);
        state = TaskFinished;
        return;
    case StreamOpen: {
        m_queue->ClearEnded();
        BufferChunk* chunk = m_queue->TakeEmpty();
        while (chunk != nullptr) {
            m_stream->Decode(*chunk);
            const int32_t s = m_stream->GetState();
            if (s == StreamOpen) {
                m_queue->ClearEnded();
                m_queue->Submit(chunk);
                chunk = m_queue->TakeEmpty();
            } else if (s == StreamAtEnd) {
                if (chunk->used > 0)
                    m_queue->Submit(chunk);
                else
                    m_queue->Recycle(chunk);
                m_queue->Release(StreamEnded);
                return;
            } else {
                m_queue->Recycle(chunk);
                m_queue->Release(DecoderReleased);
                state = TaskFailed;
                return;
            }
        }
        return;
    }
    case StreamAtEnd: m_queue->Release(StreamEnded); return;
    case StreamFailed:
        m_queue->Release(DecoderReleased);
        state = TaskFailed;
        return;
    default: return;
    }
}

// ---- Workers -----------------------------------------------------------------------------------

DecoderWorker::DecoderWorker(DecoderPool* pool) : m_pool(pool) { m_thread.Start(Run, this); }

DecoderWorker::~DecoderWorker()
{
    m_thread.Join();
    m_finished.clear();
    m_incoming.clear();
    m_active.clear();
    m_mail.clear();
}

uint32_t DecoderWorker::Run(void* argument)
{
    // The steady clock itself, not the library's replaceable one: a test's frozen clock would
    // otherwise stop the passes.
    using Clock = std::chrono::steady_clock;
    auto* worker = static_cast<DecoderWorker*>(argument);
    while (!worker->m_thread.ShouldStop()) {
        const Clock::time_point start = Clock::now();
        worker->Pass();
        // Sleep in 1 ms steps until 16 ms after the pass began.
        while (Clock::now() - start < std::chrono::nanoseconds(DecoderPool::kPassNanos) &&
               !worker->m_thread.ShouldStop())
            DVAL_Thread::Sleep(1);
    }
    return 0;
}

size_t DecoderWorker::Load()
{
    DVAL_MutexLock lock(m_lock);
    return m_active.size() + m_incoming.size();
}

void DecoderWorker::Pass()
{
    std::vector<DecodingTask*> tasks;
    {
        DVAL_MutexLock lock(m_lock);
        for (auto& task : m_incoming) m_active.push_back(std::move(task));
        m_incoming.clear();
        for (const Mail& mail : m_mail) {
            for (auto& task : m_active) {
                if (uint32_t(task->id) == mail.id) {
                    task->messages.push_back(mail.message);
                    break;
                }
            }
        }
        m_mail.clear();
        for (auto& task : m_active) tasks.push_back(task.get());
    }
    for (DecodingTask* task : tasks) {
        if (task->state == TaskNew) task->Start();
        if (task->state == TaskOpening) task->PollOpen();
        if (task->state == TaskRunning) task->Step();
        if (task->state == TaskFinished || task->state == TaskFailed) {
            DVAL_MutexLock lock(m_lock);
            auto it = std::find_if(m_active.begin(), m_active.end(), [task](auto& t) { return t.get() == task; });
            m_finished.push_back(std::move(*it));
            m_active.erase(it);
        }
    }
}

// ---- The pool ----------------------------------------------------------------------------------

DecoderPool::DecoderPool() { FillWorkers(); }

DecoderPool::~DecoderPool() { DestroyWorkers(); }

void DecoderPool::DestroyWorkers() { m_workers.clear(); }

void DecoderPool::FillWorkers()
{
    while (m_workers.size() < kWorkers) m_workers.push_back(std::make_unique<DecoderWorker>(this));
}

size_t DecoderPool::AddTask(std::unique_ptr<DecodingTask> task)
{
    if (m_workers.empty()) return 0;
    size_t best = 0;
    size_t bestLoad = m_workers[0]->Load();
    for (size_t i = 1; i < m_workers.size(); ++i) {
        const size_t load = m_workers[i]->Load();
        if (load < bestLoad) {
            best = i;
            bestLoad = load;
        }
    }
    DecoderWorker& worker = *m_workers[best];
    DVAL_MutexLock lock(worker.m_lock);
    worker.m_incoming.push_back(std::move(task));
    return best;
}

void DecoderPool::PostMessage(int32_t id, const DecoderMessage& message)
{
    auto holds = [id](const std::vector<std::unique_ptr<DecodingTask>>& list) {
        return std::any_of(list.begin(), list.end(), [id](auto& t) { return t->id == id; });
    };
    for (auto& worker : m_workers) {
        DVAL_MutexLock lock(worker->m_lock);
        if (holds(worker->m_active) || holds(worker->m_incoming)) {
            worker->m_mail.push_back({uint32_t(id), message});
            return;
        }
        if (holds(worker->m_finished)) {
            DVAL_Log(3,
                     "Warning: Message for sound with id %d was rejected as it has finished and is waiting to "
                     "deinitialise\n",
                     id);
            return;
        }
    }
    DVAL_Log(2, "Error: Could not find decoding task for sound with id %d\n", id);
}

std::vector<std::unique_ptr<DecodingTask>> DecoderPool::CollectFinished()
{
    std::vector<std::unique_ptr<DecodingTask>> out;
    for (auto& worker : m_workers) {
        DVAL_MutexLock lock(worker->m_lock);
        for (auto& task : worker->m_finished) out.push_back(std::move(task));
        worker->m_finished.clear();
    }
    return out;
}

size_t DecoderPool::PendingMail()
{
    size_t count = 0;
    for (auto& worker : m_workers) {
        DVAL_MutexLock lock(worker->m_lock);
        count += worker->m_mail.size();
    }
    return count;
}
