// Window -> surface -> view -> room mapping: letterboxed and stretched tables,
// the highest view wins, views drawing to surfaces never take the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "host/input.h"
#include "host/mouse_views.h"
#include "host/room_switch.h"
#include "rooms/room.h"

namespace {

class MouseViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        MouseView_ResetAll();
        MouseView_SetCameraSource(nullptr);
        Mouse_SurfaceLayout() = SurfaceLayout{};
    }
    void TearDown() override
    {
        g_CurrentRoom = nullptr;
        MouseView_ResetAll();
        MouseView_SetCameraSource(nullptr);
        Mouse_SurfaceLayout() = SurfaceLayout{};
    }
    void Layout(bool keepAspect, int32_t aw, int32_t ah, int32_t ww, int32_t wh)
    {
        SurfaceLayout& l = Mouse_SurfaceLayout();
        l.keepAspect = keepAspect;
        l.surfaceWidth = aw;
        l.surfaceHeight = ah;
        l.windowWidth = l.displayWidth = ww;
        l.windowHeight = l.displayHeight = wh;
    }
    // View v of the room shows (vx, vy) at port (px, py, pw, ph), 1:1 sizes.
    void ShowView(int32_t v, float px, float py, float pw, float ph, int32_t surface = -1)
    {
        room.views[v].visible = true;
        room.views[v].surfaceId = surface;
        MouseView_Set(v, 0, 0, pw, ph, px, py, pw, ph, 0, surface, -1);
    }
    CRoom room;
};

struct RectCase {
    bool keepAspect;
    int32_t aw, ah, ww, wh;
    int32_t x1, y1, x2, y2;
};

TEST_F(MouseViews, ApplicationRectangleLetterboxesOnlyWithKeepAspect)
{
    const RectCase cases[] = {
        {true, 640, 480, 1280, 720, 160, 0, 1120, 720}, // pillarbox
        {true, 640, 360, 800, 600, 0, 75, 800, 525},    // letterbox: surface fills the width
        {false, 640, 480, 1280, 720, 0, 0, 1280, 720},  // stretched
        {true, 640, 480, 640, 480, 0, 0, 640, 480},     // exact fit
        {true, 641, 480, 1280, 720, 159, 0, 1120, 720}, // 160.5 rounds to even; the far edge sums in float
    };
    for (const RectCase& c : cases) {
        Layout(c.keepAspect, c.aw, c.ah, c.ww, c.wh);
        int32_t x1, y1, x2, y2;
        Application_GetPosition(&x1, &y1, &x2, &y2);
        EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{c.x1, c.y1, c.x2, c.y2}))
            << c.aw << "x" << c.ah << " in " << c.ww << "x" << c.wh;
    }
}

struct MapCase {
    bool keepAspect;
    int32_t wx, wy;
    int32_t rx, ry;
};

TEST_F(MouseViews, WindowToRoomWithoutViewsScalesThroughTheSurfaceRectangle)
{
    room.width = 640;
    room.height = 360;
    g_CurrentRoom = &room;
    const MapCase cases[] = {
        {false, 640, 360, 320, 180},                               // stretched 2:1
        {false, 0, 0, 0, 0},         {false, 1279, 719, 639, 359}, // truncation towards zero
        {true, 160, 0, 0, 0},                                      // 640x480 surface: the left bar ends at 160
        {true, 1120, 720, 640, 360},                               // the far corner of the surface rectangle
        {true, 159, 10, 0, 5},                                     // inside the bar: -0.67 truncates to 0
        {true, 100, 0, -40, 0},                                    // further out goes negative
    };
    for (const MapCase& c : cases) {
        Layout(c.keepAspect, 640, 480, 1280, 720);
        int32_t x = -99, y = -99;
        Mouse_WindowToRoom(c.wx, c.wy, &x, &y, true);
        EXPECT_EQ(x, c.rx) << c.wx << "," << c.wy << " keep " << c.keepAspect;
        EXPECT_EQ(y, c.ry) << c.wx << "," << c.wy << " keep " << c.keepAspect;
    }
}

TEST_F(MouseViews, LetterboxedClickAtTheBarEdgeIsSurfacePixelZero)
{
    Layout(true, 640, 480, 1280, 720);
    int32_t sx = -1, sy = -1;
    Mouse_WindowToSurface(160, 0, &sx, &sy);
    EXPECT_EQ(sx, 0);
    Mouse_WindowToSurface(1119, 719, &sx, &sy);
    EXPECT_EQ(sx, 639);
    EXPECT_EQ(sy, 479);
}

