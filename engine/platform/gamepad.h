// The two gamepad sources the host reads: up to four standard pads, addressed by
// user index 0-3 with a fixed 16-button, two-trigger, two-stick state, and raw game
// controllers, enumerated as device instances that report their buttons, axes and
// hats in their own order inside a fixed state block.
//
// Standard stick values are signed 16-bit with up and right positive. A raw device's
// state block follows one layout: six axes (x, y, z, rx, ry, rz) and two sliders as
// signed 32-bit values from offset 0, four hat angles in hundredths of a degree from
// offset 32 (low 16 bits all ones when centred), 128 button bytes from offset 48
// (non-zero when held). Axes read -1000..1000 once a device is set up.
//
// Backends: headless (no hardware; pads scripted by tests; the default) and SDL2
// (game controllers on the standard slots, other joysticks as raw devices; built only
// when SDL2 is found). Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- standard pads -----------------------------------------------------------

inline constexpr int32_t kStandardPadCount = 4;

// Bits of StandardPadState::buttons.
inline constexpr uint16_t kPadDpadUp = 0x0001, kPadDpadDown = 0x0002, kPadDpadLeft = 0x0004, kPadDpadRight = 0x0008,
                          kPadStart = 0x0010, kPadBack = 0x0020, kPadLeftStick = 0x0040, kPadRightStick = 0x0080,
                          kPadLeftShoulder = 0x0100, kPadRightShoulder = 0x0200, kPadA = 0x1000, kPadB = 0x2000,
                          kPadX = 0x4000, kPadY = 0x8000;

struct StandardPadState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0; // 0..255
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// Capability subtypes of a standard pad.
inline constexpr int32_t kStandardSubtypeGamepad = 1;

// ---- raw devices -------------------------------------------------------------

inline constexpr int32_t kRawStateSize = 272;
inline constexpr int32_t kRawButtonOffset = 48;
inline constexpr int32_t kRawHatOffset = 32;
inline constexpr int32_t kRawMaxButtons = 128;
inline constexpr int32_t kRawMaxHats = 4;

// Result codes of raw device calls.
inline constexpr uint32_t kRawOk = 0;
inline constexpr uint32_t kRawInputLost = 0x8007001E;    // the device went away or lost its link
inline constexpr uint32_t kRawAccessDenied = 0x80070005; // the window is not in the foreground
inline constexpr uint32_t kRawNotAcquired = 0x8007000C;  // any other failure

struct RawPadInfo {
    uint64_t instanceId = 0;      // stays the same across enumerations while attached
    uint8_t productGuid[16] = {}; // with vendor and product known: the "PIDVID" form
    bool hid = true;              // a HID game controller
    bool propertiesRead = false;  // path, vendor and product could be read
    std::string path;             // lower case
    uint16_t vendor = 0, product = 0;
    std::string instanceName, productName;
};

enum class RawObjectKind : int32_t { Button, Axis, Hat, Other };
enum class RawAxisType : int32_t { X, Y, Z, Rx, Ry, Rz, Slider, Other };

struct RawObject {
    RawObjectKind kind = RawObjectKind::Other;
    RawAxisType axis = RawAxisType::Other;
    bool rangeSet = true; // the axis took the range -1000..1000 and dead zone 0
};

class GamepadBackend {
public:
    virtual ~GamepadBackend() = default;
    virtual const char* Name() const = 0;
    // Catches up with attached and removed hardware; called before each poll and scan.
    virtual void Update() {}

    // Whether standard pads can be read at all.
    virtual bool StandardAvailable() = 0;
    // False when no pad answers on the user index.
    virtual bool StandardGetState(int32_t user, StandardPadState* state) = 0;
    virtual bool StandardGetSubtype(int32_t user, int32_t* subtype) = 0;
    virtual void StandardSetVibration(int32_t user, uint16_t left, uint16_t right) = 0;

