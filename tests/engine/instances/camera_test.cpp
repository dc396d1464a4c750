// Cameras: the builtins' defaults and errors, the follow with borders, room
// edges and speeds, the matrices handed to the renderer, the view slots and
// the save record.
#include <cmath>
#include <vector>

#include "data/buffer.h"
#include "instance_world.h"
#include "instances/camera.h"
#include "instances/world.h"
#include "render/display.h"
#include "rooms/layers.h"
#include "rooms/room_draw.h"
#include "rooms/target_room.h"
#include "script/builtin_variables.h"
#include "support/builtin_call.h"

namespace {

std::vector<std::pair<int32_t, Mat4>> g_matrices;
void RecordMatrix(int32_t kind, const Mat4& m) { g_matrices.emplace_back(kind, m); }

// A row vector through a matrix (x, y, z, 1).
void Transform(const Mat4& m, float x, float y, float z, float out[4])
{
    for (int c = 0; c < 4; ++c) out[c] = x * m.m[c] + y * m.m[4 + c] + z * m.m[8 + c] + m.m[12 + c];
}

RValue CameraNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

class Cameras : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Variable_BuiltIn_Init(); // the view builtins go through the view variables
        g_CameraManager.FreeAll();
        g_DefaultCameraId = -1;
        g_matrices.clear();
        room->width = 1000;
        room->height = 800;
        Object(0);
    }
    void TearDown() override
    {
        GR_SetMatrixObserver(nullptr);
        g_CameraManager.FreeAll();
        // The camera builtins leave the registry, so a later start-up registers every table anew.
        Function_FreeTable();
        Function_ClearNames();
        Variable_BuiltIn_Free();
        InstanceWorld::TearDown();
    }
    double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = TestBuiltins_Call(Camera_AddFunctions, name, std::move(args));
        const double v = r.Kind() == VALUE_REAL ? r.real : -999;
        RValue_FreeIfOwned(&r);
        return v;
    }
    // A 200 x 100 camera at (100, 100) with unlimited speed, following the instance.
    CCamera* Following(CInstance* target, float border)
    {
        const int32_t id =
            int32_t(Call("camera_create_view",
                         {CameraNum(100), CameraNum(100), CameraNum(200), CameraNum(100), CameraNum(0),
                          CameraNum(target->id), CameraNum(-1), CameraNum(-1), CameraNum(border), CameraNum(border)}));
        return g_CameraManager.GetCamera(id);
    }
};

TEST_F(Cameras, CreatedCamerasTakeTheirDefaults)
{
    CCamera* plain = g_CameraManager.GetCamera(int32_t(Call("camera_create", {})));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->speedX, 0.0f);
    EXPECT_EQ(plain->target, -1);
    CCamera* view = g_CameraManager.GetCamera(
        int32_t(Call("camera_create_view", {CameraNum(1), CameraNum(2), CameraNum(3), CameraNum(4)})));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->speedX, -1.0f);
    EXPECT_EQ(view->speedY, -1.0f);
    EXPECT_NE(view->id, plain->id);
    EXPECT_EQ(Call("camera_get_view_width", {CameraNum(view->id)}), 3.0);
    EXPECT_EQ(Call("camera_get_view_x", {CameraNum(12345)}), -1.0); // no such camera
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("camera_create", {CameraNum(1)}); }),
              "camera_create() - doesn't take any arguments");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("camera_create_view", {CameraNum(1)}); }),
              "camera_create_view() - must have at least 4 arguments");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Call("camera_apply", {}); }), "camera_apply() - wrong number of arguments");
}

TEST_F(Cameras, AGivenTargetNeverMovesACameraWithSpeedZero)
{
    CInstance* t = Spawn(0, 900, 700);
    CCamera* c = g_CameraManager.GetCamera(int32_t(Call("camera_create", {})));
    c->viewWidth = 200, c->viewHeight = 100;
    Call("camera_set_view_target", {CameraNum(c->id), CameraNum(t->id)});
    c->Update();
    EXPECT_EQ(c->viewX, 0.0f);
    EXPECT_EQ(c->viewY, 0.0f);
}

