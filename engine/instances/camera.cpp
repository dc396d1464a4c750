// Cameras and the camera manager: matrices, follow, scripts, the table of
// cameras by id, the view-camera slots and the camera save record.
#include "instances/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/buffer.h"
#include "data/game_save.h"
#include "script/event_context.h"
#include "instances/instance.h"
#include "render/display.h"
#include "rooms/room.h"
#include "script/calls.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/gc_proxy.h"
#include "script/object_table.h"
#include "script/script.h"

CCameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;

namespace {

bool IsStructOrMethod(const RValue* v) { return v->Kind() == VALUE_OBJECT && v->obj != nullptr; }

// The struct and method scripts of one camera, reached through its proxy.
void TraceCameraScripts(const void* owner)
{
    const auto* camera = static_cast<const CCamera*>(owner);
    GC_QueueValue(&camera->beginScript);
    GC_QueueValue(&camera->endScript);
    GC_QueueValue(&camera->updateScript);
}

// One proxy per camera, kept beside it (the camera record holds no collector type).
struct ProxyEntry {
    const CCamera* camera;
    GC_OwnerProxy* proxy;
};
std::vector<ProxyEntry> g_proxies;

GC_OwnerProxy* ProxyOf(const CCamera* camera)
{
    for (const ProxyEntry& e : g_proxies)
        if (e.camera == camera) return e.proxy;
    return nullptr;
}

void DetachProxy(const CCamera* camera)
{
    for (auto it = g_proxies.begin(); it != g_proxies.end(); ++it) {
        if (it->camera != camera) continue;
        GC_OwnerProxy_Release(it->proxy);
        g_proxies.erase(it);
        return;
    }
}

float ReadF32(IBuffer* b)
{
    RValue v;
    RValue_InitReal(&v, 0);
    b->Read(8, &v);
    return float(RValue_ToReal(&v));
}
int32_t ReadS32(IBuffer* b)
{
    RValue v;
    RValue_InitReal(&v, 0);
    b->Read(6, &v);
    return int32_t(RValue_ToReal(&v));
}

int32_t ScriptAsInt(const RValue& v)
{
    if (IsStructOrMethod(&v)) return -1;
    switch (v.Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return int32_t(v.real);
    case VALUE_INT32: return v.i32;
    case VALUE_INT64: return int32_t(v.i64);
    case VALUE_REF: return RefPayload_Index(v.bits);
    default: return -1;
    }
}

// The live instance a camera target names.
CInstance* TargetInstance(int32_t target)
{
    if (target < 0) return nullptr;
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* i = Instance_FindById(target);
        return i != nullptr && i->IsLive() ? i : nullptr;
    }
    const CObjectDef* object = Object_FindByIndex(target);
    if (object == nullptr) return nullptr;
    for (CObjectInstanceNode* n = object->instancesFirst; n != nullptr; n = n->next)
        if (n->instance != nullptr && n->instance->IsLive()) return n->instance;
    return nullptr;
}

// The follow of one axis: the new position of a view edge.
float FollowAxis(float position, float size, float targetPos, float border)
{
    if (2.0f * border >= size) return targetPos - size * 0.5f;
    if (position > targetPos - border) return targetPos - border;
    if (targetPos + border > position + size) return targetPos + border - size;
    return position;
}

float LimitMove(float from, float to, float speed)
{
    if (speed < 0) return to;
    if (from - to > speed) return from - speed;
    if (to - from > speed) return from + speed;
    return to;
}

} // namespace

// ---- CCamera ----------------------------------------------------------------------

CCamera::~CCamera() { ReleaseScripts(); }

void CCamera::Init()
{
    for (Mat4* m : {&projection, &view, &viewProjection, &inverseProjection, &inverseView, &inverseViewProjection})
        Mat4_Identity(m);
    viewX = viewY = viewWidth = viewHeight = 0;
    speedX = speedY = borderX = borderY = angle = 0;
    target = -1;
    id = -1;
    RValue_InitReal(&beginScript, -1);
    RValue_InitReal(&endScript, -1);
    RValue_InitReal(&updateScript, -1);
    orthographic = true;
    dirty = roomViewClone = kept = false;
}

void CCamera::ReleaseScripts()
{
    DetachProxy(this);
    for (RValue* v : {&beginScript, &endScript, &updateScript}) {
        RValue_FreeIfOwned(v);
        RValue_InitReal(v, -1);
    }
}

