// The matrix builtins: building, multiplying, inverting and applying script
// matrices (arrays of 16 numbers in element order), reading and setting the
// view, projection and world matrices, and the matrix stack of 51 slots.
// Invariants: every array is checked for its length before it is read; a
// refused call changes nothing (a result array is left as it was).
#include "render/matrix_builtins.h"

#include <cmath>

#include "render/matrices.h"
#include "render/matrix.h"
#include "script/args.h"
#include "script/array.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"

namespace {

using Args = RValue*;

constexpr int32_t kStackTop = 50;

struct MatrixStack {
    Mat4 slots[kStackTop + 1];
    int32_t top = 0;
};
MatrixStack g_stack;

bool IsArray(const RValue& v) { return v.Kind() == VALUE_ARRAY && v.arr != nullptr; }
bool IsArrayOf(const RValue& v, int32_t length) { return IsArray(v) && v.arr->length == length; }

Mat4 ReadMatrix(const RValue& v)
{
    Mat4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = float(RValue_ToRealFast(&v.arr->elements[i]));
    return m;
}

void NewArray(RValue& result, const float* values, int32_t count)
{
    RValue_FreeIfOwned(&result);
    Array_FromReals(&result, count, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    for (int32_t i = 0; i < count; ++i) result.arr->elements[i].real = double(values[i]);
}

void FillArray(RValue& array, const float* values, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        RValue* e = &array.arr->elements[i];
        RValue_FreeIfOwned(e);
        RValue_InitReal(e, double(values[i]));
    }
}

// The matrix as a new array, or into the result argument when there is one.
void Answer(const char* name, RValue& result, const Mat4& m, int32_t argc, int32_t baseCount, Args args)
{
    if (argc == baseCount) return NewArray(result, m.m, 16);
    if (!IsArrayOf(args[baseCount], 16))
        return Code_RaiseError("%s::Illegal result matrix, expecting an array with 16 elements", name);
    FillArray(args[baseCount], m.m, 16);
}

bool CountIn(const char* name, int32_t argc, int32_t low, int32_t high)
{
    if (argc == low || argc == high) return true;
    Code_RaiseError("%s::Illegal argument count expected %d or %d got %d", name, low, high, argc);
    return false;
}

void F_MatrixGet(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIn("matrix_get", argc, 1, 2)) return;
    const int32_t kind = Arg_GetInt32(args, 0);
    if (kind < 0 || kind > 2) return Code_RaiseError("Illegal matrix type");
    Mat4 m;
    GR_Matrix_Get(kind, &m);
    Answer("matrix_get", result, m, argc, 1, args);
}

void F_MatrixSet(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    if (kind < 0 || kind > 2) return Code_RaiseError("Illegal matrix type");
    if (!IsArray(args[1])) return Code_RaiseError("Illegal argument type, expecting matrix");
    if (args[1].arr->length != 16) return Code_RaiseError("Illegal matrix");
    const Mat4 m = ReadMatrix(args[1]);
    if (kind == 2) return GR_Matrix_Set(MatrixKind::World, m);
    if (kind == 1) {
        const Mat4 view = GR_Matrix_Get(MatrixKind::View);
        GR_Matrix_Set(MatrixKind::Projection, m);
        return GR_UpdateViewBounds(view, m, nullptr, nullptr);
    }
    Mat4 projection = GR_Matrix_Get(MatrixKind::Projection);
    if (GR_YDirection != -1) {
        Mat4 flip;
        flip.m[5] = -1.0f;
        Mat4_Multiply(&projection, projection, flip);
    }
    GR_Matrix_Set(MatrixKind::View, m);
    GR_UpdateViewBounds(m, projection, nullptr, nullptr);
}

void F_MatrixBuildIdentity(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    const Mat4 m;
    NewArray(result, m.m, 16);
}

