// The current matrices: view, projection and world, and the two products kept
// current with them (world x view, world x view x projection); the default 2D
// view, the view rectangle and culling rectangle that follow the matrices, and
// the frustum planes. Matrices are row-major 4 x 4 floats that multiply row
// vectors (A x B applies A first).
// Invariants: kinds 3 and 4 are always the products of the three set ones;
// every change flushes the vertex batch first, so pending vertices draw under
// the matrices they were made for; the frustum is rebuilt lazily after a view
// or projection change.
#pragma once

#include <cstdint>

#include "render/matrix.h"

enum class MatrixKind : int32_t { View = 0, Projection = 1, World = 2, WorldView = 3, WorldViewProjection = 4 };

// The renderer's y-direction: 1 here (a camera's projection is mirrored in y on the way in).
extern int32_t GR_YDirection;

// Sets view, projection or world (the products follow); other kinds are ignored.
void GR_Matrix_Set(MatrixKind kind, const Mat4& matrix);
const Mat4& GR_Matrix_Get(MatrixKind kind);
// kind 0 view, 1 projection, 2 world; other kinds are ignored.
void GR_Matrix_Set(int32_t kind, const Mat4& matrix);
void GR_Matrix_Get(int32_t kind, Mat4* out);
// Sets the given matrices at once (a null one stays as it is) and recomputes the products.
void GR_Matrix_SetAll(const Mat4* world, const Mat4* view, const Mat4* projection);
// Entry `index` (0-4) of the table; entries past it give entry 0.
const float* GR_MatrixTable(int32_t index);

// Sees every view, projection or world matrix the renderer is given (tests record with it); null removes it.
using MatrixObserver = void (*)(int32_t kind, const Mat4& matrix);
void GR_SetMatrixObserver(MatrixObserver observer);

// The visible rectangle and its angle (degrees).
struct GRViewRect {
    float x = 0, y = 0, width = 0, height = 0, angle = 0;
};
// The culling rectangle sprites are tested against.
struct GRCullRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
const GRViewRect& GR_GetViewRect();
const GRCullRect& GR_GetCullRect();
// Stores a culling rectangle as given (the room draw's current draw rectangle).
void GR_SetCullRect(const GRCullRect& rect);

// A look-at view centred on the rectangle and an orthographic projection with y down.
void GR_SetDefaultView(float x, float y, float width, float height, float angle);
// The culling rectangle of a view rectangle rotated by angle degrees.
void GR_SetViewBounds(float x, float y, float width, float height, float angle);
// The view and culling rectangles from matrices; the inverses are worked out when null.
void GR_UpdateViewBounds(const Mat4& view, const Mat4& projection, const Mat4* inverseView,
                         const Mat4* inverseViewProjection);
// Where a perspective view's rectangle comes from: the current room's size (1 x 1 without one).
using RoomSizeQuery = void (*)(float* width, float* height);
void GR_SetRoomSizeQuery(RoomSizeQuery query);

// Frustum planes {a, b, c, d} with (a, b, c) of unit length: left, right, top, bottom, near, far.
struct FrustumPlanes {
    float planes[6][4] = {};
};
void Frustum_FromMatrix(FrustumPlanes* out, const Mat4& m);
// The planes of view x projection, rebuilt only after a change.
const FrustumPlanes& GR_GetFrustumPlanes();
bool GR_FrustumDirty();

// The area a camera shows, for the culling of sprites (kept with the view rectangle).
struct GRViewArea {
    float left = 0, top = 0, right = 0, bottom = 0;
    float angle = 0;
};
extern GRViewArea GR_ViewArea;
// What the cameras call: GR_UpdateViewBounds with the camera's inverses.
void GR_SetViewArea(const Mat4& view, const Mat4& projection, const Mat4& inverseView,
                    const Mat4& inverseViewProjection);
