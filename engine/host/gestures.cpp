// Touch gestures. Every finger that is down keeps a fixed 64-slot ring of
// samples; single-finger gestures track one mouse device, two-finger ones two
// touch histories. A step queues event records (subtype, map, a snapshot of
// the targets) that are delivered the same frame and whose maps are destroyed
// at the start of the next step. Gestures appended while stepping are stepped
// in the same pass; finished ones are deleted only after delivery.
#include "host/gestures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "data/ds_map.h"
#include "host/gui_size.h"
#include "host/input.h"
#include "host/mouse_views.h"
#include "host/room_switch.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "script/object_table.h"
#include "sequences/sequences.h"

namespace {

constexpr int32_t kRingSize = 64;
constexpr float kDefaultDpi = 96.0f; // when the screen cannot be asked
constexpr double kGesturePi = 3.14159265358979323846;
constexpr float kDegreesPerRadian = 57.295776f;

enum GestureKind : int32_t {
    KIND_UNKNOWN = 0,
    KIND_TAP = 1,
    KIND_DOUBLE_TAP = 2,
    KIND_DRAG = 3,
    KIND_PINCH = 4,
    KIND_ROTATE = 5
};
enum GestureState : int32_t { STATE_NEW = 0, STATE_FIRST = 1, STATE_SECOND = 2, STATE_FINISHED = -1 };

float& DpiX()
{
    static float dpi = kDefaultDpi;
    return dpi;
}
float& DpiY()
{
    static float dpi = kDefaultDpi;
    return dpi;
}

struct TouchSample {
    int64_t time;
    int32_t x, y;
    float inchX, inchY;
};

struct TouchHistory {
    int32_t device = 0;
    int32_t touchId = 0;
    TouchSample start{};
    TouchSample samples[kRingSize]{};
    int32_t writeIndex = 0;
    int32_t startIndex = 0;
    uint8_t released = 0;

    void Append(int64_t now, int32_t x, int32_t y)
    {
        samples[writeIndex] = TouchSample{now, x, y, float(x) / DpiX(), float(y) / DpiY()};
        writeIndex = (writeIndex + 1) % kRingSize;
        if (writeIndex == startIndex) startIndex = (startIndex + 1) % kRingSize;
    }
    // Slot of the newest sample, or -1 when the ring is empty.
    int32_t Newest() const { return writeIndex == startIndex ? -1 : (writeIndex + kRingSize - 1) % kRingSize; }
    // The slot before, or -1 past the oldest.
    int32_t Before(int32_t slot) const { return slot == startIndex ? -1 : (slot + kRingSize - 1) % kRingSize; }
};

struct EventRecord {
    int32_t subtype;
    int32_t map;
    std::vector<int32_t> targets;
};

struct GestureGlobals {
    GestureSettings settings;
    std::vector<std::unique_ptr<TouchHistory>> touches;
    std::vector<std::unique_ptr<class CGesture>> gestures;
    std::vector<EventRecord> pending;
    int32_t nextGestureId = 0;
    int32_t nextTouchId = 0;
    int32_t handlerPairs = -1; // -1 until counted
};

GestureGlobals& G()
{
    static GestureGlobals globals;
    return globals;
}

bool DeviceHeld(int32_t device) { return IO_MouseButtonDown(1, device); }

float InchDistance(float dx, float dy)
{
    const float ix = dx / DpiX(), iy = dy / DpiY();
    return std::sqrt(ix * ix + iy * iy);
}

// The screen's logical dots per inch, asked once per step.
void ReadScreenDpi()
{
    float x = 0, y = 0;
    const bool known = Window_Backend().ScreenDpi(&x, &y);
    DpiX() = known && x > 0 ? x : kDefaultDpi;
    DpiY() = known && y > 0 ? y : kDefaultDpi;
}

struct GesturePoint {
    double x, y;
};

// Room position of a window point, in whole numbers: through the view when
// one is given, else as the mouse's room position is read (views on).
GesturePoint RoomPoint(float x, float y, int32_t view = -1)
{
    const int32_t wx = int32_t(x), wy = int32_t(y);
    if (g_CurrentRoom == nullptr) return {double(wx), double(wy)};
    int32_t rx = wx, ry = wy;
    Mouse_WindowToRoom(wx, wy, &rx, &ry, true);
    if (view >= 0) Mouse_WindowToView(view, wx, wy, &rx, &ry, true);
    return {double(rx), double(ry)};
}

// GUI position of a window point.
GesturePoint GuiPoint(float x, float y)
{
    float gx = 0, gy = 0;
    Gui_WindowToGui(x, y, &gx, &gy);
    return {double(gx), double(gy)};
}

TouchHistory* FindTouch(int32_t touchId)
{
    for (auto& t : G().touches)
        if (t->touchId == touchId) return t.get();
    return nullptr;
}

// Every object definition, by index.
std::vector<CObjectDef*> ObjectsInOrder()
{
    std::vector<int32_t> ids;
    Object_ListIds(ids);
    std::sort(ids.begin(), ids.end());
    std::vector<CObjectDef*> objects;
    for (int32_t id : ids)
        if (CObjectDef* object = Object_FindByIndex(id)) objects.push_back(object);
    return objects;
}

bool ObjectHandles(const CObjectDef* object, int32_t subtype)
{
    return object != nullptr && object->HasEvent(EVENT_GESTURE, subtype);
}

bool Selectable(const CInstance* instance, int64_t stamp)
{
    return instance->IsLive() && instance->createdStamp < stamp;
}

// ---- gestures ---------------------------------------------------------------------------------------------------

class CGesture {
public:
    CGesture(int32_t kindValue, int64_t now) : id(G().nextGestureId++), kind(kindValue), stageTime(now), lastUpdate(now)
    {}
    virtual ~CGesture() = default;
    virtual void Step(int64_t now) = 0;
    virtual bool UsesDevice(int32_t device) const = 0;
    virtual bool UsesTouch(int32_t) const { return false; }
    virtual int32_t FingerCount() const { return 1; }