void CCamera::UpdateOrthographicFlag()
{
    const float* p = projection.m;
    orthographic = p[1] == 0 && p[2] == 0 && p[4] == 0 && p[6] == 0 && p[8] == 0 && p[9] == 0 && p[11] == 0 &&
                   view.m[2] == 0 && view.m[6] == 0;
}

bool CCamera::Combine()
{
    Mat4_Multiply(&viewProjection, view, projection);
    inverseViewProjection = viewProjection;
    const bool ok = Mat4_Invert(&inverseViewProjection);
    UpdateOrthographicFlag();
    return ok;
}

bool CCamera::SetViewMat(const Mat4& matrix)
{
    view = matrix;
    inverseView = matrix;
    Mat4_Invert(&inverseView);
    return Combine();
}

bool CCamera::SetProjMat(const Mat4& matrix)
{
    projection = matrix;
    inverseProjection = matrix;
    Mat4_Invert(&inverseProjection);
    return Combine();
}

void CCamera::BuildViewOrtho(float centreX, float centreY)
{
    const float a = -angle * kDegToRad;
    const float up[3] = {std::sin(a), std::cos(a), 0};
    const float eye[3] = {centreX, centreY, -16000.0f}, at[3] = {centreX, centreY, 0};
    Mat4 v, p;
    Mat4_BuildLookAt(&v, eye, at, up);
    Mat4_BuildOrtho(&p, viewWidth, viewHeight, 0.0f, 32000.0f);
    SetViewMat(v);
    SetProjMat(p);
    dirty = false;
}

void CCamera::BuildViewPerspective(float centreX, float centreY)
{
    const float a = -angle * kDegToRad;
    const float up[3] = {std::sin(a), std::cos(a), 0};
    const float eye[3] = {centreX, centreY, -viewWidth}, at[3] = {centreX, centreY, 0};
    Mat4 v, p;
    Mat4_BuildLookAt(&v, eye, at, up);
    Mat4_BuildPerspective(&p, 1.0f, viewWidth != 0 ? -viewHeight / viewWidth : 0.0f, 1.0f, 32000.0f);
    SetViewMat(v);
    SetProjMat(p);
    dirty = false;
}

void CCamera::RebuildView()
{
    const float cx = viewX + viewWidth / 2, cy = viewY + viewHeight / 2;
    if (projection.m[11] == 0.0f)
        BuildViewOrtho(cx, cy);
    else
        BuildViewPerspective(cx, cy);
}

void CCamera::ApplyMatrices()
{
    if (dirty) RebuildView();
    GR_SetViewArea(view, projection, inverseView, inverseViewProjection);
    Mat4 handed = projection;
    if (GR_YDirection != -1) {
        Mat4 mirror;
        Mat4_Identity(&mirror);
        mirror.m[5] = -1.0f;
        Mat4_Multiply(&handed, projection, mirror);
    }
    GR_Matrix_SetAll(nullptr, &view, &handed);
}

void CCamera::Update()
{
    if (!RunScript(updateScript)) {
        if (CInstance* t = TargetInstance(target)) {
            t->EnsureBoundingBox(true);
            const float tx = std::floor(t->x), ty = std::floor(t->y);
            float nx = FollowAxis(viewX, viewWidth, tx, borderX);
            float ny = FollowAxis(viewY, viewHeight, ty, borderY);
            nx = std::max(0.0f, nx);
            ny = std::max(0.0f, ny);
            if (g_CurrentRoom != nullptr) {
                if (nx + viewWidth > float(g_CurrentRoom->width)) nx = float(g_CurrentRoom->width) - viewWidth;
                if (ny + viewHeight > float(g_CurrentRoom->height)) ny = float(g_CurrentRoom->height) - viewHeight;
            }
            viewX = LimitMove(viewX, nx, speedX);
            viewY = LimitMove(viewY, ny, speedY);
            const float cx = viewX + viewWidth * 0.5f, cy = viewY + viewHeight * 0.5f;
            if (projection.m[11] == 0.0f)
                BuildViewOrtho(cx, cy);
            else
                BuildViewPerspective(cx, cy);
        }
    }
    if (dirty) RebuildView();
}

