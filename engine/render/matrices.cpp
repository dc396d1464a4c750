// The current matrices, the default view, view and culling rectangles and the frustum (see matrices.h).
#include "render/matrices.h"

#include <algorithm>
#include <cmath>

#include "render/shaders.h"
#include "render/state_objects.h"
#include "render/vertex_batch.h"

int32_t GR_YDirection = 1;
GRViewArea GR_ViewArea;

namespace {

struct MatrixState {
    Mat4 table[5];
    GRViewRect view;
    GRCullRect cull;
    FrustumPlanes frustum;
    bool frustumDirty = true;
    MatrixObserver observer = nullptr;
    RoomSizeQuery roomSize = nullptr;
};
MatrixState g_m;

Mat4& At(MatrixKind kind) { return g_m.table[int(kind)]; }

void RecomputeWorldView() { Mat4_Multiply(&At(MatrixKind::WorldView), At(MatrixKind::World), At(MatrixKind::View)); }
void RecomputeWorldViewProjection()
{
    Mat4_Multiply(&At(MatrixKind::WorldViewProjection), At(MatrixKind::WorldView), At(MatrixKind::Projection));
}

void Store(MatrixKind kind, const Mat4& matrix)
{
    At(kind) = matrix;
    if (kind != MatrixKind::World) g_m.frustumDirty = true;
    if (g_m.observer != nullptr) g_m.observer(int32_t(kind), matrix);
}

bool Settable(int32_t kind) { return kind >= 0 && kind <= 2; }

void SetViewRect(const GRViewRect& rect)
{
    g_m.view = rect;
    GR_ViewArea = GRViewArea{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, rect.angle};
    GR_SetViewBounds(rect.x, rect.y, rect.width, rect.height, rect.angle);
}

} // namespace

void GR_Matrix_Set(MatrixKind kind, const Mat4& matrix)
{
    if (!Settable(int32_t(kind))) return;
    VertexBuilder_Flush();
    Store(kind, matrix);
    RecomputeWorldView();
    RecomputeWorldViewProjection();
    Shader_WriteMatrices();
    StateManager_MarkMatricesDirty();
}

const Mat4& GR_Matrix_Get(MatrixKind kind)
{
    const int32_t index = int32_t(kind);
    return g_m.table[index >= 0 && index < 5 ? index : 0];
}

void GR_Matrix_Set(int32_t kind, const Mat4& matrix)
{
    if (Settable(kind)) GR_Matrix_Set(MatrixKind(kind), matrix);
}

void GR_Matrix_Get(int32_t kind, Mat4* out)
{
    if (Settable(kind)) *out = At(MatrixKind(kind));
}

void GR_Matrix_SetAll(const Mat4* world, const Mat4* view, const Mat4* projection)
{
    VertexBuilder_Flush();
    if (view != nullptr) Store(MatrixKind::View, *view);
    if (projection != nullptr) Store(MatrixKind::Projection, *projection);
    if (world != nullptr) Store(MatrixKind::World, *world);
    if (world != nullptr || view != nullptr) RecomputeWorldView();
    RecomputeWorldViewProjection();
    Shader_WriteMatrices();
    StateManager_MarkMatricesDirty();
}

const float* GR_MatrixTable(int32_t index) { return g_m.table[index >= 0 && index < 5 ? index : 0].m; }

void GR_SetMatrixObserver(MatrixObserver observer) { g_m.observer = observer; }

const GRViewRect& GR_GetViewRect() { return g_m.view; }
const GRCullRect& GR_GetCullRect() { return g_m.cull; }
void GR_SetCullRect(const GRCullRect& rect) { g_m.cull = rect; }

void GR_SetDefaultView(float x, float y, float width, float height, float angle)
{
    SetViewRect(GRViewRect{x, y, width, height, angle});
    const float cx = x + width / 2, cy = y + height / 2;
    const float eye[3] = {cx, cy, -16000.0f}, target[3] = {cx, cy, 0.0f};
    const float up[3] = {std::sin(-angle * kDegToRad), std::cos(-angle * kDegToRad), 0.0f};
    Mat4 view, projection;
    Mat4_BuildLookAt(&view, eye, target, up);
    Mat4_BuildOrtho(&projection, width, -height * float(GR_YDirection), 1.0f, 32000.0f);
    GR_Matrix_SetAll(nullptr, &view, &projection);
}