    void Collect(int32_t subtype, float x, float y, bool append)
    {
        Gesture_CollectTargets(EVENT_GESTURE, subtype, x, y, targets, append);
    }
    void Queue(int32_t subtype, int32_t map) { G().pending.push_back(EventRecord{subtype, map, targets}); }

    int32_t id;
    int32_t kind;
    std::vector<int32_t> targets;
    int32_t state = STATE_NEW;
    int64_t stageTime;
    int64_t lastUpdate;
};

void AppendGesture(CGesture* gesture) { G().gestures.emplace_back(gesture); }

class CSingleFingerGesture : public CGesture {
public:
    CSingleFingerGesture(int32_t kindValue, int64_t now, int32_t dev, int32_t x, int32_t y, int32_t sx, int32_t sy)
        : CGesture(kindValue, now), device(dev), curX(x), curY(y), startX(sx), startY(sy)
    {}
    bool UsesDevice(int32_t d) const override { return d == device; }

    void TrackPosition(int64_t)
    {
        if (!DeviceHeld(device)) return;
        prevX = curX;
        prevY = curY;
        curX = IO_GetDeviceX(device);
        curY = IO_GetDeviceY(device);
        deltaX = curX - prevX;
        deltaY = curY - prevY;
        if (view < 0) view = Mouse_ViewUnderPoint(curX, curY);
    }
    int32_t BuildEventMap(int32_t x, int32_t y, int32_t refX, int32_t refY, int64_t)
    {
        const GesturePoint room = RoomPoint(float(x), float(y), view),
                           roomRef = RoomPoint(float(refX), float(refY), view);
        const GesturePoint roomStart = RoomPoint(float(startX), float(startY), view);
        const GesturePoint gui = GuiPoint(float(x), float(y)), guiRef = GuiPoint(float(refX), float(refY));
        const GesturePoint guiStart = GuiPoint(float(startX), float(startY));
        const int32_t map = CreateDsMap(0);
        const struct {
            const char* key;
            double value;
        } entries[] = {
            {"gesture", double(id)},
            {"touch", double(device)},
            {"posX", room.x},
            {"posY", room.y},
            {"rawposX", double(x)},
            {"rawposY", double(y)},
            {"guiposX", gui.x},
            {"guiposY", gui.y},
            {"diffX", room.x - roomRef.x},
            {"diffY", room.y - roomRef.y},
            {"rawdiffX", double(x - refX)},
            {"rawdiffY", double(y - refY)},
            {"guidiffX", gui.x - guiRef.x},
            {"guidiffY", gui.y - guiRef.y},
            {"rawstartposX", double(startX)},
            {"rawstartposY", double(startY)},
            {"guistartposX", guiStart.x},
            {"guistartposY", guiStart.y},
            {"viewstartposX", roomStart.x},
            {"viewstartposY", roomStart.y},
        };
        for (const auto& e : entries) DsMapAddNumberByIndex(map, e.key, e.value);
        return map;
    }
    float Moved() const { return InchDistance(float(deltaX), float(deltaY)); }
    // Held still and near: nothing to decide yet.
    bool StillWaiting(int64_t now) const
    {
        return now - stageTime <= G().settings.dragTime && Moved() <= G().settings.dragDistance;
    }
    void QueueTap(int32_t x, int32_t y, int32_t refX, int32_t refY, int32_t count, int64_t now)
    {
        Collect(GESTURE_TAP, float(x), float(y), false);
        const int32_t map = BuildEventMap(x, y, refX, refY, now);
        DsMapAddNumberByIndex(map, "tapcount", double(count));
        Queue(GESTURE_TAP, map);
    }
    void AppendDragFromStart(int64_t now);