bool CCamera::RunScript(const RValue& script)
{
    const int32_t savedObject = g_EventContext.objectIndex;
    g_EventContext.objectIndex = id;
    CInstance* self = g_CameraManager.scriptInstance;
    RValue result;
    RValue_InitUndefined(&result);
    bool ran = true;
    try {
        if (IsStructOrMethod(&script)) {
            Method_CallIfMethod(self, &result, &script, 0, nullptr);
        } else {
            const int32_t n = ScriptAsInt(script);
            if (n == -1)
                ran = false;
            else if (self != nullptr)
                Function_ExecuteById(n < FUNCTION_ID_SCRIPT_BASE ? n + FUNCTION_ID_SCRIPT_BASE : n, self, self, 0,
                                     &result, nullptr);
        }
    } catch (...) {
        g_EventContext.objectIndex = savedObject;
        RValue_FreeIfOwned(&result);
        throw;
    }
    RValue_FreeIfOwned(&result);
    g_EventContext.objectIndex = savedObject;
    return ran;
}

void CCamera::StoreScript(RValue* slot, const RValue* value, const char* caller)
{
    ScriptRef_Validate(value, caller);
    if (IsStructOrMethod(value) && ProxyOf(this) == nullptr)
        g_proxies.push_back({this, new GC_OwnerProxy(this, TraceCameraScripts)});
    GC_OwnerProxy* proxy = ProxyOf(this);
    if (proxy != nullptr) GC_PushWriteContext(proxy);
    RValue_FreeIfOwned(slot);
    RValue_CopyConstruct(slot, value);
    if (proxy != nullptr) GC_PopWriteContext(1);
}

void CCamera::SetBeginScript(const RValue* value) { StoreScript(&beginScript, value, "camera_set_begin_script"); }
void CCamera::SetEndScript(const RValue* value) { StoreScript(&endScript, value, "camera_set_end_script"); }
void CCamera::SetUpdateScript(const RValue* value) { StoreScript(&updateScript, value, "camera_set_update_script"); }

void CCamera::CopyView(const CCamera* source)
{
    projection = source->projection;
    view = source->view;
    viewProjection = source->viewProjection;
    inverseProjection = source->inverseProjection;
    inverseView = source->inverseView;
    inverseViewProjection = source->inverseViewProjection;
    viewX = source->viewX, viewY = source->viewY, viewWidth = source->viewWidth, viewHeight = source->viewHeight;
    angle = source->angle;
}

void CCamera::Save(IBuffer* b) const
{
    GameSave_PutS32(b, id);
    for (const Mat4* m :
         {&projection, &view, &viewProjection, &inverseProjection, &inverseView, &inverseViewProjection})
        for (float f : m->m) GameSave_PutF32(b, f);
    for (float f : {viewX, viewY, viewWidth, viewHeight, speedX, speedY, borderX, borderY, angle})
        GameSave_PutF32(b, f);
    GameSave_PutS32(b, target);
    for (const RValue* s : {&beginScript, &endScript, &updateScript}) GameSave_PutS32(b, ScriptAsInt(*s));
    GameSave_PutS32(b, orthographic ? 1 : 0);
    GameSave_PutS32(b, dirty ? 1 : 0);
}

void CCamera::Load(IBuffer* b)
{
    id = ReadS32(b);
    for (Mat4* m : {&projection, &view, &viewProjection, &inverseProjection, &inverseView, &inverseViewProjection})
        for (float& f : m->m) f = ReadF32(b);
    for (float* f : {&viewX, &viewY, &viewWidth, &viewHeight, &speedX, &speedY, &borderX, &borderY, &angle})
        *f = ReadF32(b);
    target = ReadS32(b);
    for (RValue* s : {&beginScript, &endScript, &updateScript}) {
        RValue_FreeIfOwned(s);
        RValue_InitReal(s, ReadS32(b));
    }
    orthographic = ReadS32(b) != 0;
    dirty = ReadS32(b) != 0;
}

// ---- CCameraManager ------------------------------------------------------------------

CCamera* CCameraManager::GetCamera(int32_t cameraId)
{
    if (cachedIndex >= 0 && size_t(cachedIndex) < table.size() && table[size_t(cachedIndex)] != nullptr &&
        table[size_t(cachedIndex)]->id == cameraId)
        return table[size_t(cachedIndex)];
    for (CCamera* c : viewCameras)
        if (c != nullptr && c->id == cameraId) return c;
    if (cameraId == -1) return nullptr;
    const int32_t slot = IndexOf(cameraId);
    return slot >= 0 ? table[size_t(slot)] : nullptr;
}

int32_t CCameraManager::IndexOf(int32_t cameraId)
{
    if (cameraId == -1) return -1;
    if (cachedIndex >= 0 && size_t(cachedIndex) < table.size() && table[size_t(cachedIndex)] != nullptr &&
        table[size_t(cachedIndex)]->id == cameraId)
        return cachedIndex;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] != nullptr && table[i]->id == cameraId) return cachedIndex = int32_t(i);
    return -1;
}

