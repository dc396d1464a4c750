#include "script/event_names.h"

#include <cstdio>

#include "script/instance_services.h"

namespace {

const char* MouseName(int subtype)
{
    static const char* const kButtons[] = {"Left Button",    "Right Button",    "Middle Button",  "No Button",
                                           "Left Pressed",   "Right Pressed",   "Middle Pressed", "Left Released",
                                           "Right Released", "Middle Released", "Mouse Enter",    "Mouse Leave"};
    static const char* const kJoystick1[] = {"Joystick 1 Left",
                                             "Joystick 1 Right",
                                             "Joystick 1 Up",
                                             "Joystick 1 Down",
                                             nullptr,
                                             "Joystick 1 Button 1",
                                             "Joystick 1 Button 2",
                                             "Joystick 1 Button 3",
                                             "Joystick 1 Button 4",
                                             "Joystick 1 Button 5",
                                             "Joystick 1 Button 6",
                                             "Joystick 1 Button 7",
                                             "Joystick 1 Button 8"};
    static const char* const kJoystick2[] = {"Joystick 2 Left",
                                             "Joystick 2 Right",
                                             "Joystick 2 Up",
                                             "Joystick 2 Down",
                                             nullptr,
                                             "Joystick 2 Button 1",
                                             "Joystick 2 Button 2",
                                             "Joystick 2 Button 3",
                                             "Joystick 2 Button 4",
                                             "Joystick 2 Button 5",
                                             "Joystick 2 Button 6",
                                             "Joystick 2 Button 7",
                                             "Joystick 2 Button 8"};
    static const char* const kGlobal[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                          "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                          "Glob Left Released", "Glob Right Released", "Glob Middle Released"};

    const char* name = nullptr;
    if (subtype >= 0 && subtype <= 11)
        name = kButtons[subtype];
    else if (subtype >= 16 && subtype <= 28)
        name = kJoystick1[subtype - 16];
    else if (subtype >= 31 && subtype <= 43)
        name = kJoystick2[subtype - 31];
    else if (subtype >= 50 && subtype <= 58)
        name = kGlobal[subtype - 50];
    else if (subtype == 60)
        name = "Mouse Wheel Up";
    else if (subtype == 61)
        name = "Mouse Wheel Down";
    return name ? name : "<unknown>";
}

// Names of the "other" subtypes up to 59; the caller formats the numbered ones.
const char* OtherName(int subtype, char (&scratch)[32])
{
    static const char* const kFixed[] = {"Outside Room", "Intersect Boundary", "Game Start",    "Game End",
                                         "Room Start",   "Room End",           "No More Lives", "Animation End",
                                         "End Of Path",  "No More Health"};
    if (subtype >= 0 && subtype <= 9) return kFixed[subtype];
    if (subtype >= 10 && subtype <= 25) {
        snprintf(scratch, sizeof scratch, "User Defined %d", subtype - 10);
        return scratch;
    }
    if (subtype == 30) return "Close Button";
    if (subtype >= 40 && subtype <= 47) {
        snprintf(scratch, sizeof scratch, "Outside View %d", subtype - 40);
        return scratch;
    }
    if (subtype >= 50 && subtype <= 57) {
        snprintf(scratch, sizeof scratch, "Boundary View %d", subtype - 50);
        return scratch;
    }
    if (subtype == 58) return "Animation Update";
    return "<unknown>";
}

const char* AsyncName(int subtype)
{
    switch (subtype) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    case 80: return "Audio Playback Ended";
    default: return "<unknown>";
    }
}

} // namespace

const char* Event_GetName(int type, int subtype)
{
    static char buffer[512];
    char scratch[32];
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: snprintf(buffer, sizeof buffer, "Alarm Event for alarm %d", subtype); return buffer;
    case 3: snprintf(buffer, sizeof buffer, " Step Event%d", subtype); return buffer;
    // Collision events name the other object; they are not steps.
    case 4:
        snprintf(buffer, sizeof buffer, "Collision Event with %s", g_InstanceServices.objectName(subtype));
        return buffer;
    case 5:
        snprintf(buffer, sizeof buffer, "%s%s%s", "Keyboard Event for ", Key_GetName(subtype), " Key");
        return buffer;
    case 6: snprintf(buffer, sizeof buffer, "%s%s", "Mouse Event for ", MouseName(subtype)); return buffer;
    case 7:
        if (subtype > 59)
            snprintf(buffer, sizeof buffer, "Async Event: %s", AsyncName(subtype));
        else
            snprintf(buffer, sizeof buffer, "%s%s", "Other Event: ", OtherName(subtype, scratch));
        return buffer;
    case 8: return "Draw Event";
    case 9:
        snprintf(buffer, sizeof buffer, "%s%s%s", "Key Press Event for ", Key_GetName(subtype), " Key");
        return buffer;
    case 10:
        snprintf(buffer, sizeof buffer, "%s%s%s", "Key Release Event for ", Key_GetName(subtype), " Key");
        return buffer;
    case 14: return "PreCreate Event";
    default: return "<Unknown Event>";
    }
}

const char* Key_GetName(int key)
{
    static char buffer[64];
    switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
    }
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
        snprintf(buffer, sizeof buffer, "%c-key", key);
    else if (key >= 96 && key <= 105)
        snprintf(buffer, sizeof buffer, "Keypad-%d", key - 96);
    else if (key >= 112 && key <= 123)
        snprintf(buffer, sizeof buffer, "F%d", key - 111);
    else
        return "<unknown>";
    return buffer;
}
