// The texture loader (see texture_loader.h). Asynchronous requests take one
// transition per frame, so a frame never waits for a file or a decoder; the
// texture table and GPU textures change only here, on the main thread.
#include "graphics/texture_loader.h"

#include <cstdio>
#include <cstring>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_map.h"
#include "data/sandbox.h"
#include "graphics/graphics_assets.h"
#include "graphics/image_decoders.h"
#include "graphics/sprites.h"
#include "graphics/texture_groups.h"
#include "graphics/texture_table.h"
#include "net/network.h"
#include "render/gpu_device.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "script/chunk_reader.h"
#include "script/memory.h"

TextureLoadManager* g_pTextureLoadManager = nullptr;

namespace {

int32_t g_textureDebugLevel = 0;
int32_t g_nextSpriteRequestId = 0;
SpriteRequestBuilder g_spriteBuilder = nullptr;

constexpr int32_t kImageLoadedSubtype = 60;

void* RequestIdToUser(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }
int32_t UserToRequestId(void* user) { return int32_t(reinterpret_cast<intptr_t>(user)); }

bool EntryOwnsTexture(const TextureTableEntry* e) { return e != nullptr && e->texture != nullptr && !e->substitute; }

char* LoaderCopyText(const char* text) { return text != nullptr ? MemoryManager::StrDup(text) : nullptr; }

void FreeRequestData(TextureLoadRequest* r)
{
    MM_FREE(r->data.exchange(nullptr));
    r->dataSize = 0;
}

void FreeRequestPixels(TextureLoadRequest* r) { Image_FreePixels(r->pixels.exchange(nullptr)); }

// The decoder kind from the first four bytes (little-endian).
int32_t DecoderKindOf(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size < 4) return kDecNone;
    const uint32_t magic = LoadU32(data);
    if (magic == 0x474E5089) return kDecPNG;
    if (magic == 0x716F6966 || magic == 0x716F7A32) return kDecQOI;
    if (magic == 0x38464947) return kDecGIF;
    if ((magic & 0xFFFFFF) == 0xFFD8FF) return kDecJPEG;
    if (magic == 0x5CA1AB13) return kDecRaw;
    return kDecNone;
}

} // namespace

// ---- Records and lists ----

template <typename T> void TextureRequestList<T>::Append(T* r)
{
    r->previous = last;
    r->next = nullptr;
    if (last != nullptr)
        last->next = r;
    else
        first = r;
    last = r;
    ++count;
}

template <typename T> void TextureRequestList<T>::Unlink(T* r)
{
    if (r->previous != nullptr)
        r->previous->next = r->next;
    else
        first = r->next;
    if (r->next != nullptr)
        r->next->previous = r->previous;
    else
        last = r->previous;
    r->next = r->previous = nullptr;
    --count;
}

TextureLoadRequest::~TextureLoadRequest()
{
    FreeRequestData(this);
    FreeRequestPixels(this);
    MM_FREE(fileName);
}

int32_t TextureLoader_NextId(int32_t* counter)
{
    const int32_t id = *counter;
    *counter = id == INT32_MAX ? 0 : id + 1;
    return id;
}

SpriteLoadRequest::SpriteLoadRequest(const char* name, int32_t spriteIndex, int32_t frames, int32_t x, int32_t y,
                                     bool prefetchFlag)
    : id(TextureLoader_NextId(&g_nextSpriteRequestId)), sprite(spriteIndex), frameCount(frames < 0 ? 0 : frames),
      xOrigin(x), yOrigin(y), prefetch(prefetchFlag), fileName(LoaderCopyText(name))
{}

SpriteLoadRequest::~SpriteLoadRequest()
{
    MM_FREE(fileName);
    if (!delivered) {
        MM_FREE(data.exchange(nullptr));
        Image_FreePixels(pixels.exchange(nullptr));
    }
}

void TextureLoadManager_SetSpriteBuilder(SpriteRequestBuilder builder) { g_spriteBuilder = builder; }

int32_t Texture_DebugLevel() { return g_textureDebugLevel; }

