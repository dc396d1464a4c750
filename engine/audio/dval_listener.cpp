// The library listener and its C interface.
#include "audio/dval_listener.h"

#include "audio/dval_context.h"
#include "audio/dval_platform.h"

namespace {

AudioListener* g_listener = nullptr;
uint32_t g_globalListenerMask = 1;

constexpr const char* kListenerNullParameter = "A given parameter was nullptr\n";
constexpr const char* kListenerMissing = "Audio listener has not been initialised\n";
constexpr const char* kListenerBadIndex = "Index did not map to an existing audio listener\n";

int32_t ListenerFail(int32_t code, const char* text)
{
    DVAL_SetLastError("%s", text);
    return code;
}

// The listener for the index, or null with the failure's code in *code.
AudioListener* ListenerLookup(int32_t index, int32_t* code)
{
    if (g_listener == nullptr) {
        *code = ListenerFail(DVAL_NOT_INITIALISED, kListenerMissing);
        return nullptr;
    }
    if (index != 0) {
        *code = ListenerFail(DVAL_NO_SUCH_INDEX, kListenerBadIndex);
        return nullptr;
    }
    *code = DVAL_OK;
    return g_listener;
}

} // namespace

void AudioListener::SetPosition(float x, float y, float z)
{
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void AudioListener::SetVelocity(float x, float y, float z)
{
    velocity[0] = x;
    velocity[1] = y;
    velocity[2] = z;
}

void AudioListener::SetOrientation(float lookX, float lookY, float lookZ, float upX, float upY, float upZ)
{
    lookAt[0] = lookX;
    lookAt[1] = lookY;
    lookAt[2] = lookZ;
    up[0] = upX;
    up[1] = upY;
    up[2] = upZ;
}

void AudioListener::SetGain(float gain)
{
    m_gain = gain;
    dvalListenerf(AL_GAIN, gain);
    CheckALError("Setting listener gain", __FILE__, "SetGain", 37);
}

void AudioListener::Update()
{
    if (dvalcGetCurrentContext() == nullptr) return;
    dvalListener3f(AL_POSITION, position[0], position[1], position[2]);
    CheckALError("Setting listener position", __FILE__, "Update", 102);
    dvalListener3f(AL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    CheckALError("Setting listener velocity", __FILE__, "Update", 105);
    const float orientation[6] = {lookAt[0], lookAt[1], lookAt[2], up[0], up[1], up[2]};
    dvalListenerfv(AL_ORIENTATION, orientation);
    CheckALError("Setting listener orientation", __FILE__, "Update", 108);
}

AudioListener* AudioListener_Create()
{
    if (g_listener == nullptr) g_listener = new AudioListener;
    g_listener->SetPosition(0.0f, 0.0f, 0.0f);
    g_listener->SetOrientation(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    return g_listener;
}

void AudioListener_Free()
{
    delete g_listener;
    g_listener = nullptr;
}

AudioListener* AudioListener_Get() { return g_listener; }

int32_t DVAL_ListenerGetCount(int32_t* count)
{
    if (count == nullptr) return ListenerFail(DVAL_MISSING_POINTER, kListenerNullParameter);
    *count = 1;
    return DVAL_OK;
}

int32_t DVAL_ListenerGetData(int32_t index, float* out12)
{
    if (out12 == nullptr) return ListenerFail(DVAL_MISSING_POINTER, kListenerNullParameter);
    int32_t code;
    AudioListener* listener = ListenerLookup(index, &code);
    if (listener == nullptr) return code;
    const float* parts[4] = {listener->position, listener->velocity, listener->lookAt, listener->up};
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 3; ++i) out12[p * 3 + i] = parts[p][i];
    return DVAL_OK;
}

int32_t DVAL_ListenerGetGain(int32_t index, float* gain)
{
    if (gain == nullptr) return ListenerFail(DVAL_MISSING_POINTER, kListenerNullParameter);
    int32_t code;
    AudioListener* listener = ListenerLookup(index, &code);
    if (listener == nullptr) return code;
    *gain = listener->GetGain();
    return DVAL_OK;
}

int32_t DVAL_ListenerGetInfo(int32_t index, DVAL_ListenerInfo* info)
{
    if (info == nullptr) return ListenerFail(DVAL_MISSING_POINTER, kListenerNullParameter);
    if (index != 0) return ListenerFail(DVAL_NO_SUCH_INDEX, kListenerBadIndex);
    *info = DVAL_ListenerInfo{"default", 1u << index, index};
    return DVAL_OK;
}

int32_t DVAL_ListenerSetGain(int32_t index, float gain)
{
    int32_t code;
    AudioListener* listener = ListenerLookup(index, &code);
    if (listener == nullptr) return code;
    listener->SetGain(gain > 0.0f ? gain : 0.0f);
    return DVAL_OK;
}

int32_t DVAL_ListenerSetPosition(int32_t index, double x, double y, double z)
{
    int32_t code;
    AudioListener* listener = ListenerLookup(index, &code);
    if (listener == nullptr) return code;
    listener->SetPosition(float(x), float(y), float(z));
    return DVAL_OK;
}

int32_t DVAL_ListenerSetVelocity(int32_t index, double x, double y, double z)
{
    int32_t code;
    AudioListener* listener = ListenerLookup(index, &code);
    if (listener == nullptr) return code;
    listener->SetVelocity(float(x), float(y), float(z));
    return DVAL_OK;
}

int32_t DVAL_ListenerSetOrientation(int32_t index, double lookX, double lookY, double lookZ, double upX, double upY,
                                    double upZ)
{
    int32_t code;
    AudioListener* listener = ListenerLookup(index, &code);
    if (listener == nullptr) return code;
    listener->SetOrientation(float(lookX), float(lookY), float(lookZ), float(upX), float(upY), float(upZ));
    return DVAL_OK;
}

int32_t DVAL_ListenerGetGlobalMask(uint32_t* mask)
{
    if (mask == nullptr) return ListenerFail(DVAL_MISSING_POINTER, kListenerNullParameter);
    *mask = g_globalListenerMask;
    return DVAL_OK;
}

int32_t DVAL_ListenerSetGlobalMask(uint32_t mask)
{
    g_globalListenerMask = mask;
    return DVAL_OK;
}
