// Standard pads and raw devices: slot creation, the per-frame poll, the rescans on a
// device change and the mapped layout of raw pads.
#include "host/gamepad_backends.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "platform/console.h"
#include "host/game_header.h"
#include "host/gamepad_devices.h"
#include "host/gamepad_mappings.h"
#include "platform/gamepad.h"
#include "platform/window.h"

namespace {

constexpr int32_t kRawSlotCount = 8;
constexpr int32_t kMaxObjects = 256;
// An acquire that keeps reporting a lost link is given up after this many tries.
constexpr int32_t kMaxAcquireTries = 8;
constexpr uint64_t kStandardScanFeature = 1ull << 2;
constexpr int32_t kMappedButtons = 28;
constexpr int32_t kMappedAxes = 4;

enum ObjectKind : int32_t { kObjectButton = 0, kObjectAxis = 1, kObjectHat = 2 };

struct DirectInputObject {
    int32_t offset;
    int32_t kind;
    uint8_t index;
};

struct DirectInputPad {
    uint64_t instanceId = 0;
    uint8_t mappingGuid[16] = {};
    std::string instanceName, productName;
    GamepadDevice* pad = nullptr;
    int32_t rawButtons = 0, rawHats = 0, rawAxes = 0;
    std::vector<DirectInputObject> objects;
    int32_t sliderCount = 0;
    uint8_t state[kRawStateSize] = {};
};

// Vendor and product pairs (vendor in the high half) of the pads standard slots serve.
const uint32_t kStandardFamilyPads[] = {
    0x045e028e, 0x045e028f, 0x045e0291, 0x045e02a1, 0x045e02d1, 0x045e02dd,
    0x045e02e3, 0x045e02ea, 0x045e02fd, 0x045e0b00, 0x045e0b05, 0x045e0b12,
};

const uint8_t kSkippedGuid[16] = {0x03, 0, 0, 0, 0x7e, 0x05, 0, 0, 0x0e, 0x20, 0, 0, 0, 0, 0, 0};
const uint8_t kButtonLimitedGuid[16] = {0x03, 0, 0, 0, 0x7e, 0x05, 0, 0, 0x09, 0x20, 0, 0, 0, 0, 0, 0};
constexpr int32_t kButtonLimit = 21;

// Raw-pad hat directions by eighth of a turn from north.
const int32_t kHatDirections[8] = {1, 3, 2, 6, 4, 12, 8, 9};

const int32_t kMappedButtonInputs[kMappedButtons] = {
    GP_A,
    GP_B,
    GP_X,
    GP_Y,
    GP_LEFTSHOULDER,
    GP_RIGHTSHOULDER,
    GP_LEFTTRIGGER,
    GP_RIGHTTRIGGER,
    GP_BACK,
    GP_START,
    GP_LEFTSTICK,
    GP_RIGHTSTICK,
    GP_DPUP,
    GP_DPDOWN,
    GP_DPLEFT,
    GP_DPRIGHT,
    GP_GUIDE,
    GP_MISC1,
    GP_MISC2,
    GP_MISC3,
    GP_MISC4,
    GP_PADDLE1,
    GP_PADDLE2,
    GP_PADDLE3,
    GP_PADDLE4,
    GP_TOUCHPAD,
    GP_MISC5,
    GP_MISC6,
};
const int32_t kMappedAxisInputs[kMappedAxes] = {GP_LEFTX, GP_LEFTY, GP_RIGHTX, GP_RIGHTY};

bool g_XInputLoaded = false;
std::vector<DirectInputPad*> g_Pads; // the list, head first
GamepadDevice* g_RawDevices[kRawSlotCount] = {};
std::vector<GamepadDevice*> g_FreePads; // top at the back
bool (*g_ActiveWindowTest)() = nullptr;

GamepadBackend& Backend() { return Gamepad_GetBackend(); }
bool RawDevicesOff() { return g_RunnerOptions.noDirectInput; }
bool StandardScanEnabled() { return g_XInputLoaded && (g_GameHeader.featureMask & kStandardScanFeature) != 0; }
bool WindowActive() { return g_ActiveWindowTest != nullptr ? g_ActiveWindowTest() : Window_IsActive(); }

bool IsStandardFamily(uint16_t vendor, uint16_t product)
{
    const uint32_t id = uint32_t(vendor) << 16 | product;
    return std::find(std::begin(kStandardFamilyPads), std::end(kStandardFamilyPads), id) !=
           std::end(kStandardFamilyPads);
}

// The list record for an enumerated device, or null when the device is skipped.
DirectInputPad* PadFromInfo(const RawPadInfo& info)
{
    if (!info.hid) return nullptr;
    uint16_t vendor = 0, product = 0;
    if (info.propertiesRead) {
        vendor = info.vendor;
        product = info.product;
        // The path is lower case: a pad served by the standard slots carries "ig_".
        if (vendor == 0x0531 || info.path.find("ig_") != std::string::npos || IsStandardFamily(vendor, product))
            return nullptr;
    }
    auto* pad = new DirectInputPad;
    pad->instanceId = info.instanceId;
    std::memcpy(pad->mappingGuid, info.productGuid, 16);
    if (std::memcmp(info.productGuid + 10, "PIDVID", 6) == 0) {
        const uint8_t g[16] = {0x03,
                               0,
                               0,
                               0,
                               info.productGuid[0],
                               info.productGuid[1],
                               0,
                               0,
                               info.productGuid[2],
                               info.productGuid[3],
                               0,
                               0,
                               0,
                               0,
                               0,
                               0};
        std::memcpy(pad->mappingGuid, g, 16);
    }
    if (vendor == 0 || product == 0) pad->mappingGuid[0] = 5;
    if (std::memcmp(pad->mappingGuid, kSkippedGuid, 16) == 0) {
        delete pad;
        return nullptr;
    }
    pad->instanceName = info.instanceName;
    pad->productName = info.productName;
    return pad;
}

// The devices attached now, head first (the reverse of enumeration order); false when enumeration fails.
bool EnumeratePads(std::vector<DirectInputPad*>* list)
{
    std::vector<RawPadInfo> devices;
    if (!Backend().RawEnumerate(&devices)) return false;
    list->clear();
    for (const RawPadInfo& info : devices)
        if (DirectInputPad* pad = PadFromInfo(info)) list->insert(list->begin(), pad);
    return true;
}

int32_t AxisOffset(RawAxisType type, int32_t* sliders)
{
    switch (type) {
    case RawAxisType::X: return 0;
    case RawAxisType::Y: return 4;
    case RawAxisType::Z: return 8;
    case RawAxisType::Rx: return 12;
    case RawAxisType::Ry: return 16;
    case RawAxisType::Rz: return 20;
    case RawAxisType::Slider: return *sliders < 2 ? 24 + 4 * (*sliders)++ : -1;
    default: return -1;
    }
}

bool SetUpPad(DirectInputPad* pad)
{
    std::vector<RawObject> objects;
    if (!Backend().RawSetUp(pad->instanceId, &objects)) return false;
    pad->objects.clear();
    pad->sliderCount = 0;
    int32_t buttons = 0, axes = 0, hats = 0;
    for (size_t i = 0; i < objects.size() && i < size_t(kMaxObjects); ++i) {
        const RawObject& o = objects[i];
        if (o.kind == RawObjectKind::Button && buttons < kRawMaxButtons) {
            pad->objects.push_back({kRawButtonOffset + buttons, kObjectButton, uint8_t(buttons)});
            ++buttons;
        } else if (o.kind == RawObjectKind::Hat && hats < kRawMaxHats) {
            pad->objects.push_back({kRawHatOffset + 4 * hats, kObjectHat, uint8_t(hats)});
            ++hats;
        } else if (o.kind == RawObjectKind::Axis && o.rangeSet) {
            const int32_t offset = AxisOffset(o.axis, &pad->sliderCount);
            if (offset < 0) continue;
            pad->objects.push_back({offset, kObjectAxis, uint8_t(axes)});
            ++axes;
        }
    }
    if (std::memcmp(pad->mappingGuid, kButtonLimitedGuid, 16) == 0 && buttons > kButtonLimit) return false;
    std::stable_sort(
        pad->objects.begin(), pad->objects.end(),
        [](const DirectInputObject& a, const DirectInputObject& b) { return uint32_t(a.offset) < uint32_t(b.offset); });
    int32_t next[3] = {};
    for (DirectInputObject& o : pad->objects) o.index = uint8_t(next[o.kind]++);
    pad->rawButtons = next[kObjectButton];
    pad->rawAxes = next[kObjectAxis];
    pad->rawHats = next[kObjectHat];
    return true;
}

void ReleasePad(DirectInputPad* pad)
{
    Backend().RawRelease(pad->instanceId);
    delete pad;
}

void GivePad(DirectInputPad* pad)
{
    if (g_FreePads.empty()) return;
    pad->pad = g_FreePads.back();
    g_FreePads.pop_back();
    pad->pad->BindGuid(pad->mappingGuid);
    pad->pad->SetDescription(pad->pad->mapping != nullptr ? pad->pad->mapping->name.c_str() : pad->productName.c_str());
}

int32_t HatDirection(uint32_t value)
{
    if ((value & 0xFFFF) == 0xFFFF) return 0;
    return kHatDirections[((value + 2250) % 36000) / 4500];
}

// Reports the raw values in the mapped layout: standard buttons and axes, then the unused raw ones.
void PushMapped(GamepadDevice* device, const GamepadMapping* m, const std::vector<float>& buttons,
                const std::vector<float>& axes, const std::vector<int32_t>& hats)
{
    std::vector<bool> buttonUsed(buttons.size()), axisUsed(axes.size());
    for (const GamepadMappingEntry& e : m->entries) {
        if (e.kind == kMapButton && e.index >= 0 && size_t(e.index) < buttons.size())
            buttonUsed[size_t(e.index)] = true;
        if (e.kind == kMapAxis && e.index >= 0 && size_t(e.index) < axes.size()) axisUsed[size_t(e.index)] = true;
    }
    std::vector<float> outButtons, outAxes;
    auto value = [&](int32_t input) {
        return getMappedPadValueForMappingInput(m, input, axes.data(), int32_t(axes.size()), buttons.data(),
                                                int32_t(buttons.size()), hats.data(), int32_t(hats.size()));
    };
    for (int32_t input : kMappedButtonInputs) outButtons.push_back(value(input));
    for (int32_t input : kMappedAxisInputs) outAxes.push_back(value(input));
    for (size_t b = 0; b < buttons.size(); ++b)
        if (!buttonUsed[b]) outButtons.push_back(buttons[b]);
    for (size_t a = 0; a < axes.size(); ++a)
        if (!axisUsed[a]) outAxes.push_back(axes[a]);
    device->Resize(int32_t(outButtons.size()), int32_t(outAxes.size()));
    device->PushValues(outButtons.data(), outAxes.data());
}

void ReportPad(DirectInputPad* pad)
{
    std::vector<float> buttons(size_t(pad->rawButtons)), axes(size_t(pad->rawAxes));
    std::vector<int32_t> hats(size_t(pad->rawHats));
    for (const DirectInputObject& o : pad->objects) {
        switch (o.kind) {
        case kObjectButton: buttons[o.index] = pad->state[o.offset] != 0 ? 1.0f : 0.0f; break;
        case kObjectAxis: {
            int16_t v;
            std::memcpy(&v, pad->state + o.offset, 2);
            axes[o.index] = float(v) / 1000.0f;
            break;
        }
        case kObjectHat: {
            uint32_t v;
            std::memcpy(&v, pad->state + o.offset, 4);
            hats[o.index] = HatDirection(v);
            break;
        }
        default: break;
        }
    }
    GamepadDevice* device = pad->pad;
    if (device->mapping != nullptr) {
        PushMapped(device, device->mapping, buttons, axes, hats);
    } else {
        device->Resize(pad->rawButtons, pad->rawAxes, pad->rawHats);
        device->PushValues(buttons.data(), axes.data(), hats.data());
    }
    device->SetConnected(true);
}

void PollRawPad(DirectInputPad* pad)
{
    GamepadBackend& backend = Backend();
    uint32_t result = backend.RawPoll(pad->instanceId);
    if (result != kRawOk) {
        int32_t tries = 0;
        do result = backend.RawAcquire(pad->instanceId);
        while (result == kRawInputLost && ++tries < kMaxAcquireTries);
    }
    if (result == kRawAccessDenied) return;
    if (result == kRawOk) result = backend.RawReadState(pad->instanceId, pad->state);
    if (result == kRawOk) {
        if (pad->pad != nullptr) ReportPad(pad);
        return;
    }
    std::memset(pad->state, 0, sizeof pad->state);
    if (pad->pad != nullptr) pad->pad->SetConnected(false);
    g_MainConsole->Output("Lost device -> %s - %08x\n", pad->instanceName.c_str(), unsigned(result));
}

const char* StandardDescription(int32_t subtype)
{
    switch (subtype) {
    case 1: return "XInput STANDARD GAMEPAD";
    case 2: return "XInput WHEEL";
    case 3: return "XInput ARCADE STICK";
    case 4: return "XInput FLIGHT STICK";
    case 5: return "XInput DANCE PAD";
    case 6:
    case 7:
    case 11: return "XInput GUITAR";
    case 8: return "XInput DRUM KIT";
    case 19: return "XInput ARCADE PAD";
    default: return "XInput device";
    }
}

void ScanStandardPads()
{
    if (!StandardScanEnabled()) return;
    GamepadBackend& backend = Backend();
    for (int32_t user = 0; user < kStandardPadCount; ++user) {
        GamepadDevice* device = Gamepad_GetDevice(user);
        if (device == nullptr) continue;
        StandardPadState state;
        if (!backend.StandardGetState(user, &state)) {
            if (device->connected) device->SetDescription("");
            device->SetConnected(false);
        } else if (!device->connected) {
            device->SetConnected(true);
            int32_t subtype = 0;
            if (backend.StandardGetSubtype(user, &subtype)) device->SetDescription(StandardDescription(subtype));
        }
    }
}

float StickValue(int16_t v) { return float(((double(v) + 32768.0) / 65535.0 - 0.5) * 2.0); }

void PollStandardPad(int32_t user, GamepadDevice* device)
{
    GamepadBackend& backend = Backend();
    StandardPadState state;
    if (!backend.StandardGetState(user, &state)) {
        device->SetDescription("");
        device->SetConnected(false);
        return;
    }
    float buttons[16];
    for (int32_t j = 0; j < 16; ++j) buttons[j] = (state.buttons >> j & 1) != 0 ? 1.0f : 0.0f;
    buttons[10] = float(state.leftTrigger) / 255.0f;
    buttons[11] = float(state.rightTrigger) / 255.0f;
    const float axes[4] = {StickValue(state.thumbLX), StickValue(state.thumbLY), StickValue(state.thumbRX),
                           StickValue(state.thumbRY)};
    device->PushValues(buttons, axes);
    backend.StandardSetVibration(user, uint16_t(device->vibrationLeft * 65535.0f),
                                 uint16_t(device->vibrationRight * 65535.0f));
}

} // namespace