    int32_t device;
    int32_t view = -1;
    int32_t curX, curY;
    int32_t prevX = 0, prevY = 0;
    int32_t startX, startY;
    int32_t deltaX = 0, deltaY = 0;
};

class CGestureDrag final : public CSingleFingerGesture {
public:
    CGestureDrag(int64_t now, int32_t dev, int32_t x, int32_t y) : CSingleFingerGesture(KIND_DRAG, now, dev, x, y, x, y)
    {}
    void Step(int64_t now) override
    {
        TrackPosition(now);
        if (state == STATE_NEW) {
            Collect(GESTURE_DRAG_START, float(startX), float(startY), false);
            for (int32_t sub : {GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK})
                Collect(sub, float(startX), float(startY), true);
            Queue(GESTURE_DRAG_START, BuildEventMap(startX, startY, startX, startY, now));
            state = STATE_FIRST;
            return;
        }
        if (DeviceHeld(device)) {
            if (curX != prevX || curY != prevY) Queue(GESTURE_DRAGGING, BuildEventMap(curX, curY, prevX, prevY, now));
            return;
        }
        const double seconds = double(now - lastUpdate) / 1000000.0;
        float speed = 0;
        if (seconds != 0) {
            const double vx = std::trunc(double(curX - prevX) / seconds);
            const double vy = std::trunc(double(curY - prevY) / seconds);
            speed = InchDistance(float(vx), float(vy));
        }
        const bool flick = speed > G().settings.flickSpeed;
        const int32_t map = BuildEventMap(curX, curY, prevX, prevY, now);
        DsMapAddNumberByIndex(map, "isflick", flick ? 1.0 : 0.0);
        Queue(GESTURE_DRAG_END, map);
        if (flick) {
            // A map of its own: each record's map is destroyed once.
            const int32_t flickMap = BuildEventMap(curX, curY, prevX, prevY, now);
            DsMapAddNumberByIndex(flickMap, "isflick", 1.0);
            Collect(GESTURE_FLICK, float(curX), float(curY), true);
            Queue(GESTURE_FLICK, flickMap);
        }
        state = STATE_FINISHED;
    }
};

void CSingleFingerGesture::AppendDragFromStart(int64_t now)
{
    AppendGesture(new CGestureDrag(now, device, startX, startY));
}

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap(int32_t kindValue, int64_t now, int32_t dev, int32_t x, int32_t y, int32_t sx, int32_t sy)
        : CSingleFingerGesture(kindValue, now, dev, x, y, sx, sy)
    {}
    void Step(int64_t now) override
    {
        TrackPosition(now);
        if (G().settings.tapCount)
            StepCounting(now);
        else
            StepSingle(now);
    }

    int32_t tapCount = 0;

private:
    bool NearStart() const
    {
        return InchDistance(float(curX - startX), float(curY - startY)) < G().settings.doubleTapDistance;
    }
    void StepCounting(int64_t now);
    void StepSingle(int64_t now);
};

class CGestureDoubleTap final : public CGestureTap {
public:
    CGestureDoubleTap(int64_t now, int32_t dev, int32_t x, int32_t y)
        : CGestureTap(KIND_DOUBLE_TAP, now, dev, x, y, x, y)
    {}
    void Step(int64_t now) override
    {
        TrackPosition(now);
        if (!DeviceHeld(device)) {
            Collect(GESTURE_DOUBLE_TAP, float(curX), float(curY), false);
            Queue(GESTURE_DOUBLE_TAP, BuildEventMap(curX, curY, prevX, prevY, now));
            state = STATE_FINISHED;
            return;
        }
        if (StillWaiting(now)) return;
        if (!G().settings.tapCount) {
            AppendDragFromStart(now);
            QueueTap(startX, startY, prevX, prevY, 1, now);
        }
        state = STATE_FINISHED;
    }
};

