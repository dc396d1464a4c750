// Matrix builders, products and the inverse (see matrix.h). Single precision throughout.
#include "render/matrix.h"

#include <cmath>
#include <cstring>

namespace {

// Multiplies by the reciprocal of the length: a zero vector gives non-finite components.
void Normalise(float v[3])
{
    const float inverse = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] *= inverse;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A NaN counts as non-zero and unequal.
bool Degenerate(float width, float height, float nearZ, float farZ)
{
    return width == 0.0f || height == 0.0f || nearZ == farZ;
}

void Zero(Mat4* out) { std::memset(out->m, 0, sizeof out->m); }

} // namespace

void Mat4_Identity(Mat4* out) { *out = Mat4(); }

void Mat4_BuildLookAt(Mat4* out, const float eye[3], const float target[3], const float up[3])
{
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(z);
    float u[3] = {up[0], up[1], up[2]};
    Normalise(u);
    float x[3];
    Cross(u, z, x);
    Normalise(x);
    float y[3];
    Cross(z, x, y);
    Normalise(y);
    const float m[16] = {x[0], y[0], z[0], 0, x[1],         y[1],         z[1],         0,
                         x[2], y[2], z[2], 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    std::memcpy(out->m, m, sizeof m);
}

void Mat4_BuildOrtho(Mat4* out, float width, float height, float nearZ, float farZ)
{
    if (Degenerate(width, height, nearZ, farZ)) return Mat4_Identity(out);
    Zero(out);
    out->m[0] = 2.0f / width;
    out->m[5] = 2.0f / height;
    out->m[10] = 1.0f / (farZ - nearZ);
    out->m[14] = nearZ / (nearZ - farZ);
    out->m[15] = 1.0f;
}

void Mat4_BuildPerspective(Mat4* out, float width, float height, float nearZ, float farZ)
{
    if (Degenerate(width, height, nearZ, farZ)) return Mat4_Identity(out);
    Zero(out);
    out->m[0] = (nearZ + nearZ) / width;
    out->m[5] = (nearZ + nearZ) / height;
    out->m[10] = farZ / (farZ - nearZ);
    out->m[11] = 1.0f;
    out->m[14] = (-nearZ * farZ) / (farZ - nearZ);
}

void Mat4_BuildPerspectiveFov(Mat4* out, float fov, float aspect, float nearZ, float farZ)
{
    if (Degenerate(fov, aspect, nearZ, farZ)) return Mat4_Identity(out);
    Zero(out);
    const float s = 1.0f / std::tan(fov * 0.5f);
    out->m[0] = s / aspect;
    out->m[5] = s;
    out->m[10] = farZ / (farZ - nearZ);
    out->m[11] = 1.0f;
    out->m[14] = (-nearZ * farZ) / (farZ - nearZ);
}

void Mat4_BuildRotationZ(Mat4* out, float degrees)
{
    const float a = degrees * kDegToRad;
    Zero(out);
    out->m[0] = std::cos(a);
    out->m[1] = -std::sin(a);
    out->m[4] = std::sin(a);
    out->m[5] = std::cos(a);
    out->m[10] = 1.0f;
    out->m[15] = 1.0f;
}

void Mat4_MultiplyAliased(Mat4* out, const Mat4& a, const Mat4& b)
{
    for (int row = 0; row < 4; ++row) {
        float r[4];
        for (int col = 0; col < 4; ++col)
            r[col] = a.m[row * 4 + 0] * b.m[col] + a.m[row * 4 + 1] * b.m[4 + col] + a.m[row * 4 + 2] * b.m[8 + col] +
                     a.m[row * 4 + 3] * b.m[12 + col];
        std::memcpy(&out->m[row * 4], r, sizeof r);
    }
}

void Mat4_Multiply(Mat4* out, const Mat4& a, const Mat4& b)
{
    Mat4 r;
    Mat4_MultiplyAliased(&r, a, b);
    *out = r;
}

void Mat4_TransformPoint(const Mat4& m, const float in[4], float out[4])
{
    for (int c = 0; c < 4; ++c) out[c] = in[0] * m.m[c] + in[1] * m.m[4 + c] + in[2] * m.m[8 + c] + in[3] * m.m[12 + c];
}

bool Mat4_Invert(Mat4* matrix)
{
    const float* a = matrix->m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0.0f) return false;
    const float scale = 1.0f / det;
    for (int i = 0; i < 16; ++i) matrix->m[i] = inv[i] * scale;
    return true;
}
