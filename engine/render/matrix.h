// 4x4 single-precision matrices as the whole engine uses them: row-major
// (element k is row k / 4, column k % 4), row vectors multiplied on the left,
// the translation in elements 12-14; in a product A x B, A applies first.
// Projections are left-handed and map depth near..far onto 0..1.
// Invariant: one home for this maths; nothing else builds or multiplies Mat4.
#pragma once

// Default-constructed: the identity.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Degrees to radians, as a float.
inline constexpr float kDegToRad = 0.017453292f;

void Mat4_Identity(Mat4* out);
// A view from eye towards target with the given up direction. No guard: eye ==
// target or up along the view direction gives elements that are not finite.
void Mat4_BuildLookAt(Mat4* out, const float eye[3], const float target[3], const float up[3]);
// The projections below give the identity when width (fov) or height (aspect)
// is 0 or near equals far.
// Orthographic: a width x height rectangle about the origin onto -1..1.
void Mat4_BuildOrtho(Mat4* out, float width, float height, float nearZ, float farZ);
// Perspective with the view plane width x height at the near distance.
void Mat4_BuildPerspective(Mat4* out, float width, float height, float nearZ, float farZ);
// Perspective from a vertical field of view in radians.
void Mat4_BuildPerspectiveFov(Mat4* out, float fov, float aspect, float nearZ, float farZ);
// Rotation about z by an angle in degrees.
void Mat4_BuildRotationZ(Mat4* out, float degrees);
// out = a x b. Computed into a temporary, so out may alias a or b.
void Mat4_Multiply(Mat4* out, const Mat4& a, const Mat4& b);
// out = a x b composed in place row by row: out may be a (not b).
void Mat4_MultiplyAliased(Mat4* out, const Mat4& a, const Mat4& b);
// p x m for the point (x, y, z, w).
void Mat4_TransformPoint(const Mat4& m, const float in[4], float out[4]);
// Inverts in place through the adjugate; false (matrix unchanged) when the
// determinant is exactly 0.
bool Mat4_Invert(Mat4* matrix);
