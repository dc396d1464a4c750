// The audio engine interface: the library's life cycle, the guard every operation runs first, the
// reports of library results and the frame's events.
#include "audio/audio_engine.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "audio/audio_platform_ops.h"
#include "audio/audio_play_params.h"
#include "audio/dval_assets.h"
#include "audio/dval_emitters.h"
#include "audio/dval_groups.h"
#include "audio/dval_library_context.h"
#include "audio/dval_listener.h"
#include "audio/dval_mixer.h"
#include "audio/dval_sound_end.h"
#include "audio/dval_voices.h"
#include "platform/console.h"
#include "script/chunk_reader.h"
#include "script/errors.h"
#include "script/memory.h"
#include "script/runner_state.h"

namespace {

int32_t g_state = AudioNotStarted;
bool g_throwOnError = true;
AudioHostServices g_host;
std::unordered_set<int32_t> g_streamedChecked;

constexpr int32_t kEndedSubtype = 80;
constexpr int32_t kGroupLoadedSubtype = 72;
constexpr int32_t kSystemSubtype = 75;

bool NoAudio() { return g_RunnerOptions.noAudio; }

// False (after the warning when audio is on) while the library cannot be called.
bool Guard(const char* name)
{
    if (NoAudio()) return false;
    if (g_state != AudioRunning) {
        Code_Warning("Warning: Prevented call into an uninitialised dval from %s\n", name);
        return false;
    }
    return true;
}

void Post(int32_t subtype, std::initializer_list<AudioEventField> fields)
{
    if (g_host.postEvent != nullptr) g_host.postEvent(subtype, fields.begin(), int32_t(fields.size()));
}

const char* Undefined(const char* name) { return name != nullptr ? name : "<undefined>"; }

} // namespace

void Audio_SetHostServices(const AudioHostServices& services) { g_host = services; }
int32_t Audio_GetInterfaceState() { return g_state; }
DVObjectBase* Audio_GetMainBus() { return nullptr; }

int32_t Audio_CheckResult(int32_t code)
{
    switch (code) {
    case 0:
    case 8: break;
    case 1:
    case 2:
    case 3:
    case 6: Code_Warning("Error: %s", DVAL_GetLastError()); break;
    case 4:
    case 5:
    case 7: Audio_ReportError("%s", DVAL_GetLastError()); break;
    default: Audio_ReportError("%s", "Unknown dval error - please report this as a bug!\n"); break;
    }
    return code;
}

void Audio_ReportError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_throwOnError)
        Code_RaiseErrorText(text);
    else
        Code_Warning("Error: %s", text);
}

void Audio_SetThrowOnError(bool on) { g_throwOnError = on; }

void Audio_Init()
{
    if (NoAudio() || g_state == AudioRunning) return;
    Audio_CheckResult(DVAL_SetAllocator(&Audio_EngineAllocator()));
    DVAL_FileOps files;
    Audio_CheckResult(DVAL_SetFileOps(Audio_FileOpsInit(&files)));
    Audio_CheckResult(DVAL_SetLogger(&Audio_EngineLogger()));
    Audio_CheckResult(DVAL_SetMutexOps(&Audio_EngineMutexOps()));
    Audio_CheckResult(DVAL_SetThreadOps(&Audio_EngineThreadOps()));
    Audio_CheckResult(DVAL_Init());
    g_streamedChecked.clear();
    g_state = AudioRunning;
}

void Audio_Quit()
{
    if (NoAudio() || g_state == AudioQuit) return;
    if (g_state == AudioNotStarted) {
        Code_Warning("Warning: Prevented call into an uninitialised dval from %s\n", "Audio_Quit");
        return;
    }
    Audio_CheckResult(DVAL_Quit());
    // The group images the shut-down handed back.
    const void* image = nullptr;
    while (DVAL_GroupPopReleasedData(&image) == 0) MemoryManager::Free(const_cast<void*>(image), false);
    g_state = AudioQuit;
}