void GR_SetViewBounds(float x, float y, float width, float height, float angle)
{
    if (std::fabs(angle) < 0.001f) {
        g_m.cull = GRCullRect{x - 0.999f, y - 0.999f, x + width + 0.999f, y + height + 0.999f};
        return;
    }
    const float c = std::fabs(std::cos(angle * kDegToRad)), s = std::fabs(std::sin(angle * kDegToRad));
    const float w = c * width + s * height, h = s * width + c * height;
    g_m.cull = GRCullRect{x + (width - w) / 2, y + (height - h) / 2, x + (width + w) / 2, y + (height + h) / 2};
}

void GR_SetRoomSizeQuery(RoomSizeQuery query) { g_m.roomSize = query; }

void GR_UpdateViewBounds(const Mat4& view, const Mat4& projection, const Mat4* inverseView,
                         const Mat4* inverseViewProjection)
{
    if (projection.m[11] != 0.0f) {
        float width = 1, height = 1;
        if (g_m.roomSize != nullptr) g_m.roomSize(&width, &height);
        SetViewRect(GRViewRect{0, 0, width, height, 0});
        return;
    }
    Mat4 iv = inverseView != nullptr ? *inverseView : view;
    if (inverseView == nullptr) Mat4_Invert(&iv);
    Mat4 ivp;
    if (inverseViewProjection != nullptr) {
        ivp = *inverseViewProjection;
    } else {
        Mat4_Multiply(&ivp, view, projection);
        Mat4_Invert(&ivp);
    }
    const float cx = iv.m[12], cy = iv.m[13];
    const float points[4][4] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}};
    float out[4][4];
    for (int i = 0; i < 4; ++i) Mat4_TransformPoint(ivp, points[i], out[i]);
    const float w = std::hypot(out[0][0] - out[1][0], out[0][1] - out[1][1]);
    const float h = std::hypot(out[2][0] - out[3][0], out[2][1] - out[3][1]);
    const float dx = out[2][0] - out[3][0], dy = out[2][1] - out[3][1];
    float angle = h != 0.0f ? std::acos(std::clamp(dy / h, -1.0f, 1.0f)) : 0.0f;
    if (dx < 0) angle = 6.2831855f - angle;
    SetViewRect(GRViewRect{cx - w / 2, cy - h / 2, w, h, angle / kDegToRad});
}

void GR_SetViewArea(const Mat4& view, const Mat4& projection, const Mat4& inverseView,
                    const Mat4& inverseViewProjection)
{
    GR_UpdateViewBounds(view, projection, &inverseView, &inverseViewProjection);
}

void Frustum_FromMatrix(FrustumPlanes* out, const Mat4& m)
{
    auto column = [&](int j, float sign, int k, float* plane) {
        for (int r = 0; r < 4; ++r) plane[r] = (k < 0 ? 0.0f : m.m[r * 4 + k]) + sign * m.m[r * 4 + j];
    };
    column(0, 1, 3, out->planes[0]);
    column(0, -1, 3, out->planes[1]);
    column(1, -1, 3, out->planes[2]);
    column(1, 1, 3, out->planes[3]);
    column(2, 1, -1, out->planes[4]);
    column(2, -1, 3, out->planes[5]);
    for (auto& p : out->planes) {
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length != 0.0f)
            for (float& v : p) v /= length;
    }
}

const FrustumPlanes& GR_GetFrustumPlanes()
{
    if (g_m.frustumDirty) {
        Mat4 vp;
        Mat4_Multiply(&vp, At(MatrixKind::View), At(MatrixKind::Projection));
        Frustum_FromMatrix(&g_m.frustum, vp);
        g_m.frustumDirty = false;
    }
    return g_m.frustum;
}

bool GR_FrustumDirty() { return g_m.frustumDirty; }