namespace {

// The renderer set a texture up on the device or dropped it: the debug
// messages name its group, and the group's status follows.
void OnTextureResidency(GRTexture* t, bool setUp)
{
    if (t == nullptr || t->textureIndex == -1) return;
    const char* verb = setUp ? "unpacked" : "flushed";
    const TextureGroup* g = TextureGroup_FindByPage(t->textureIndex);
    if (g != nullptr && g_textureDebugLevel != 0)
        Render_Log("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", verb,
                   g->name != nullptr ? g->name : "", t->textureIndex, t->width, t->height);
    else if (g == nullptr && g_textureDebugLevel > 1)
        Render_Log("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", verb, t->textureIndex, t->width,
                   t->height);
    Texture_UpdateGroupStatus(t->textureIndex);
}

} // namespace

void Texture_SetDebugMessages(int32_t level)
{
    g_textureDebugLevel = level;
    Texture_SetDebugLevel(level);
}

// ---- The manager ----

TextureLoadManager::TextureLoadManager() = default;

TextureLoadManager::~TextureLoadManager()
{
    while (textures.first != nullptr) {
        TextureLoadRequest* r = textures.first;
        textures.Unlink(r);
        delete r;
    }
    while (sprites.first != nullptr) {
        SpriteLoadRequest* r = sprites.first;
        sprites.Unlink(r);
        delete r;
    }
    while (groups.first != nullptr) {
        TextureGroupLoadRequest* r = groups.first;
        groups.Unlink(r);
        delete r;
    }
    delete m_lock;
}

void TextureLoadManager::Init()
{
    if (!initialised && m_lock == nullptr) m_lock = new Mutex("TextureLoadMutex");
    initialised = true;
    Texture_SetResidencyHook(OnTextureResidency);
}

void TextureLoadManager::Update()
{
    Lock();
    for (TextureLoadRequest *r = textures.first, *next = nullptr; r != nullptr; r = next) {
        next = r->next;
        ProcessTextureRequest(r, true);
        if (r->state == kTexReqFinished) {
            textures.Unlink(r);
            delete r;
        }
    }
    Unlock();
    Lock();
    for (SpriteLoadRequest *r = sprites.first, *next = nullptr; r != nullptr; r = next) {
        next = r->next;
        ProcessSpriteRequest(r, true);
        if (r->state == 11) {
            sprites.Unlink(r);
            delete r;
        }
    }
    Unlock();
    Lock();
    for (TextureGroupLoadRequest *r = groups.first, *next = nullptr; r != nullptr; r = next) {
        next = r->next;
        ProcessGroupRequest(r, true);
        if (r->state == 4) {
            groups.Unlink(r);
            delete r;
        }
    }
    Unlock();
}

TextureLoadRequest* TextureLoadManager::NewTextureRequest(int32_t textureIndex, bool fetch)
{
    auto* r = new TextureLoadRequest;
    r->id = TextureLoader_NextId(&m_nextTextureId);
    r->textureIndex = textureIndex;
    r->fetch = fetch;
    return r;
}

TextureGroupLoadRequest* TextureLoadManager::NewGroupRequest(int32_t group, bool fetch)
{
    auto* r = new TextureGroupLoadRequest;
    r->id = TextureLoader_NextId(&m_nextGroupId);
    r->group = group;
    r->fetch = fetch;
    return r;
}

TextureLoadRequest* TextureLoadManager::FindTextureRequest(int32_t id)
{
    Lock();
    TextureLoadRequest* r = textures.first;
    while (r != nullptr && r->id != id) r = r->next;
    Unlock();
    return r;
}

SpriteLoadRequest* TextureLoadManager::FindSpriteRequest(int32_t id)
{
    Lock();
    SpriteLoadRequest* r = sprites.first;
    while (r != nullptr && r->id != id) r = r->next;
    Unlock();
    return r;
}

int32_t TextureLoadManager::FindGroupRequest(int32_t group, bool fetch)
{
    Lock();
    int32_t id = -1;
    for (TextureGroupLoadRequest* r = groups.first; r != nullptr && id < 0; r = r->next)
        if (r->group == group && (!fetch || r->fetch)) id = r->id;
    Unlock();
    return id;
}

bool TextureLoadManager::HasGroupRequestId(int32_t id)
{
    Lock();
    TextureGroupLoadRequest* r = groups.first;
    while (r != nullptr && r->id != id) r = r->next;
    Unlock();
    return r != nullptr;
}

