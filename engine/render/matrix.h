// 4x4 single-precision matrices as the renderer and the cameras use them:
// row-major (element k is row k / 4, column k % 4), row vectors multiplied on
// the left, the translation in the fourth row; left-handed, z into the screen.
#pragma once

// Default-constructed: the identity.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

void Mat4_Identity(Mat4* out);
// A view from eye towards target with the given up direction.
void Mat4_BuildLookAt(Mat4* out, const float eye[3], const float target[3], const float up[3]);
// Orthographic: a width x height rectangle about the origin onto -1..1; depth near..far onto 0..1.
void Mat4_BuildOrtho(Mat4* out, float width, float height, float nearZ, float farZ);
// Perspective with the view plane width x height at the near distance.
void Mat4_BuildPerspective(Mat4* out, float width, float height, float nearZ, float farZ);
// out = a x b; out may be a or b.
void Mat4_Multiply(Mat4* out, const Mat4& a, const Mat4& b);
// Inverts in place; false (matrix unchanged) when it is singular.
bool Mat4_Invert(Mat4* matrix);
