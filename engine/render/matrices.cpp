// The current matrices (see matrices.h).
#include "render/matrices.h"

#include "render/state_objects.h"

namespace {
Mat4 g_matrices[5];
} // namespace

Mat4 Mat4_Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[row * 4 + k] * b.m[k * 4 + col];
            r.m[row * 4 + col] = sum;
        }
    return r;
}

void GR_Matrix_Set(MatrixKind kind, const Mat4& matrix)
{
    if (kind != MatrixKind::View && kind != MatrixKind::Projection && kind != MatrixKind::World) return;
    g_matrices[int(kind)] = matrix;
    g_matrices[int(MatrixKind::WorldView)] =
        Mat4_Multiply(g_matrices[int(MatrixKind::World)], g_matrices[int(MatrixKind::View)]);
    g_matrices[int(MatrixKind::WorldViewProjection)] =
        Mat4_Multiply(g_matrices[int(MatrixKind::WorldView)], g_matrices[int(MatrixKind::Projection)]);
    StateManager_MarkMatricesDirty();
}

const Mat4& GR_Matrix_Get(MatrixKind kind) { return g_matrices[int(kind)]; }