TextureLoadRequest* TextureLoadManager::FindPendingFetch(int32_t textureIndex)
{
    Lock();
    TextureLoadRequest* r = textures.first;
    while (r != nullptr && !(r->textureIndex == textureIndex && r->fetch)) r = r->next;
    Unlock();
    return r;
}

void TextureLoadManager::CancelTextureRequests(int32_t textureIndex, bool withGroup)
{
    Lock();
    for (TextureLoadRequest* r = textures.first; r != nullptr; r = r->next) {
        if (r->textureIndex != textureIndex) continue;
        r->cancelled = true;
        if (!withGroup || r->entry == nullptr) continue;
        for (TextureGroupLoadRequest* g = groups.first; g != nullptr; g = g->next)
            if (g->group == r->entry->group) CancelGroupRequest(g);
    }
    Unlock();
}

void TextureLoadManager::CancelGroupRequest(TextureGroupLoadRequest* request) { request->cancelled = true; }

void TextureLoadManager::CancelGroupRequests(int32_t group, bool withPages)
{
    Lock();
    for (TextureGroupLoadRequest* g = groups.first; g != nullptr; g = g->next)
        if (g->group == group) CancelGroupRequest(g);
    if (const TextureGroup* tg = withPages ? TextureGroup_Get(group) : nullptr)
        for (int32_t page : tg->pages)
            for (TextureLoadRequest* r = textures.first; r != nullptr; r = r->next)
                if (r->textureIndex == page) r->cancelled = true;
    Unlock();
}

void TextureLoadManager::CancelSpriteRequests(int32_t sprite)
{
    Lock();
    for (SpriteLoadRequest* r = sprites.first; r != nullptr; r = r->next)
        if (r->sprite == sprite) r->cancelled = true;
    Unlock();
}

void TextureLoadManager::ForgetTable()
{
    Lock();
    for (TextureLoadRequest* r = textures.first; r != nullptr; r = r->next) {
        r->cancelled = true;
        r->entry = nullptr;
        r->textureIndex = -1;
    }
    for (TextureGroupLoadRequest* g = groups.first; g != nullptr; g = g->next) CancelGroupRequest(g);
    Unlock();
}

// ---- Worker callbacks: store the result and move the state, nothing else ----

void TextureLoadManager::OnFileRead(uint8_t* data, int size, void* user)
{
    TextureLoadManager* self = g_pTextureLoadManager;
    if (self == nullptr) {
        LoadSave_FreeBlock(data);
        return;
    }
    self->Lock();
    TextureLoadRequest* r = self->FindTextureRequest(UserToRequestId(user));
    if (r == nullptr) {
        LoadSave_FreeBlock(data); // nobody waits for it any more
    } else if (data == nullptr || size <= 0) {
        LoadSave_FreeBlock(data);
        r->state = kTexReqReadFailed;
    } else {
        r->data = data;
        r->dataSize = uint32_t(size);
        r->state = r->fetch ? kTexReqDecode : kTexReqCreate;
    }
    self->Unlock();
}

void TextureLoadManager::OnImageDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user, bool)
{
    TextureLoadManager* self = g_pTextureLoadManager;
    if (self == nullptr) {
        Image_FreePixels(pixels);
        return;
    }
    self->Lock();
    TextureLoadRequest* r = self->FindTextureRequest(UserToRequestId(user));
    if (r == nullptr) {
        Image_FreePixels(pixels);
    } else {
        r->pixels = pixels;
        r->pixelWidth = width;
        r->pixelHeight = height;
        r->state = pixels != nullptr ? kTexReqUpload : kTexReqDecodeFailed;
    }
    self->Unlock();
}

// ---- Texture requests ----

