#include "audio/dval_library_context.h"

#include <algorithm>

namespace {
AudioLibraryContext* g_libraryContext = nullptr;
} // namespace

AudioLibraryContext* AudioLibraryContext::Ensure()
{
    if (g_libraryContext == nullptr) {
        auto* context = new AudioLibraryContext;
        context->queuePool = std::make_unique<BufferQueuePool>();
        context->decoderPool = std::make_unique<DecoderPool>();
        g_libraryContext = context;
    }
    return g_libraryContext;
}

void AudioLibraryContext::Destroy()
{
    AudioLibraryContext* context = g_libraryContext;
    if (context == nullptr) return;
    context->decoderPool.reset();
    g_libraryContext = nullptr;
    context->queuePool.reset();
    delete context;
}

bool AudioLibraryContext::Exists() { return g_libraryContext != nullptr; }

bool AudioLibraryContext::IsInactive() { return g_libraryContext != nullptr && g_libraryContext->active == 0; }

uint64_t AudioLibraryContext::GetVoiceCount() { return g_libraryContext != nullptr ? g_libraryContext->voiceCount : 0; }

void AudioLibraryContext::SetVoiceCount(uint64_t count)
{
    AudioLibraryContext* context = g_libraryContext;
    if (context == nullptr) return;
    context->decoderPool->DestroyWorkers();
    context->queuePool->Resize(int32_t(count >= 64 ? count / 2 : std::min<uint64_t>(count, 32)));
    context->decoderPool->FillWorkers();
    context->voiceCount = count;
}

BufferQueue* AudioLibraryContext::AcquireBufferQueue()
{
    return g_libraryContext != nullptr ? g_libraryContext->queuePool->Acquire() : nullptr;
}

void AudioLibraryContext::AddDecodingTask(std::unique_ptr<DecodingTask> task)
{
    if (g_libraryContext != nullptr) g_libraryContext->decoderPool->AddTask(std::move(task));
}

void AudioLibraryContext::PostDecoderMessage(int32_t id, const DecoderMessage& message)
{
    if (g_libraryContext != nullptr) g_libraryContext->decoderPool->PostMessage(id, message);
}

DecoderPool* AudioLibraryContext::GetDecoderPool()
{
    return g_libraryContext != nullptr ? g_libraryContext->decoderPool.get() : nullptr;
}

BufferQueuePool* AudioLibraryContext::GetQueuePool()
{
    return g_libraryContext != nullptr ? g_libraryContext->queuePool.get() : nullptr;
}

bool AudioLibraryContext::GetDebugMode() { return g_libraryContext != nullptr && g_libraryContext->debugMode != 0; }

void AudioLibraryContext::SetDebugMode(bool on)
{
    if (g_libraryContext != nullptr) g_libraryContext->debugMode = on ? 1 : 0;
}