CCamera* CCameraManager::CreateCamera()
{
    auto* camera = new CCamera();
    AddCamera(camera, -1);
    return camera;
}

void CCameraManager::AddCamera(CCamera* camera, int32_t slot)
{
    if (slot < 0) {
        size_t i = size_t(std::max(reservedIndex, 0));
        while (i < table.size() && table[i] != nullptr) ++i;
        if (i >= table.size()) table.resize(std::max(table.size() * 2, i + 1), nullptr);
        slot = int32_t(i);
    } else if (size_t(slot) >= table.size()) {
        table.resize(std::max(table.size() * 2, size_t(slot) + 16), nullptr);
    } else if (table[size_t(slot)] != nullptr) {
        DestroyCamera(table[size_t(slot)]->id);
    }
    table[size_t(slot)] = camera;
    camera->id = slot;
    cachedIndex = slot;
}

void CCameraManager::Release(CCamera* camera)
{
    if (activeCamera == camera) activeCamera = nullptr;
    if (internalDefault == camera) internalDefault = nullptr;
    for (CCamera*& c : viewCameras)
        if (c == camera) c = nullptr;
    delete camera;
}

void CCameraManager::DestroyCamera(int32_t cameraId)
{
    const int32_t slot = IndexOf(cameraId);
    if (slot < 0) return;
    CCamera* camera = table[size_t(slot)];
    GR_SurfaceStack_ForgetCamera(cameraId);
    table[size_t(slot)] = nullptr;
    if (cachedIndex == slot) cachedIndex = -1;
    Release(camera);
    RebindViewCameras();
}

CCamera* CCameraManager::CreateFromRoomView(const RoomViewCameraSetup& s)
{
    CCamera* c = CreateCamera();
    c->viewX = s.x, c->viewY = s.y, c->viewWidth = s.width, c->viewHeight = s.height;
    c->borderX = s.borderX, c->borderY = s.borderY, c->speedX = s.speedX, c->speedY = s.speedY;
    c->target = s.target;
    c->angle = 0;
    c->BuildViewOrtho(s.x + s.width / 2, s.y + s.height / 2);
    return c;
}

CCamera* CCameraManager::CloneCamera(int32_t cameraId)
{
    CCamera* source = GetCamera(cameraId);
    if (source == nullptr) return nullptr;
    CCamera* c = CreateCamera();
    c->viewX = source->viewX, c->viewY = source->viewY;
    c->viewWidth = source->viewWidth, c->viewHeight = source->viewHeight;
    c->speedX = source->speedX, c->speedY = source->speedY, c->borderX = source->borderX, c->borderY = source->borderY;
    c->angle = source->angle;
    c->target = source->target;
    c->SetBeginScript(&source->beginScript);
    c->SetEndScript(&source->endScript);
    c->SetUpdateScript(&source->updateScript);
    c->SetViewMat(source->view);
    c->SetProjMat(source->projection);
    c->roomViewClone = true;
    c->kept = source->kept;
    return c;
}

void CCameraManager::RebindViewCameras()
{
    if (g_CurrentRoom == nullptr) return;
    viewCameras[0] = g_DefaultCameraId == -1 ? nullptr : GetCamera(g_DefaultCameraId);
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        const int32_t cameraId = g_CurrentRoom->views[v].cameraId;
        viewCameras[v + 1] = nullptr;
        const int32_t slot = IndexOf(cameraId);
        viewCameras[v + 1] = slot >= 0 ? table[size_t(slot)] : nullptr;
    }
}

void CCameraManager::RoomStart()
{
    if (scriptInstance == nullptr) scriptInstance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
    RebindViewCameras();
}

// The script instance belongs to the internal object: drop it before the object goes.
[[maybe_unused]] const bool g_dropScriptInstanceHook = (ObjectTable_AddBeforeFreeHook([] {
                                                            delete g_CameraManager.scriptInstance;
                                                            g_CameraManager.scriptInstance = nullptr;
                                                        }),
                                                        true);

void CCameraManager::RoomEnd()
{
    delete scriptInstance;
    scriptInstance = nullptr;
    for (size_t i = size_t(std::max(reservedIndex, 0)); i < table.size(); ++i) {
        CCamera* c = table[i];
        if (c != nullptr && c->roomViewClone && !c->kept) DestroyCamera(c->id);
    }
    for (CCamera*& c : viewCameras) c = nullptr;
}

