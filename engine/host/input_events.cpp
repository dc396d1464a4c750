// The input event stages of the frame. A pass walks the objects that handle an
// event in index order and each object's own instances oldest first, skipping
// instances that are not live or were created after the pass's stamp.
#include "host/input_events.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "debug/debug_overlay.h"
#include "platform/profiler.h"
#include "host/command_line.h"
#include "host/gestures.h"
#include "host/input.h"
#include "host/room_switch.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "platform/gamepad.h"
#include "script/object_table.h"
#include "sequences/sequences.h"

namespace {

// Legacy joystick n is standard pad n: axes 0-65535 with y growing downwards,
// buttons 1-8 in the order a system joystick driver lists such a pad.
bool StandardPadJoystick(int32_t index, JoystickReading* out)
{
    static const uint16_t kButtons[8] = {kPadA,    kPadB,    kPadX, kPadY, kPadLeftShoulder, kPadRightShoulder,
                                         kPadBack, kPadStart};
    GamepadBackend& pads = Gamepad_GetBackend();
    StandardPadState state;
    if (!pads.StandardAvailable() || !pads.StandardGetState(index, &state)) return false;
    out->x = uint32_t(int32_t(state.thumbLX) + 32768);
    out->y = uint32_t(32767 - int32_t(state.thumbLY));
    out->buttons = 0;
    for (int32_t b = 0; b < 8; ++b)
        if (state.buttons & kButtons[b]) out->buttons |= 1u << b;
    return true;
}

JoystickReader g_joystickReader = StandardPadJoystick;
uint32_t g_joystickPresence = 0x10000;
int32_t g_joystickActive = -1; // -1 until the handlers were counted

std::vector<CObjectDef*> ObjectsHandling(int32_t type, int32_t subtype)
{
    // The id list keeps its storage from call to call (main thread, no nesting
    // inside the walk): a frame whose input events nobody handles allocates nothing.
    static std::vector<int32_t> ids;
    ids.clear();
    Object_ListIds(ids);
    std::sort(ids.begin(), ids.end());
    std::vector<CObjectDef*> out;
    for (int32_t id : ids) {
        CObjectDef* object = Object_FindByIndex(id);
        if (object != nullptr && object->HasEvent(type, subtype)) out.push_back(object);
    }
    return out;
}

// The live instances of the object made before the stamp, collected first so
// that handlers creating or destroying instances do not disturb the walk.
std::vector<CInstance*> EligibleInstances(const CObjectDef* object, int64_t stamp)
{
    std::vector<CInstance*> out;
    for (CObjectInstanceNode* n = object->ownFirst; n != nullptr; n = n->next)
        if (n->instance != nullptr && n->instance->createdStamp < stamp) out.push_back(n->instance);
    return out;
}

int64_t NewStamp()
{
    Instance_AdvanceDispatchStamp();
    return Instance_DispatchStamp();
}

// Raises (type, subtype) on the instances that pass the filter.
template <typename Filter> void RaiseWhere(int32_t type, int32_t subtype, Filter&& accept)
{
    const int64_t stamp = NewStamp();
    for (CObjectDef* object : ObjectsHandling(type, subtype))
        for (CInstance* i : EligibleInstances(object, stamp))
            if (i->IsLive() && accept(i)) Perform_Event(i, i, type, subtype);
}

struct PointerPoint {
    float x, y;
};

void PointerEvent(int32_t subtype, PointerPoint p)
{
    RaiseWhere(EVENT_MOUSE, subtype, [&](CInstance* i) { return i->CollisionPoint(p.x, p.y, true); });
}

// Bits 0-1 the current state (1 inside, 2 outside), bits 2-3 the bits that changed.
uint16_t NextMouseOverWord(uint16_t word, bool inside)
{
    const uint16_t now = inside ? 1 : 2;
    return uint16_t((((word & 3) ^ now) << 2) | now);
}

void MouseEnterLeave(PointerPoint p)
{
    const int64_t stamp = NewStamp();
    std::unordered_set<CInstance*> tested;
    for (int32_t subtype : {10, 11})
        for (CObjectDef* object : ObjectsHandling(EVENT_MOUSE, subtype))
            for (CInstance* i : EligibleInstances(object, stamp)) {
                if (!i->IsLive() || !tested.insert(i).second) continue;
                // The instance's mouse-over word (starts at 2, outside).
                i->reserved16 = int16_t(NextMouseOverWord(uint16_t(i->reserved16), i->CollisionPoint(p.x, p.y, true)));
            }
    RaiseWhere(EVENT_MOUSE, 10, [](CInstance* i) { return (i->reserved16 & 0x5) == 0x5; });
    RaiseWhere(EVENT_MOUSE, 11, [](CInstance* i) { return (i->reserved16 & 0xA) == 0xA; });
}

bool JoystickSubtype(int32_t s)
{
    return (s >= 16 && s <= 19) || (s >= 21 && s <= 28) || (s >= 31 && s <= 34) || (s >= 36 && s <= 43);
}

void DetectJoysticks()
{
    for (int32_t n = 0; n < 2; ++n) {
        JoystickReading reading;
        const bool answers = g_joystickReader(n, &reading);
        if (answers)
            g_joystickPresence |= 1u << n;
        else
            g_joystickPresence &= ~(1u << n);
    }
}

} // namespace