void F_MatrixBuild(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIn("matrix_build", argc, 9, 10)) return;
    float a[9];
    for (int i = 0; i < 9; ++i) a[i] = Arg_GetFloat(args, i);
    const float X = -a[3] * kDegToRad, Y = -a[4] * kDegToRad, Z = -a[5] * kDegToRad;
    const float sX = std::sin(X), cX = std::cos(X), sY = std::sin(Y), cY = std::cos(Y), sZ = std::sin(Z),
                cZ = std::cos(Z);
    const float xs = a[6], ys = a[7], zs = a[8];
    Mat4 m;
    const float e[16] = {(cZ * cY - sX * sZ * sY) * xs,
                         (sZ * cY + sX * cZ * sY) * ys,
                         -sY * cX * zs,
                         0,
                         -sZ * cX * xs,
                         cZ * cX * ys,
                         sX * zs,
                         0,
                         (sX * sZ * cY + cZ * sY) * xs,
                         (sZ * sY - sX * cZ * cY) * ys,
                         cY * cX * zs,
                         0,
                         a[0],
                         a[1],
                         a[2],
                         1};
    for (int i = 0; i < 16; ++i) m.m[i] = e[i];
    Answer("matrix_build", result, m, argc, 9, args);
}

void F_MatrixBuildLookAt(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIn("matrix_build_lookat", argc, 9, 10)) return;
    float a[9];
    for (int i = 0; i < 9; ++i) a[i] = Arg_GetFloat(args, i);
    Mat4 m;
    Mat4_BuildLookAt(&m, a, a + 3, a + 6);
    Answer("matrix_build_lookat", result, m, argc, 9, args);
}

void F_MatrixBuildOrtho(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIn("matrix_build_projection_ortho", argc, 4, 5)) return;
    Mat4 m;
    Mat4_BuildOrtho(&m, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    Answer("matrix_build_projection_ortho", result, m, argc, 4, args);
}

void F_MatrixBuildPerspective(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIn("matrix_build_projection_perspective", argc, 4, 5)) return;
    const float w = Arg_GetFloat(args, 0), h = Arg_GetFloat(args, 1);
    if (w == 0.0f || h == 0.0f)
        return Code_RaiseError("matrix_build_projection_perspective() - can't have width or height of zero");
    Mat4 m;
    Mat4_BuildPerspective(&m, w, h, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    Answer("matrix_build_projection_perspective", result, m, argc, 4, args);
}

void F_MatrixBuildPerspectiveFov(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIn("matrix_build_projection_perspective_fov", argc, 4, 5)) return;
    const float fov = Arg_GetFloat(args, 0), aspect = Arg_GetFloat(args, 1);
    if (fov == 0.0f || aspect == 0.0f)
        return Code_RaiseError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    Mat4 m;
    Mat4_BuildPerspectiveFov(&m, fov * kDegToRad, aspect, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    Answer("matrix_build_projection_perspective_fov", result, m, argc, 4, args);
}

void F_MatrixMultiply(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (argc != 2 && argc != 3) return Code_RaiseError("Illegal argument count expected 2 or 3 got %d", argc);
    if (!IsArray(args[0]) || !IsArray(args[1])) return Code_RaiseError("Illegal argument type expected array");
    if (args[0].arr->length != 16 || args[1].arr->length != 16)
        return Code_RaiseError("Illegal matrix expected array with 16 elements");
    Mat4 m;
    Mat4_Multiply(&m, ReadMatrix(args[0]), ReadMatrix(args[1]));
    Answer("matrix_multiply", result, m, argc, 2, args);
}

void F_MatrixInverse(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (argc != 1 && argc != 2)
        return Code_RaiseError("matrix_inverse: Illegal argument count expected 1 got %d", argc);
    if (!IsArray(args[0])) return Code_RaiseError("matrix_inverse: Illegal argument type expected array");
    if (args[0].arr->length != 16)
        return Code_RaiseError("matrix_inverse: Illegal matrix expected array with 16 elements");
    Mat4 m = ReadMatrix(args[0]);
    if (!Mat4_Invert(&m)) return;
    Answer("matrix_inverse", result, m, argc, 1, args);
}