void Gamepad_ChooseBackend(bool headless) { Gamepad_SetBackend(headless ? nullptr : Gamepad_Sdl2()); }

void XInput_Load()
{
    g_XInputLoaded = Backend().StandardAvailable();
    DirectInput_Init();
}

bool XInput_IsLoaded() { return g_XInputLoaded; }

int32_t DirectInput_Init()
{
    if (RawDevicesOff()) {
        Gamepad_CreateSlots(0);
        return -1;
    }
    // The pads of an earlier start that was not shut down go first.
    for (DirectInputPad* pad : g_Pads) ReleasePad(pad);
    g_Pads.clear();
    GamepadBackend& backend = Backend();
    if (!backend.RawOpen()) return -1;
    std::vector<DirectInputPad*> found;
    if (!EnumeratePads(&found)) {
        backend.RawClose();
        return -1;
    }
    g_Pads.clear();
    for (DirectInputPad* pad : found) {
        if (SetUpPad(pad))
            g_Pads.push_back(pad);
        else
            ReleasePad(pad);
    }
    Gamepad_CreateSlots(kRawSlotCount);
    return int32_t(g_Pads.size());
}

void DirectInput_CreateSlotObjects()
{
    if (g_RawDevices[0] != nullptr) return;
    for (GamepadDevice*& device : g_RawDevices) device = new GamepadDevice(128, 40);
    g_FreePads.clear();
    for (int32_t k = kRawSlotCount - 1; k >= 0; --k) g_FreePads.push_back(g_RawDevices[k]);
}