void Audio_Tick()
{
    if (!Guard("Audio_Tick")) return;
    Audio_CheckResult(DVAL_Tick());
    if (Guard("Audio_GenerateEndOfPlaybackEvents")) {
        SoundEndRecord record{};
        while (DVAL_NextEndedSound(&record) == 0)
            Post(kEndedSubtype, {{"sound_id", double(record.instanceId), nullptr},
                                 {"asset_id", double(record.assetId), nullptr},
                                 {"was_stopped", double(record.stopped), nullptr}});
    }
    if (Guard("Audio_TickGroups")) {
        Audio_ProcessLoadedGroupFiles();
        int32_t group = 0;
        while (DVAL_GroupPopLoaded(&group) == 0)
            Post(kGroupLoadedSubtype, {{"type", 0.0, "audiogroup_load"}, {"group_id", double(group), nullptr}});
        const void* image = nullptr;
        while (DVAL_GroupPopReleasedData(&image) == 0) MemoryManager::Free(const_cast<void*>(image), false);
    }
}

void Audio_SubTick()
{
    if (!Guard("Audio_SubTick")) return;
    Audio_CheckResult(DVAL_SubTick());
}

void Audio_PostSystemStatusEvent()
{
    bool available = false;
    if (!NoAudio() && Guard("Audio_PostSystemStatusEvent")) Audio_CheckResult(DVAL_EngineIsAvailable(&available));
    Post(kSystemSubtype,
         {{"event_type", 0.0, "audio_system_status"}, {"status", 0.0, available ? "available" : "unavailable"}});
}

// ---- Chunks of the game data ----------------------------------------------------------------------

namespace {

// The entry offsets of a chunk: a count, then that many words. Refuses a table cut short.
bool ReadEntryTable(uint8_t* payload, uint32_t length, std::vector<uint32_t>& offsets)
{
    ChunkCursor cursor(payload, length);
    const uint32_t count = cursor.U32();
    if (!cursor.Ok() || !cursor.Has(count, 4)) return false;
    offsets.resize(count);
    for (uint32_t& offset : offsets) offset = cursor.U32();
    return cursor.Ok();
}

} // namespace

bool Audio_LoadSoundChunk(uint8_t* payload, uint32_t length, uint8_t* base)
{
    if (NoAudio()) return false;
    // A new game-data file declares its sounds afresh.
    if (g_state != AudioRunning) {
        // Groups declared already keep no member of an earlier file.
        for (auto& entry : Audio_GroupTable().groups) entry.second->assets.clear();
        Audio_ClearAssetTables();
    }
    std::vector<uint32_t> offsets;
    if (!ReadEntryTable(payload, length, offsets)) return true;
    for (uint32_t offset : offsets) {
        AudioAssetInfo info;
        char resolved[1024];
        if (offset == 0) {
            info.name = "unused";
            info.storageKind = 104;
            info.gain = 1.0f;
            info.group = -1;
            info.indexInGroup = -1;
            info.duration = -1.0f;
        } else {
            if (!GameData_InFile(offset, 40)) {
                GameData_RefuseChunk("sound entry at offset %u runs past the end of the file", offset);
                return true;
            }
            const uint8_t* entry = base + offset;
            auto word = [&](int i) { return LoadU32(entry + 4 * i); };
            auto real = [&](int i) {
                float f;
                const uint32_t bits = word(i);
                std::memcpy(&f, &bits, 4);
                return f;
            };
            info.name = GameData_String(word(0));
            if (GameData_Refused()) return true;
            info.storageKind = int32_t(word(1));
            info.gain = real(5);
            info.group = int32_t(word(7));
            info.indexInGroup = int32_t(word(8));
            info.duration = real(9);
            if (info.storageKind == 100) {
                const char* file = GameData_String(word(3));
                if (GameData_Refused()) return true;
                resolved[0] = '\0';
                if (file != nullptr && g_host.resolveReadPath != nullptr)
                    g_host.resolveReadPath(resolved, sizeof resolved, file);
                else if (file != nullptr)
                    std::snprintf(resolved, sizeof resolved, "%s", file);
                info.fileName = resolved;
            }
        }
        int32_t slot = 0;
        Audio_CheckResult(DVAL_AddAsset(&info, &slot));
    }
    return true;
}

bool Audio_LoadGroupChunk(uint8_t* payload, uint32_t length, uint8_t* base)
{
    if (NoAudio()) return false;
    if (g_state != AudioRunning) Audio_GroupTable().Clear();
    std::vector<uint32_t> offsets;
    if (!ReadEntryTable(payload, length, offsets)) return true;
    for (uint32_t offset : offsets) {
        const char* name = "unused";
        const char* file = "unused.dat";
        if (offset != 0) {
            if (!GameData_InFile(offset, 8)) {
                GameData_RefuseChunk("audio group entry at offset %u runs past the end of the file", offset);
                return true;
            }
            name = GameData_String(LoadU32(base + offset));
            file = GameData_String(LoadU32(base + offset + 4));
            if (GameData_Refused()) return true;
        }
        int32_t id = 0;
        Audio_CheckResult(DVAL_GroupCreate(name, file, &id));
    }
    return true;
}

