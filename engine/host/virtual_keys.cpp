// The virtual-key table, its per-frame update and its drawing. A key is
// pressed in the first frame a pointer is inside it, held while one stays and
// released in the first frame without one; the previous-frame set covers all
// 128 slots.
#include "host/virtual_keys.h"

#include <bitset>
#include <cstring>

#include "data/buffer.h"
#include "debug/debug_overlay.h"
#include "host/gui_size.h"
#include "host/input.h"
#include "host/mouse_views.h"
#include "platform/window.h"
#include "render/display.h"
#include "rooms/gui_layer.h"
#include "script/value.h"

namespace {

using SlotSet = std::bitset<kVirtualKeyCount>;

VirtualKey g_keys[kVirtualKeyCount];
bool g_allocated = false;
SlotSet g_previous;

constexpr int32_t kVerticesPerKey = 6;

struct KeyVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(KeyVertex) == 24, "virtual keys draw 24-byte vertices");

bool InUse(const VirtualKey& key) { return (key.flags & kVirtualKeyInUse) != 0; }

bool Holds(const VirtualKey& key, int32_t x, int32_t y)
{
    return key.left <= x && x < key.right && key.top <= y && y < key.bottom;
}

SlotSet PressedByPointers()
{
    SlotSet pressed;
    InputState& s = IO_State();
    for (PointerSlot& pointer : s.pointerSnapshot) {
        if (pointer.state >= 0) continue;
        float gx = 0, gy = 0;
        Gui_WindowToGui(float(pointer.x), float(pointer.y), &gx, &gy);
        const int32_t x = int32_t(gx), y = int32_t(gy);
        for (int32_t i = 0; i < kVirtualKeyCount; ++i)
            if (InUse(g_keys[i]) && Holds(g_keys[i], x, y)) pressed.set(size_t(i));
        pointer.state = 0;
    }
    return pressed;
}

void ApplyButton(int32_t button, bool down, bool changed)
{
    if (button < 1 || button > kMouseButtonCount) return;
    InputState& s = IO_State();
    const int32_t b = button - 1;
    if (down && changed)
        s.mousePressed[0][b] = 1;
    else if (down)
        s.mouseHeld[0][b] = 1;
    else if (changed)
        s.mouseReleased[0][b] = 1;
}

void ApplyKey(int32_t key, bool down, bool changed)
{
    if (key < 0 || key >= kKeyCount) return;
    InputState& s = IO_State();
    if (down) {
        s.keyHeld[key] = 1;
        if (changed) s.keyPressed[key] = 1;
    } else if (changed) {
        s.keyHeld[key] = 0;
        s.keyReleased[key] = 1;
    }
}

// GUI coordinates to window pixels across the application surface's rectangle.
struct GuiToWindow {
    float left, top, scaleX, scaleY;

    static GuiToWindow Current()
    {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Application_GetPosition(&x1, &y1, &x2, &y2);
        const int32_t windowWidth = Window_Width(), windowHeight = Window_Height();
        const GuiSettings& g = Gui_Settings();
        const float guiWidth = float(g.width >= 0 ? g.width : windowWidth);
        const float guiHeight = float(g.height >= 0 ? g.height : windowHeight);
        GuiToWindow m{float(x1), float(y1), 0, 0};
        m.scaleX = guiWidth != 0 ? float(windowWidth - 2 * x1) / guiWidth : 0.0f;
        m.scaleY = guiHeight != 0 ? float(windowHeight - 2 * y1) / guiHeight : 0.0f;
        return m;
    }
    float X(int32_t gx) const { return left + float(gx) * scaleX; }
    float Y(int32_t gy) const { return top + float(gy) * scaleY; }
};

void EmitKey(KeyVertex* out, const VirtualKey& key, const GuiToWindow& map)
{
    const float l = map.X(key.left), t = map.Y(key.top), r = map.X(key.right), b = map.Y(key.bottom);
    const float corners[kVerticesPerKey][2] = {{l, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, t}};
    for (int32_t i = 0; i < kVerticesPerKey; ++i)
        out[i] = KeyVertex{0.0f, 0.0f, 0xFFFFFFFFu, corners[i][0], corners[i][1], 0.5f};
}

int32_t VisibleCount()
{
    int32_t count = 0;
    for (const VirtualKey& key : g_keys)
        if ((key.flags & kVirtualKeyVisible) != 0) ++count;
    return count;
}

// Fields after flags and id, in block order.
int32_t* WideFields(VirtualKey& key, int32_t index)
{
    int32_t* fields[10] = {&key.left,   &key.top,         &key.right,       &key.bottom,  &key.width,
                           &key.height, &key.reserved[0], &key.reserved[1], &key.keyCode, &key.mouseButton};
    return fields[index];
}

void WriteNumber(IBuffer* buffer, int32_t type, double value)
{
    RValue v;
    RValue_InitReal(&v, value);
    buffer->Write(type, &v);
}

