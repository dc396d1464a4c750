// The audio engine as the host and the builtins reach it: start-up, tick and shut-down, the game
// data's sound chunks and group files, and the guarded operations. Every function but Audio_Init
// and the chunk readers first returns its off result: silently under "-noaudio", with the guard
// warning naming it while audio is not running. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct AudioPlayParams;
class DVObjectBase;

// What audio needs of higher areas, installed by the host.
struct AudioEventField {
    const char* key;
    double number;
    const char* text; // a text value when not null
};
struct AudioHostServices {
    // Posts an async event whose map holds the fields in order.
    void (*postEvent)(int32_t subtype, const AudioEventField* fields, int32_t count) = nullptr;
    // A game file name resolved for reading (0 on success).
    int (*resolveReadPath)(char* out, int outSize, const char* name) = nullptr;
    bool (*fileExists)(const char* path) = nullptr;
    // The whole file from the program's folder in a memory-manager block, or null.
    uint8_t* (*readBundleFile)(const char* name, int* size) = nullptr;
    // Writes the debug overlay's window word.
    void (*setOverlayFlags)(uint32_t word) = nullptr;
};
void Audio_SetHostServices(const AudioHostServices& services);

enum AudioInterfaceStateValue : int32_t { AudioNotStarted = 0, AudioRunning = 1, AudioQuit = 2 };
int32_t Audio_GetInterfaceState();

// The main audio bus struct, or null while no audio is set up.
DVObjectBase* Audio_GetMainBus();

// Starts the library (nothing under "-noaudio"). A game started again in the same process
// (after Audio_Quit) starts it afresh.
void Audio_Init();
// Shuts the library down once; later calls do nothing.
void Audio_Quit();
// The per-frame audio work and its events (80, 74, 72, 73).
void Audio_Tick();
// Between-stage work, the last step of each pending-work pass.
void Audio_SubTick();
// Posts the "audio_system_status" system event.
void Audio_PostSystemStatusEvent();
// Reports a library result and hands it back.
int32_t Audio_CheckResult(int32_t code);
// A script error while throw-on-error is on, else an "Error: " line.
void Audio_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Audio_SetThrowOnError(bool on);

// Chunk readers of the game data (skipped under "-noaudio").
bool Audio_LoadSoundChunk(uint8_t* payload, uint32_t length, uint8_t* base);
bool Audio_LoadGroupChunk(uint8_t* payload, uint32_t length, uint8_t* base);
bool Audio_LoadAudioChunk(uint8_t* payload, uint32_t length, uint8_t* base, int32_t group);
// Reads the group's file and hands it to the library; false when the load did not start.
bool Audio_GroupLoad(int32_t group);
void Audio_ProcessLoadedGroupFiles();

// Sounds.
int32_t Audio_SoundPlay(const AudioPlayParams& params);
void Audio_SoundStop(int32_t id);
void Audio_SoundStopAll(bool immediate = true);
void Audio_SoundPause(int32_t id);
void Audio_SoundResume(int32_t id);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
bool Audio_SoundExists(int32_t id);
bool Audio_SoundIsPlaying(int32_t id);
bool Audio_SoundIsPaused(int32_t id);
float Audio_SoundGetDuration(int32_t id);
float Audio_SoundGetGain(int32_t id);
void Audio_SoundSetGain(int32_t id, float gain, int32_t milliseconds);
float Audio_SoundGetPitch(int32_t id);
void Audio_SoundSetPitch(int32_t id, float pitch);
float Audio_SoundGetPlaybackPosition(int32_t id);
void Audio_SoundSetPlaybackPosition(int32_t id, float seconds);
uint32_t Audio_SoundGetListenerMask(int32_t id);
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask);
int32_t Audio_SoundGetGroupId(int32_t id);
int32_t Audio_SoundGetIdFromVoice(int32_t id);
// "<undefined>" when the library gives no name.
const char* Audio_SoundGetName(int32_t id);
int32_t Audio_SoundGetType(int32_t id);
void Audio_SoundList(std::vector<int32_t>& out);
// -1 for an unknown name, unreported.
int32_t Audio_Find(const char* name);

// Loop points.
double Audio_LoopGetStart(int32_t id);
double Audio_LoopGetEnd(int32_t id);
void Audio_LoopSetStart(int32_t id, double seconds);
void Audio_LoopSetEnd(int32_t id, double seconds);
bool Audio_LoopGetState(int32_t id);
void Audio_LoopSetState(int32_t id, bool looping);

// Emitters.
int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t emitter);
bool Audio_EmitterExists(int32_t emitter);
float Audio_EmitterGetGain(int32_t emitter);
void Audio_EmitterSetGain(int32_t emitter, float gain, int32_t milliseconds);
float Audio_EmitterGetPitch(int32_t emitter);
void Audio_EmitterSetPitch(int32_t emitter, float pitch);
uint32_t Audio_EmitterGetListenerMask(int32_t emitter);
void Audio_EmitterSetListenerMask(int32_t emitter, uint32_t mask);
// x, y, z; all 0 when audio is off.
void Audio_EmitterGetPosition(int32_t emitter, float* x, float* y, float* z);
void Audio_EmitterGetVelocity(int32_t emitter, float* x, float* y, float* z);
void Audio_EmitterSetPosition(int32_t emitter, float x, float y, float z);
void Audio_EmitterSetVelocity(int32_t emitter, float x, float y, float z);
void Audio_EmitterSetFalloff(int32_t emitter, float reference, float maximum, float factor);
// Live emitters; the outs get the last used index and the slot count.
int32_t Audio_EngineGetNumEmitters(int32_t* lastIndex, int32_t* slots);

// Audio groups.
bool Audio_GroupIsLoaded(int32_t group);
bool Audio_GroupUnload(int32_t group);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, int32_t milliseconds);
void Audio_GroupStopAll(int32_t group);
int32_t Audio_GroupGetLoadProgress(int32_t group);
const char* Audio_GroupGetName(int32_t group);
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group);

// The listener.
int32_t Audio_ListenerGetCount();
float Audio_ListenerGetGain(int32_t index);
void Audio_ListenerSetGain(int32_t index, float gain);
uint32_t Audio_ListenerGetGlobalMask();
void Audio_ListenerSetGlobalMask(uint32_t mask);
void Audio_ListenerSetPosition(int32_t index, double x, double y, double z);
void Audio_ListenerSetVelocity(int32_t index, double x, double y, double z);
void Audio_ListenerSetOrientation(int32_t index, double lookX, double lookY, double lookZ, double upX, double upY,
                                  double upZ);

// Conversions and engine state.
double Audio_DbToLin(double decibels);
double Audio_LinToDb(double gain);
bool Audio_EngineIsAvailable();
void Audio_EngineSetDebugMode(bool on);
void Audio_EngineSetNumVoices(int32_t count);
void Audio_EngineSetFalloffModel(int32_t model);