void Gamepad_CreateSlots(int32_t rawSlots)
{
    Gamepad_SetSlotCount(rawSlots + kStandardSlotCount);
    for (int32_t user = 0; user < kStandardSlotCount; ++user) {
        delete Gamepad_GetDevice(user);
        Gamepad_SetDevice(user, new GamepadDevice(16, 4));
    }
    if (!RawDevicesOff() && rawSlots > 0) {
        DirectInput_CreateSlotObjects();
        int32_t given = 0;
        for (DirectInputPad* pad : g_Pads)
            if (given++ < rawSlots) GivePad(pad);
        for (int32_t k = 0; k < rawSlots && k < kRawSlotCount; ++k)
            Gamepad_SetDevice(kStandardSlotCount + k, g_RawDevices[k]);
    }
    Backend().Update();
    ScanStandardPads();
}

void Gamepad_PollAll()
{
    Backend().Update();
    if (!RawDevicesOff())
        for (DirectInputPad* pad : g_Pads) PollRawPad(pad);
    if (!StandardScanEnabled() || !WindowActive()) return;
    for (int32_t user = 0; user < kStandardSlotCount; ++user) {
        GamepadDevice* device = Gamepad_GetDevice(user);
        if (device != nullptr && device->connected) PollStandardPad(user, device);
    }
}