bool Audio_LoadAudioChunk(uint8_t* payload, uint32_t length, uint8_t* base, int32_t group)
{
    if (NoAudio()) return false;
    std::vector<uint32_t> offsets;
    if (!ReadEntryTable(payload, length, offsets)) return true;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const uint32_t offset = offsets[i];
        if (offset != 0 &&
            (!GameData_InFile(offset, 4) || !GameData_InFile(uint64_t(offset) + 4, LoadU32(base + offset)))) {
            GameData_RefuseChunk("sound data entry %zu at offset %u runs past the end of the file", i, offset);
            return true;
        }
        Audio_CheckResult(DVAL_SetAssetData(group, int32_t(i), offset != 0 ? base + offset : nullptr));
    }
    return true;
}

namespace {

const ChunkReaderRegistrar s_soundReader(ChunkTag("SOND"), ChunkPass::Second, Audio_LoadSoundChunk);
const ChunkReaderRegistrar s_groupReader(ChunkTag("AGRP"), ChunkPass::Second, Audio_LoadGroupChunk);
const ChunkReaderRegistrar s_dataReader(ChunkTag("AUDO"), ChunkPass::Second,
                                        [](uint8_t* payload, uint32_t length, uint8_t* base) {
                                            return Audio_LoadAudioChunk(payload, length, base, 0);
                                        });

// A group file read and not yet handed to the library.
struct PendingGroupFile {
    PendingGroupFile* next = nullptr;
    const char* fileName = nullptr;
    int32_t state = 0;
    uint8_t* image = nullptr;
    int size = 0;
    int32_t group = 0;
};
PendingGroupFile* g_pending = nullptr;
// Whether the last group file handed over passed its checks.
bool g_lastGroupFileAccepted = false;

// A group file: "AUDO" at byte 8, a length other than 0 at 12, a count at 16, then the entry
// offsets, every entry inside the file.
bool GroupFileInBounds(const uint8_t* image, uint32_t size)
{
    if (size < 20 || std::memcmp(image + 8, "AUDO", 4) != 0 || LoadU32(image + 12) == 0) return false;
    const uint32_t count = LoadU32(image + 16);
    if (uint64_t(count) * 4 > size - 20) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = LoadU32(image + 20 + 4 * i);
        if (offset == 0) continue;
        if (uint64_t(offset) + 4 > size) return false;
        if (uint64_t(offset) + 4 + LoadU32(image + offset) > size) return false;
    }
    return true;
}

} // namespace

void Audio_ProcessLoadedGroupFiles()
{
    PendingGroupFile** link = &g_pending;
    while (*link != nullptr) {
        PendingGroupFile* record = *link;
        if (record->state != 2) {
            link = &record->next;
            continue;
        }
        const uint8_t* image = record->image;
        if (GroupFileInBounds(image, uint32_t(record->size))) {
            const uint32_t count = LoadU32(image + 16);
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t offset = LoadU32(image + 20 + 4 * i);
                Audio_CheckResult(DVAL_SetAssetData(record->group, int32_t(i), offset != 0 ? image + offset : nullptr));
            }
            const int32_t result = Audio_CheckResult(DVAL_GroupLoad(record->group, record->image));
            g_lastGroupFileAccepted = result == 0;
            if (result != 0) MemoryManager::Free(record->image, false);
        } else {
            const uint32_t tag = record->size >= 12 ? LoadU32(image + 8) : 0;
            const uint32_t chunkLength = record->size >= 16 ? LoadU32(image + 12) : 0;
            StdOut_Printf("Format error loading %s, id=%08x, size=%08x\n", record->fileName, tag, chunkLength);
            MemoryManager::Free(record->image, false);
            g_lastGroupFileAccepted = false;
        }
        *link = record->next;
        delete record;
    }
}

