// The headless gamepad backend: no hardware, only the pads a test attaches.
// Raw devices enumerate in the order attached; a device set up is open until released.
#include <algorithm>
#include <cstring>

#include "platform/gamepad.h"

namespace {

GamepadBackend* g_gamepadBackend = nullptr;

bool ValidUser(int32_t user) { return user >= 0 && user < kStandardPadCount; }

} // namespace

GamepadBackend& Gamepad_GetBackend() { return g_gamepadBackend != nullptr ? *g_gamepadBackend : Gamepad_Headless(); }
void Gamepad_SetBackend(GamepadBackend* backend) { g_gamepadBackend = backend; }

HeadlessGamepadBackend& Gamepad_Headless()
{
    static HeadlessGamepadBackend backend;
    return backend;
}

#if !defined(KELVRIN_HAVE_SDL2)
GamepadBackend* Gamepad_Sdl2() { return nullptr; }
#endif

bool HeadlessGamepadBackend::StandardGetState(int32_t user, StandardPadState* state)
{
    if (!standardAvailable || !ValidUser(user) || !m_standard[user].connected) return false;
    *state = m_standard[user].state;
    return true;
}

bool HeadlessGamepadBackend::StandardGetSubtype(int32_t user, int32_t* subtype)
{
    if (!standardAvailable || !ValidUser(user) || !m_standard[user].connected) return false;
    *subtype = m_standard[user].subtype;
    return true;
}

void HeadlessGamepadBackend::StandardSetVibration(int32_t user, uint16_t left, uint16_t right)
{
    if (!ValidUser(user)) return;
    vibration[user][0] = left;
    vibration[user][1] = right;
}

bool HeadlessGamepadBackend::RawEnumerate(std::vector<RawPadInfo>* devices)
{
    if (rawEnumerateFails) return false;
    devices->clear();
    for (const RawDevice& d : m_raw) devices->push_back(d.info);
    return true;
}

bool HeadlessGamepadBackend::RawSetUp(uint64_t instanceId, std::vector<RawObject>* objects)
{
    RawDevice* d = Raw(instanceId);
    if (d == nullptr || d->setUpFails) return false;
    d->open = true;
    *objects = d->objects;
    return true;
}

uint32_t HeadlessGamepadBackend::RawPoll(uint64_t instanceId)
{
    const RawDevice* d = Raw(instanceId);
    return d != nullptr && d->open ? d->pollResult : kRawInputLost;
}

uint32_t HeadlessGamepadBackend::RawAcquire(uint64_t instanceId)
{
    const RawDevice* d = Raw(instanceId);
    return d != nullptr && d->open ? d->acquireResult : kRawNotAcquired;
}

uint32_t HeadlessGamepadBackend::RawReadState(uint64_t instanceId, uint8_t state[kRawStateSize])
{
    const RawDevice* d = Raw(instanceId);
    if (d == nullptr || !d->open) return kRawInputLost;
    std::memcpy(state, d->state, kRawStateSize);
    return kRawOk;
}

void HeadlessGamepadBackend::RawRelease(uint64_t instanceId)
{
    if (RawDevice* d = Raw(instanceId)) d->open = false;
    ++releasedCount;
}

void HeadlessGamepadBackend::Reset()
{
    standardAvailable = true;
    rawOpens = true;
    rawEnumerateFails = false;
    std::memset(vibration, 0, sizeof vibration);
    releasedCount = 0;
    for (StandardPad& pad : m_standard) pad = StandardPad{};
    m_raw.clear();
}

void HeadlessGamepadBackend::ConnectStandard(int32_t user, const StandardPadState& state, int32_t subtype)
{
    if (!ValidUser(user)) return;
    m_standard[user] = StandardPad{true, subtype, state};
}

void HeadlessGamepadBackend::DisconnectStandard(int32_t user)
{
    if (ValidUser(user)) m_standard[user].connected = false;
}

void HeadlessGamepadBackend::SetStandardState(int32_t user, const StandardPadState& state)
{
    if (ValidUser(user)) m_standard[user].state = state;
}

HeadlessGamepadBackend::RawDevice& HeadlessGamepadBackend::AttachRaw(const RawPadInfo& info,
                                                                     const std::vector<RawObject>& objects)
{
    RawDevice d;
    d.info = info;
    d.objects = objects;
    // Hats rest centred.
    for (int32_t h = 0; h < kRawMaxHats; ++h) std::memset(d.state + kRawHatOffset + 4 * h, 0xFF, 4);
    m_raw.push_back(d);
    return m_raw.back();
}

void HeadlessGamepadBackend::DetachRaw(uint64_t instanceId)
{
    m_raw.erase(std::remove_if(m_raw.begin(), m_raw.end(),
                               [instanceId](const RawDevice& d) { return d.info.instanceId == instanceId; }),
                m_raw.end());
}

HeadlessGamepadBackend::RawDevice* HeadlessGamepadBackend::Raw(uint64_t instanceId)
{
    for (RawDevice& d : m_raw)
        if (d.info.instanceId == instanceId) return &d;
    return nullptr;
}

void HeadlessGamepadBackend::SetRawButton(uint64_t instanceId, int32_t button, bool held)
{
    RawDevice* d = Raw(instanceId);
    if (d != nullptr && button >= 0 && button < kRawMaxButtons) d->state[kRawButtonOffset + button] = held ? 0x80 : 0;
}

void HeadlessGamepadBackend::SetRawAxis(uint64_t instanceId, int32_t offset, int32_t value)
{
    RawDevice* d = Raw(instanceId);
    if (d != nullptr && offset >= 0 && offset + 4 <= kRawHatOffset) std::memcpy(d->state + offset, &value, 4);
}

void HeadlessGamepadBackend::SetRawHat(uint64_t instanceId, int32_t hat, uint32_t angle)
{
    RawDevice* d = Raw(instanceId);
    if (d != nullptr && hat >= 0 && hat < kRawMaxHats) std::memcpy(d->state + kRawHatOffset + 4 * hat, &angle, 4);
}