TEST_F(Cameras, FollowKeepsTheTargetWithinTheBorders)
{
    CInstance* t = Spawn(0, 200, 150);
    CCamera* c = Following(t, 32);
    c->Update();
    EXPECT_EQ(c->viewX, 100.0f); // 200 is 100 from the left edge: inside the border
    t->x = 131.9f;               // floored to 131: just inside
    c->Update();
    EXPECT_EQ(c->viewX, 99.0f);
    t->x = 130;
    c->Update();
    EXPECT_EQ(c->viewX, 98.0f);
    // A border of half the width or more centres the target.
    c->borderX = 100;
    c->Update();
    EXPECT_EQ(c->viewX, 30.0f);
    // The view stays in the room, even when that makes x negative.
    c->viewWidth = 1200;
    c->Update();
    EXPECT_EQ(c->viewX, -200.0f);
}

TEST_F(Cameras, FollowMovesAtMostTheSpeedAndIgnoresAbsentTargets)
{
    CInstance* t = Spawn(0, 600, 150);
    CCamera* c = Following(t, 32);
    c->speedX = 5;
    c->Update();
    EXPECT_EQ(c->viewX, 105.0f);
    const float before = c->viewX;
    c->target = 7; // an object with no instance
    c->Update();
    EXPECT_EQ(c->viewX, before);
    c->target = 0; // the object of the instance
    c->Update();
    EXPECT_EQ(c->viewX, before + 5);
}

TEST_F(Cameras, AppliedMatricesReachTheRendererMirroredInY)
{
    GR_SetMatrixObserver(RecordMatrix);
    const double id = Call("camera_create_view", {CameraNum(100), CameraNum(50), CameraNum(200), CameraNum(100)});
    g_matrices.clear();
    Call("camera_apply", {CameraNum(id)});
    EXPECT_EQ(Call("camera_get_active", {}), id);
    ASSERT_EQ(g_matrices.size(), 2u);
    EXPECT_EQ(g_matrices[0].first, 0);
    EXPECT_EQ(g_matrices[1].first, 1);
    // The view's centre lands on the origin; its top-left corner at (-1, +1) after the mirror.
    Mat4 vp;
    Mat4_Multiply(&vp, g_matrices[0].second, g_matrices[1].second);
    float p[4];
    Transform(vp, 200, 100, 0, p);
    EXPECT_NEAR(p[0], 0, 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-5);
    Transform(vp, 100, 50, 0, p);
    EXPECT_NEAR(p[0], -1, 1e-5);
    EXPECT_NEAR(p[1], 1, 1e-5);
    // What camera_get_proj_mat gives is what the renderer got.
    RValue r = TestBuiltins_Call(Camera_AddFunctions, "camera_get_proj_mat", {CameraNum(id)});
    ASSERT_EQ(r.Kind(), VALUE_ARRAY);
    EXPECT_FLOAT_EQ(float(r.arr->elements[5].real), g_matrices[1].second.m[5]);
    RValue_Free(&r);
    // The renderer worked out the area the camera shows.
    EXPECT_NEAR(GR_ViewArea.left, 100, 1e-3);
    EXPECT_NEAR(GR_ViewArea.bottom, 150, 1e-3);
}

TEST_F(Cameras, TheRoomDrawMovesEachVisibleViewsCameraAndAppliesIt)
{
    CInstance* t = Spawn(0, 600, 150);
    CCamera* c = Following(t, 32);
    room->viewsEnabled = true;
    Call("view_set_visible", {CameraNum(1), CameraNum(1)});
    Call("view_set_camera", {CameraNum(1), CameraNum(c->id)});
    GR_SetMatrixObserver(RecordMatrix);
    Layer_SetRoomSources([] { return g_CurrentRoom; }, nullptr);
    Room_DrawViews(room);
    Layer_SetRoomSources(nullptr, nullptr);
    EXPECT_EQ(c->viewX, 432.0f);
    ASSERT_EQ(g_matrices.size(), 2u);
    float p[4];
    Mat4 vp;
    Mat4_Multiply(&vp, g_matrices[0].second, g_matrices[1].second);
    Transform(vp, 532, 150, 0, p); // the new view's centre
    EXPECT_NEAR(p[0], 0, 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-5);
}

TEST_F(Cameras, MatrixArraysAreChecked)
{
    const double id = Call("camera_create", {});
    RValue fifteen;
    Array_FromReals(&fifteen, 15, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("camera_set_proj_mat", {CameraNum(id), fifteen});
              }),
              "camera_set_view_mat() - must be 16 entries in array");
    EXPECT_EQ(ScriptTest_RaisedBy([&] {
                  Call("camera_set_proj_mat", {CameraNum(id), CameraNum(3)});
              }),
              "camera_set_view_mat() - array invalid (has it been created properly?)");
    RValue_Free(&fifteen);
}

