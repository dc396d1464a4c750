// One mixing pass of a device: refill, resample every playing source into its bus with its gains,
// run the bus graph and convert to the device format; then move the sources by the frames played.
// Positions are frames with a 14-bit fraction. Both run on the device's mixing thread.
#pragma once

#include <cstdint>

struct ALbuffer;
struct ALsource;
struct ALCdevice_struct;

// Takes the bus lock, then the context lock; writes channels x frames samples of the device's type.
void MixDevice(ALCdevice_struct* device, void* output, int32_t frames, bool spatialise);
void AdvanceSources(ALCdevice_struct* device, int32_t frames);

// Q14 frames per output frame of the source on its current buffer.
uint32_t MixStep(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device);

// Gain of source channel j at output position k.
float ChannelRouteGain(const ALCdevice_struct* device, int32_t sourceChannels, int32_t deviceChannels,
                       int32_t sourceChannel, int32_t position);

// Adds `frames` frames of the source block into the destination with a ramp over `ramp` frames
// from `applied` to `target`; `applied` ends as the gains reached.
void MixChannels(const ALCdevice_struct* device, int32_t sourceChannels, const float* source, int32_t deviceChannels,
                 float* destination, float* applied, const float* target, int32_t ramp, int32_t start, int32_t frames);

// When the last pass ended (ns on the library clock; 0 before the first).
int64_t Mixer_GetLastMixTime();
void Mixer_SetLastMixTime(int64_t nanos);