void Event_Broadcast(int32_t type, int32_t subtype)
{
    RaiseWhere(type, subtype, [](CInstance*) { return true; });
}

void IO_KeyboardEvents()
{
    if (DebugOverlay_KeyboardCaptured()) return;
    InputState& s = IO_State();
    bool anyHeld = s.anyKeyHeld || s.anyKeyPressed;
    bool anyPressed = s.anyKeyPressed;
    bool anyReleased = s.anyKeyReleased;
    for (int32_t code = 8; code < kKeyCount; ++code) {
        const bool pressed = IO_KeyPressed(code);
        if (IO_KeyDown(code) || pressed) {
            Event_Broadcast(EVENT_KEYBOARD, code);
            anyHeld = true;
            if (pressed) {
                Event_Broadcast(EVENT_KEYPRESS, code);
                anyPressed = true;
            }
        }
        if (IO_KeyReleased(code)) {
            Event_Broadcast(EVENT_KEYRELEASE, code);
            anyReleased = true;
        }
    }
    Event_Broadcast(EVENT_KEYBOARD, anyHeld ? 1 : 0);
    Event_Broadcast(EVENT_KEYPRESS, anyPressed ? 1 : 0);
    Event_Broadcast(EVENT_KEYRELEASE, anyReleased ? 1 : 0);
}

namespace {

// The mouse stage after the gesture step; every pointer test uses one room position.
void RaiseMouseEvents()
{
    const PointerPoint p{float(Mouse_GetRoomX(0)), float(Mouse_GetRoomY(0))};
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_MouseButtonPressed(b, 0)) {
            PointerEvent(3 + b, p);
            Event_Broadcast(EVENT_MOUSE, 52 + b);
        }
    bool anyDown = false;
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_MouseButtonDown(b, 0) || IO_MouseButtonPressed(b, 0)) {
            anyDown = true;
            PointerEvent(b - 1, p);
            Event_Broadcast(EVENT_MOUSE, 49 + b);
        }
    if (!anyDown) PointerEvent(3, p);
    for (int32_t b = 1; b <= 3; ++b)
        if (IO_MouseButtonReleased(b, 0)) {
            PointerEvent(6 + b, p);
            Event_Broadcast(EVENT_MOUSE, 55 + b);
        }
    MouseEnterLeave(p);
    if (IO_MouseWheelUp(0)) Event_Broadcast(EVENT_MOUSE, 60);
    if (IO_MouseWheelDown(0)) Event_Broadcast(EVENT_MOUSE, 61);
}

} // namespace

void IO_MouseEvents()
{
    if (DebugOverlay_MouseCaptured()) return;
    Profiler::Push(6, 9);
    Gesture_Step();
    RaiseMouseEvents();
    Profiler::Pop();
}

void Joystick_SetReader(JoystickReader reader) { g_joystickReader = reader != nullptr ? reader : StandardPadJoystick; }

void Joystick_Reset()
{
    g_joystickPresence = 0x10000;
    g_joystickActive = -1;
}

void Joystick_Redetect()
{
    if (g_joystickActive == 1) DetectJoysticks();
}

void Joystick_DispatchEvents()
{
    if (g_RunnerOptions.noDirectInput) return;
    if (g_joystickActive < 0) {
        int32_t handlers = 0;
        for (int32_t s = 16; s <= 43; ++s)
            if (JoystickSubtype(s)) handlers += int32_t(ObjectsHandling(EVENT_MOUSE, s).size());
        g_joystickActive = handlers > 0 ? 1 : 0;
    }
    if (g_joystickActive == 0) return;
    if (g_joystickPresence & 0x10000) {
        g_joystickPresence &= ~0x10000u;
        DetectJoysticks();
    }
    for (int32_t n = 0; n < 2; ++n) {
        JoystickReading r;
        if (!(g_joystickPresence & (1u << n)) || !g_joystickReader(n, &r)) continue;
        const int32_t base = n == 0 ? 16 : 31;
        if (r.x < 20000) Event_Broadcast(EVENT_MOUSE, base);
        if (r.x > 44000) Event_Broadcast(EVENT_MOUSE, base + 1);
        if (r.y < 20000) Event_Broadcast(EVENT_MOUSE, base + 2);
        if (r.y > 44000) Event_Broadcast(EVENT_MOUSE, base + 3);
        for (int32_t b = 1; b <= 8; ++b)
            if (r.buttons & (1u << (b - 1))) Event_Broadcast(EVENT_MOUSE, base + 4 + b);
    }
}

void Async_PerformEvent(int32_t subtype)
{
    const bool performed = (subtype >= 60 && subtype <= 64) || (subtype >= 66 && subtype <= 75) || subtype == 80;
    if (!performed) return;
    Sequence_CallEventHooks(g_CurrentRoom, EVENT_OTHER, subtype);
    const int64_t stamp = NewStamp();
    for (CObjectDef* object : ObjectsHandling(EVENT_OTHER, subtype))
        for (CInstance* i : EligibleInstances(object, stamp))
            if (i->IsLive()) Event_PerformAsync(i, i, i->objectIndex, EVENT_OTHER, subtype);
}