void F_MatrixTransformVertex(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!IsArray(args[0])) return Code_RaiseError("Illegal argument type");
    // A matrix shorter than 16 elements is refused rather than read past its end.
    if (args[0].arr->length < 16)
        return Code_RaiseError("matrix_transform_vertex::Illegal matrix, expecting an array with 16 elements");
    const Mat4 m = ReadMatrix(args[0]);
    float in[4] = {Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), 1.0f};
    float out[4];
    if (argc == 4) {
        Mat4_TransformPoint(m, in, out);
        return NewArray(result, out, 3);
    }
    if (argc != 5 && argc != 6) return;
    if (args[4].Kind() != VALUE_UNDEFINED) in[3] = Arg_GetFloat(args, 4);
    Mat4_TransformPoint(m, in, out);
    RValue& last = args[argc - 1];
    if (!IsArray(last)) return NewArray(result, out, 4);
    if (last.arr->length != 4)
        return Code_RaiseError("matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements");
    FillArray(last, out, 4);
}

void F_MatrixStackPush(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (g_stack.top == kStackTop) return Code_RaiseError("matrix_stack_push() - stack is full");
    Mat4 next = g_stack.slots[g_stack.top];
    if (argc > 0) {
        if (!IsArray(args[0])) return Code_RaiseError("matrix_stack_push() - argument must be matrix");
        if (args[0].arr->length != 16) return Code_RaiseError("matrix_stack_push() - matrix not valid");
        Mat4_Multiply(&next, ReadMatrix(args[0]), g_stack.slots[g_stack.top]);
    }
    g_stack.slots[++g_stack.top] = next;
}

void F_MatrixStackPop(RValue&, CInstance*, CInstance*, int32_t, Args)
{
    if (--g_stack.top < 0) MatrixStack_Reset();
}

void F_MatrixStackSet(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (argc != 1 || !IsArray(args[0])) return Code_RaiseError("matrix_stack_set() - expects matrix");
    if (args[0].arr->length != 16) return Code_RaiseError("matrix_stack_set() - Illegal matrix");
    g_stack.slots[g_stack.top] = ReadMatrix(args[0]);
}

void F_MatrixStackClear(RValue&, CInstance*, CInstance*, int32_t, Args) { MatrixStack_Reset(); }

void F_MatrixStackTop(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    NewArray(result, g_stack.slots[g_stack.top].m, 16);
}

void F_MatrixStackIsEmpty(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    RValue_FreeIfOwned(&result);
    RValue_InitReal(&result, g_stack.top == 0 ? 1.0 : 0.0);
}

} // namespace

void MatrixStack_Reset()
{
    g_stack.top = 0;
    g_stack.slots[0] = Mat4();
}

void Matrix_AddFunctions()
{
    Matrix_AddBuildFunctions();
    Matrix_AddStackFunctions();
}

void Matrix_AddBuildFunctions()
{
    Function_Add("matrix_get", F_MatrixGet, -1, false);
    Function_Add("matrix_set", F_MatrixSet, 2, false);
    Function_Add("matrix_build_identity", F_MatrixBuildIdentity, 0, false);
    Function_Add("matrix_build", F_MatrixBuild, -1, false);
    Function_Add("matrix_build_lookat", F_MatrixBuildLookAt, -1, false);
    Function_Add("matrix_build_projection_ortho", F_MatrixBuildOrtho, -1, false);
    Function_Add("matrix_build_projection_perspective", F_MatrixBuildPerspective, -1, false);
    Function_Add("matrix_build_projection_perspective_fov", F_MatrixBuildPerspectiveFov, -1, false);
    Function_Add("matrix_multiply", F_MatrixMultiply, -1, false);
    Function_Add("matrix_transform_vertex", F_MatrixTransformVertex, 4, false);
    Function_Add("matrix_inverse", F_MatrixInverse, -1, false);
}

void Matrix_AddStackFunctions()
{
    MatrixStack_Reset();
    Function_Add("matrix_stack_push", F_MatrixStackPush, 0, false);
    Function_Add("matrix_stack_pop", F_MatrixStackPop, 0, false);
    Function_Add("matrix_stack_set", F_MatrixStackSet, 1, false);
    Function_Add("matrix_stack_clear", F_MatrixStackClear, 0, false);
    Function_Add("matrix_stack_top", F_MatrixStackTop, 0, false);
    Function_Add("matrix_stack_is_empty", F_MatrixStackIsEmpty, 0, false);
}
