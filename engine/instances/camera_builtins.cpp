// The camera and view builtins. A camera builtin checks its argument count
// first; a camera id that names no camera leaves the result -1 and changes
// nothing. The view builtins go through the view builtin variables.
#include <cstring>

#include "instances/camera.h"
#include "render/display.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/builtin_variables.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/function_registry.h"

namespace {

using Args = RValue*;

// False (after the report) when the count is not the one the builtin takes. The
// running builtin names itself; the fallback names a family.
bool CountIs(const char* name, int32_t argc, int32_t expected, RValue& result)
{
    Result_SetNumber(result, -1);
    if (argc == expected) return true;
    Code_RaiseError("%s() - wrong number of arguments", g_RunningBuiltin != nullptr ? g_RunningBuiltin->name : name);
    return false;
}

CCamera* CameraArg(Args args, int index) { return g_CameraManager.GetCamera(Arg_GetInt32(args, index)); }

void F_CameraCreate(RValue& result, CInstance*, CInstance*, int32_t argc, Args)
{
    Result_SetNumber(result, -1);
    if (argc != 0) {
        Code_RaiseError("camera_create() - doesn't take any arguments");
        return;
    }
    Result_SetNumber(result, g_CameraManager.CreateCamera()->id);
}

void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    Result_SetNumber(result, -1);
    if (argc < 4) {
        Code_RaiseError("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CCamera* c = g_CameraManager.CreateCamera();
    c->viewX = Arg_GetFloat(args, 0), c->viewY = Arg_GetFloat(args, 1);
    c->viewWidth = Arg_GetFloat(args, 2), c->viewHeight = Arg_GetFloat(args, 3);
    c->angle = argc > 4 ? Arg_GetFloat(args, 4) : 0.0f;
    c->target = argc > 5 ? Arg_GetInt32(args, 5) : -1;
    c->speedX = argc > 6 ? Arg_GetFloat(args, 6) : -1.0f;
    c->speedY = argc > 7 ? Arg_GetFloat(args, 7) : -1.0f;
    c->borderX = argc > 8 ? Arg_GetFloat(args, 8) : 0.0f;
    c->borderY = argc > 9 ? Arg_GetFloat(args, 9) : 0.0f;
    c->RebuildView();
    Result_SetNumber(result, c->id);
}

void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_destroy", argc, 1, result)) return;
    g_CameraManager.DestroyCamera(Arg_GetInt32(args, 0));
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_apply", argc, 1, result)) return;
    if (CCamera* c = CameraArg(args, 0)) {
        c->ApplyMatrices();
        g_CameraManager.activeCamera = c;
    }
}

void F_CameraCopyTransforms(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_copy_transforms", argc, 2, result)) return;
    CCamera* to = CameraArg(args, 0);
    CCamera* from = CameraArg(args, 1);
    if (to == nullptr) return Code_RaiseError("camera_copy_transforms() - camera to copy to doesn't exist");
    if (from == nullptr) return Code_RaiseError("camera_copy_transforms() - camera to copy from doesn't exist");
    if (to == from) return Code_RaiseError("camera_copy_transforms() - source and destination cameras are the same");
    to->viewX = from->viewX, to->viewY = from->viewY, to->viewWidth = from->viewWidth;
    to->viewHeight = from->viewHeight, to->speedX = from->speedX, to->speedY = from->speedY;
    to->borderX = from->borderX, to->borderY = from->borderY, to->angle = from->angle;
    to->SetViewMat(from->view);
    to->SetProjMat(from->projection);
}

void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int32_t argc, Args)
{
    if (!CountIs("camera_get_active", argc, 0, result)) return;
    if (const CCamera* c = g_CameraManager.activeCamera) Result_SetNumber(result, c->id);
}

void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int32_t argc, Args)
{
    if (!CountIs("camera_get_default", argc, 0, result)) return;
    if (const CCamera* c = g_CameraManager.GetCamera(g_DefaultCameraId)) Result_SetNumber(result, c->id);
}

void F_CameraSetDefault(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (argc != 1) {
        Result_SetNumber(result, -1);
        Code_RaiseError("%s() - wrong number of arguments", "camera_set_default");
        return;
    }
    if (const CCamera* c = CameraArg(args, 0)) g_DefaultCameraId = c->id;
}

template <bool View> void F_CameraSetMat(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs(View ? "camera_set_view_mat" : "camera_set_proj_mat", argc, 2, result)) return;
    CCamera* c = CameraArg(args, 0);
    if (c == nullptr) return;
    if (args[1].Kind() != VALUE_ARRAY || args[1].arr == nullptr)
        return Code_RaiseError("camera_set_view_mat() - array invalid (has it been created properly?)");
    const RValueArray* a = args[1].arr;
    if (a->length != 16) return Code_RaiseError("camera_set_view_mat() - must be 16 entries in array");
    Mat4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = Arg_GetFloat(a->elements, i);
    if (c->dirty) c->RebuildView();
    if (View)
        c->SetViewMat(m);
    else
        c->SetProjMat(m);
}