    // The raw device service; false when it cannot be started.
    virtual bool RawOpen() = 0;
    virtual void RawClose() = 0;
    // The attached raw game controllers in enumeration order; false when enumeration fails.
    virtual bool RawEnumerate(std::vector<RawPadInfo>* devices) = 0;
    // Opens the device and lists its objects in the device's own order; false on failure.
    virtual bool RawSetUp(uint64_t instanceId, std::vector<RawObject>* objects) = 0;
    virtual uint32_t RawPoll(uint64_t instanceId) = 0;
    virtual uint32_t RawAcquire(uint64_t instanceId) = 0;
    virtual uint32_t RawReadState(uint64_t instanceId, uint8_t state[kRawStateSize]) = 0;
    virtual void RawRelease(uint64_t instanceId) = 0;
};

// The backend the gamepads go through (headless until another is set).
GamepadBackend& Gamepad_GetBackend();
// Installs a backend; null restores the headless one.
void Gamepad_SetBackend(GamepadBackend* backend);
// The SDL2 backend, or null when the engine was built without SDL2.
GamepadBackend* Gamepad_Sdl2();

// The headless backend: pads exist only as a test scripts them.
class HeadlessGamepadBackend final : public GamepadBackend {
public:
    struct RawDevice {
        RawPadInfo info;
        std::vector<RawObject> objects;
        uint8_t state[kRawStateSize] = {};
        uint32_t pollResult = kRawOk;
        uint32_t acquireResult = kRawOk;
        bool setUpFails = false;
        bool open = false;
    };

    const char* Name() const override { return "headless"; }
    bool StandardAvailable() override { return standardAvailable; }
    bool StandardGetState(int32_t user, StandardPadState* state) override;
    bool StandardGetSubtype(int32_t user, int32_t* subtype) override;
    void StandardSetVibration(int32_t user, uint16_t left, uint16_t right) override;
    bool RawOpen() override { return rawOpens; }
    void RawClose() override {}
    bool RawEnumerate(std::vector<RawPadInfo>* devices) override;
    bool RawSetUp(uint64_t instanceId, std::vector<RawObject>* objects) override;
    uint32_t RawPoll(uint64_t instanceId) override;
    uint32_t RawAcquire(uint64_t instanceId) override;
    uint32_t RawReadState(uint64_t instanceId, uint8_t state[kRawStateSize]) override;
    void RawRelease(uint64_t instanceId) override;

    // Scripting: back to no pads, both services available.
    void Reset();
    void ConnectStandard(int32_t user, const StandardPadState& state = {}, int32_t subtype = kStandardSubtypeGamepad);
    void DisconnectStandard(int32_t user);
    void SetStandardState(int32_t user, const StandardPadState& state);
    // Attaches a raw device (enumerated after those attached before); its id is info.instanceId.
    // The reference lasts until the next attach or detach.
    RawDevice& AttachRaw(const RawPadInfo& info, const std::vector<RawObject>& objects);
    void DetachRaw(uint64_t instanceId);
    RawDevice* Raw(uint64_t instanceId);
    void SetRawButton(uint64_t instanceId, int32_t button, bool held);
    // Axis value at a state offset (0, 4, ... 28).
    void SetRawAxis(uint64_t instanceId, int32_t offset, int32_t value);
    void SetRawHat(uint64_t instanceId, int32_t hat, uint32_t angle);

    bool standardAvailable = true;
    bool rawOpens = true;
    bool rawEnumerateFails = false;
    uint16_t vibration[kStandardPadCount][2] = {};
    int32_t releasedCount = 0;

private:
    struct StandardPad {
        bool connected = false;
        int32_t subtype = kStandardSubtypeGamepad;
        StandardPadState state;
    };
    StandardPad m_standard[kStandardPadCount];
    std::vector<RawDevice> m_raw; // in attach order
};
HeadlessGamepadBackend& Gamepad_Headless();
