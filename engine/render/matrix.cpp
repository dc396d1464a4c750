// Matrix builders and products for the cameras and the renderer.
#include "render/matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

void Mat4_Identity(Mat4* out)
{
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
}

void Mat4_BuildLookAt(Mat4* out, const float eye[3], const float target[3], const float up[3])
{
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Normalise(z);
    float x[3];
    Cross(up, z, x);
    Normalise(x);
    float y[3];
    Cross(z, x, y);
    const float m[16] = {x[0], y[0], z[0], 0, x[1],         y[1],         z[1],         0,
                         x[2], y[2], z[2], 0, -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1};
    std::memcpy(out->m, m, sizeof m);
}

void Mat4_BuildOrtho(Mat4* out, float width, float height, float nearZ, float farZ)
{
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = 2.0f / width;
    out->m[5] = 2.0f / height;
    out->m[10] = 1.0f / (farZ - nearZ);
    out->m[14] = nearZ / (nearZ - farZ);
    out->m[15] = 1.0f;
}

void Mat4_BuildPerspective(Mat4* out, float width, float height, float nearZ, float farZ)
{
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = 2.0f * nearZ / width;
    out->m[5] = 2.0f * nearZ / height;
    out->m[10] = farZ / (farZ - nearZ);
    out->m[11] = 1.0f;
    out->m[14] = nearZ * farZ / (nearZ - farZ);
}

void Mat4_Multiply(Mat4* out, const Mat4& a, const Mat4& b)
{
    float r[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[row * 4 + k] * b.m[k * 4 + col];
            r[row * 4 + col] = sum;
        }
    std::memcpy(out->m, r, sizeof r);
}

bool Mat4_Invert(Mat4* matrix)
{
    // Gauss-Jordan with partial pivoting, in double precision.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? matrix->m[r * 4 + c] : (c - 4 == r ? 1.0 : 0.0);
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        const double p = a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrix->m[r * 4 + c] = float(a[r][c + 4]);
    return true;
}
