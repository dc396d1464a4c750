// Cameras: a room rectangle turned into a view matrix (looking at its centre
// from in front of the room plane) and a projection, following a target, with
// begin, end and update scripts; the camera manager's table (a camera's id is
// its slot) and the view-camera slots of the current room's views.
//
// Invariants: every matrix setter keeps the inverses, view x projection and
// the orthographic flag in step; a rebuild of the view clears dirty; cameras
// in slots below the reserved index belong to the room definitions.
#pragma once

#include <cstdint>
#include <vector>

#include "render/matrix.h"
#include "script/value.h"

class CInstance;
class IBuffer;

class CCamera {
public:
    CCamera() { Init(); }
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Identity matrices, an empty rectangle, no target, no scripts, orthographic.
    void Init();

    void BuildViewOrtho(float centreX, float centreY);
    void BuildViewPerspective(float centreX, float centreY);
    // Orthographic or perspective by projection element 11, around the rectangle's centre.
    void RebuildView();
    // Each answers whether the last inversion succeeded.
    bool SetViewMat(const Mat4& matrix);
    bool SetProjMat(const Mat4& matrix);
    // The camera's matrices to the renderer (projection mirrored in y).
    void ApplyMatrices();
    // Follow the target within the borders, the room and the speeds.
    void Update();
    bool RunBeginScript() { return RunScript(beginScript); }
    bool RunEndScript() { return RunScript(endScript); }
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetUpdateScript(const RValue* value);
    // Matrices, rectangle and angle; not speeds, borders, target or scripts.
    void CopyView(const CCamera* source);
    void Save(IBuffer* buffer) const;
    void Load(IBuffer* buffer);

    int32_t GetId() const { return id; }
    float GetViewX() const { return viewX; }
    float GetViewY() const { return viewY; }
    float GetViewWidth() const { return viewWidth; }
    float GetViewHeight() const { return viewHeight; }
    float GetAngle() const { return angle; }
    bool IsOrthographic() const { return orthographic; }
    bool IsDirty() const { return dirty; }
    Mat4 GetProjMat() const { return projection; }
    Mat4 GetViewMat() const { return view; }
    Mat4 GetViewProjMat() const { return viewProjection; }
    Mat4 GetInvViewProjMat() const { return inverseViewProjection; }
    // These store without marking the camera dirty.
    void SetViewX(float v) { viewX = v; }
    void SetViewY(float v) { viewY = v; }
    void SetViewWidth(float v) { viewWidth = v; }
    void SetViewHeight(float v) { viewHeight = v; }
    void SetAngle(float v) { angle = v; }

    Mat4 projection, view, viewProjection, inverseProjection, inverseView, inverseViewProjection;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float speedX = 0, speedY = 0;   // the most the follow moves per update; negative: unlimited
    float borderX = 0, borderY = 0; // how near the edge the target may come
    float angle = 0;                // degrees
    int32_t target = -1;            // an instance id or an object index; negative: none
    int32_t id = -1;
    RValue beginScript{}, endScript{}, updateScript{};
    bool orthographic = true;
    bool dirty = false;
    bool roomViewClone = false;
    bool kept = false;

private:
    void UpdateOrthographicFlag();
    // Recomputes view x projection and its inverse.
    bool Combine();
    bool RunScript(const RValue& script);
    void StoreScript(RValue* slot, const RValue* value, const char* caller);
    void ReleaseScripts();
};

// What a room definition's view gives its camera.
struct RoomViewCameraSetup {
    float x = 0, y = 0, width = 0, height = 0;
    float borderX = 0, borderY = 0;
    float speedX = -1, speedY = -1;
    int32_t target = -1;
};

class CCameraManager {
public:
    CCamera* GetCamera(int32_t id);
    int32_t IndexOf(int32_t id);
    CCamera* CreateCamera();
    void AddCamera(CCamera* camera, int32_t slot);
    void DestroyCamera(int32_t id);
    CCamera* CreateFromRoomView(const RoomViewCameraSetup& setup);
    CCamera* CloneCamera(int32_t id);
    void RebindViewCameras();
    void RoomStart();
    void RoomEnd();
    void FreeAll();
    CCamera* GetActiveCamera() const { return activeCamera; }
    void SetActiveCamera(int32_t id) { activeCamera = GetCamera(id); }
    CCamera* GetDefaultCamera();
    void Save(IBuffer* buffer) const;
    void Load(IBuffer* buffer);
    // The slot of the last room-definition camera: cameras made later look from here on.
    void ReserveDefinitionSlots() { reservedIndex = cachedIndex; }

    CCamera* activeCamera = nullptr;
    CInstance* scriptInstance = nullptr; // self and other of camera scripts
    std::vector<CCamera*> table = std::vector<CCamera*>(1, nullptr);
    CCamera* viewCameras[9] = {};
    int32_t reservedIndex = -1;
    int32_t cachedIndex = -1;
    CCamera* internalDefault = nullptr;

private:
    void Release(CCamera* camera);
};

extern CCameraManager g_CameraManager;
// The camera the scripts' camera_set_default names (-1 none).
extern int32_t g_DefaultCameraId;

// Depth limited to -16000..16000.
float Depth_Clamp(float depth);
// The renderer's draw depth, limited.
void GR_SetDrawDepth(float depth);
// The renderer's view and projection set straight to a room rectangle.
void GR_SetOrthoView(float x, float y, float width, float height, float angle);
// The bounds of a rectangle (0, 0)-(right, bottom) ... (left, top, right, bottom)
// turned by angle degrees about the pivot.
struct FloatRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
void Rect_RotateBounds(FloatRect* out, const FloatRect& rect, float pivotX, float pivotY, float angle);
// Checks a script value a setter is given; reports a bad one (it is stored anyway).
bool ScriptRef_Validate(const RValue* value, const char* caller);
// A camera's view x projection and its inverse, rebuilt first when stale;
// false when no camera has that id.
bool Camera_GetMatrices(int32_t cameraId, float viewProjection[16], float inverseViewProjection[16]);
// Registers the camera and view builtins.
void Camera_AddFunctions();
