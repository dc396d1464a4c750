// The library's one listener (index 0, "default") and its part of the C interface. Its values
// reach the core at the next library tick (Update); its gain reaches it at once. Main thread only.
#pragma once

#include <cstdint>

class AudioListener {
public:
    AudioListener() = default;
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetOrientation(float lookX, float lookY, float lookZ, float upX, float upY, float upZ);
    void SetGain(float gain);
    float GetGain() const { return m_gain; }
    // Hands position, velocity and orientation to the core.
    void Update();

    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float lookAt[3] = {0.0f, 0.0f, -1.0f};
    float up[3] = {0.0f, 0.0f, 1.0f};

private:
    float m_gain = 1.0f;
};

struct DVAL_ListenerInfo {
    const char* name;
    uint32_t mask;
    int32_t index;
};

// The start-up's listener: made when none exists, then placed at the origin looking along +z with
// +y up. Freed by the shut-down.
AudioListener* AudioListener_Create();
void AudioListener_Free();
AudioListener* AudioListener_Get();

int32_t DVAL_ListenerGetCount(int32_t* count);
int32_t DVAL_ListenerGetData(int32_t index, float* out12);
int32_t DVAL_ListenerGetGain(int32_t index, float* gain);
int32_t DVAL_ListenerGetInfo(int32_t index, DVAL_ListenerInfo* info);
int32_t DVAL_ListenerSetGain(int32_t index, float gain);
int32_t DVAL_ListenerSetPosition(int32_t index, double x, double y, double z);
int32_t DVAL_ListenerSetVelocity(int32_t index, double x, double y, double z);
int32_t DVAL_ListenerSetOrientation(int32_t index, double lookX, double lookY, double lookZ, double upX, double upY,
                                    double upZ);
int32_t DVAL_ListenerGetGlobalMask(uint32_t* mask);
int32_t DVAL_ListenerSetGlobalMask(uint32_t mask);