bool Audio_GroupLoad(int32_t group)
{
    if (!Guard("Audio_GroupLoad")) return false;
    int32_t count = 0;
    Audio_CheckResult(DVAL_GroupGetCount(&count));
    if (group <= 0 || group >= count) return false;
    int32_t state = 0;
    if (Audio_CheckResult(DVAL_GroupGetState(group, &state)) != 0) return false;
    if (state != 0) {
        static const char* const kStates[] = {"", "currently loading", "already loaded", "currently unloading"};
        const char* name = "";
        DVAL_GroupGetName(group, &name);
        g_MainConsole->Output("audio_group_load() -> Group '%s' is %s\n", name,
                              state >= 1 && state <= 3 ? kStates[state] : "in an unknown state");
        return false;
    }
    auto* record = new PendingGroupFile;
    record->group = group;
    DVAL_GroupGetFileName(group, &record->fileName);
    record->image = g_host.readBundleFile != nullptr ? g_host.readBundleFile(record->fileName, &record->size) : nullptr;
    if (record->image == nullptr) {
        StdOut_Printf("Failed to load %s\n", record->fileName);
        delete record;
        return false;
    }
    record->state = 2;
    record->next = g_pending;
    g_pending = record;
    g_lastGroupFileAccepted = false;
    Audio_ProcessLoadedGroupFiles();
    // A file refused by the checks started no load: no event follows.
    return g_lastGroupFileAccepted;
}

// ---- Operations ------------------------------------------------------------------------------------

#define AUDIO_GUARD(off)                                                                                               \
    do {                                                                                                               \
        if (!Guard(__func__)) return off;                                                                              \
    } while (0)
#define AUDIO_GUARD_VOID()                                                                                             \
    do {                                                                                                               \
        if (!Guard(__func__)) return;                                                                                  \
    } while (0)

int32_t Audio_SoundPlay(const AudioPlayParams& params)
{
    AUDIO_GUARD(-1);
    const char* path = nullptr;
    if (DVAL_AudioGetFilePath(params.sound, &path) == 0 && path != nullptr &&
        g_streamedChecked.count(params.sound) == 0) {
        const bool exists = g_host.fileExists != nullptr && g_host.fileExists(path);
        if (!exists) {
            Audio_ReportError("Failed to find streamed sound with path '%s'\n", path);
            return -1;
        }
        g_streamedChecked.insert(params.sound);
    }
    int32_t id = -1;
    Audio_CheckResult(DVAL_AudioPlay(&params, &id));
    return id;
}

void Audio_SoundStop(int32_t id)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioStop(id));
}

void Audio_SoundStopAll(bool immediate)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioStopAll(immediate));
}

void Audio_SoundPause(int32_t id)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioPause(id));
}

void Audio_SoundResume(int32_t id)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioResume(id));
}

void Audio_SoundPauseAll()
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioPauseAll());
}

void Audio_SoundResumeAll()
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioResumeAll());
}

// The out value starts at the off result, so a failed call answers it too.
#define AUDIO_QUERY(type, off, call)                                                                                   \
    AUDIO_GUARD(off);                                                                                                  \
    type out = off;                                                                                                    \
    Audio_CheckResult(call);                                                                                           \
    return out

bool Audio_SoundExists(int32_t id) { AUDIO_QUERY(bool, false, DVAL_AudioExists(id, &out)); }
bool Audio_SoundIsPlaying(int32_t id) { AUDIO_QUERY(bool, false, DVAL_AudioIsPlaying(id, &out)); }
bool Audio_SoundIsPaused(int32_t id) { AUDIO_QUERY(bool, false, DVAL_AudioIsPaused(id, &out)); }
float Audio_SoundGetDuration(int32_t id) { AUDIO_QUERY(float, -1.0f, DVAL_AudioGetDuration(id, &out)); }
float Audio_SoundGetGain(int32_t id) { AUDIO_QUERY(float, 0.0f, DVAL_AudioGetGain(id, &out)); }
float Audio_SoundGetPitch(int32_t id) { AUDIO_QUERY(float, 1.0f, DVAL_AudioGetPitch(id, &out)); }
float Audio_SoundGetPlaybackPosition(int32_t id) { AUDIO_QUERY(float, 0.0f, DVAL_AudioGetPlaybackPosition(id, &out)); }
uint32_t Audio_SoundGetListenerMask(int32_t id) { AUDIO_QUERY(uint32_t, 0u, DVAL_AudioGetListenerMask(id, &out)); }
int32_t Audio_SoundGetGroupId(int32_t id) { AUDIO_QUERY(int32_t, -1, DVAL_AudioGetGroup(id, &out)); }
int32_t Audio_SoundGetIdFromVoice(int32_t id) { AUDIO_QUERY(int32_t, -1, DVAL_AudioGetAssetFromInstance(id, &out)); }
int32_t Audio_SoundGetType(int32_t id) { AUDIO_QUERY(int32_t, -1, DVAL_AudioGetType(id, &out)); }

