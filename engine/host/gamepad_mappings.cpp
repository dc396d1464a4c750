// Gamepad mapping records, the mapping list and its sources, and the evaluation of
// one standard input from raw pad values.
#include "host/gamepad_mappings.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/sandbox.h"
#include "platform/console.h"

namespace {

const char* const kInputNames[kGamepadInputCount] = {
    "a",       "b",       "x",         "y",          "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",   "start",   "leftstick", "rightstick", "dpup",         "dpdown",        "dpleft",      "dpright",
    "leftx",   "+leftx",  "-leftx",    "lefty",      "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx", "righty",  "+righty",   "-righty",    "back",         "misc1",         "misc2",       "misc3",
    "misc4",   "paddle1", "paddle2",   "paddle3",    "paddle4",      "touchpad",      "misc5",       "misc6",
};

// The mappings compiled into the program. This build ships none of its own: pads find
// theirs in "gamecontrollerdb.txt", the environment or the mapping builtins.
const char* const kBuiltinMappings[] = {nullptr};

GamepadMapping* g_List = nullptr;

int32_t InputByName(const std::string& name)
{
    for (int32_t i = 0; i < kGamepadInputCount; ++i)
        if (strcasecmp(kInputNames[i], name.c_str()) == 0) return i;
    return -1;
}

int32_t PlatformByName(const std::string& value)
{
    if (strcasecmp(value.c_str(), "windows") == 0) return kMapPlatformWindows;
    if (strcasecmp(value.c_str(), "mac os x") == 0) return kMapPlatformMac;
    if (strcasecmp(value.c_str(), "linux") == 0) return kMapPlatformLinux;
    if (strcasecmp(value.c_str(), "android") == 0) return kMapPlatformAndroid;
    return kMapPlatformWindows;
}

int32_t NumberAt(const std::string& text, size_t at) { return at < text.size() ? std::atoi(text.c_str() + at) : 0; }

void ParseValue(GamepadMappingEntry& entry, const std::string& value)
{
    size_t at = 0;
    if (value[0] == '+') {
        entry.flags |= kMapPositiveHalf;
        ++at;
    } else if (value[0] == '-') {
        entry.flags |= kMapNegativeHalf;
        ++at;
    }
    const char kind = at < value.size() ? value[at] : '\0';
    switch (kind) {
    case 'a':
        entry.kind = kMapAxis;
        entry.index = NumberAt(value, at + 1);
        // Only a one-digit axis number is followed by the inversion mark.
        if (at + 2 < value.size() && value[at + 2] == '~') entry.flags |= kMapInverted;
        break;
    case 'b':
        entry.kind = kMapButton;
        entry.index = NumberAt(value, at + 1);
        break;
    case 'h':
        entry.kind = kMapHat;
        entry.index = NumberAt(value, at + 1);
        entry.hatMask = NumberAt(value, at + 3);
        break;
    default: g_MainConsole->Output("Unable to parse gamepad mapping value - %s", value.c_str()); break;
    }
}

// One added record, flagged as the list's own.
void Prepend(GamepadMapping* mapping)
{
    mapping->inList = true;
    mapping->next = g_List;
    g_List = mapping;
}

bool AddLine(const std::string& line)
{
    GamepadMapping* mapping = Mapping_Parse(line.c_str());
    if (mapping == nullptr) {
        g_MainConsole->Output("Unable to parse mapping string - %s\n", line.c_str());
        return false;
    }
    Prepend(mapping);
    return true;
}

// The activation of an entry in 0..1, or false when it contributes nothing.
bool Activation(const GamepadMappingEntry& e, const float* axes, int32_t axisCount, const float* buttons,
                int32_t buttonCount, const int32_t* hats, int32_t hatCount, float* a)
{
    switch (e.kind) {
    case kMapNone: return false;
    case kMapAxis: {
        if (e.index < 0 || e.index >= axisCount) return false;
        float v = axes[e.index];
        if ((e.flags & kMapInverted) != 0) v = -v;
        if ((e.flags & kMapPositiveHalf) != 0) {
            if (v < 0.0f) return false;
            *a = v;
        } else if ((e.flags & kMapNegativeHalf) != 0) {
            if (v > 0.0f) return false;
            *a = -v;
        } else {
            if (v < -1.0f || v > 1.0f) return false;
            *a = (v + 1.0f) / 2.0f;
        }
        return true;
    }
    case kMapButton:
        if (e.index < 0 || e.index >= buttonCount) return false;
        *a = buttons[e.index];
        return true;
    case kMapHat:
        if (e.index < 0 || e.index >= hatCount) return false;
        *a = (hats[e.index] & e.hatMask) != 0 ? 1.0f : 0.0f;
        return true;
    default:
        g_MainConsole->Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", int(e.kind));
        return false;
    }
}

} // namespace

const char* Mapping_InputName(int32_t input)
{
    return input >= 0 && input < kGamepadInputCount ? kInputNames[input] : nullptr;
}