bool TextureLoadManager::LocateData(TextureLoadRequest* r, bool async)
{
    TextureTableEntry* e = r->entry;
    const int32_t afterRead = async && r->fetch ? kTexReqDecode : kTexReqCreate;
    char name[260] = {};
    const TextureGroup* g = TextureGroup_Get(e->group);
    if (g != nullptr && g->loadType == kTextureGroupAdded) {
        int32_t at = -1;
        for (size_t k = 0; k < g->pages.size() && at < 0; ++k)
            if (g->pages[k] == r->textureIndex) at = int32_t(k);
        const char* path = at >= 0 && size_t(at) < g->pagePaths.size() ? g->pagePaths[size_t(at)] : nullptr;
        const int32_t buffer = at >= 0 && size_t(at) < g->pageBuffers.size() ? g->pageBuffers[size_t(at)] : -1;
        IBuffer* b = path == nullptr && buffer >= 0 ? Buffer_Get(buffer) : nullptr;
        if (b != nullptr && b->data != nullptr && b->size > 0) {
            auto* copy = static_cast<uint8_t*>(MM_ALLOC_RAW(size_t(b->size)));
            std::memcpy(copy, b->data, size_t(b->size));
            r->data = copy;
            r->dataSize = uint32_t(b->size);
            r->state = afterRead;
            return true;
        }
        if (path == nullptr) {
            e->loadError = -1;
            r->state = kTexReqReadFailed;
            return false;
        }
        std::snprintf(name, sizeof name, "%s", path);
    } else if (g != nullptr) {
        const char* ext = g->extension != nullptr ? g->extension : "";
        const char* group = g->name != nullptr ? g->name : "";
        if (g->directory != nullptr && g->directory[0] != '\0')
            std::snprintf(name, sizeof name, "%s/%s_%d%s", g->directory, group, e->groupPageIndex, ext);
        else
            std::snprintf(name, sizeof name, "%s_%d%s", group, e->groupPageIndex, ext);
    } else {
        std::snprintf(name, sizeof name, "texture_%d.dvtex", e->sourceIndex);
    }
    MM_FREE(r->fileName);
    r->fileName = LoaderCopyText(name);
    int size = 0;
    uint8_t* data = nullptr;
    if (LoadSave_SaveFileExists(name)) {
        data = LoadSave_ReadSaveFile(name, &size);
    } else if (async) {
        r->state = kTexReqReading;
        if (!LoadSave_ReadFileAsync(name, OnFileRead, RequestIdToUser(r->id))) {
            e->loadError = -1;
            r->state = kTexReqReadFailed;
            return false;
        }
        return true;
    } else {
        data = LoadSave_ReadBundleFile(name, &size);
    }
    if (data == nullptr || size <= 0) {
        LoadSave_FreeBlock(data);
        e->loadError = -1;
        r->state = kTexReqReadFailed;
        return false;
    }
    r->data = data;
    r->dataSize = uint32_t(size);
    r->state = afterRead;
    return true;
}

void TextureLoadManager::StoreTexture(TextureLoadRequest* r, bool upload)
{
    TextureTableEntry* e = r->entry;
    uint8_t* data = r->data;
    const uint32_t size = r->dataSize;
    if (g_textureDebugLevel > 0)
        Render_Log("Loaded texture - %s - %d(%08x)\n", r->fileName != nullptr ? r->fileName : "", int32_t(size), size);
    TextureInfo info;
    GRTexture* t = GR_Texture_CreateFromImage(data, size, &info, false);
    if (t == nullptr) {
        // Marked failed, so that a group waiting for the page ends instead of waiting for ever.
        e->loadError = -1;
        FreeRequestData(r);
        FreeRequestPixels(r);
        return;
    }
    // The texture reads its image from the data from now on: the entry keeps it.
    r->data = nullptr;
    r->dataSize = 0;
    Texture_AdoptLoadedImage(r->textureIndex, t, data);
    t->textureIndex = r->textureIndex;
    e->width = e->textureWidth = info.width;
    e->height = e->textureHeight = info.height;
    e->texelWidth = info.width > 0 ? 1.0f / float(info.width) : 1.0f;
    e->texelHeight = info.height > 0 ? 1.0f / float(info.height) : 1.0f;
    e->texture = t;
    e->substitute = false;
    e->loadError = 0;
    if (e->mipLevels != 0) {
        t->flags |= kTexMipsAllowed;
        t->mipCount = e->mipLevels;
    }
    if (upload) {
        uint8_t* pixels = r->pixels.exchange(nullptr);
        GR_Texture_Upload(t, pixels, r->pixelWidth, r->pixelHeight);
        Image_FreePixels(pixels);
    }
}