void Audio_SoundSetGain(int32_t id, float gain, int32_t milliseconds)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioSetGain(id, gain, milliseconds));
}

void Audio_SoundSetPitch(int32_t id, float pitch)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioSetPitch(id, pitch));
}

void Audio_SoundSetPlaybackPosition(int32_t id, float seconds)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioSetPlaybackPosition(id, seconds));
}

void Audio_SoundSetListenerMask(int32_t id, uint32_t mask)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_AudioSetListenerMask(id, mask));
}

const char* Audio_SoundGetName(int32_t id)
{
    AUDIO_GUARD("<undefined>");
    const char* name = nullptr;
    Audio_CheckResult(DVAL_AudioGetName(id, &name));
    return Undefined(name);
}

void Audio_SoundList(std::vector<int32_t>& out)
{
    AUDIO_GUARD_VOID();
    int32_t count = 0;
    if (Audio_CheckResult(DVAL_AudioGetAssetCount(&count)) != 0) return;
    out.resize(size_t(count));
    if (count > 0) Audio_CheckResult(DVAL_AudioGetIds(out.data()));
}

int32_t Audio_Find(const char* name)
{
    AUDIO_GUARD(-1);
    int32_t slot = -1;
    if (DVAL_AudioGetIdFromName(name, &slot) != 0) return -1;
    return slot;
}

double Audio_LoopGetStart(int32_t id) { AUDIO_QUERY(double, 0.0, DVAL_LoopGetStart(id, &out)); }
double Audio_LoopGetEnd(int32_t id) { AUDIO_QUERY(double, 0.0, DVAL_LoopGetEnd(id, &out)); }
bool Audio_LoopGetState(int32_t id) { AUDIO_QUERY(bool, false, DVAL_LoopGetState(id, &out)); }

void Audio_LoopSetStart(int32_t id, double seconds)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_LoopSetStart(id, seconds));
}

void Audio_LoopSetEnd(int32_t id, double seconds)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_LoopSetEnd(id, seconds));
}

void Audio_LoopSetState(int32_t id, bool looping)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_LoopSetState(id, looping));
}

bool Audio_GroupIsLoaded(int32_t group)
{
    AUDIO_GUARD(false);
    int32_t state = 0;
    return Audio_CheckResult(DVAL_GroupGetState(group, &state)) == 0 && state == GroupLoaded;
}

bool Audio_GroupUnload(int32_t group)
{
    AUDIO_GUARD(false);
    return Audio_CheckResult(DVAL_GroupUnload(group)) == 0;
}

float Audio_GroupGetGain(int32_t group) { AUDIO_QUERY(float, 0.0f, DVAL_GroupGetGain(group, &out)); }

void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_GroupSetGain(group, gain, milliseconds));
}

void Audio_GroupStopAll(int32_t group)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_GroupStopAll(group));
}

int32_t Audio_GroupGetLoadProgress(int32_t group)
{
    AUDIO_GUARD(0);
    double progress = 0.0;
    Audio_CheckResult(DVAL_GroupGetLoadProgress(group, &progress));
    return int32_t(progress);
}

const char* Audio_GroupGetName(int32_t group)
{
    AUDIO_GUARD("<undefined>");
    const char* name = nullptr;
    Audio_CheckResult(DVAL_GroupGetName(group, &name));
    return Undefined(name);
}

std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group)
{
    AUDIO_GUARD({});
    int32_t count = 0;
    if (Audio_CheckResult(DVAL_GroupGetNumAssets(group, &count)) != 0 || count <= 0) return {};
    std::vector<int32_t> ids(static_cast<size_t>(count));
    Audio_CheckResult(DVAL_GroupGetAssetIds(group, ids.data()));
    return ids;
}

int32_t Audio_ListenerGetCount() { AUDIO_QUERY(int32_t, 0, DVAL_ListenerGetCount(&out)); }
float Audio_ListenerGetGain(int32_t index) { AUDIO_QUERY(float, 0.0f, DVAL_ListenerGetGain(index, &out)); }
uint32_t Audio_ListenerGetGlobalMask() { AUDIO_QUERY(uint32_t, 0u, DVAL_ListenerGetGlobalMask(&out)); }