bool ReadNumber(IBuffer* buffer, int32_t type, int32_t* out)
{
    RValue v;
    RValue_InitUndefined(&v);
    if (buffer->Read(type, &v) != 0) return false;
    if (v.Kind() == VALUE_INT32)
        *out = v.i32;
    else if (v.Kind() == VALUE_REAL)
        *out = Real_TruncateToInt32(v.real);
    else
        return false;
    return true;
}

} // namespace

void VirtualKeys_Init()
{
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
        g_keys[i] = VirtualKey{};
        g_keys[i].id = uint16_t(i);
    }
    g_previous.reset();
    g_allocated = true;
}

void VirtualKeys_Free()
{
    g_allocated = false;
    g_previous.reset();
}

VirtualKey* VirtualKeys_Slot(int32_t slot)
{
    if (!g_allocated || slot < 0 || slot >= kVirtualKeyCount) return nullptr;
    return &g_keys[slot];
}

int32_t VirtualKeys_Add(int32_t x, int32_t y, int32_t width, int32_t height, int32_t key)
{
    if (!g_allocated) return -1;
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
        VirtualKey& k = g_keys[i];
        if (k.flags != 0) continue;
        k.left = x;
        k.top = y;
        k.width = width;
        k.height = height;
        k.right = x + width;
        k.bottom = y + height;
        k.keyCode = key;
        k.reserved[0] = k.reserved[1] = 0;
        k.mouseButton = 0;
        k.flags = kVirtualKeyInUse;
        return i + 1;
    }
    return -1;
}

void VirtualKeys_ReleaseAll()
{
    if (!g_allocated) return;
    for (VirtualKey& key : g_keys) key.flags = 0;
}

void VirtualKeys_Update()
{
    if (!g_allocated) return;
    const SlotSet pressed = PressedByPointers();
    for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
        const VirtualKey& key = g_keys[i];
        if (!InUse(key)) continue;
        const bool down = pressed.test(size_t(i));
        const bool changed = down != g_previous.test(size_t(i));
        if (key.keyCode == 0)
            ApplyButton(key.mouseButton, down, changed);
        else
            ApplyKey(key.keyCode, down, changed);
    }
    g_previous = pressed;
}

void IO_DrawVirtualKeys()
{
    if (!g_allocated) return;
    const int32_t visible = VisibleCount();
    if (visible == 0) return;
    DebugOverlay_SaveRenderState();
    auto* out = static_cast<KeyVertex*>(
        VertexBuilder_Begin(kPrimitiveTriangleList, nullptr, kFormatTextured, visible * kVerticesPerKey));
    if (out != nullptr) {
        const GuiToWindow map = GuiToWindow::Current();
        for (const VirtualKey& key : g_keys) {
            if ((key.flags & kVirtualKeyVisible) == 0) continue;
            EmitKey(out, key, map);
            out += kVerticesPerKey;
        }
    }
    DebugOverlay_RestoreRenderState();
}

bool VirtualKeys_Save(IBuffer* buffer)
{
    if (!g_allocated || buffer == nullptr) return false;
    WriteNumber(buffer, BUFFER_S32, kVirtualKeyBlockTag);
    WriteNumber(buffer, BUFFER_S32, kVirtualKeyCount);
    for (VirtualKey& key : g_keys) {
        WriteNumber(buffer, BUFFER_S16, key.flags);
        WriteNumber(buffer, BUFFER_S16, key.id);
        for (int32_t f = 0; f < 10; ++f) WriteNumber(buffer, BUFFER_S32, *WideFields(key, f));
    }
    return true;
}

bool VirtualKeys_Load(IBuffer* buffer)
{
    if (!g_allocated || buffer == nullptr) return false;
    int32_t tag = 0, count = 0;
    if (!ReadNumber(buffer, BUFFER_S32, &tag) || tag != kVirtualKeyBlockTag) return false;
    if (!ReadNumber(buffer, BUFFER_S32, &count) || count < 0 || count > kVirtualKeyCount) return false;
    // Read into a copy so that a block cut short changes nothing.
    VirtualKey loaded[kVirtualKeyCount];
    std::memcpy(loaded, g_keys, sizeof g_keys);
    for (int32_t i = 0; i < count; ++i) {
        int32_t flags = 0, id = 0;
        if (!ReadNumber(buffer, BUFFER_S16, &flags) || !ReadNumber(buffer, BUFFER_S16, &id)) return false;
        loaded[i].flags = uint16_t(flags);
        loaded[i].id = uint16_t(id);
        for (int32_t f = 0; f < 10; ++f)
            if (!ReadNumber(buffer, BUFFER_S32, WideFields(loaded[i], f))) return false;
    }
    std::memcpy(g_keys, loaded, sizeof g_keys);
    return true;
}