template <void (CCamera::*Setter)(const RValue*)>
void F_CameraSetScript(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_set_script", argc, 2, result)) return;
    if (CCamera* c = CameraArg(args, 0)) (c->*Setter)(&args[1]);
}

template <RValue CCamera::*Field>
void F_CameraGetScript(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_get_script", argc, 1, result)) return;
    if (const CCamera* c = CameraArg(args, 0)) {
        RValue_FreeIfOwned(&result);
        RValue_CopyConstruct(&result, &(c->*Field));
    }
}

// The setters of a pair of fields, and whether they make the camera dirty.
template <float CCamera::*A, float CCamera::*B, bool Dirties>
void F_CameraSetPair(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_set_view", argc, 3, result)) return;
    CCamera* c = CameraArg(args, 0);
    if (c == nullptr) return;
    c->*A = Arg_GetFloat(args, 1);
    c->*B = Arg_GetFloat(args, 2);
    if (Dirties) c->dirty = true;
}

void F_CameraSetAngle(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_set_view_angle", argc, 2, result)) return;
    if (CCamera* c = CameraArg(args, 0)) {
        c->angle = Arg_GetFloat(args, 1);
        c->dirty = true;
    }
}

void F_CameraSetTarget(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_set_view_target", argc, 2, result)) return;
    if (CCamera* c = CameraArg(args, 0)) c->target = Arg_GetInt32(args, 1);
}

template <bool View> void F_CameraGetMat(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs(View ? "camera_get_view_mat" : "camera_get_proj_mat", argc, 1, result)) return;
    CCamera* c = CameraArg(args, 0);
    if (c == nullptr) return;
    if (c->dirty) c->RebuildView();
    Mat4 m = c->view;
    if (!View) {
        // The projection as the renderer gets it.
        m = c->projection;
        if (GR_YDirection != -1)
            for (int row = 0; row < 4; ++row) m.m[row * 4 + 1] = -m.m[row * 4 + 1];
    }
    const float* f = m.m;
    RValue_FreeIfOwned(&result);
    Array_FromReals(&result, 16, double(f[0]), double(f[1]), double(f[2]), double(f[3]), double(f[4]), double(f[5]),
                    double(f[6]), double(f[7]), double(f[8]), double(f[9]), double(f[10]), double(f[11]), double(f[12]),
                    double(f[13]), double(f[14]), double(f[15]));
}

template <float CCamera::*Field> void F_CameraGetField(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_get_view", argc, 1, result)) return;
    if (const CCamera* c = CameraArg(args, 0)) Result_SetNumber(result, c->*Field);
}

void F_CameraGetTarget(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    if (!CountIs("camera_get_view_target", argc, 1, result)) return;
    const CCamera* c = CameraArg(args, 0);
    if (c == nullptr) return;
    if (c->target < 0) return Result_SetNumber(result, c->target);
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, REFTYPE_INSTANCE, uint32_t(c->target));
}

// The view builtins read and write the view builtin variable of that name.
template <const char* Name> void F_ViewGet(RValue& result, CInstance* self, CInstance*, int32_t, Args args)
{
    const int32_t slot = Variable_BuiltIn_Find(Name);
    if (slot < 0) return;
    RValue_FreeIfOwned(&result);
    RValue_InitUndefined(&result);
    Variable_BuiltIn_Get(self, slot, Arg_GetInt32(args, 0), &result);
}

template <const char* Name> void F_ViewSet(RValue&, CInstance* self, CInstance*, int32_t, Args args)
{
    const int32_t slot = Variable_BuiltIn_Find(Name);
    if (slot < 0 || g_BuiltinVariables[slot].setter == nullptr) return;
    RValue value;
    RValue_InitReal(&value, Arg_GetReal(args, 1));
    g_BuiltinVariables[slot].setter(self, Arg_GetInt32(args, 0), &value);
}

constexpr char kViewCamera[] = "view_camera";
constexpr char kViewVisible[] = "view_visible";
constexpr char kViewXPort[] = "view_xport";
constexpr char kViewYPort[] = "view_yport";
constexpr char kViewWPort[] = "view_wport";
constexpr char kViewHPort[] = "view_hport";
constexpr char kViewSurface[] = "view_surface_id";

} // namespace