void Audio_ListenerSetGain(int32_t index, float gain)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_ListenerSetGain(index, gain));
}

void Audio_ListenerSetGlobalMask(uint32_t mask)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_ListenerSetGlobalMask(mask));
}

void Audio_ListenerSetPosition(int32_t index, double x, double y, double z)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_ListenerSetPosition(index, x, y, z));
}

void Audio_ListenerSetVelocity(int32_t index, double x, double y, double z)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_ListenerSetVelocity(index, x, y, z));
}

void Audio_ListenerSetOrientation(int32_t index, double lookX, double lookY, double lookZ, double upX, double upY,
                                  double upZ)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_ListenerSetOrientation(index, lookX, lookY, lookZ, upX, upY, upZ));
}

double Audio_DbToLin(double decibels) { AUDIO_QUERY(double, 0.0, DVAL_DbToLin(decibels, &out)); }
double Audio_LinToDb(double gain)
{
    AUDIO_QUERY(double, -std::numeric_limits<double>::infinity(), DVAL_LinToDb(gain, &out));
}
bool Audio_EngineIsAvailable() { AUDIO_QUERY(bool, false, DVAL_EngineIsAvailable(&out)); }

void Audio_EngineSetDebugMode(bool on)
{
    AUDIO_GUARD_VOID();
    if (g_host.setOverlayFlags != nullptr) g_host.setOverlayFlags(on ? 0x40000010u : 0u);
    Audio_CheckResult(DVAL_EngineSetDebugMode(on ? 1 : 0));
}

void Audio_EngineSetNumVoices(int32_t count)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EngineSetNumVoices(count));
}

void Audio_EngineSetFalloffModel(int32_t model)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EngineSetFalloffModel(model));
}

int32_t Audio_EmitterCreate() { AUDIO_QUERY(int32_t, -1, DVAL_EmitterCreate(&out)); }
bool Audio_EmitterExists(int32_t emitter) { AUDIO_QUERY(bool, false, DVAL_EmitterExists(emitter, &out)); }
float Audio_EmitterGetGain(int32_t emitter) { AUDIO_QUERY(float, 0.0f, DVAL_EmitterGetGain(emitter, &out)); }
float Audio_EmitterGetPitch(int32_t emitter) { AUDIO_QUERY(float, 1.0f, DVAL_EmitterGetPitch(emitter, &out)); }
uint32_t Audio_EmitterGetListenerMask(int32_t emitter)
{
    AUDIO_QUERY(uint32_t, 1u, DVAL_EmitterGetListenerMask(emitter, &out));
}

void Audio_EmitterFree(int32_t emitter)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterFree(emitter));
}

void Audio_EmitterSetGain(int32_t emitter, float gain, int32_t milliseconds)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterSetGain(emitter, gain, milliseconds));
}

void Audio_EmitterSetPitch(int32_t emitter, float pitch)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterSetPitch(emitter, pitch));
}

void Audio_EmitterSetListenerMask(int32_t emitter, uint32_t mask)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterSetListenerMask(emitter, mask));
}

void Audio_EmitterGetPosition(int32_t emitter, float* x, float* y, float* z)
{
    *x = *y = *z = 0.0f;
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterGetPosition(emitter, x, y, z));
}

void Audio_EmitterGetVelocity(int32_t emitter, float* x, float* y, float* z)
{
    *x = *y = *z = 0.0f;
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterGetVelocity(emitter, x, y, z));
}

void Audio_EmitterSetPosition(int32_t emitter, float x, float y, float z)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterSetPosition(emitter, x, y, z));
}

void Audio_EmitterSetVelocity(int32_t emitter, float x, float y, float z)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterSetVelocity(emitter, x, y, z));
}

void Audio_EmitterSetFalloff(int32_t emitter, float reference, float maximum, float factor)
{
    AUDIO_GUARD_VOID();
    Audio_CheckResult(DVAL_EmitterSetFalloff(emitter, reference, maximum, factor));
}

int32_t Audio_EngineGetNumEmitters(int32_t* lastIndex, int32_t* slots)
{
    AUDIO_GUARD(0);
    int32_t live = 0;
    Audio_CheckResult(DVAL_EngineGetNumEmitters(lastIndex, slots, &live));
    return live;
}
