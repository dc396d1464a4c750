// Gamepad device records, the slot table and the connection notices.
#include "host/gamepad_devices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/console.h"
#include "host/gamepad_mappings.h"
#include "net/network.h"

namespace {

constexpr int32_t kSystemEventSubtype = 75;

std::vector<GamepadDevice*> g_Slots;
GamepadNoticeMapMaker g_NoticeMapMaker = nullptr;

void PostNotice(const char* eventType, int32_t padIndex)
{
    if (g_NoticeMapMaker == nullptr) return;
    const int32_t map = g_NoticeMapMaker(eventType, padIndex);
    if (map >= 0) Async_PostMapEvent(map, kSystemEventSubtype);
}

template <typename T> void ResizeHalves(std::vector<T>& current, std::vector<T>& previous, int32_t count)
{
    current.assign(size_t(count), T{});
    previous.assign(size_t(count), T{});
}

float Sign(float v) { return v < 0.0f ? -1.0f : v > 0.0f ? 1.0f : 0.0f; }

} // namespace

GamepadDevice::GamepadDevice(int32_t buttonTotal, int32_t axisTotal) { Resize(buttonTotal, axisTotal, 0); }

GamepadDevice::~GamepadDevice()
{
    SetMapping(nullptr);
    for (GamepadOption& option : options) RValue_Free(&option.value);
}

float GamepadDevice::GetAxisValue(int32_t index) const
{
    if (index < 0) return 0.0f;
    if ((index & kPadOtherKind) != 0) {
        const int32_t button = index & ~kPadOtherKind;
        return button < buttonCount ? buttons[size_t(button)] : 0.0f;
    }
    float sign = 1.0f;
    if ((index & kPadNegate) != 0) {
        sign = -1.0f;
        index &= ~kPadNegate;
    }
    if (index >= axisCount) return 0.0f;
    const float v = axes[size_t(index)];
    const float d = axisDeadzone;
    if (d <= 0.0f) return v * sign;
    if (std::fabs(v) < d) return 0.0f;
    if (d >= 1.0f) return sign * Sign(v);
    return sign * Sign(v) * (std::fabs(v) - d) / (1.0f - d);
}

float GamepadDevice::GatedAxis(const std::vector<float>& axisValues, int32_t index) const
{
    const int32_t axis = index & ~(kPadOtherKind | kPadNegativeHalf | 0x4000);
    if (axis >= axisCount) return 0.0f;
    const float v = axisValues[size_t(axis)];
    if ((index & kPadNegativeHalf) != 0) return v < -axisDeadzone ? std::fabs(v) : 0.0f;
    return v > axisDeadzone ? v : 0.0f;
}

bool GamepadDevice::HeldIn(const std::vector<float>& buttonValues, const std::vector<float>& axisValues,
                           int32_t index) const
{
    if (index < 0) return false;
    if ((index & kPadOtherKind) != 0) return GatedAxis(axisValues, index) >= buttonThreshold;
    return index < buttonCount && buttonValues[size_t(index)] >= buttonThreshold;
}

bool GamepadDevice::ButtonDown(int32_t index) const { return HeldIn(buttons, axes, index); }

bool GamepadDevice::ButtonPressed(int32_t index) const
{
    return HeldIn(buttons, axes, index) && !HeldIn(previousButtons, previousAxes, index);
}

bool GamepadDevice::ButtonReleased(int32_t index) const
{
    return !HeldIn(buttons, axes, index) && HeldIn(previousButtons, previousAxes, index);
}

float GamepadDevice::GetButtonValue(int32_t index) const
{
    if (index < 0) return 0.0f;
    if ((index & kPadOtherKind) != 0) return GatedAxis(axes, index);
    return index < buttonCount ? buttons[size_t(index)] : 0.0f;
}

void GamepadDevice::SetConnected(bool c)
{
    const bool changed = c != connected;
    connected = c;
    if (changed) PostNotice(c ? "gamepad discovered" : "gamepad lost", Gamepad_SlotOf(this));
    if (c) return;
    for (auto* values : {&buttons, &previousButtons, &axes, &previousAxes})
        std::fill(values->begin(), values->end(), 0.0f);
    for (auto* values : {&hats, &previousHats}) std::fill(values->begin(), values->end(), 0);
    for (GamepadOption& option : options) {
        RValue_Free(&option.value);
        RValue_InitUndefined(&option.value);
    }
}