GamepadMapping* Mapping_Parse(const char* text)
{
    if (text == nullptr) return nullptr;
    const std::string s(text);
    const size_t first = s.find(',');
    if (first == std::string::npos) return nullptr;
    const size_t second = s.find(',', first + 1);
    if (second == std::string::npos) return nullptr;

    auto* mapping = new GamepadMapping;
    mapping->guid = s.substr(0, first);
    mapping->name = s.substr(first + 1, second - first - 1);
    size_t at = second + 1;
    for (;;) {
        const size_t end = std::min(s.find(',', at), s.size());
        const std::string field = s.substr(at, end - at);
        const size_t colon = field.find(':');
        if (colon == std::string::npos) break;
        const std::string key = field.substr(0, colon);
        const std::string value = field.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            mapping->platform = PlatformByName(value);
        } else if (!value.empty()) {
            const int32_t input = InputByName(key);
            if (input >= 0) ParseValue(mapping->entries[input], value);
        }
        if (end >= s.size()) break;
        at = end + 1;
    }
    return mapping;
}

int32_t Mapping_AddTable(const char* const* strings)
{
    int32_t added = 0;
    for (; strings != nullptr && *strings != nullptr; ++strings)
        if (AddLine(*strings)) ++added;
    return added;
}

int32_t Mapping_AddText(const char* text, int32_t length)
{
    if (text == nullptr || length <= 0) return 0;
    std::string copy(text, size_t(length));
    copy += '\n';
    int32_t added = 0;
    size_t at = 0;
    while (at < copy.size()) {
        const size_t end = copy.find_first_of("\r\n", at);
        const std::string line = copy.substr(at, end - at);
        at = copy.find_first_not_of("\r\n", end);
        if (at == std::string::npos) at = copy.size();
        if (line.empty() || line[0] == '#') continue;
        if (AddLine(line)) ++added;
    }
    return added;
}

int32_t Mapping_AddFile(const char* name)
{
    if (name == nullptr) return 0;
    int size = 0;
    uint8_t* block = LoadSave_ReadFile(name, &size);
    if (block == nullptr) return 0;
    const int32_t added = Mapping_AddText(reinterpret_cast<const char*>(block), size);
    LoadSave_FreeBlock(block);
    return added;
}

void Mapping_AddToList(GamepadMapping* mapping)
{
    if (mapping != nullptr) Prepend(mapping);
}

std::string Mapping_GuidText(const uint8_t guid[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        text += kHex[guid[i] >> 4];
        text += kHex[guid[i] & 15];
    }
    return text;
}

GamepadMapping* Mapping_FindByGuid(const uint8_t guid[16])
{
    const std::string digits = Mapping_GuidText(guid);
    for (GamepadMapping* m = g_List; m != nullptr; m = m->next)
        if (m->platform == kMapRunningPlatform && strcasecmp(m->guid.c_str(), digits.c_str()) == 0) return m;
    return nullptr;
}

GamepadMapping* Mapping_List() { return g_List; }

void Mapping_ClearList()
{
    while (g_List != nullptr) {
        GamepadMapping* next = g_List->next;
        delete g_List;
        g_List = next;
    }
}

std::string Mapping_ToText(const GamepadMapping* mapping)
{
    if (mapping == nullptr) return std::string();
    std::string text = mapping->guid + "," + mapping->name + ",platform:";
    switch (mapping->platform) {
    case kMapPlatformMac: text += "Mac OS X"; break;
    case kMapPlatformAndroid: text += "android"; break;
    case kMapPlatformLinux: text += "linux"; break;
    default: text += "Windows"; break;
    }
    text += ',';
    for (int32_t i = 0; i < kGamepadInputCount; ++i) {
        const GamepadMappingEntry& e = mapping->entries[i];
        if (e.kind == kMapNone) continue;
        text += kInputNames[i];
        text += ':';
        if ((e.flags & kMapPositiveHalf) != 0)
            text += '+';
        else if ((e.flags & kMapNegativeHalf) != 0)
            text += '-';
        text += e.kind == kMapAxis ? 'a' : e.kind == kMapButton ? 'b' : 'h';
        text += std::to_string(e.index);
        if (e.kind == kMapHat) text += "." + std::to_string(e.hatMask);
        if (e.kind == kMapAxis && (e.flags & kMapInverted) != 0) text += '~';
        text += ',';
    }
    return text;
}

float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t input, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount)
{
    if (mapping == nullptr || input < 0 || input >= kGamepadInputCount) return 0.0f;
    auto contribution = [&](int32_t entry, float start, float end) {
        float a = 0.0f;
        if (!Activation(mapping->entries[entry], axes, axisCount, buttons, buttonCount, hats, hatCount, &a))
            return 0.0f;
        return start + a * (end - start);
    };
    const bool stick = input == GP_LEFTX || input == GP_LEFTY || input == GP_RIGHTX || input == GP_RIGHTY;
    if (!stick) return std::clamp(contribution(input, 0.0f, 1.0f), 0.0f, 1.0f);
    const float sum =
        contribution(input + 1, 0.0f, 1.0f) + contribution(input + 2, 0.0f, -1.0f) + contribution(input, -1.0f, 1.0f);
    return std::clamp(sum, -1.0f, 1.0f);
}

void Mapping_LoadStartupMappings()
{
    Mapping_AddTable(kBuiltinMappings);
    Mapping_AddFile("gamecontrollerdb.txt");
    if (const char* env = std::getenv("SDL_GAMECONTROLLERCONFIG")) {
        if (GamepadMapping* mapping = Mapping_Parse(env))
            Prepend(mapping);
        else
            g_MainConsole->Output("Unable to parse mapping string - %s\n", env);
    }
}