bool TextureLoadManager::ProcessTextureRequest(TextureLoadRequest* r, bool async)
{
    for (;;) {
        const int32_t state = r->state;
        TextureTableEntry* e = r->entry;
        switch (state) {
        case kTexReqNew:
            r->entry = GR_Texture_GetEntry(r->textureIndex);
            r->state = r->entry != nullptr ? kTexReqLocate : kTexReqNoEntry;
            if (async) {
                Lock();
                textures.Append(r);
                Unlock();
                return true;
            }
            continue;
        case kTexReqLocate:
            if (r->cancelled)
                r->state = kTexReqCancelled;
            else if (e == nullptr)
                r->state = kTexReqNoEntry;
            else if (EntryOwnsTexture(e))
                r->state = r->fetch ? kTexReqFetch : kTexReqDone;
            else {
                // The worker's callback may move the state as soon as the read is
                // queued: the lock keeps it out until this step is over.
                Lock();
                LocateData(r, async);
                Unlock();
            }
            break;
        case kTexReqReading:
        case kTexReqDecoding:
            if (!async) { // nothing on a worker answers a synchronous request
                r->state = kTexReqFailed;
                break;
            }
            return true;
        case kTexReqDecode:
        case kTexReqCreate:
        case kTexReqUpload:
            if (r->cancelled) {
                FreeRequestData(r);
                FreeRequestPixels(r);
                r->state = kTexReqCancelled;
            } else if (e == nullptr) {
                r->state = kTexReqNoEntry;
            } else if (EntryOwnsTexture(e)) {
                FreeRequestData(r);
                FreeRequestPixels(r);
                r->state = state != kTexReqUpload && r->fetch ? kTexReqFetch : kTexReqDone;
            } else if (r->data == nullptr) {
                e->loadError = -1;
                r->state = kTexReqReadFailed;
            } else if (state == kTexReqDecode) {
                const int32_t kind = DecoderKindOf(r->data, r->dataSize);
                const uint8_t* data = r->data;
                const int32_t size = int32_t(r->dataSize);
                Lock();
                r->decoderKind = kind;
                r->state = kTexReqDecoding;
                bool queued = false;
                switch (kind) {
                case kDecPNG:
                    queued = Image_DecodePNGAsync(data, size, OnImageDecoded, RequestIdToUser(r->id), -1, true);
                    break;
                case kDecQOI:
                    queued = QOI_DecodeAsync(data, size, OnImageDecoded, RequestIdToUser(r->id), -1, true);
                    break;
                case kDecGIF:
                    queued = GIF_DecodeAsync(data, size, OnImageDecoded, RequestIdToUser(r->id), -1, true);
                    break;
                case kDecJPEG:
                    queued = JPEG_DecodeAsync(data, size, OnImageDecoded, RequestIdToUser(r->id), -1, true);
                    break;
                default: break; // raw textures and unknown data are made on this thread
                }
                if (!queued) r->state = kTexReqCreate;
                Unlock();
            } else {
                StoreTexture(r, state == kTexReqUpload);
                r->state = state == kTexReqCreate && r->fetch ? kTexReqFetch : kTexReqDone;
            }
            break;
        case kTexReqFetch:
            if (r->cancelled)
                r->state = kTexReqCancelled;
            else {
                if (EntryOwnsTexture(e)) GR_Texture_Prefetch(e->texture);
                r->state = kTexReqDone;
            }
            break;
        case kTexReqDone:
        case kTexReqCancelled:
            if (e != nullptr) TextureGroup_UpdateStatus(e->group);
            r->state = kTexReqFinished;
            return state == kTexReqDone || e != nullptr;
        case kTexReqFinished: return true;
        default: // no entry, read, decode or other failure
            if (e != nullptr) {
                if (state != kTexReqNoEntry) e->loadError = -1;
                TextureGroup_UpdateStatus(e->group);
            }
            FreeRequestData(r);
            FreeRequestPixels(r);
            r->state = kTexReqFinished;
            return false;
        }
        if (async) return true;
    }
}

// ---- Group requests ----

