// The current matrices: view, projection and world, and the two products kept
// current with them (world x view, world x view x projection). Matrices are
// row-major 4 x 4 floats that multiply row vectors (A x B applies A first).
// Invariant: kinds 3 and 4 are always the products of the three set ones.
#pragma once

#include <cstdint>

#include "render/matrix.h"

enum class MatrixKind : int32_t { View = 0, Projection = 1, World = 2, WorldView = 3, WorldViewProjection = 4 };

// Sets view, projection or world (the products follow); other kinds are ignored.
void GR_Matrix_Set(MatrixKind kind, const Mat4& matrix);
const Mat4& GR_Matrix_Get(MatrixKind kind);