void CGestureTap::StepCounting(int64_t now)
{
    const bool held = DeviceHeld(device);
    if (state == STATE_NEW) {
        tapCount = 1;
        QueueTap(curX, curY, prevX, prevY, tapCount, now);
        stageTime = now;
        state = STATE_FIRST;
    } else if (state == STATE_FIRST) {
        if (now - stageTime > G().settings.doubleTapTime) {
            state = STATE_FINISHED;
        } else if (held) {
            if (NearStart()) {
                state = STATE_SECOND;
                stageTime = now;
                if (tapCount == 1) AppendGesture(new CGestureDoubleTap(now, device, curX, curY));
            } else {
                state = STATE_FINISHED;
            }
        }
    } else if (state == STATE_SECOND) {
        if (held) {
            if (StillWaiting(now)) return;
            AppendDragFromStart(now);
            state = STATE_FINISHED;
        } else {
            ++tapCount;
            QueueTap(curX, curY, prevX, prevY, tapCount, now);
            stageTime = now;
            state = STATE_FIRST;
        }
    }
}

void CGestureTap::StepSingle(int64_t now)
{
    if (now - stageTime > G().settings.doubleTapTime) {
        QueueTap(curX, curY, prevX, prevY, 1, now);
        state = STATE_FINISHED;
        return;
    }
    if (!DeviceHeld(device)) return;
    if (NearStart())
        AppendGesture(new CGestureDoubleTap(now, device, curX, curY));
    else
        QueueTap(curX, curY, prevX, prevY, 1, now);
    state = STATE_FINISHED;
}

class CGestureUnknown final : public CSingleFingerGesture {
public:
    CGestureUnknown(int64_t now, int32_t dev, int32_t x, int32_t y)
        : CSingleFingerGesture(KIND_UNKNOWN, now, dev, x, y, x, y)
    {}
    void Step(int64_t now) override
    {
        TrackPosition(now);
        if (!DeviceHeld(device)) {
            AppendGesture(new CGestureTap(KIND_TAP, now, device, curX, curY, startX, startY));
            state = STATE_FINISHED;
            return;
        }
        if (StillWaiting(now)) return;
        AppendDragFromStart(now);
        state = STATE_FINISHED;
    }
};

// ---- two-finger gestures ------------------------------------------------------------------------------------------

struct Finger {
    int32_t x = 0, y = 0;
    float inchX = 0, inchY = 0;
    int32_t device = -1;
    bool moved = false; // the newest sample differs from the one before
};

Finger ReadFinger(int32_t touchId, bool* ending)
{
    Finger f;
    const TouchHistory* t = FindTouch(touchId);
    if (t == nullptr || t->released) *ending = true;
    if (t == nullptr) return f;
    f.device = t->device;
    const int32_t newest = t->Newest();
    if (newest < 0) return f;
    const TouchSample& s = t->samples[newest];
    f.x = s.x;
    f.y = s.y;
    f.inchX = s.inchX;
    f.inchY = s.inchY;
    const int32_t before = t->Before(newest);
    f.moved = before >= 0 && (t->samples[before].x != s.x || t->samples[before].y != s.y);
    return f;
}

// Angle of the line from a to b, 0 along +y, growing towards +x; false when they coincide.
bool PairAngle(float ax, float ay, float bx, float by, double* angle)
{
    const double dx = double(bx) - ax, dy = double(by) - ay;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0)) return false;
    double a = std::acos(std::clamp(dy / length, -1.0, 1.0));
    if (dx / length < 0) a = 2 * kGesturePi - a;
    *angle = a;
    return true;
}

// Into (-pi, pi].
double WrapTurn(double d)
{
    if (d > kGesturePi) d -= 2 * kGesturePi;
    if (d <= -kGesturePi) d += 2 * kGesturePi;
    return d;
}

class CTwoFingerGesture : public CGesture {
public:
    CTwoFingerGesture(int32_t kindValue, int64_t now, int32_t touch1Id, int32_t touch2Id)
        : CGesture(kindValue, now), touch1(touch1Id), touch2(touch2Id)
    {}
    bool UsesDevice(int32_t d) const override
    {
        for (int32_t touchId : {touch1, touch2})
            if (const TouchHistory* t = FindTouch(touchId); t != nullptr && t->device == d) return true;
        return false;
    }
    bool UsesTouch(int32_t touchId) const override { return touchId == touch1 || touchId == touch2; }
    int32_t FingerCount() const override { return 2; }

