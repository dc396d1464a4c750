// SDL2 gamepads. Devices SDL knows as game controllers take the four standard user
// indices, first come first served; every other joystick is a raw device. A fifth game
// controller is not seen at all, as a standard pad beyond the fourth never is.
// SDL reports stick y with down positive; standard state has up positive, so it is negated.
// Raw devices report at most six axes and two sliders, 128 buttons and four hats; further
// axes are objects of no known type. There is no foreground rule: reads never answer
// access denied. Needs SDL2's game-controller subsystem; built only when SDL2 is found.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/gamepad.h"

namespace {

constexpr uint32_t kRumbleMilliseconds = 1000;

int16_t NegateAxis(int16_t v) { return v == INT16_MIN ? INT16_MAX : int16_t(-v); }

uint32_t HatAngle(uint8_t hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

class Sdl2GamepadBackend final : public GamepadBackend {
public:
    const char* Name() const override { return "sdl2"; }

    void Update() override
    {
        if (!m_started) return;
        SDL_GameControllerUpdate();
        for (SDL_GameController*& pad : m_standard)
            if (pad != nullptr && !SDL_GameControllerGetAttached(pad)) {
                SDL_GameControllerClose(pad);
                pad = nullptr;
            }
        for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
            if (!SDL_IsGameController(i) || StandardUserOf(SDL_JoystickGetDeviceInstanceID(i)) >= 0) continue;
            for (SDL_GameController*& pad : m_standard)
                if (pad == nullptr) {
                    pad = SDL_GameControllerOpen(i);
                    break;
                }
        }
    }

    bool StandardAvailable() override { return Start(); }

    bool StandardGetState(int32_t user, StandardPadState* state) override
    {
        SDL_GameController* pad = StandardPad(user);
        if (pad == nullptr) return false;
        static const struct {
            SDL_GameControllerButton button;
            uint16_t bit;
        } kButtons[] = {
            {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},
            {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},
            {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
            {SDL_CONTROLLER_BUTTON_START, kPadStart},
            {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
            {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftStick},
            {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightStick},
            {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
            {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
            {SDL_CONTROLLER_BUTTON_A, kPadA},
            {SDL_CONTROLLER_BUTTON_B, kPadB},
            {SDL_CONTROLLER_BUTTON_X, kPadX},
            {SDL_CONTROLLER_BUTTON_Y, kPadY},
        };
        *state = StandardPadState{};
        for (const auto& b : kButtons)
            if (SDL_GameControllerGetButton(pad, b.button)) state->buttons |= b.bit;
        // Triggers run 0..32767.
        state->leftTrigger =
            uint8_t(std::max(0, int(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT))) >> 7);
        state->rightTrigger =
            uint8_t(std::max(0, int(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT))) >> 7);
        state->thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        state->thumbLY = NegateAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
        state->thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
        state->thumbRY = NegateAxis(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
        return true;
    }

    bool StandardGetSubtype(int32_t user, int32_t* subtype) override
    {
        if (StandardPad(user) == nullptr) return false;
        *subtype = kStandardSubtypeGamepad;
        return true;
    }

    void StandardSetVibration(int32_t user, uint16_t left, uint16_t right) override
    {
        if (SDL_GameController* pad = StandardPad(user))
            SDL_GameControllerRumble(pad, left, right, kRumbleMilliseconds);
    }

    bool RawOpen() override { return Start(); }

    void RawClose() override
    {
        for (auto& open : m_raw) SDL_JoystickClose(open.second);
        m_raw.clear();
    }

    bool RawEnumerate(std::vector<RawPadInfo>* devices) override
    {
        if (!m_started) return false;
        devices->clear();
        for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
            if (SDL_IsGameController(i)) continue;
            RawPadInfo info;
            info.instanceId = uint64_t(SDL_JoystickGetDeviceInstanceID(i));
            info.vendor = SDL_JoystickGetDeviceVendor(i);
            info.product = SDL_JoystickGetDeviceProduct(i);
            info.propertiesRead = true;
#if SDL_VERSION_ATLEAST(2, 24, 0)
            if (const char* path = SDL_JoystickPathForIndex(i)) info.path = path;
            for (char& c : info.path) c = char(std::tolower(static_cast<unsigned char>(c)));
#endif
            if (info.vendor != 0 && info.product != 0) {
                const uint8_t ids[4] = {uint8_t(info.vendor), uint8_t(info.vendor >> 8), uint8_t(info.product),
                                        uint8_t(info.product >> 8)};
                std::memcpy(info.productGuid, ids, 4);
                std::memcpy(info.productGuid + 10, "PIDVID", 6);
            } else {
                const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
                std::memcpy(info.productGuid, guid.data, 16);
            }
            const char* name = SDL_JoystickNameForIndex(i);
            info.instanceName = info.productName = name != nullptr ? name : "";
            devices->push_back(info);
        }
        return true;
    }

    bool RawSetUp(uint64_t instanceId, std::vector<RawObject>* objects) override
    {
        SDL_Joystick* joystick = OpenRaw(instanceId);
        if (joystick == nullptr) return false;
        objects->clear();
        static const RawAxisType kAxes[] = {RawAxisType::X,  RawAxisType::Y,  RawAxisType::Z,      RawAxisType::Rx,
                                            RawAxisType::Ry, RawAxisType::Rz, RawAxisType::Slider, RawAxisType::Slider};
        const int axes = SDL_JoystickNumAxes(joystick);
        for (int a = 0; a < axes; ++a)
            objects->push_back({RawObjectKind::Axis, a < 8 ? kAxes[a] : RawAxisType::Other, true});
        for (int b = 0, n = std::min(SDL_JoystickNumButtons(joystick), int(kRawMaxButtons)); b < n; ++b)
            objects->push_back({RawObjectKind::Button, RawAxisType::Other, true});
        for (int h = 0, n = std::min(SDL_JoystickNumHats(joystick), int(kRawMaxHats)); h < n; ++h)
            objects->push_back({RawObjectKind::Hat, RawAxisType::Other, true});
        return true;
    }

    uint32_t RawPoll(uint64_t instanceId) override { return Attached(instanceId) ? kRawOk : kRawInputLost; }
    uint32_t RawAcquire(uint64_t instanceId) override { return Attached(instanceId) ? kRawOk : kRawNotAcquired; }

    uint32_t RawReadState(uint64_t instanceId, uint8_t state[kRawStateSize]) override
    {
        if (!Attached(instanceId)) return kRawInputLost;
        SDL_Joystick* joystick = m_raw[instanceId];
        std::memset(state, 0, kRawStateSize);
        for (int a = 0, n = std::min(SDL_JoystickNumAxes(joystick), 8); a < n; ++a) {
            const int32_t v = std::clamp(int32_t(SDL_JoystickGetAxis(joystick, a)) * 1000 / 32767, -1000, 1000);
            std::memcpy(state + 4 * a, &v, 4);
        }
        for (int h = 0; h < kRawMaxHats; ++h) {
            const uint32_t angle =
                h < SDL_JoystickNumHats(joystick) ? HatAngle(SDL_JoystickGetHat(joystick, h)) : 0xFFFFFFFFu;
            std::memcpy(state + kRawHatOffset + 4 * h, &angle, 4);
        }
        for (int b = 0, n = std::min(SDL_JoystickNumButtons(joystick), int(kRawMaxButtons)); b < n; ++b)
            state[kRawButtonOffset + b] = SDL_JoystickGetButton(joystick, b) ? 0x80 : 0;
        return kRawOk;
    }

    void RawRelease(uint64_t instanceId) override
    {
        auto it = m_raw.find(instanceId);
        if (it == m_raw.end()) return;
        SDL_JoystickClose(it->second);
        m_raw.erase(it);
    }

private:
    bool Start()
    {
        if (!m_started) m_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        return m_started;
    }

    SDL_GameController* StandardPad(int32_t user) const
    {
        return m_started && user >= 0 && user < kStandardPadCount ? m_standard[user] : nullptr;
    }

    int32_t StandardUserOf(SDL_JoystickID id) const
    {
        for (int32_t u = 0; u < kStandardPadCount; ++u)
            if (m_standard[u] != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_standard[u])) == id)
                return u;
        return -1;
    }

    SDL_Joystick* OpenRaw(uint64_t instanceId)
    {
        auto it = m_raw.find(instanceId);
        if (it != m_raw.end()) return it->second;
        for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
            if (uint64_t(SDL_JoystickGetDeviceInstanceID(i)) == instanceId) {
                SDL_Joystick* joystick = SDL_JoystickOpen(i);
                if (joystick != nullptr) m_raw[instanceId] = joystick;
                return joystick;
            }
        return nullptr;
    }

    bool Attached(uint64_t instanceId)
    {
        auto it = m_raw.find(instanceId);
        return it != m_raw.end() && SDL_JoystickGetAttached(it->second);
    }

    bool m_started = false;
    SDL_GameController* m_standard[kStandardPadCount] = {};
    std::map<uint64_t, SDL_Joystick*> m_raw;
};

} // namespace

GamepadBackend* Gamepad_Sdl2()
{
    static Sdl2GamepadBackend backend;
    return &backend;
}
