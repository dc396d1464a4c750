// The current matrices (see matrices.h).
#include "render/matrices.h"

#include "render/state_objects.h"

namespace {
Mat4 g_matrices[5];
} // namespace

void GR_Matrix_Set(MatrixKind kind, const Mat4& matrix)
{
    if (kind != MatrixKind::View && kind != MatrixKind::Projection && kind != MatrixKind::World) return;
    g_matrices[int(kind)] = matrix;
    Mat4_Multiply(&g_matrices[int(MatrixKind::WorldView)], g_matrices[int(MatrixKind::World)],
                  g_matrices[int(MatrixKind::View)]);
    Mat4_Multiply(&g_matrices[int(MatrixKind::WorldViewProjection)], g_matrices[int(MatrixKind::WorldView)],
                  g_matrices[int(MatrixKind::Projection)]);
    StateManager_MarkMatricesDirty();
}

const Mat4& GR_Matrix_Get(MatrixKind kind) { return g_matrices[int(kind)]; }