    // The 21 keys pinch and rotate maps share; centre names the midpoint or pivot keys.
    int32_t BuildMap(const Finger& a, const Finger& b, const char* centre)
    {
        const int32_t map = CreateDsMap(0);
        DsMapAddNumberByIndex(map, "gesture", double(id));
        DsMapAddNumberByIndex(map, "touch1", double(a.device));
        DsMapAddNumberByIndex(map, "touch2", double(b.device));
        const Finger* fingers[2] = {&a, &b};
        for (int32_t n = 0; n < 2; ++n) {
            const Finger& f = *fingers[n];
            const char* suffix = n == 0 ? "1" : "2";
            const GesturePoint room = RoomPoint(float(f.x), float(f.y), view), gui = GuiPoint(float(f.x), float(f.y));
            const struct {
                const char* key;
                double value;
            } entries[] = {
                {"posX", room.x},         {"posY", room.y},   {"rawposX", double(f.x)},
                {"rawposY", double(f.y)}, {"guiposX", gui.x}, {"guiposY", gui.y},
            };
            for (const auto& e : entries) DsMapAddNumberByIndex(map, (std::string(e.key) + suffix).c_str(), e.value);
        }
        const std::string c = centre;
        const GesturePoint room = RoomPoint(midX, midY, view), gui = GuiPoint(midX, midY);
        DsMapAddNumberByIndex(map, (c + "X").c_str(), room.x);
        DsMapAddNumberByIndex(map, (c + "Y").c_str(), room.y);
        DsMapAddNumberByIndex(map, ("raw" + c + "X").c_str(), double(midX));
        DsMapAddNumberByIndex(map, ("raw" + c + "Y").c_str(), double(midY));
        DsMapAddNumberByIndex(map, ("gui" + c + "X").c_str(), gui.x);
        DsMapAddNumberByIndex(map, ("gui" + c + "Y").c_str(), gui.y);
        return map;
    }

    int32_t touch1, touch2;
    float midX = 0, midY = 0;
    int32_t view = -1;
};

class CGesturePinch final : public CTwoFingerGesture {
public:
    CGesturePinch(int64_t now, int32_t a, int32_t b) : CTwoFingerGesture(KIND_PINCH, now, a, b) {}
    void Step(int64_t) override
    {
        bool ending = false;
        const Finger a = ReadFinger(touch1, &ending);
        const Finger b = ReadFinger(touch2, &ending);
        if (state == STATE_NEW) {
            midX = (float(a.x) + float(b.x)) / 2;
            midY = (float(a.y) + float(b.y)) / 2;
            Collect(GESTURE_PINCH_IN, midX, midY, false);
            for (int32_t sub : {GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END})
                Collect(sub, midX, midY, true);
            startDistance = previousDistance = InchDistance(float(b.x - a.x), float(b.y - a.y));
            view = Mouse_ViewUnderPoint(int32_t(midX), int32_t(midY));
            QueueScales(GESTURE_PINCH_START, a, b, 1, 1);
            state = STATE_FIRST;
            return;
        }
        if (ending) {
            QueueScales(GESTURE_PINCH_END, a, b, 1, 1);
            state = STATE_FINISHED;
            return;
        }
        if (!a.moved && !b.moved) return;
        const float d = InchDistance(float(b.x - a.x), float(b.y - a.y));
        if (!(previousDistance > 0)) return;
        const float relative = d / previousDistance;
        const float absolute = startDistance > 0 ? d / startDistance : 1.0f;
        previousDistance = d;
        if (relative > 1)
            QueueScales(GESTURE_PINCH_OUT, a, b, relative, absolute);
        else if (relative < 1)
            QueueScales(GESTURE_PINCH_IN, a, b, relative, absolute);
    }

private:
    void QueueScales(int32_t subtype, const Finger& a, const Finger& b, float relative, float absolute)
    {
        const int32_t map = BuildMap(a, b, "midpoint");
        DsMapAddNumberByIndex(map, "relativescale", double(relative));
        DsMapAddNumberByIndex(map, "absolutescale", double(absolute));
        Queue(subtype, map);
    }
    float startDistance = 0, previousDistance = 0;
};