void XInput_Rescan()
{
    Backend().Update();
    ScanStandardPads();
}

void DirectInput_Rescan()
{
    Backend().Update();
    std::vector<DirectInputPad*> found;
    if (!EnumeratePads(&found)) return;
    std::vector<DirectInputPad*> kept;
    for (DirectInputPad* entry : found) {
        auto old = std::find_if(g_Pads.begin(), g_Pads.end(),
                                [entry](const DirectInputPad* p) { return p->instanceId == entry->instanceId; });
        if (old != g_Pads.end()) {
            kept.push_back(*old);
            g_Pads.erase(old);
            delete entry;
        } else if (SetUpPad(entry)) {
            GivePad(entry);
            kept.push_back(entry);
        } else {
            ReleasePad(entry);
        }
    }
    for (DirectInputPad* gone : g_Pads) {
        if (GamepadDevice* device = gone->pad) {
            device->SetConnected(false);
            device->SetDescription("");
            g_FreePads.push_back(device);
        }
        ReleasePad(gone);
    }
    g_Pads = std::move(kept);
}

void Gamepad_OnDeviceChange()
{
    XInput_Rescan();
    if (!RawDevicesOff()) DirectInput_Rescan();
}

void Gamepad_Shutdown()
{
    for (int32_t slot = 0; slot < Gamepad_GetSlotCount(); ++slot) {
        GamepadDevice* device = Gamepad_GetDevice(slot);
        if (std::find(std::begin(g_RawDevices), std::end(g_RawDevices), device) == std::end(g_RawDevices))
            delete device;
        Gamepad_SetDevice(slot, nullptr);
    }
    for (GamepadDevice*& device : g_RawDevices) {
        delete device;
        device = nullptr;
    }
    g_FreePads.clear();
    Gamepad_SetSlotCount(0);
    if (!RawDevicesOff()) {
        for (DirectInputPad* pad : g_Pads) ReleasePad(pad);
        g_Pads.clear();
        Backend().RawClose();
    }
}

void Gamepad_SetActiveWindowTest(bool (*isActive)()) { g_ActiveWindowTest = isActive; }