TEST_F(Cameras, TargetsReadBackAsInstanceReferences)
{
    const double id = Call("camera_create", {});
    Call("camera_set_view_target", {CameraNum(id), CameraNum(3)});
    RValue r = TestBuiltins_Call(Camera_AddFunctions, "camera_get_view_target", {CameraNum(id)});
    ASSERT_EQ(r.Kind(), VALUE_REF);
    EXPECT_EQ(RefPayload_Type(r.bits), REFTYPE_INSTANCE);
    EXPECT_EQ(RefPayload_Index(r.bits), 3);
    Call("camera_set_view_target", {CameraNum(id), CameraNum(-1)});
    EXPECT_EQ(Call("camera_get_view_target", {CameraNum(id)}), -1.0);
}

TEST_F(Cameras, DestroyingAViewsCameraEmptiesItsSlotOnly)
{
    const double id = Call("camera_create", {});
    Call("view_set_camera", {CameraNum(2), CameraNum(id)});
    g_CameraManager.RoomStart();
    EXPECT_EQ(g_CameraManager.viewCameras[3], g_CameraManager.GetCamera(int32_t(id)));
    Call("camera_destroy", {CameraNum(id)});
    EXPECT_EQ(g_CameraManager.viewCameras[3], nullptr);
    EXPECT_EQ(room->views[2].cameraId, int32_t(id));
    EXPECT_EQ(g_CameraManager.GetCamera(int32_t(id)), nullptr);
}

TEST_F(Cameras, LiveRoomsShowClonesThatGoAtTheRoomEndUnlessThePersistentRoomKeepsThem)
{
    RoomViewCameraSetup setup;
    setup.width = 300, setup.height = 200, setup.target = 0;
    const int32_t stored = g_CameraManager.CreateFromRoomView(setup)->id;
    g_CameraManager.ReserveDefinitionSlots();
    RoomDefinition definition;
    definition.viewsEnabled = true;
    definition.views[0].visible = true;
    definition.views[0].cameraId = stored;
    for (bool persistent : {false, true}) {
        CRoom live;
        live.CopyFromDefinition(&definition, false);
        live.persistent = persistent;
        const int32_t clone = live.views[0].cameraId;
        ASSERT_NE(clone, stored);
        EXPECT_EQ(g_CameraManager.GetCamera(clone)->viewWidth, 300.0f);
        EXPECT_EQ(g_CameraManager.GetCamera(clone)->target, 0);
        EXPECT_TRUE(g_CameraManager.GetCamera(clone)->roomViewClone);
        CameraManager_DropUnkept(&live);
        EXPECT_EQ(g_CameraManager.GetCamera(clone) != nullptr, persistent);
        EXPECT_NE(g_CameraManager.GetCamera(stored), nullptr);
    }
}

TEST_F(Cameras, RotatedBounds)
{
    FloatRect out;
    Rect_RotateBounds(&out, FloatRect{0, 0, 10, 5}, 0, 0, 90);
    EXPECT_NEAR(out.left, -5, 1e-5);
    EXPECT_NEAR(out.top, 0, 1e-5);
    EXPECT_NEAR(out.right, 0, 1e-5);
    EXPECT_NEAR(out.bottom, 10, 1e-5);
    Rect_RotateBounds(&out, FloatRect{1, 2, 10, 5}, 0, 0, 0.000001f);
    EXPECT_EQ(out.left, 1.0f);
    EXPECT_EQ(out.bottom, 5.0f);
}

TEST_F(Cameras, ASavedGameBringsBackOnlyTheSavedCameras)
{
    CCamera* kept = g_CameraManager.GetCamera(
        int32_t(Call("camera_create_view", {CameraNum(5), CameraNum(6), CameraNum(70), CameraNum(80)})));
    kept->target = 100123;
    IBuffer* buffer = new IBuffer(1024, BUFFER_GROW, 1);
    g_CameraManager.Save(buffer);
    Call("camera_create", {});
    Call("camera_create", {});
    buffer->Seek(0, 0);
    g_CameraManager.Load(buffer);
    int32_t count = 0;
    for (CCamera* c : g_CameraManager.table) count += c != nullptr;
    EXPECT_EQ(count, 1);
    CCamera* back = g_CameraManager.GetCamera(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewWidth, 70.0f);
    EXPECT_EQ(back->target, 100123);
    delete buffer;
}

} // namespace