class CGestureRotate final : public CTwoFingerGesture {
public:
    CGestureRotate(int64_t now, int32_t a, int32_t b) : CTwoFingerGesture(KIND_ROTATE, now, a, b) {}
    void Step(int64_t) override
    {
        bool ending = false;
        const Finger a = ReadFinger(touch1, &ending);
        const Finger b = ReadFinger(touch2, &ending);
        double angle = 0;
        const bool apart = PairAngle(a.inchX, a.inchY, b.inchX, b.inchY, &angle);
        if (state == STATE_NEW) {
            midX = (float(a.x) + float(b.x)) / 2;
            midY = (float(a.y) + float(b.y)) / 2;
            Collect(GESTURE_ROTATING, midX, midY, false);
            for (int32_t sub : {GESTURE_ROTATE_START, GESTURE_ROTATE_END}) Collect(sub, midX, midY, true);
            if (apart) startAngle = previousAngle = float(angle);
            view = Mouse_ViewUnderPoint(int32_t(midX), int32_t(midY));
            QueueAngles(GESTURE_ROTATE_START, a, b, 0, 0);
            state = STATE_FIRST;
            return;
        }
        if (ending) {
            QueueAngles(GESTURE_ROTATE_END, a, b, 0, total * kDegreesPerRadian);
            state = STATE_FINISHED;
            return;
        }
        if (!apart || float(angle) == previousAngle) return;
        const float change = float(WrapTurn(angle - double(previousAngle)));
        total += change;
        previousAngle = float(angle);
        QueueAngles(GESTURE_ROTATING, a, b, change * kDegreesPerRadian, total * kDegreesPerRadian);
    }

private:
    void QueueAngles(int32_t subtype, const Finger& a, const Finger& b, float relative, float absolute)
    {
        const int32_t map = BuildMap(a, b, "pivot");
        DsMapAddNumberByIndex(map, "relativeangle", double(relative));
        DsMapAddNumberByIndex(map, "absoluteangle", double(absolute));
        Queue(subtype, map);
    }
    float startAngle = 0, previousAngle = 0, total = 0;
};

// ---- detection of two-finger gestures ------------------------------------------------------------------------------

// The pair is taken: a gesture of that kind on both ids, or a two-finger gesture on exactly one.
bool PairTaken(int32_t kind, int32_t idA, int32_t idB)
{
    for (auto& g : G().gestures) {
        const bool usesA = g->UsesTouch(idA), usesB = g->UsesTouch(idB);
        if (g->kind == kind && usesA && usesB) return true;
        if (g->FingerCount() > 1 && usesA != usesB) return true;
    }
    return false;
}

struct Vec {
    float x = 0, y = 0;
};

Vec Travel(const TouchHistory& t)
{
    const int32_t newest = t.Newest();
    if (newest < 0) return {};
    return {t.samples[newest].inchX - t.start.inchX, t.samples[newest].inchY - t.start.inchY};
}

Vec NewestInches(const TouchHistory& t)
{
    const int32_t newest = t.Newest();
    if (newest < 0) return {};
    return {t.samples[newest].inchX, t.samples[newest].inchY};
}

bool IsPinch(const TouchHistory& a, const TouchHistory& b)
{
    const GestureSettings& s = G().settings;
    const Vec dA = Travel(a), dB = Travel(b);
    const float lenA2 = dA.x * dA.x + dA.y * dA.y, lenB2 = dB.x * dB.x + dB.y * dB.y;
    if (lenA2 <= s.pinchDistance * s.pinchDistance && lenB2 <= s.pinchDistance * s.pinchDistance) return false;
    const float lenA = std::sqrt(lenA2), lenB = std::sqrt(lenB2);
    const Vec pa = NewestInches(a), pb = NewestInches(b);
    Vec u{pb.x - pa.x, pb.y - pa.y};
    const float ul = std::sqrt(u.x * u.x + u.y * u.y);
    if (ul > 0) u = {u.x / ul, u.y / ul};
    const Vec nA = lenA > 0 ? Vec{dA.x / lenA, dA.y / lenA} : Vec{};
    const Vec nB = lenB > 0 ? Vec{dB.x / lenB, dB.y / lenB} : Vec{};
    const float cA = nA.x * u.x + nA.y * u.y;
    const float cB = -(nB.x * u.x + nB.y * u.y);
    const float towards = float(std::cos(double(s.pinchAngleTowards) * kGesturePi / 180));
    const float away = -float(std::cos(double(s.pinchAngleAway) * kGesturePi / 180));
    auto qualifies = [&](float c) { return c > towards || c < away; };
    constexpr float kStill = 0.001f;
    if (lenA < kStill) return qualifies(lenB >= kStill ? cB : cA);
    if (lenB < kStill) return qualifies(cA);
    const float opposition = float(std::cos(double(s.pinchOppositionAngle) * kGesturePi / 180));
    if (!(nA.x * nB.x + nA.y * nB.y < -opposition)) return false;
    return qualifies(cA) || qualifies(cB);
}