void CCameraManager::FreeAll()
{
    for (CCamera*& c : table) {
        if (c != nullptr) GR_SurfaceStack_ForgetCamera(c->id);
        delete c;
        c = nullptr;
    }
    for (CCamera*& c : viewCameras) c = nullptr;
    activeCamera = nullptr;
    internalDefault = nullptr;
    delete scriptInstance;
    scriptInstance = nullptr;
    cachedIndex = -1;
    reservedIndex = -1; // the definition cameras went with the rest
}

CCamera* CCameraManager::GetDefaultCamera()
{
    if (internalDefault == nullptr) internalDefault = CreateCamera();
    return internalDefault;
}

void CCameraManager::Save(IBuffer* b) const
{
    GameSave_PutS32(b, int32_t(table.size()));
    for (const CCamera* c : table) {
        GameSave_PutS32(b, c != nullptr ? 1 : 0);
        if (c != nullptr) c->Save(b);
    }
}

void CCameraManager::Load(IBuffer* b)
{
    for (CCamera* c : table)
        if (c != nullptr) DestroyCamera(c->id);
    const int32_t n = ReadS32(b);
    for (int32_t i = 0; i < n; ++i) {
        if (ReadS32(b) == 0) continue;
        auto* camera = new CCamera();
        camera->Load(b);
        AddCamera(camera, camera->id < 0 ? i : camera->id);
    }
}

// ---- Drawing and geometry helpers ------------------------------------------------------------

float Depth_Clamp(float depth) { return std::clamp(depth, -16000.0f, 16000.0f); }

void GR_SetDrawDepth(float depth) { GR_DrawDepth = Depth_Clamp(depth); }

void GR_SetOrthoView(float x, float y, float width, float height, float angle)
{
    const float a = float(-double(angle) * 3.1415927 / 180.0);
    const float up[3] = {std::sin(a), std::cos(a), 0};
    const float eye[3] = {x + width / 2, y + height / 2, -16000.0f}, at[3] = {x + width / 2, y + height / 2, 0};
    Mat4 v, p;
    Mat4_BuildLookAt(&v, eye, at, up);
    GR_Matrix_Set(0, v);
    GR_Projection.orthographic = true;
    GR_Projection.nearZ = 1;
    GR_Projection.farZ = 32000;
    Mat4_BuildOrtho(&p, width, float(GR_YDirection) * -height, 1.0f, 32000.0f);
    GR_Matrix_Set(1, p);
    GR_Projection.spriteCulling = false;
}

void Rect_RotateBounds(FloatRect* out, const FloatRect& rect, float px, float py, float angle)
{
    if (std::fabs(double(angle)) <= 1e-5) {
        *out = rect;
        return;
    }
    const double theta = double(angle) * 3.1415927 / 180.0;
    const float s = float(std::sin(theta)), c = float(std::cos(theta));
    const float xs[4] = {0, rect.right, 0, rect.right}, ys[4] = {0, 0, rect.bottom, rect.bottom};
    float rx[4], ry[4];
    for (int i = 0; i < 4; ++i) {
        rx[i] = c * (xs[i] - px) - s * (ys[i] - py) + px;
        ry[i] = s * (xs[i] - px) + c * (ys[i] - py) + py;
    }
    out->left = *std::min_element(rx, rx + 4);
    out->top = *std::min_element(ry, ry + 4);
    out->right = *std::max_element(rx, rx + 4);
    out->bottom = *std::max_element(ry, ry + 4);
}

bool Camera_GetMatrices(int32_t cameraId, float viewProjection[16], float inverseViewProjection[16])
{
    CCamera* camera = g_CameraManager.GetCamera(cameraId);
    if (camera == nullptr) return false;
    if (camera->dirty) camera->RebuildView();
    std::memcpy(viewProjection, camera->viewProjection.m, sizeof camera->viewProjection.m);
    std::memcpy(inverseViewProjection, camera->inverseViewProjection.m, sizeof camera->inverseViewProjection.m);
    return true;
}

bool ScriptRef_Validate(const RValue* value, const char* caller)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return true;
    case VALUE_OBJECT:
        if (value->obj != nullptr && value->obj->kind == OBJECT_KIND_METHOD) return true;
        break;
    case VALUE_REF:
        if (RefPayload_Type(value->bits) == REFTYPE_SCRIPT) return true;
        break;
    default: break;
    }
    Code_RaiseError("%s :: invalid script reference", caller);
    return false;
}
