// The library's one shared object: voice count, streaming queues, decoder threads, debug mode.
// Created and destroyed on the main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/dval_buffer_queue.h"
#include "audio/dval_decoder.h"

class AudioLibraryContext {
public:
    static constexpr uint64_t kInitialVoices = 128;

    static AudioLibraryContext* Ensure();
    // Joins the decoders before the pointer is cleared and anything they use goes away.
    static void Destroy();
    static bool Exists();
    static bool IsInactive();
    static uint64_t GetVoiceCount();
    static void SetVoiceCount(uint64_t count);
    static BufferQueue* AcquireBufferQueue();
    static void AddDecodingTask(std::unique_ptr<DecodingTask> task);
    static void PostDecoderMessage(int32_t id, const DecoderMessage& message);
    // Null without a context.
    static DecoderPool* GetDecoderPool();
    static BufferQueuePool* GetQueuePool();
    static bool GetDebugMode();
    static void SetDebugMode(bool on);

    uint64_t voiceCount = kInitialVoices;
    std::unique_ptr<BufferQueuePool> queuePool;
    std::unique_ptr<DecoderPool> decoderPool;
    int32_t active = 1;
    uint8_t debugMode = 0;
};
