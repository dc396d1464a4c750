// Virtual keys: the table the builtins fill, pointers pressing keys and mouse
// buttons frame by frame, the saved-game block and the drawing.
#include "host/virtual_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/buffer.h"
#include "host/input.h"
#include "host/mouse_views.h"
#include "host/platform_builtins.h"
#include "render/display.h"
#include "rooms/gui_layer.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"
#include "support/scripted_window.h"

namespace {

struct DrawnBatch {
    int32_t kind, texture, vertexSize;
    std::vector<float> floats; // six per vertex: u, v, colour bits, x, y, z
    std::vector<uint32_t> colours;
};
std::vector<DrawnBatch> g_drawn;

void RecordBatch(int32_t kind, GRTexture* texture, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    const int32_t vertexSize = int32_t(formatId);
    DrawnBatch batch{kind, texture == nullptr ? -1 : 0, vertexSize, {}, {}};
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* v = vertices + size_t(i) * size_t(vertexSize);
        float f[6];
        std::memcpy(f, v, sizeof f);
        uint32_t colour;
        std::memcpy(&colour, v + 8, sizeof colour);
        batch.floats.insert(batch.floats.end(), f, f + 6);
        batch.colours.push_back(colour);
    }
    g_drawn.push_back(batch);
}

class VirtualKeys : public ScriptedWindow {
protected:
    void SetUp() override
    {
        ScriptedWindow::SetUp();
        Gui_Reset();
        Mouse_SurfaceLayout() = SurfaceLayout{};
        g_drawn.clear();
        VertexBuilder_Flush();
        VertexBuilder_SetSink(RecordBatch);
    }
    void TearDown() override
    {
        VertexBuilder_Flush();
        VertexBuilder_SetSink(nullptr);
        Gui_Reset();
        Mouse_SurfaceLayout() = SurfaceLayout{};
        ScriptedWindow::TearDown();
    }
    // The mouse moves to the point, then its left button goes down or up there.
    void Press(bool down, int32_t x, int32_t y)
    {
        Script().ScriptMouseMove(x, y);
        Script().ScriptButton(1, down, x, y);
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_Call(Platform_AddFunctions, name, std::move(args)).real;
    }
    static double Add(double x, double y, double w, double h, double key)
    {
        return Call("virtual_key_add",
                    {TestValue_Real(x), TestValue_Real(y), TestValue_Real(w), TestValue_Real(h), TestValue_Real(key)});
    }
};

TEST_F(VirtualKeys, AddHandsOutHandlesOneTo128ThenMinusOne)
{
    for (int handle = 1; handle <= kVirtualKeyCount; ++handle) ASSERT_EQ(Add(0, 0, 10, 10, 65), handle);
    EXPECT_EQ(Add(0, 0, 10, 10, 65), -1);
    Call("virtual_key_delete", {TestValue_Real(5)});
    EXPECT_EQ(Add(0, 0, 10, 10, 65), 5) << "a deleted slot is the first free one again";
}

TEST_F(VirtualKeys, AddFillsTheSlotInUseButNotShown)
{
    ASSERT_EQ(Add(10, 20, 30, 40, 66), 1);
    const VirtualKey* key = VirtualKeys_Slot(0);
    EXPECT_EQ(key->flags, kVirtualKeyInUse);
    EXPECT_EQ(key->right, 40);
    EXPECT_EQ(key->bottom, 60);
    EXPECT_EQ(key->keyCode, 66);
    Call("virtual_key_show", {TestValue_Real(1)});
    EXPECT_EQ(key->flags, kVirtualKeyInUse | kVirtualKeyVisible);
    Call("virtual_key_hide", {TestValue_Real(1)});
    EXPECT_EQ(key->flags, kVirtualKeyInUse);
}

TEST_F(VirtualKeys, HandlesOutsideTheTableAreReported)
{
    for (double handle : {0.0, 129.0, -3.0}) {
        for (const char* name : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"}) {
            EXPECT_EQ(ScriptTest_RaisedBy([&] { Call(name, {TestValue_Real(handle)}); }), "Illegal virtual key handle")
                << name << " " << handle;
        }
    }
}

TEST_F(VirtualKeys, APointerPressesHoldsAndReleasesEveryKeyUnderIt)
{
    // 40 keys elsewhere first, so the keys under the pointer sit in slots 40 and 41:
    // a 32-bit previous-frame mask could never press them.
    for (int i = 0; i < 40; ++i) Add(500, 300, 10, 10, 90);
    ASSERT_EQ(Add(100, 100, 50, 50, 65), 41);
    ASSERT_EQ(Add(120, 120, 50, 50, 66), 42); // overlaps the first at (130, 130)

    struct Step {
        bool down;
        int held, pressed, released;
    } frames[] = {{true, 1, 1, 0}, {true, 1, 0, 0}, {true, 1, 0, 0}, {false, 0, 0, 1}, {false, 0, 0, 0}};
    for (size_t f = 0; f < std::size(frames); ++f) {
        if (f == 0) Press(true, 130, 130);
        if (f == 3) Press(false, 130, 130);
        Frame();
        for (int key : {65, 66}) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " key " << key);
            EXPECT_EQ(IO_KeyDown(key), frames[f].held == 1);
            EXPECT_EQ(IO_KeyPressed(key), frames[f].pressed == 1);
            EXPECT_EQ(IO_KeyReleased(key), frames[f].released == 1);
        }
        EXPECT_FALSE(IO_KeyDown(90)) << "keys away from the pointer stay up";
    }
}