bool IsRotate(const TouchHistory& ta, const TouchHistory& tb, int64_t now)
{
    const GestureSettings& s = G().settings;
    const int64_t limit = now - s.rotateTime;
    int64_t oldest = now;
    double sum = 0, previous = 0;
    bool havePrevious = false;
    int32_t a = ta.Newest(), b = tb.Newest();
    while (a >= 0 && b >= 0) {
        const TouchSample& sa = ta.samples[a];
        const TouchSample& sb = tb.samples[b];
        oldest = std::min(sa.time, sb.time);
        if (sa.time < limit && sb.time < limit) break;
        double angle = 0;
        if (PairAngle(sa.inchX, sa.inchY, sb.inchX, sb.inchY, &angle)) {
            if (havePrevious) {
                const double next = sum + WrapTurn(angle - previous);
                if ((sum > 0 && next < 0) || (sum < 0 && next > 0)) break;
                sum = next;
            }
            havePrevious = true;
            previous = angle;
        }
        if (sa.time == sb.time) {
            a = ta.Before(a);
            b = tb.Before(b);
        } else if (sa.time > sb.time) {
            a = ta.Before(a);
        } else {
            b = tb.Before(b);
        }
    }
    const double threshold = double(s.rotateAngle) * kGesturePi / 180;
    return oldest <= limit && std::fabs(sum) > threshold;
}

void DetectTwoFingerGestures(int64_t now)
{
    auto& touches = G().touches;
    for (int32_t kind : {KIND_PINCH, KIND_ROTATE}) {
        for (size_t i = 0; i < touches.size(); ++i) {
            for (size_t j = i + 1; j < touches.size(); ++j) {
                const TouchHistory& a = *touches[i];
                const TouchHistory& b = *touches[j];
                if (a.released || b.released || PairTaken(kind, a.touchId, b.touchId)) continue;
                if (kind == KIND_PINCH && IsPinch(a, b))
                    AppendGesture(new CGesturePinch(now, a.touchId, b.touchId));
                else if (kind == KIND_ROTATE && IsRotate(a, b, now))
                    AppendGesture(new CGestureRotate(now, a.touchId, b.touchId));
            }
        }
    }
}

// ---- the step -----------------------------------------------------------------------------------------------------

int32_t CountHandlerPairs()
{
    int32_t pairs = 0;
    for (const CObjectDef* object : ObjectsInOrder()) {
        for (int32_t sub = 0; sub <= GESTURE_ROTATE_END; ++sub) {
            pairs += ObjectHandles(object, sub) ? 1 : 0;
            pairs += ObjectHandles(object, GESTURE_GLOBAL_OFFSET + sub) ? 1 : 0;
        }
    }
    return pairs;
}

void DestroyPending()
{
    for (EventRecord& r : G().pending) DestroyDsMap(r.map, true);
    G().pending.clear();
}

void UpdateTouches(int64_t now)
{
    auto& touches = G().touches;
    touches.erase(std::remove_if(touches.begin(), touches.end(), [](auto& t) { return t->released != 0; }),
                  touches.end());
    for (auto& t : touches) {
        if (DeviceHeld(t->device))
            t->Append(now, IO_GetDeviceX(t->device), IO_GetDeviceY(t->device));
        else
            t->released = 1;
    }
    for (int32_t d = 0; d < MOUSE_DEVICE_COUNT; ++d) {
        if (!DeviceHeld(d)) continue;
        const bool tracked = std::any_of(touches.begin(), touches.end(), [d](auto& t) { return t->device == d; });
        if (tracked) continue;
        auto t = std::make_unique<TouchHistory>();
        t->device = d;
        t->touchId = G().nextTouchId++;
        t->Append(now, IO_GetDeviceX(d), IO_GetDeviceY(d));
        t->start = t->samples[0];
        touches.push_back(std::move(t));
    }
}