TEST_F(MouseViews, HighestViewUnderThePointWinsAndLowestIsTheFallback)
{
    Layout(false, 640, 480, 640, 480);
    g_CurrentRoom = &room;
    ShowView(0, 0, 0, 640, 480);
    ShowView(1, 100, 100, 200, 200);
    const MapCase cases[] = {
        {false, 150, 150, 50, 50},  // inside both: view 1
        {false, 50, 50, 50, 50},    // only view 0
        {false, 400, 400, 400, 400} // view 0 alone
    };
    for (const MapCase& c : cases) {
        int32_t x = -1, y = -1;
        Mouse_WindowToRoom(c.wx, c.wy, &x, &y, false);
        EXPECT_EQ(x, c.rx);
        EXPECT_EQ(y, c.ry);
    }
    EXPECT_EQ(Mouse_ViewUnderPoint(150, 150), 1);
    EXPECT_EQ(Mouse_ViewUnderPoint(50, 50), 0);
    int32_t x0 = 0, y0 = 0;
    EXPECT_EQ(Mouse_WindowToViewUnder(150, 150, &x0, &y0, false), &room.views[1]);

    // Outside every port: the lowest-numbered view maps it.
    MouseView_Clear(0);
    room.views[0].visible = false;
    int32_t x = 0, y = 0;
    Mouse_WindowToRoom(500, 20, &x, &y, false);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, -80);
    EXPECT_EQ(Mouse_ViewUnderPoint(500, 20), -1);
}

TEST_F(MouseViews, ViewDrawingToASurfaceNeverTakesTheMouse)
{
    Layout(false, 640, 480, 640, 480);
    g_CurrentRoom = &room;
    ShowView(0, 0, 0, 640, 480);
    ShowView(1, 100, 100, 200, 200, 7);
    EXPECT_EQ(Mouse_ViewUnderPoint(150, 150), 0);
    int32_t x = 0, y = 0;
    Mouse_WindowToRoom(150, 150, &x, &y, false);
    EXPECT_EQ(x, 150);
}

TEST_F(MouseViews, SlotsCountAndIgnoreIndicesPastTheTable)
{
    MouseView_Set(3, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);
    MouseView_Set(3, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);
    MouseView_Set(32, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);
    EXPECT_EQ(MouseView_Count(), 1);
    MouseView_Clear(3);
    MouseView_Clear(3);
    EXPECT_EQ(MouseView_Count(), 0);
    // An inactive or empty-port view writes nothing.
    int32_t x = 7, y = 7;
    Mouse_WindowToView(3, 10, 10, &x, &y, false);
    MouseView_Set(4, 0, 0, 1, 1, 0, 0, 0, 10, 0, -1, -1);
    Mouse_WindowToView(4, 10, 10, &x, &y, false);
    EXPECT_EQ(x, 7);
}

bool ZoomCamera(int32_t id, float vp[16], float inverse[16])
{
    if (id != 5) return false;
    // Maps normalised (-1..1) to room (0..200) and back.
    for (int32_t i = 0; i < 16; ++i) vp[i] = inverse[i] = 0;
    inverse[0] = 100, inverse[5] = 100, inverse[12] = 100, inverse[13] = 100, inverse[15] = 1;
    vp[0] = 0.01f, vp[5] = 0.01f, vp[12] = -1, vp[13] = -1, vp[15] = 1;
    return true;
}

TEST_F(MouseViews, CameraMatricesMapBothWays)
{
    Layout(false, 400, 400, 400, 400);
    g_CurrentRoom = &room;
    room.views[0].visible = true;
    MouseView_Set(0, 0, 0, 200, 200, 0, 0, 400, 400, 0, -1, 5);
    MouseView_SetCameraSource(ZoomCamera);
    int32_t x = 0, y = 0;
    Mouse_WindowToView(0, 300, 100, &x, &y, true);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 50);
    Mouse_WindowToView(0, 300, 100, &x, &y, false);
    EXPECT_EQ(x, 300);
    View_RoomToWindow(0, 150, 50, &x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 100);
    // Without a camera the room position is only rounded.
    MouseView_SetCameraSource(nullptr);
    View_RoomToWindow(0, 2.5f, 3.5f, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 4);
}

TEST_F(MouseViews, DeviceRoomPositionOutsideTheDevicesAndWithoutARoom)
{
    IO_Clear();
    EXPECT_EQ(Mouse_GetRoomX(10), 0);
    EXPECT_EQ(Mouse_GetRoomX(-1), 0);
    EXPECT_EQ(Mouse_GetRoomX(0), IO_GetDeviceX(0));
}

} // namespace