bool TextureLoadManager::ProcessGroupRequest(TextureGroupLoadRequest* r, bool async)
{
    for (;;) {
        const TextureGroup* g = TextureGroup_Get(r->group);
        switch (r->state) {
        case 0:
            if (g != nullptr) {
                const std::vector<int32_t> pages = g->pages;
                for (int32_t page : pages) {
                    if (page < 0 || page >= Texture_GetCount()) continue;
                    TextureLoadRequest* t = NewTextureRequest(page, r->fetch);
                    ProcessTextureRequest(t, async);
                    if (!async) delete t;
                }
                r->state = 1;
            } else {
                r->state = 5;
            }
            if (async) {
                Lock();
                groups.Append(r);
                Unlock();
                return true;
            }
            continue;
        case 1:
            if (r->cancelled)
                r->state = 3;
            else if (g == nullptr)
                r->state = 5;
            else if (g->failed)
                r->state = 6;
            else if (g->loaded && (!r->fetch || g->fetched))
                r->state = 2;
            else if (!async)
                r->state = 6; // every page already ran to its end: it will not load now
            break;
        case 2:
        case 3: r->state = 4; return true;
        case 5:
        case 6: r->state = 4; return false;
        default: return true;
        }
        if (async) return true;
    }
}

bool TextureLoadManager::LoadGroup(int32_t group, bool fetch, bool async)
{
    const TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        Render_Log("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->loadType == kTextureGroupDefault) {
        Render_Log("TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with texturegroup_load() - "
                   "\"%s\" is of type Default\n",
                   g->name != nullptr ? g->name : "");
        return true;
    }
    if (g->loaded && (!fetch || g->fetched)) return true;
    if (FindGroupRequest(group, fetch) >= 0) return false;
    TextureGroupLoadRequest* r = NewGroupRequest(group, fetch);
    const bool first = ProcessGroupRequest(r, async);
    if (async) return first;
    g = TextureGroup_Get(group);
    const bool done = g != nullptr && g->loaded && (!fetch || g->fetched);
    delete r;
    return done;
}

bool TextureLoadManager::UnloadGroup(int32_t group)
{
    const TextureGroup* g = TextureGroup_Get(group);
    if (g == nullptr) {
        Render_Log("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", group);
        return false;
    }
    if (g->loadType == kTextureGroupDefault) {
        Render_Log("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                   g->name != nullptr ? g->name : "");
        return false;
    }
    CancelGroupRequests(group, true);
    VertexBuilder_Flush();
    for (int32_t page : g->pages) {
        int32_t index = page;
        if (g->loadType != kTextureGroupAdded)
            if (const TextureTableEntry* e = GR_Texture_GetEntry(page); e != nullptr && e->sourceIndex >= 0)
                index = Texture_ChunkIndex(e->sourceIndex);
        if (GR_Texture_GetEntry(index) != nullptr) GR_Texture_Unload(index);
    }
    TextureGroup_UpdateStatus(group);
    return true;
}

// ---- Sprite requests ----

bool TextureLoadManager::PostSpriteEvent(SpriteLoadRequest* r, int32_t status)
{
    const int32_t map =
        CreateDsMap(4, "filename", 0.0, r->fileName != nullptr ? r->fileName : "", "id", double(r->sprite), nullptr,
                    "http_status", double(r->httpStatus), nullptr, "status", double(status), nullptr);
    Async_PostMapEvent(map, kImageLoadedSubtype);
    return true;
}

bool TextureLoadManager::ProcessSpriteRequest(SpriteLoadRequest* r, bool async)
{
    for (;;) {
        const int32_t state = r->state;
        switch (state) {
        case 0:
            r->state = 1;
            if (async) {
                Lock();
                sprites.Append(r);
                Unlock();
                return true;
            }
            continue;
        case 1:
        case 3:
        case 5: return true; // the sprite code moves these on
        case 2:
        case 4:
            // Skeleton pages: the skeleton code supplies a holder; without one there is nothing to load.
            r->state = r->failed ? 9 : r->cancelled ? 8 : 12;
            break;
        case 6:
            if (r->failed)
                r->state = 9;
            else if (r->cancelled)
                r->state = 8;
            else if (!Sprite_IsValid(r->sprite))
                r->state = 12;
            else
                r->state = g_spriteBuilder != nullptr && g_spriteBuilder(r) ? 7 : 15;
            break;
        case 7:
            PostSpriteEvent(r, 0);
            r->delivered = true;
            r->state = 11;
            return true;
        case 8:
            PostSpriteEvent(r, -2);
            r->state = 11;
            break;
        case 9:
        case 10: r->state = 11; break;
        case 11: return true;
        case 12:
        case 13:
        case 14:
        case 15:
            PostSpriteEvent(r, -3 - (state - 12));
            r->state = 10;
            break;
        default: r->state = 11; break;
        }
        if (async) return true;
    }
}