void DeliverToInstance(CInstance* instance, int32_t subtype, int64_t stamp)
{
    if (instance == nullptr || !Selectable(instance, stamp) || !ObjectHandles(instance->object, subtype)) return;
    Perform_Event(instance, instance, EVENT_GESTURE, subtype);
}

void DeliverEvents()
{
    Instance_AdvanceDispatchStamp();
    const int64_t stamp = Instance_DispatchStamp();
    // Records queued by events that run now wait for the next frame's delivery.
    const size_t count = G().pending.size();
    for (size_t r = 0; r < count; ++r) {
        const EventRecord record = G().pending[r];
        Sequence_EventDataMap = record.map;
        for (int32_t target : record.targets) DeliverToInstance(Instance_FindById(target), record.subtype, stamp);
        const int32_t global = GESTURE_GLOBAL_OFFSET + record.subtype;
        for (CObjectDef* object : ObjectsInOrder()) {
            if (!ObjectHandles(object, global)) continue;
            std::vector<CInstance*> own;
            for (CObjectInstanceNode* n = object->ownFirst; n != nullptr; n = n->next) own.push_back(n->instance);
            for (CInstance* instance : own)
                if (Instance_FindById(instance->id) == instance) DeliverToInstance(instance, global, stamp);
        }
        Sequence_EventDataMap = -1;
    }
}

} // namespace

GestureSettings& Gesture_Settings() { return G().settings; }

void Gesture_CollectTargets(int32_t type, int32_t subtype, float windowX, float windowY, std::vector<int32_t>& list,
                            bool append)
{
    if (!append) list.clear();
    const GesturePoint room = RoomPoint(windowX, windowY), guiPoint = GuiPoint(windowX, windowY);
    Instance_AdvanceDispatchStamp();
    const int64_t stamp = Instance_DispatchStamp();
    for (CObjectDef* object : ObjectsInOrder()) {
        if (!object->HasEvent(type, subtype)) continue;
        for (CObjectInstanceNode* n = object->ownFirst; n != nullptr; n = n->next) {
            CInstance* instance = n->instance;
            if (!Selectable(instance, stamp)) continue;
            const bool gui = (instance->instanceFlags & INSTANCE_UI_LAYER_GUI) != 0;
            const GesturePoint& p = gui ? guiPoint : room;
            if (!instance->CollisionPoint(float(p.x), float(p.y), true)) continue;
            if (append && std::find(list.begin(), list.end(), instance->id) != list.end()) continue;
            list.push_back(instance->id);
        }
    }
}

void Gesture_Step()
{
    GestureGlobals& g = G();
    if (g.handlerPairs < 0) g.handlerPairs = CountHandlerPairs();
    if (g.handlerPairs == 0) return;
    DestroyPending();
    const int64_t now = Timing_Time();
    ReadScreenDpi();
    UpdateTouches(now);
    for (size_t i = 0; i < g.gestures.size(); ++i) {
        CGesture* gesture = g.gestures[i].get();
        gesture->Step(now);
        gesture->lastUpdate = now;
    }
    DeliverEvents();
    g.gestures.erase(std::remove_if(g.gestures.begin(), g.gestures.end(),
                                    [](auto& gesture) { return gesture->state == STATE_FINISHED; }),
                     g.gestures.end());
    for (int32_t d = 0; d < MOUSE_DEVICE_COUNT; ++d) {
        if (!DeviceHeld(d)) continue;
        const bool used =
            std::any_of(g.gestures.begin(), g.gestures.end(), [d](auto& gesture) { return gesture->UsesDevice(d); });
        if (!used) AppendGesture(new CGestureUnknown(now, d, IO_GetDeviceX(d), IO_GetDeviceY(d)));
    }
    DetectTwoFingerGestures(now);
}

void Gesture_Reset()
{
    G().gestures.clear();
    DestroyPending();
}

void Gesture_Restart()
{
    Gesture_Reset();
    GestureGlobals& g = G();
    g.touches.clear();
    g.nextGestureId = 0;
    g.nextTouchId = 0;
    g.handlerPairs = -1;
    g.settings = GestureSettings{};
}

int32_t Gesture_TouchCount() { return int32_t(G().touches.size()); }
int32_t Gesture_GestureCount() { return int32_t(G().gestures.size()); }
int32_t Gesture_TouchSampleCount(int32_t n)
{
    if (n < 0 || n >= int32_t(G().touches.size())) return 0;
    const TouchHistory& t = *G().touches[size_t(n)];
    return (t.writeIndex - t.startIndex + kRingSize) % kRingSize;
}