TEST_F(VirtualKeys, AKeyWithoutCodePressesItsMouseButton)
{
    ASSERT_EQ(Add(0, 0, 100, 100, 0), 1);
    VirtualKeys_Slot(0)->mouseButton = 2;
    const struct {
        bool pressed, held, released;
    } frames[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (int f = 0; f < 3; ++f) {
        if (f == 0) Press(true, 50, 50);
        if (f == 2) Press(false, 50, 50);
        Frame();
        SCOPED_TRACE(f);
        EXPECT_EQ(IO_MouseButtonPressed(2, 0), frames[f].pressed);
        EXPECT_EQ(IO_MouseButtonDown(2, 0), frames[f].held);
        EXPECT_EQ(IO_MouseButtonReleased(2, 0), frames[f].released);
    }
}

TEST_F(VirtualKeys, PointersMapThroughTheGuiTransform)
{
    ASSERT_EQ(Add(0, 0, 10, 10, 70), 1);
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GuiTransform_Set(half);
    Press(true, 18, 18); // GUI (9, 9): inside
    Frame();
    EXPECT_TRUE(IO_KeyPressed(70));
    Press(false, 18, 18);
    Frame();
    Press(true, 22, 4); // GUI (11, 2): outside
    Frame();
    EXPECT_FALSE(IO_KeyDown(70));
}

TEST_F(VirtualKeys, SavedBlockRoundTripsAndAWrongTagChangesNothing)
{
    Add(1, 2, 3, 4, 65);
    Add(5, 6, 7, 8, 66);
    Call("virtual_key_show", {TestValue_Real(2)});
    IBuffer saved(16, 1 /* grow */, 1);
    ASSERT_TRUE(VirtualKeys_Save(&saved));
    VirtualKey before[2] = {*VirtualKeys_Slot(0), *VirtualKeys_Slot(1)};

    VirtualKeys_ReleaseAll();
    Add(9, 9, 9, 9, 67);
    saved.Seek(0, 0);
    ASSERT_TRUE(VirtualKeys_Load(&saved));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(VirtualKeys_Slot(i)->flags, before[i].flags);
        EXPECT_EQ(VirtualKeys_Slot(i)->right, before[i].right);
        EXPECT_EQ(VirtualKeys_Slot(i)->keyCode, before[i].keyCode);
    }

    IBuffer wrong(16, 1, 1);
    RValue tag;
    RValue_InitReal(&tag, 853);
    wrong.Write(BUFFER_S32, &tag);
    wrong.Seek(0, 0);
    EXPECT_FALSE(VirtualKeys_Load(&wrong));
    EXPECT_EQ(VirtualKeys_Slot(0)->keyCode, 65) << "the table is as it was";

    IBuffer tooMany(16, 1, 1);
    RValue count;
    RValue_InitReal(&tag, kVirtualKeyBlockTag);
    RValue_InitReal(&count, 129);
    tooMany.Write(BUFFER_S32, &tag);
    tooMany.Write(BUFFER_S32, &count);
    tooMany.Seek(0, 0);
    EXPECT_FALSE(VirtualKeys_Load(&tooMany));
}

TEST_F(VirtualKeys, VisibleKeysDrawTwoWhiteTrianglesInWindowPixels)
{
    IO_DrawVirtualKeys();
    VertexBuilder_Flush();
    EXPECT_TRUE(g_drawn.empty()) << "nothing is drawn without a shown key";

    // A 320 x 180 GUI on the 640 x 360 window: GUI units are two pixels.
    SurfaceLayout& layout = Mouse_SurfaceLayout();
    layout.windowWidth = layout.displayWidth = 640;
    layout.windowHeight = layout.displayHeight = 360;
    TestBuiltins_Call(Platform_AddFunctions, "display_set_gui_size", {TestValue_Real(320), TestValue_Real(180)});
    Add(10, 20, 30, 40, 65);
    Add(0, 0, 5, 5, 66); // not shown
    Call("virtual_key_show", {TestValue_Real(1)});
    IO_DrawVirtualKeys();
    VertexBuilder_Flush();

    ASSERT_EQ(g_drawn.size(), 1u);
    const DrawnBatch& batch = g_drawn[0];
    EXPECT_EQ(batch.kind, kPrimitiveTriangleList);
    EXPECT_EQ(batch.texture, -1);
    EXPECT_EQ(batch.vertexSize, 24);
    ASSERT_EQ(batch.colours.size(), 6u);
    const float corners[6][2] = {{20, 40}, {80, 40}, {80, 120}, {80, 120}, {20, 120}, {20, 40}};
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(batch.colours[size_t(v)], 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(batch.floats[size_t(v) * 6 + 3], corners[v][0]) << v;
        EXPECT_FLOAT_EQ(batch.floats[size_t(v) * 6 + 4], corners[v][1]) << v;
        EXPECT_FLOAT_EQ(batch.floats[size_t(v) * 6 + 5], 0.5f);
    }
}

} // namespace
