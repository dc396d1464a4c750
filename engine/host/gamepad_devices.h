// Gamepad devices and their slots: the value record of one pad, the translation of
// the script's button and axis constants, the queries with dead zone and threshold,
// and the connection notices.
//
// Slots 0-3 are the standard pads, 4 and up the raw devices. Every value array has
// exactly its count of entries; previous and current halves always share a size.
// A device in a slot belongs to the slot table; a mapping with inList clear belongs
// to the device holding it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/value.h"

struct GamepadMapping;

inline constexpr int32_t kStandardSlotCount = 4;

// Index flags on top of an array index.
inline constexpr int32_t kPadOtherKind = 0x1000; // a button read as an axis, or an axis read as a button
inline constexpr int32_t kPadNegativeHalf = 0x2000;
inline constexpr int32_t kPadNegate = 0x8000;

inline constexpr int32_t kPadDescriptionMax = 512;

struct GamepadOption {
    std::string name;
    RValue value;
    bool changed = false;
};

class GamepadDevice {
public:
    GamepadDevice(int32_t buttons, int32_t axes);
    ~GamepadDevice();
    GamepadDevice(const GamepadDevice&) = delete;
    GamepadDevice& operator=(const GamepadDevice&) = delete;

    float GetAxisValue(int32_t index) const;
    bool ButtonDown(int32_t index) const;
    bool ButtonPressed(int32_t index) const;
    bool ButtonReleased(int32_t index) const;
    float GetButtonValue(int32_t index) const;

    // A change posts "gamepad discovered" or "gamepad lost"; losing the pad zeroes its values.
    void SetConnected(bool connected);
    // previous := current, then current := the given arrays (a null array leaves its half).
    void PushValues(const float* buttons, const float* axes, const int32_t* hats = nullptr);
    // A negative count leaves that array as it is.
    void Resize(int32_t buttons, int32_t axes, int32_t hats = -1);
    void SetDescription(const char* text);
    void SetVibration(float left, float right);
    // Stores the GUID's text and binds the list mapping found for it, if any.
    void BindGuid(const uint8_t guid[16]);
    // Replaces the mapping, freeing the old one when the device owned it.
    void SetMapping(GamepadMapping* mapping);

    bool connected = false;
    int32_t buttonCount = 0, axisCount = 0, hatCount = 0;
    std::vector<float> buttons, previousButtons;
    std::vector<float> axes, previousAxes;
    std::vector<int32_t> hats, previousHats;
    GamepadMapping* mapping = nullptr;
    std::string guid; // empty: none
    float buttonThreshold = 0.5f;
    float axisDeadzone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    std::string description;
    std::vector<GamepadOption> options; // none exist on this platform

private:
    bool HeldIn(const std::vector<float>& buttonValues, const std::vector<float>& axisValues, int32_t index) const;
    float GatedAxis(const std::vector<float>& axisValues, int32_t index) const;
};

// ---- slots -------------------------------------------------------------------

// Prints the attempt, resizes the table (new slots empty) and stores the count.
void Gamepad_SetSlotCount(int32_t count);
int32_t Gamepad_GetSlotCount();
// The device in the slot, or null for an empty or out-of-range slot.
GamepadDevice* Gamepad_GetDevice(int32_t slot);
// Puts a device in a slot (the table does not free what was there).
void Gamepad_SetDevice(int32_t slot, GamepadDevice* device);
// The slot holding the device, or -1.
int32_t Gamepad_SlotOf(const GamepadDevice* device);

int32_t Gamepad_MapButtonConstant(int32_t slot, int32_t constant);
int32_t Gamepad_MapAxisConstant(int32_t slot, int32_t constant);

// Posts "gamepad discovered" for every connected slot (a game restart).
void Gamepad_PostSlotNotices();

// The notice map {"event_type", "pad_index"}: the maker answers its ds_map index, or -1.
// Without a maker no notice is posted.
using GamepadNoticeMapMaker = int32_t (*)(const char* eventType, int32_t padIndex);
void Gamepad_SetNoticeMapMaker(GamepadNoticeMapMaker maker);