void GamepadDevice::PushValues(const float* newButtons, const float* newAxes, const int32_t* newHats)
{
    previousButtons = buttons;
    previousAxes = axes;
    previousHats = hats;
    if (newButtons != nullptr) std::copy(newButtons, newButtons + buttonCount, buttons.begin());
    if (newAxes != nullptr) std::copy(newAxes, newAxes + axisCount, axes.begin());
    if (newHats != nullptr) std::copy(newHats, newHats + hatCount, hats.begin());
}

void GamepadDevice::Resize(int32_t buttonTotal, int32_t axisTotal, int32_t hatTotal)
{
    if (buttonTotal >= 0 && (buttonTotal != buttonCount || buttons.size() != size_t(buttonTotal))) {
        buttonCount = buttonTotal;
        ResizeHalves(buttons, previousButtons, buttonTotal);
    }
    if (axisTotal >= 0 && (axisTotal != axisCount || axes.size() != size_t(axisTotal))) {
        axisCount = axisTotal;
        ResizeHalves(axes, previousAxes, axisTotal);
    }
    if (hatTotal >= 0 && (hatTotal != hatCount || hats.size() != size_t(hatTotal))) {
        hatCount = hatTotal;
        ResizeHalves(hats, previousHats, hatTotal);
    }
}

void GamepadDevice::SetDescription(const char* text)
{
    description.assign(text != nullptr ? text : "", text != nullptr ? strnlen(text, kPadDescriptionMax) : 0);
}

void GamepadDevice::SetVibration(float left, float right)
{
    vibrationLeft = std::clamp(left, 0.0f, 1.0f);
    vibrationRight = std::clamp(right, 0.0f, 1.0f);
}

void GamepadDevice::BindGuid(const uint8_t guidBytes[16])
{
    SetMapping(nullptr);
    guid = Mapping_GuidText(guidBytes);
    GamepadMapping* found = Mapping_FindByGuid(guidBytes);
    if (found == nullptr) g_MainConsole->Output("No gamepad mapping found for GUID %s\n", guid.c_str());
    SetMapping(found);
}

void GamepadDevice::SetMapping(GamepadMapping* newMapping)
{
    if (mapping == newMapping) return;
    if (mapping != nullptr && !mapping->inList) delete mapping;
    mapping = newMapping;
}

// ---- slots -------------------------------------------------------------------

void Gamepad_SetSlotCount(int32_t count)
{
    g_MainConsole->Output("Attempting to set gamepadcount to %d\n", int(count));
    g_Slots.resize(size_t(std::max(count, 0)), nullptr);
}

int32_t Gamepad_GetSlotCount() { return int32_t(g_Slots.size()); }

GamepadDevice* Gamepad_GetDevice(int32_t slot)
{
    return slot >= 0 && slot < Gamepad_GetSlotCount() ? g_Slots[size_t(slot)] : nullptr;
}

void Gamepad_SetDevice(int32_t slot, GamepadDevice* device)
{
    if (slot >= 0 && slot < Gamepad_GetSlotCount()) g_Slots[size_t(slot)] = device;
}

int32_t Gamepad_SlotOf(const GamepadDevice* device)
{
    for (size_t i = 0; i < g_Slots.size(); ++i)
        if (g_Slots[i] == device) return int32_t(i);
    return -1;
}

int32_t Gamepad_MapButtonConstant(int32_t slot, int32_t constant)
{
    if (constant < 32768) return constant;
    if (slot >= kStandardSlotCount) {
        if (constant >= 32769 && constant <= 32784) return constant - 32769;
        if (constant >= 32799 && constant <= 32810) return constant - 32799 + 16;
        return constant;
    }
    // Face buttons, shoulders, triggers, select, start, stick presses, d-pad.
    static const int32_t kStandard[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    if (constant >= 32769 && constant <= 32784) return kStandard[constant - 32769];
    return -1;
}

int32_t Gamepad_MapAxisConstant(int32_t slot, int32_t constant)
{
    if (constant < 32768) return constant;
    if (slot >= kStandardSlotCount) return constant >= 32785 && constant <= 32788 ? constant - 32785 : constant;
    switch (constant) {
    case 32785: return 0;
    case 32786: return 1 | kPadNegate;
    case 32787: return 2;
    case 32788: return 3 | kPadNegate;
    default: return 0;
    }
}

void Gamepad_PostSlotNotices()
{
    for (size_t i = 0; i < g_Slots.size(); ++i)
        if (g_Slots[i] != nullptr && g_Slots[i]->connected) PostNotice("gamepad discovered", int32_t(i));
}

void Gamepad_SetNoticeMapMaker(GamepadNoticeMapMaker maker) { g_NoticeMapMaker = maker; }
