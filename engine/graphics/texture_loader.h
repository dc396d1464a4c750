// The texture loader: makes texture pages resident on demand. Three lists of
// requests (pages, groups, sprites added from files) advance one step per
// request per frame on the main thread; file reads and image decodes run as
// job-manager jobs whose callbacks only store their result and move the
// request's state. Invariants: every search, append and removal of a list
// holds "TextureLoadMutex" (re-entrant); workers find their request by id and
// never touch the texture table, a group or a GPU texture; the fields they
// write are atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads.h"

struct TextureTableEntry;

// Texture request states.
enum TextureRequestState : int32_t {
    kTexReqNew = 0,
    kTexReqLocate = 1,
    kTexReqReading = 2,
    kTexReqDecode = 3,
    kTexReqDecoding = 4,
    kTexReqCreate = 5,
    kTexReqUpload = 6,
    kTexReqFetch = 7,
    kTexReqDone = 8,
    kTexReqCancelled = 9,
    kTexReqFinished = 10,
    kTexReqNoEntry = 11,
    kTexReqReadFailed = 12,
    kTexReqDecodeFailed = 13,
    kTexReqFailed = 14,
};

// Decoder kinds a request records.
enum TextureDecoderKind : int32_t { kDecNone = -1, kDecPNG = 1, kDecQOI = 2, kDecGIF = 3, kDecJPEG = 4, kDecRaw = 5 };

struct TextureLoadRequest {
    int32_t id = 0;
    int32_t textureIndex = -1;
    bool fetch = false;
    char* fileName = nullptr;
    std::atomic<uint8_t*> data{nullptr};
    std::atomic<uint32_t> dataSize{0};
    std::atomic<uint8_t*> pixels{nullptr};
    std::atomic<int32_t> pixelWidth{0}, pixelHeight{0};
    std::atomic<int32_t> decoderKind{kDecNone};
    std::atomic<int32_t> state{kTexReqNew};
    bool cancelled = false;
    TextureTableEntry* entry = nullptr;
    TextureLoadRequest *next = nullptr, *previous = nullptr;
    ~TextureLoadRequest();
};

struct TextureGroupLoadRequest {
    int32_t id = 0;
    int32_t group = -1;
    bool fetch = false;
    int32_t state = 0;
    bool cancelled = false;
    TextureGroupLoadRequest *next = nullptr, *previous = nullptr;
};

// A sprite image (or skeleton) loaded from a file or the web; the sprite code
// fills the download, the decoded frames and the states it waits in.
struct SpriteLoadRequest {
    SpriteLoadRequest(const char* fileName, int32_t sprite, int32_t frameCount, int32_t xOrigin, int32_t yOrigin,
                      bool prefetch);
    ~SpriteLoadRequest();
    SpriteLoadRequest(const SpriteLoadRequest&) = delete;
    SpriteLoadRequest& operator=(const SpriteLoadRequest&) = delete;

    int32_t id = 0;
    int32_t sprite = -1;
    int32_t frameCount = 0;
    int32_t xOrigin = 0, yOrigin = 0;
    bool prefetch = false;
    char* fileName = nullptr;
    std::atomic<uint8_t*> data{nullptr};
    std::atomic<int32_t> dataSize{0};
    std::atomic<uint8_t*> pixels{nullptr};
    std::atomic<int32_t> width{0}, height{0};
    int32_t httpStatus = 200;
    void* skeleton = nullptr; // the skeleton holder, when there is one
    std::atomic<int32_t> pageCount{0};
    std::atomic<int32_t> pending{0};
    std::atomic<int32_t> state{0};
    bool failed = false;
    bool cancelled = false;
    bool delivered = false;
    SpriteLoadRequest *next = nullptr, *previous = nullptr;
};

// The sprite code's part of a sprite request: builds the sprite from a request
// in state 6 (true on success). Null until that code installs it.
using SpriteRequestBuilder = bool (*)(SpriteLoadRequest* request);

template <typename T> struct TextureRequestList {
    T* first = nullptr;
    T* last = nullptr;
    int32_t count = 0;
    void Append(T* r);
    void Unlink(T* r);
};

class TextureLoadManager {
public:
    TextureLoadManager();
    ~TextureLoadManager();
    void Init();
    void Update();

    bool ProcessTextureRequest(TextureLoadRequest* request, bool asynchronous);
    bool ProcessGroupRequest(TextureGroupLoadRequest* request, bool asynchronous);
    bool ProcessSpriteRequest(SpriteLoadRequest* request, bool asynchronous);

    TextureLoadRequest* FindTextureRequest(int32_t id);
    SpriteLoadRequest* FindSpriteRequest(int32_t id);
    // The id of the first group request of the group (with that fetch when fetch is set), or -1.
    int32_t FindGroupRequest(int32_t group, bool fetch);
    // A pending page request of the texture index with fetch set, or null.
    TextureLoadRequest* FindPendingFetch(int32_t textureIndex);
    bool HasGroupRequestId(int32_t id);

    void CancelTextureRequests(int32_t textureIndex, bool withGroup);
    void CancelGroupRequests(int32_t group, bool withPages);
    void CancelGroupRequest(TextureGroupLoadRequest* request);
    void CancelSpriteRequests(int32_t sprite);
    // The table's entries are going (a new game-data file, shut-down): every page and
    // group request is cancelled and lets go of its entry. Requests still waiting for a
    // worker stay listed until their worker answers, so no job is left reading freed data.
    void ForgetTable();

    // New requests with ids from their own counters.
    TextureLoadRequest* NewTextureRequest(int32_t textureIndex, bool fetch);
    TextureGroupLoadRequest* NewGroupRequest(int32_t group, bool fetch);

    bool LoadGroup(int32_t group, bool fetch, bool asynchronous);
    bool UnloadGroup(int32_t group);

    // Worker callbacks.
    static void OnFileRead(uint8_t* data, int size, void* id);
    static void OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, void* id, bool flag);

    void Lock() { m_lock->Lock(); }
    void Unlock() { m_lock->Unlock(); }

    TextureRequestList<TextureLoadRequest> textures;
    TextureRequestList<SpriteLoadRequest> sprites;
    TextureRequestList<TextureGroupLoadRequest> groups;
    bool onDemand = true;
    bool debugView = false;
    bool asynchronous = true;
    int32_t fallbackSprite = -1;
    bool initialised = false;

private:
    void DeleteTextureRequest(TextureLoadRequest* request);
    bool LocateData(TextureLoadRequest* request, bool asynchronous);
    void StoreTexture(TextureLoadRequest* request, bool upload);
    bool PostSpriteEvent(SpriteLoadRequest* request, int32_t status);

    Mutex* m_lock = nullptr;
    int32_t m_nextTextureId = 0;
    int32_t m_nextGroupId = 0;
};

// The loader start-up made (null before); the id counters of sprite requests.
extern TextureLoadManager* g_pTextureLoadManager;
void TextureLoadManager_SetSpriteBuilder(SpriteRequestBuilder builder);
// The texture debug level of texture_debug_messages.
int32_t Texture_DebugLevel();
void Texture_SetDebugMessages(int32_t level);
// The next id of a counter that wraps from the largest value back to 0.
int32_t TextureLoader_NextId(int32_t* counter);