void Camera_AddFunctions()
{
    Function_Add("camera_create", F_CameraCreate, -1, false);
    Function_Add("camera_create_view", F_CameraCreateView, -1, false);
    Function_Add("camera_destroy", F_CameraDestroy, -1, false);
    Function_Add("camera_apply", F_CameraApply, -1, false);
    Function_Add("camera_copy_transforms", F_CameraCopyTransforms, -1, false);
    Function_Add("camera_get_active", F_CameraGetActive, -1, false);
    Function_Add("camera_get_default", F_CameraGetDefault, -1, false);
    Function_Add("camera_set_default", F_CameraSetDefault, -1, false);
    Function_Add("camera_set_view_mat", F_CameraSetMat<true>, -1, false);
    Function_Add("camera_set_proj_mat", F_CameraSetMat<false>, -1, false);
    Function_Add("camera_set_update_script", F_CameraSetScript<&CCamera::SetUpdateScript>, -1, false);
    Function_Add("camera_set_begin_script", F_CameraSetScript<&CCamera::SetBeginScript>, -1, false);
    Function_Add("camera_set_end_script", F_CameraSetScript<&CCamera::SetEndScript>, -1, false);
    Function_Add("camera_set_view_pos", F_CameraSetPair<&CCamera::viewX, &CCamera::viewY, true>, -1, false);
    Function_Add("camera_set_view_size", F_CameraSetPair<&CCamera::viewWidth, &CCamera::viewHeight, true>, -1, false);
    Function_Add("camera_set_view_speed", F_CameraSetPair<&CCamera::speedX, &CCamera::speedY, false>, -1, false);
    Function_Add("camera_set_view_border", F_CameraSetPair<&CCamera::borderX, &CCamera::borderY, false>, -1, false);
    Function_Add("camera_set_view_angle", F_CameraSetAngle, -1, false);
    Function_Add("camera_set_view_target", F_CameraSetTarget, -1, false);
    Function_Add("camera_get_view_mat", F_CameraGetMat<true>, -1, false);
    Function_Add("camera_get_proj_mat", F_CameraGetMat<false>, -1, false);
    Function_Add("camera_get_update_script", F_CameraGetScript<&CCamera::updateScript>, -1, false);
    Function_Add("camera_get_begin_script", F_CameraGetScript<&CCamera::beginScript>, -1, false);
    Function_Add("camera_get_end_script", F_CameraGetScript<&CCamera::endScript>, -1, false);
    Function_Add("camera_get_view_x", F_CameraGetField<&CCamera::viewX>, -1, false);
    Function_Add("camera_get_view_y", F_CameraGetField<&CCamera::viewY>, -1, false);
    Function_Add("camera_get_view_width", F_CameraGetField<&CCamera::viewWidth>, -1, false);
    Function_Add("camera_get_view_height", F_CameraGetField<&CCamera::viewHeight>, -1, false);
    Function_Add("camera_get_view_speed_x", F_CameraGetField<&CCamera::speedX>, -1, false);
    Function_Add("camera_get_view_speed_y", F_CameraGetField<&CCamera::speedY>, -1, false);
    Function_Add("camera_get_view_border_x", F_CameraGetField<&CCamera::borderX>, -1, false);
    Function_Add("camera_get_view_border_y", F_CameraGetField<&CCamera::borderY>, -1, false);
    Function_Add("camera_get_view_angle", F_CameraGetField<&CCamera::angle>, -1, false);
    Function_Add("camera_get_view_target", F_CameraGetTarget, -1, false);
    Function_Add("view_get_camera", F_ViewGet<kViewCamera>, 1, false);
    Function_Add("view_get_visible", F_ViewGet<kViewVisible>, 1, false);
    Function_Add("view_get_xport", F_ViewGet<kViewXPort>, 1, false);
    Function_Add("view_get_yport", F_ViewGet<kViewYPort>, 1, false);
    Function_Add("view_get_wport", F_ViewGet<kViewWPort>, 1, false);
    Function_Add("view_get_hport", F_ViewGet<kViewHPort>, 1, false);
    Function_Add("view_get_surface_id", F_ViewGet<kViewSurface>, 1, false);
    Function_Add("view_set_camera", F_ViewSet<kViewCamera>, 2, false);
    Function_Add("view_set_visible", F_ViewSet<kViewVisible>, 2, false);
    Function_Add("view_set_xport", F_ViewSet<kViewXPort>, 2, false);
    Function_Add("view_set_yport", F_ViewSet<kViewYPort>, 2, false);
    Function_Add("view_set_wport", F_ViewSet<kViewWPort>, 2, false);
    Function_Add("view_set_hport", F_ViewSet<kViewHPort>, 2, false);
    Function_Add("view_set_surface_id", F_ViewSet<kViewSurface>, 2, false);
}
