// The room record of saved games: a live room's settings and views written and read back, and
// records whose sizes or counts cannot be right being refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "data/buffer.h"
#include "data/game_save.h"
#include "rooms/room.h"
#include "rooms/room_save.h"

namespace {

std::unique_ptr<CRoom> SampleRoom()
{
    auto room = std::make_unique<CRoom>();
    room->caption = "Cellar";
    room->width = 800, room->height = 600, room->speed = 45;
    room->persistent = true;
    room->viewsEnabled = true;
    CView& v = room->views[3];
    v.visible = true;
    v.viewX = 10.75f, v.viewY = -3.5f, v.viewWidth = 400, v.viewHeight = 300;
    v.portX = 20, v.portWidth = 800, v.portHeight = 600;
    v.angle = 12.5f;
    v.borderH = 50, v.speedV = 7, v.followedObject = 4, v.surfaceId = 9, v.cameraId = 2;
    return room;
}

TEST(RoomRecord, ARoomWrittenIsReadBackWithItsSettingsAndViews)
{
    std::unique_ptr<CRoom> room = SampleRoom();
    IBuffer buffer(0, BUFFER_GROW, 1);
    Room_WriteState(room.get(), &buffer);
    buffer.Seek(0, 0);
    ASSERT_TRUE(Room_CheckState(&buffer));
    buffer.Seek(0, 0);
    CRoom back;
    ASSERT_TRUE(Room_ReadState(&back, -1, &buffer, false));

    EXPECT_EQ(back.caption, "Cellar");
    EXPECT_EQ(back.width, 800);
    EXPECT_EQ(back.height, 600);
    EXPECT_EQ(back.speed, 45);
    EXPECT_TRUE(back.persistent);
    EXPECT_TRUE(back.viewsEnabled);
    const CView& v = back.views[3];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.viewX, 10.0f); // whole numbers in the record
    EXPECT_EQ(v.viewY, -3.0f);
    EXPECT_EQ(v.viewWidth, 400.0f);
    EXPECT_EQ(v.portX, 20);
    EXPECT_EQ(v.portHeight, 600);
    EXPECT_EQ(v.angle, 12.5f);
    EXPECT_EQ(v.borderH, 50);
    EXPECT_EQ(v.speedV, 7);
    EXPECT_EQ(v.followedObject, 4);
    EXPECT_EQ(v.surfaceId, 9);
    EXPECT_EQ(v.cameraId, 2);
    EXPECT_FALSE(back.views[0].visible);
}

TEST(RoomRecord, BadSizesAndCutRecordsAreRefused)
{
    struct Case {
        const char* what;
        void (*spoil)(CRoom&);
        bool cut;
    };
    const Case cases[] = {
        {"negative width", [](CRoom& r) { r.width = -5; }, false},
        {"negative height", [](CRoom& r) { r.height = -1; }, false},
        {"camera id below -1", [](CRoom& r) { r.views[0].cameraId = -7; }, false},
        {"record cut short", [](CRoom&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CRoom> room = SampleRoom();
        c.spoil(*room);
        IBuffer buffer(0, BUFFER_GROW, 1);
        Room_WriteState(room.get(), &buffer);
        if (c.cut) buffer.Resize(buffer.cursor - 8);
        buffer.Seek(0, 0);
        EXPECT_FALSE(Room_CheckState(&buffer));
    }
}

} // namespace
