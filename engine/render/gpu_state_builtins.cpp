// The 3D and GPU builtin table: blending, depth, stencil, culling, fog, colour
// writes, alpha test, sampling, the scissor, the state stack and the state as
// a ds_map, the batch flushes, the matrix builtins and the lights. Each gpu
// builtin is a thin front to the render-state manager's states.
#include "render/gpu_state_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/ds_handles.h"
#include "data/ds_map.h"
#include "script/debugger_link.h"
#include "platform/console.h"
#include "script/game_header.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/matrix_builtins.h"
#include "render/render_states.h"
#include "render/state_objects.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/value.h"

namespace {

// ---- Helpers ----

uint32_t GpuFloatBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
}

float GpuBitsFloat(uint32_t bits)
{
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
}

void GpuSetState(int32_t state, uint32_t value) { RenderStateManager::SetRenderState(state, value); }
uint32_t GpuGetState(int32_t state) { return RenderStateManager::GetRenderState(state); }

// An integer from a number element of an array (or any value).
int32_t GpuValueInt(const RValue* v) { return RValue_ToInt32(v); }

void SetArrayResult(RValue& result, std::initializer_list<double> values)
{
    RValueArray* a = Result_NewArray(result);
    int32_t i = 0;
    for (double d : values) {
        RValue* slot = Array_SlotForWrite(&result, i++);
        RValue_InitReal(slot, d);
    }
    (void)a;
}

// The array argument when it holds at least (exactly, with exact) n values.
const RValueArray* GpuArrayOf(const RValue* args, int32_t n, bool exact)
{
    if (args[0].Kind() != VALUE_ARRAY || args[0].arr == nullptr) return nullptr;
    const int32_t length = args[0].arr->Length();
    if (exact ? length != n : length < n) return nullptr;
    return args[0].arr;
}

// The values of a builtin taking n numbers or one array of them; false (reported)
// for a wrong count or array.
bool ReadNumbers(int32_t argc, const RValue* args, int32_t n, bool exactArray, const char* countMessage,
                 const char* arrayMessage, const RValue** out)
{
    if (argc != 1 && argc != n) {
        Code_RaiseError("%s", countMessage);
        return false;
    }
    if (argc == n) {
        for (int32_t i = 0; i < n; ++i) out[i] = &args[i];
        return true;
    }
    const RValueArray* a = GpuArrayOf(args, n, exactArray);
    if (a == nullptr) {
        Code_RaiseError("%s", arrayMessage);
        return false;
    }
    for (int32_t i = 0; i < n; ++i) out[i] = a->ElementAt(i);
    return true;
}

// ---- Render-state setters and getters ----

enum class StateReading { Integer, Boolean, CompareFunc, StencilOp };
struct StateRow {
    int32_t state;
    StateReading reading;
    bool nonZero; // the getter answers 1 / 0
    const char* setMessage;
    const char* getMessage;
};

#define KRS_GPU_ROW(id, state, reading, nonZero, setter, getter)                                                       \
    constexpr StateRow id{state, StateReading::reading, nonZero, setter, getter};
KRS_GPU_ROW(kBlendEnable, 12, Integer, true,
            "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)",
            "gpu_get_blendenable() - shouldn't take any arguments")
KRS_GPU_ROW(kZTestEnable, 1, Integer, true,
            "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)",
            "gpu_get_ztestenable() - shouldn't take any arguments")
KRS_GPU_ROW(kZWriteEnable, 4, Boolean, true,
            "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)",
            "gpu_get_zwriteenable() - shouldn't take any arguments")
KRS_GPU_ROW(kZFunc, 9, Integer, false, "gpu_set_zfunc() - should be passed a single parameter",
            "gpu_get_zfunc() - shouldn't take any arguments")
KRS_GPU_ROW(kCullMode, 8, Integer, false, "gpu_set_cullmode() - should be passed a single parameter",
            "gpu_get_cullmode() - shouldn't take any arguments")
KRS_GPU_ROW(kAlphaTestEnable, 5, Boolean, true,
            "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)",
            "gpu_get_alphatestenable() - shouldn't take any arguments")
KRS_GPU_ROW(kAlphaTestRef, 10, Integer, false,
            "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)",
            "gpu_get_alphatestref() - shouldn't take any arguments")
KRS_GPU_ROW(kStencilEnable, 25, Boolean, true, "gpu_set_stencil_enable() - should be passed a single parameter",
            "gpu_get_stencil_enable() - shouldn't take any arguments")
KRS_GPU_ROW(kStencilFunc, 29, CompareFunc, false, "gpu_set_stencil_func() - should be given a single parameter",
            "gpu_get_stencil_func() - shouldn't take any arguments")
KRS_GPU_ROW(kStencilRef, 30, Integer, false, "gpu_set_stencil_ref() - should be given a single parameter",
            "gpu_get_stencil_ref() - shouldn't take any arguments")
KRS_GPU_ROW(kStencilReadMask, 31, Integer, false, "gpu_set_stencil_read_mask() - should be given a single parameter",
            "gpu_get_stencil_read_mask() - shouldn't take any arguments")
KRS_GPU_ROW(kStencilWriteMask, 32, Integer, false, "gpu_set_stencil_write_mask() - should be given a single parameter",
            "gpu_get_stencil_write_mask() - shouldn't take any arguments")
KRS_GPU_ROW(kStencilFail, 26, StencilOp, false, "gpu_set_stencil_fail() - should be passed a single parameter",
            "gpu_get_stencil_fail() - shouldn't take any arguments")
KRS_GPU_ROW(kStencilDepthFail, 27, StencilOp, false,
            "gpu_set_stencil_depth_fail() - should be passed a single parameter",
            "gpu_get_stencil_depth_fail() - shouldn't take any arguments")
KRS_GPU_ROW(kStencilPass, 28, StencilOp, false, "gpu_set_stencil_pass() - should be passed a single parameter",
            "gpu_get_stencil_pass() - shouldn't take any arguments")
KRS_GPU_ROW(kBlendSrc, 6, Integer, false, "", "gpu_get_blendmode_src() - shouldn't take any arguments")
KRS_GPU_ROW(kBlendDest, 7, Integer, false, "", "gpu_get_blendmode_dest() - shouldn't take any arguments")
KRS_GPU_ROW(kBlendSrcAlpha, 34, Integer, false, "", "gpu_get_blendmode_srcalpha() - shouldn't take any arguments")
KRS_GPU_ROW(kBlendDestAlpha, 35, Integer, false, "", "gpu_get_blendmode_destalpha() - shouldn't take any arguments")
#undef KRS_GPU_ROW

template <const StateRow& R> void F_SetState(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) return Code_RaiseError("%s", R.setMessage);
    uint32_t value = 0;
    switch (R.reading) {
    case StateReading::Boolean: value = Arg_GetBool(args, 0) ? 1 : 0; break;
    case StateReading::Integer: value = uint32_t(Arg_GetInt32(args, 0)); break;
    case StateReading::CompareFunc:
    case StateReading::StencilOp: {
        const int32_t v = Arg_GetInt32(args, 0);
        if (v < 1 || v > 8)
            return Code_RaiseError("%s", R.reading == StateReading::CompareFunc
                                             ? "Invalid argument cmp_func - should be one of the cmpfunc_* constants"
                                             : "Invalid argument stencil_op - should be one of the stencilop_* "
                                               "constants");
        value = uint32_t(v);
        break;
    }
    }
    GpuSetState(R.state, value);
}

template <const StateRow& R> void F_GetState(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, 0);
    if (argc != 0) return Code_RaiseError("%s", R.getMessage);
    const uint32_t v = GpuGetState(R.state);
    Result_SetNumber(result, R.nonZero ? (v != 0 ? 1 : 0) : double(v));
}

// ---- Sampler states ----

enum class SamplerKind { Filter, Repeat, Integer, Float, Aniso };
struct SamplerRow {
    int32_t state;
    SamplerKind kind;
    double initial; // the getters' result before reading
    const char* setMessage;
    const char* setExtMessage;
    const char* getMessage;
    const char* getExtMessage;
};

constexpr SamplerRow kTexFilter{0,
                                SamplerKind::Filter,
                                0,
                                "gpu_set_texfilter() - should be passed a single parameter",
                                "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
                                "gpu_get_texfilter() - shouldn't take any arguments",
                                "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerRow kTexRepeat{2,
                                SamplerKind::Repeat,
                                0,
                                "gpu_set_texrepeat() - should be passed a single parameter",
                                "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
                                "gpu_get_texrepeat() - shouldn't take any arguments",
                                "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"};
constexpr SamplerRow kTexMipFilter{
    4,
    SamplerKind::Integer,
    -1,
    "gpu_set_texmipfilter() - should be passed a single parameter",
    "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
    "gpu_get_texmipfilter() - shouldn't take any arguments",
    "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerRow kTexMipBias{7,
                                 SamplerKind::Float,
                                 -1,
                                 "gpu_set_texmipbias() - should be passed a single parameter",
                                 "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
                                 "gpu_get_texmipbias() - shouldn't take any parameters",
                                 "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerRow kTexMinMip{5,
                                SamplerKind::Float,
                                -1,
                                "gpu_set_texminmip() - should be passed a single parameter",
                                "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
                                "gpu_get_texminmip() - shouldn't take any parameters",
                                "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"};
constexpr SamplerRow kTexMaxMip{6,
                                SamplerKind::Float,
                                -1,
                                "gpu_set_texmaxmip() - should be passed a single parameter",
                                "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
                                "gpu_get_texmaxmip() - shouldn't take any parameters",
                                "gpu_get_texmaxmip_ext() - should take stage index"};
constexpr SamplerRow kTexMaxAniso{
    8,
    SamplerKind::Aniso,
    -1,
    "gpu_set_texmaxaniso() - should be passed a single parameter",
    "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
    "gpu_get_texmaxaniso() - shouldn't take any parameters",
    "gpu_get_texmaxaniso_ext() - should take stage index"};
constexpr SamplerRow kTexMipEnable{
    9,
    SamplerKind::Integer,
    -1,
    "gpu_set_texmipenable() - should be passed a single parameter",
    "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
    "gpu_get_texmipenable() - shouldn't take any parameters",
    "gpu_get_texmipenable_ext() - should take stage index"};

// Reads the value of a sampler setter; false (with the range line) for an
// anisotropy outside 1-16.
template <const SamplerRow& R> bool SamplerValue(const RValue* args, int32_t index, uint32_t* value)
{
    switch (R.kind) {
    case SamplerKind::Filter:
    case SamplerKind::Repeat: *value = Arg_GetBool(args, index) ? 1 : 0; return true;
    case SamplerKind::Float: *value = GpuFloatBits(Arg_GetFloat(args, index)); return true;
    case SamplerKind::Integer: *value = uint32_t(Arg_GetInt32(args, index)); return true;
    case SamplerKind::Aniso: {
        const int32_t v = Arg_GetInt32(args, index);
        if (v < 1 || v > 16) {
            g_MainConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
            return false;
        }
        *value = uint32_t(v);
        return true;
    }
    }
    return false;
}

template <const SamplerRow& R> void SetSampler(int32_t stage, uint32_t value)
{
    if (R.kind == SamplerKind::Filter) {
        RenderStateManager::SetSamplerState(stage, 0, value);
        RenderStateManager::SetSamplerState(stage, 1, value);
    } else if (R.kind == SamplerKind::Repeat) {
        RenderStateManager::SetSamplerState(stage, 2, value ? 0 : 1);
        RenderStateManager::SetSamplerState(stage, 3, value ? 0 : 1);
    } else {
        RenderStateManager::SetSamplerState(stage, R.state, value);
    }
}

template <const SamplerRow& R> double SamplerResult(int32_t stage)
{
    const uint32_t v = RenderStateManager::GetSamplerState(stage, R.state);
    switch (R.kind) {
    case SamplerKind::Filter: return v == 1 ? 1 : 0;
    case SamplerKind::Repeat: return v == 0 ? 1 : 0;
    case SamplerKind::Float: return GpuBitsFloat(v);
    default: return double(v);
    }
}

template <const SamplerRow& R> void F_SetSampler(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) return Code_RaiseError("%s", R.setMessage);
    uint32_t value = 0;
    if (!SamplerValue<R>(args, 0, &value)) return;
    for (int32_t stage = 0; stage < kSamplerStageCount; ++stage) SetSampler<R>(stage, value);
}

template <const SamplerRow& R> void F_SetSamplerExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 2) return Code_RaiseError("%s", R.setExtMessage);
    uint32_t value = 0;
    if (!SamplerValue<R>(args, 1, &value)) return;
    const int32_t stage = Arg_GetInt32(args, 0);
    if (stage < 0 || stage >= kSamplerStageCount) return;
    SetSampler<R>(stage, value);
}

template <const SamplerRow& R> void F_GetSampler(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, R.initial);
    if (argc != 0) return Code_RaiseError("%s", R.getMessage);
    Result_SetNumber(result, SamplerResult<R>(0));
}

template <const SamplerRow& R> void F_GetSamplerExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, R.initial);
    if (argc != 1) return Code_RaiseError("%s", R.getExtMessage);
    const int32_t stage = Arg_GetInt32(args, 0);
    if (stage < 0 || stage >= kSamplerStageCount) return;
    Result_SetNumber(result, SamplerResult<R>(stage));
}

// ---- Blend modes and equations ----

// Script equation numbers to the manager's operation codes and back.
uint32_t OperationOf(int32_t equation)
{
    switch (equation) {
    case 2: return 4;
    case 3: return 1;
    case 4: return 3;
    case 5: return 2;
    default: return 0;
    }
}

int32_t EquationOf(uint32_t operation)
{
    switch (operation) {
    case 1: return 3;
    case 2: return 5;
    case 3: return 4;
    case 4: return 2;
    default: return 1;
    }
}

void SetBlendFactors(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, uint32_t separate)
{
    GpuSetState(6, src);
    GpuSetState(7, dest);
    GpuSetState(34, srcAlpha);
    GpuSetState(35, destAlpha);
    GpuSetState(33, separate);
}

void F_SetBlendMode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) return Code_RaiseError("gpu_set_blendmode() - should be passed a single parameter");
    uint32_t src = 5, dest = 6, op = 0;
    switch (Arg_GetInt32(args, 0)) {
    case 1: dest = 2; break;
    case 2: dest = 4; break;
    case 3: src = 1, dest = 4; break;
    case 4: src = 2, dest = 2, op = 3; break;
    case 5: dest = 2, op = 2; break;
    default: break;
    }
    GpuSetState(6, src);
    GpuSetState(7, dest);
    GpuSetState(36, op);
    GpuSetState(34, src);
    GpuSetState(35, dest);
    GpuSetState(37, op);
    GpuSetState(33, 0);
}

void F_GetBlendMode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, -1);
    if (argc != 0) return Code_RaiseError("gpu_get_blendmode() - shouldn't take any arguments");
    const uint32_t src = GpuGetState(6), dest = GpuGetState(7);
    if (src != GpuGetState(34) || dest != GpuGetState(35)) return;
    int32_t mode = -1;
    if (src == 1 && dest == 4) mode = 3;
    if (src == 5 && dest == 2) mode = 1;
    if (src == 5 && dest == 4) mode = 2;
    if (src == 5 && dest == 6) mode = 0;
    Result_SetNumber(result, mode);
}

void F_SetBlendModeExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    const RValue* v[2];
    if (!ReadNumbers(argc, args, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                     "gpu_set_blendmode_ext() - invalid array (must be 2 values)", v))
        return;
    const uint32_t src = uint32_t(GpuValueInt(v[0])), dest = uint32_t(GpuValueInt(v[1]));
    SetBlendFactors(src, dest, src, dest, 0);
}

void F_SetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    const RValue* v[4];
    if (!ReadNumbers(argc, args, 4, true, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                     "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", v))
        return;
    SetBlendFactors(uint32_t(GpuValueInt(v[0])), uint32_t(GpuValueInt(v[1])), uint32_t(GpuValueInt(v[2])),
                    uint32_t(GpuValueInt(v[3])), 1);
}

void F_GetBlendModeExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, -1);
    if (argc != 0) return Code_RaiseError("gpu_get_blendmode_ext() - shouldn't take any arguments");
    SetArrayResult(result, {double(GpuGetState(6)), double(GpuGetState(7))});
}

void F_GetBlendModeExtSepAlpha(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, -1);
    if (argc != 0) return Code_RaiseError("gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments");
    SetArrayResult(result,
                   {double(GpuGetState(6)), double(GpuGetState(7)), double(GpuGetState(34)), double(GpuGetState(35))});
}

void F_SetBlendEquation(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) return Code_RaiseError("gpu_set_blendequation() - should be passed a single parameter");
    const uint32_t op = OperationOf(Arg_GetInt32(args, 0));
    GpuSetState(36, op);
    GpuSetState(37, op);
    GpuSetState(33, 0);
}

void F_SetBlendEquationSepAlpha(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 2) return Code_RaiseError("gpu_set_blendequation() - should be passed two parameters");
    GpuSetState(36, OperationOf(Arg_GetInt32(args, 0)));
    GpuSetState(37, OperationOf(Arg_GetInt32(args, 1)));
    GpuSetState(33, 1);
}

void F_GetBlendEquation(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, 0);
    if (argc != 0) return Code_RaiseError("gpu_get_blendequation() - shouldn't take any arguments");
    Result_SetNumber(result, EquationOf(GpuGetState(36)));
}

void F_GetBlendEquationSepAlpha(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, -1);
    if (argc != 0) return Code_RaiseError("gpu_get_blendequation_sepalpha() - shouldn't take any arguments");
    SetArrayResult(result, {double(EquationOf(GpuGetState(36))), double(EquationOf(GpuGetState(37)))});
}

// ---- Fog, colour writes, depth, sprite culling ----

void F_SetFog(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    const RValue* v[4];
    if (!ReadNumbers(argc, args, 4, true,
                     "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                     "gpu_set_fog() - invalid array (must be 4 values)", v))
        return;
    const int32_t enable = GpuValueInt(v[0]);
    GpuSetState(13, uint32_t(enable));
    if (enable == 0) return;
    GpuSetState(15, (uint32_t(GpuValueInt(v[1])) & 0xFFFFFFu) | 0xFF000000u);
    GpuSetState(17, GpuFloatBits(float(RValue_ToReal(v[2]))));
    GpuSetState(18, GpuFloatBits(float(RValue_ToReal(v[3]))));
}

void F_GetFog(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetArrayResult(result, {GpuGetState(13) != 0 ? 1.0 : 0.0, double(GpuGetState(15)),
                            double(GpuBitsFloat(GpuGetState(17))), double(GpuBitsFloat(GpuGetState(18)))});
}

void F_SetColourWriteEnable(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    const RValue* v[4];
    if (!ReadNumbers(argc, args, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
                     "gpu_set_colourwriteenable() - invalid array (must be 4 values)", v))
        return;
    uint32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (GpuValueInt(v[i]) != 0) mask |= 1u << i;
    GpuSetState(24, mask);
}

void F_GetColourWriteEnable(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, -1);
    if (argc != 0) return Code_RaiseError("gpu_get_colorwriteenable_r() - shouldn't take any arguments");
    const uint32_t mask = GpuGetState(24);
    SetArrayResult(result,
                   {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1), double((mask >> 3) & 1)});
}

void F_SetDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1)
        return Code_RaiseError("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
    GR_DrawDepth = float(Arg_GetReal(args, 0));
}

void F_GetDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, 0);
    if (argc != 0) return Code_RaiseError("gpu_get_depth() - shouldn't take any arguments");
    Result_SetNumber(result, GR_DrawDepth);
}

void F_SetSpriteCull(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) return Code_RaiseError("gpu_set_sprite_cull() - should be given a single parameter");
    GR_Projection.spriteCulling = Arg_GetBool(args, 0);
}

void F_GetSpriteCull(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    Result_SetNumber(result, 0);
    if (argc != 0) return Code_RaiseError("gpu_get_sprite_cull() - shouldn't take any arguments");
    Result_SetNumber(result, GR_Projection.spriteCulling ? 1 : 0);
}

// ---- Scissor, state stack, state maps ----

void F_SetScissor(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    VertexBuilder_Flush();
    if (argc >= 1 && args[0].Kind() == VALUE_OBJECT && args[0].obj != nullptr) {
        const RValue* m[4] = {
            DVObjectBase_FindMemberByName(args[0].obj, "x"), DVObjectBase_FindMemberByName(args[0].obj, "y"),
            DVObjectBase_FindMemberByName(args[0].obj, "w"), DVObjectBase_FindMemberByName(args[0].obj, "h")};
        if (m[0] && m[1] && m[2] && m[3])
            GR_SetScissor(RValue_ToInt32(m[0]), RValue_ToInt32(m[1]), RValue_ToInt32(m[2]), RValue_ToInt32(m[3]));
        return;
    }
    if (argc < 4) return;
    GR_SetScissor(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_GetScissor(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    GR_GetScissor(&x, &y, &w, &h);
    RValue_Free(&result);
    DVObjectBase* object = DVObjectBase_AllocStruct(8, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue_InitObject(&result, object);
    Struct_InitGeneric(&result);
    object->AddRealByName("x", x);
    object->AddRealByName("y", y);
    object->AddRealByName("w", w);
    object->AddRealByName("h", h);
}

void F_PushState(RValue&, CInstance*, CInstance*, int32_t, RValue*) { RenderStateManager::PushState(); }
void F_PopState(RValue&, CInstance*, CInstance*, int32_t, RValue*) { RenderStateManager::PopState(true); }

struct StateKey {
    const char* key;
    int32_t state;
    bool isFloat;
};

constexpr StateKey kRenderStateKeys[] = {
    {"blendenable", 12, false},
    {"ztestenable", 1, false},
    {"zfunc", 9, false},
    {"zwriteenable", 4, false},
    {"fogenable", 13, false},
    {"fogcolor", 15, false},
    {"fogstart", 17, true},
    {"fogend", 18, true},
    {"cullmode", 8, false},
    {"srcblend", 6, false},
    {"destblend", 7, false},
    {"srcblendalpha", 34, false},
    {"destblendalpha", 35, false},
    {"sepalphaenable", 33, false},
    {"colorwriteenable", 24, false},
    {"alphatestenable", 5, false},
    {"alphatestref", 10, false},
    {"alphatestfunc", 11, false},
    {"stencilenable", 25, false},
    {"stencilfunc", 29, false},
    {"stencilref", 30, false},
    {"stencilreadmask", 31, false},
    {"stencilwritemask", 32, false},
    {"stencilfail", 26, false},
    {"stencilzfail", 27, false},
    {"stencilpass", 28, false},
};
constexpr StateKey kSamplerStateKeys[] = {
    {"magfilter", 0, false}, {"minfilter", 1, false}, {"mipfilter", 4, false}, {"addressu", 2, false},
    {"addressv", 3, false},  {"mipmip", 5, true},     {"maxmip", 6, true},     {"mipbias", 7, true},
    {"maxaniso", 8, false},  {"mipenable", 9, false},
};

double StateNumber(uint32_t bits, bool isFloat) { return isFloat ? double(GpuBitsFloat(bits)) : double(bits); }

uint32_t StateBits(const RValue* value, bool isFloat)
{
    const double d = RValue_ToReal(value);
    if (isFloat) return GpuFloatBits(float(d));
    if (!std::isfinite(d)) return 0;
    return uint32_t(int64_t(d));
}

void F_GetStateMap(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_DS_MAP, uint32_t(-1));
    DsMutexLock lock;
    const int32_t index = CreateDsMap(0);
    CDS_Map* map = DS_GetMap(index);
    if (map == nullptr) return;
    for (const StateKey& k : kRenderStateKeys)
        map->AddByName(k.key, StateNumber(GpuGetState(k.state), k.isFloat), nullptr);
    char key[32];
    for (const StateKey& k : kSamplerStateKeys)
        for (int32_t stage = 0; stage < kSamplerStageCount; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", k.key, stage);
            map->AddByName(key, StateNumber(RenderStateManager::GetSamplerState(stage, k.state), k.isFloat), nullptr);
        }
    RValue_InitRef(&result, REFTYPE_DS_MAP, uint32_t(index));
}

void ApplyStateEntry(const RValue* key, const RValue* value)
{
    if (key->Kind() != VALUE_STRING) return;
    const char* text = RValue_StringText(key);
    if (text == nullptr) return;
    for (const StateKey& k : kRenderStateKeys)
        if (std::strcmp(text, k.key) == 0) return GpuSetState(k.state, StateBits(value, k.isFloat));
    for (const StateKey& k : kSamplerStateKeys) {
        const size_t n = std::strlen(k.key);
        if (std::strncmp(text, k.key, n) != 0) continue;
        const long stage = std::strtol(text + n, nullptr, 10);
        if (stage >= 0 && stage < kSamplerStageCount)
            RenderStateManager::SetSamplerState(int32_t(stage), k.state, StateBits(value, k.isFloat));
        return;
    }
}

void F_SetStateMap(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) return Code_RaiseError("gpu_set_state() - wrong number of arguments - should take ds_map");
    DsMutexLock lock;
    const CDS_Map* map = DS_GetMap(Arg_GetRefChecked(args, 0, REFTYPE_DS_MAP, nullptr, true, true));
    if (map == nullptr) return Code_RaiseError("gpu_set_state() - ds_map index is invalid");
    map->ForEach([](const RValue* key, const RValue* value) { ApplyStateEntry(key, value); });
}

// ---- Flushes ----

void F_DrawFlush(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    VertexBuilder_Flush();
    Result_SetNumber(result, 0);
}

void F_DrawTextureFlush(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    VertexBuilder_Flush();
    GR_Textures_FlushAll(false);
    if (g_GameHeader.debugOff == 0) Debug_AddEventMessage(4, "Flushed all textures");
    Result_SetNumber(result, 0);
}

// ---- Lights ----

LightTable g_Lights;

constexpr float kByteToUnit = 0.003921569f;

bool LightIndex(int32_t index)
{
    if (index >= 0 && index < 8) return true;
    Code_RaiseError("Light index out of range - must be between 0 and 7 (inclusive)");
    return false;
}

void SetLightColour(int32_t index, uint32_t colour)
{
    g_Lights.colour[index][0] = float(colour & 0xFF) * kByteToUnit;
    g_Lights.colour[index][1] = float((colour >> 8) & 0xFF) * kByteToUnit;
    g_Lights.colour[index][2] = float((colour >> 16) & 0xFF) * kByteToUnit;
    g_Lights.colour[index][3] = 1.0f;
}

void F_LightDefineAmbient(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_Lights.ambient = uint32_t(Arg_GetInt32(args, 0));
    StateManager_SetAmbient(g_Lights.ambient);
}

void F_LightDefineDirection(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    if (!LightIndex(index)) return;
    const float dx = Arg_GetFloat(args, 1), dy = Arg_GetFloat(args, 2), dz = Arg_GetFloat(args, 3);
    const float inverse = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    const float nx = dx * inverse, ny = dy * inverse, nz = dz * inverse;
    const uint32_t colour = uint32_t(Arg_GetInt32(args, 4)) | 0xFF000000u;
    g_Lights.type[index] = 0;
    const float direction[4] = {-nx, -ny, -nz, 1.0f};
    std::memcpy(g_Lights.direction[index], direction, sizeof direction);
    std::memset(g_Lights.positionRange[index], 0, sizeof g_Lights.positionRange[index]);
    SetLightColour(index, colour);
    StateManager_SetDirectionalLight(index, nx, ny, nz, colour);
}

void F_LightDefinePoint(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    if (!LightIndex(index)) return;
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
    const float range = Arg_GetFloat(args, 4);
    const uint32_t colour = uint32_t(Arg_GetInt32(args, 5)) | 0xFF000000u;
    g_Lights.type[index] = 1;
    std::memset(g_Lights.direction[index], 0, sizeof g_Lights.direction[index]);
    const float place[4] = {x, y, z, range};
    std::memcpy(g_Lights.positionRange[index], place, sizeof place);
    SetLightColour(index, colour);
    StateManager_SetPointLight(index, x, y, z, range, colour);
}

void F_LightEnable(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    if (!LightIndex(index)) return;
    const bool on = Arg_GetBool(args, 1);
    g_Lights.enabled[index] = on ? 1.0f : 0.0f;
    StateManager_EnableLight(index, on);
}

void F_SetLighting(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_Lights.lighting = Arg_GetBool(args, 0);
    RenderStateManager::SetLighting(g_Lights.lighting);
}

void F_LightGetAmbient(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, g_Lights.ambient);
}

void F_LightGet(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args);

void F_GetLighting(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Result_SetNumber(result, g_Lights.lighting ? 1 : 0);
}

uint32_t LightChannelByte(float unit) { return unit <= 0 ? 0 : uint32_t(std::min(unit * 255.0f, 255.0f)); }

void F_LightGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 1) return Code_RaiseError("draw_light_get() - wrong number of arguments - should take light index");
    const int32_t i = Arg_GetInt32(args, 0);
    if (i < 0 || i >= 8) return Code_RaiseError("draw_light_get() - light index out of range");
    const float* c = g_Lights.colour[i];
    const double word = double(LightChannelByte(c[0]) | LightChannelByte(c[1]) << 8 | LightChannelByte(c[2]) << 16 |
                               LightChannelByte(c[3]) << 24);
    const bool point = g_Lights.type[i] == 1;
    const float* p = g_Lights.positionRange[i];
    const float* d = g_Lights.direction[i];
    if (point)
        SetArrayResult(result, {g_Lights.enabled[i] != 0 ? 1.0 : 0.0, 1.0, p[0], p[1], p[2], p[3], word});
    else
        SetArrayResult(result, {g_Lights.enabled[i] != 0 ? 1.0 : 0.0, 0.0, -d[0], -d[1], -d[2], 1.0, word});
}

} // namespace

void GpuLights_Reset() { g_Lights = LightTable{}; }
const LightTable& GpuLights_Get() { return g_Lights; }

void Gpu_AddFunctions()
{
    Matrix_AddBuildFunctions();
    Function_Add("draw_texture_flush", F_DrawTextureFlush, 0, false);
    Function_Add("draw_flush", F_DrawFlush, 0, false);
    Draw_SetColour(0xFFFFFF);
    Draw_SetAlpha(1.0f);
    Matrix_AddStackFunctions();
    Function_Add("gpu_set_sprite_cull", F_SetSpriteCull, 1, false);
    Function_Add("gpu_set_stencil_enable", F_SetState<kStencilEnable>, 1, false);
    Function_Add("gpu_set_stencil_func", F_SetState<kStencilFunc>, 1, false);
    Function_Add("gpu_set_stencil_ref", F_SetState<kStencilRef>, 1, false);
    Function_Add("gpu_set_stencil_read_mask", F_SetState<kStencilReadMask>, 1, false);
    Function_Add("gpu_set_stencil_write_mask", F_SetState<kStencilWriteMask>, 1, false);
    Function_Add("gpu_set_stencil_fail", F_SetState<kStencilFail>, 1, false);
    Function_Add("gpu_set_stencil_depth_fail", F_SetState<kStencilDepthFail>, 1, false);
    Function_Add("gpu_set_stencil_pass", F_SetState<kStencilPass>, 1, false);
    Function_Add("gpu_set_blendenable", F_SetState<kBlendEnable>, 1, false);
    Function_Add("gpu_set_depth", F_SetDepth, 1, false);
    Function_Add("gpu_set_ztestenable", F_SetState<kZTestEnable>, 1, false);
    Function_Add("gpu_set_zfunc", F_SetState<kZFunc>, 1, false);
    Function_Add("gpu_set_zwriteenable", F_SetState<kZWriteEnable>, 1, false);
    Function_Add("gpu_set_fog", F_SetFog, -1, false);
    Function_Add("gpu_set_cullmode", F_SetState<kCullMode>, 1, false);
    Function_Add("gpu_set_blendmode", F_SetBlendMode, 1, false);
    Function_Add("gpu_set_blendmode_ext", F_SetBlendModeExt, -1, false);
    Function_Add("gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha, -1, false);
    Function_Add("gpu_set_blendequation", F_SetBlendEquation, 1, false);
    Function_Add("gpu_set_blendequation_sepalpha", F_SetBlendEquationSepAlpha, 2, false);
    Function_Add("gpu_set_colorwriteenable", F_SetColourWriteEnable, -1, false);
    Function_Add("gpu_set_colourwriteenable", F_SetColourWriteEnable, -1, false);
    Function_Add("gpu_set_alphatestenable", F_SetState<kAlphaTestEnable>, 1, false);
    Function_Add("gpu_set_alphatestref", F_SetState<kAlphaTestRef>, 1, false);
    Function_Add("gpu_set_texfilter", F_SetSampler<kTexFilter>, 1, false);
    Function_Add("gpu_set_texfilter_ext", F_SetSamplerExt<kTexFilter>, 2, false);
    Function_Add("gpu_set_texrepeat", F_SetSampler<kTexRepeat>, 1, false);
    Function_Add("gpu_set_texrepeat_ext", F_SetSamplerExt<kTexRepeat>, 2, false);
    Function_Add("gpu_set_tex_filter", F_SetSampler<kTexFilter>, 1, false);
    Function_Add("gpu_set_tex_filter_ext", F_SetSamplerExt<kTexFilter>, 2, false);
    Function_Add("gpu_set_tex_repeat", F_SetSampler<kTexRepeat>, 1, false);
    Function_Add("gpu_set_tex_repeat_ext", F_SetSamplerExt<kTexRepeat>, 2, false);
    Function_Add("gpu_set_tex_mip_filter", F_SetSampler<kTexMipFilter>, 1, false);
    Function_Add("gpu_set_tex_mip_filter_ext", F_SetSamplerExt<kTexMipFilter>, 2, false);
    Function_Add("gpu_set_tex_mip_bias", F_SetSampler<kTexMipBias>, 1, false);
    Function_Add("gpu_set_tex_mip_bias_ext", F_SetSamplerExt<kTexMipBias>, 2, false);
    Function_Add("gpu_set_tex_min_mip", F_SetSampler<kTexMinMip>, 1, false);
    Function_Add("gpu_set_tex_min_mip_ext", F_SetSamplerExt<kTexMinMip>, 2, false);
    Function_Add("gpu_set_tex_max_mip", F_SetSampler<kTexMaxMip>, 1, false);
    Function_Add("gpu_set_tex_max_mip_ext", F_SetSamplerExt<kTexMaxMip>, 2, false);
    Function_Add("gpu_set_tex_max_aniso", F_SetSampler<kTexMaxAniso>, 1, false);
    Function_Add("gpu_set_tex_max_aniso_ext", F_SetSamplerExt<kTexMaxAniso>, 2, false);
    Function_Add("gpu_set_tex_mip_enable", F_SetSampler<kTexMipEnable>, 1, false);
    Function_Add("gpu_set_tex_mip_enable_ext", F_SetSamplerExt<kTexMipEnable>, 2, false);
    Function_Add("gpu_get_sprite_cull", F_GetSpriteCull, 0, false);
    Function_Add("gpu_get_stencil_enable", F_GetState<kStencilEnable>, 0, false);
    Function_Add("gpu_get_stencil_func", F_GetState<kStencilFunc>, 0, false);
    Function_Add("gpu_get_stencil_ref", F_GetState<kStencilRef>, 0, false);
    Function_Add("gpu_get_stencil_read_mask", F_GetState<kStencilReadMask>, 0, false);
    Function_Add("gpu_get_stencil_write_mask", F_GetState<kStencilWriteMask>, 0, false);
    Function_Add("gpu_get_stencil_fail", F_GetState<kStencilFail>, 0, false);
    Function_Add("gpu_get_stencil_depth_fail", F_GetState<kStencilDepthFail>, 0, false);
    Function_Add("gpu_get_stencil_pass", F_GetState<kStencilPass>, 0, false);
    Function_Add("gpu_get_blendenable", F_GetState<kBlendEnable>, 0, false);
    Function_Add("gpu_get_depth", F_GetDepth, 0, false);
    Function_Add("gpu_get_ztestenable", F_GetState<kZTestEnable>, 0, false);
    Function_Add("gpu_get_zfunc", F_GetState<kZFunc>, 0, false);
    Function_Add("gpu_get_zwriteenable", F_GetState<kZWriteEnable>, 0, false);
    Function_Add("gpu_get_fog", F_GetFog, 0, false);
    Function_Add("gpu_get_cullmode", F_GetState<kCullMode>, 0, false);
    Function_Add("gpu_get_blendmode", F_GetBlendMode, 0, false);
    Function_Add("gpu_get_blendmode_ext", F_GetBlendModeExt, 0, false);
    Function_Add("gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExtSepAlpha, 0, false);
    Function_Add("gpu_get_blendmode_src", F_GetState<kBlendSrc>, 0, false);
    Function_Add("gpu_get_blendmode_dest", F_GetState<kBlendDest>, 0, false);
    Function_Add("gpu_get_blendmode_srcalpha", F_GetState<kBlendSrcAlpha>, 0, false);
    Function_Add("gpu_get_blendmode_destalpha", F_GetState<kBlendDestAlpha>, 0, false);
    Function_Add("gpu_get_blendequation", F_GetBlendEquation, 0, false);
    Function_Add("gpu_get_blendequation_sepalpha", F_GetBlendEquationSepAlpha, 0, false);
    Function_Add("gpu_get_colorwriteenable", F_GetColourWriteEnable, 0, false);
    Function_Add("gpu_get_colourwriteenable", F_GetColourWriteEnable, 0, false);
    Function_Add("gpu_get_alphatestenable", F_GetState<kAlphaTestEnable>, 0, false);
    Function_Add("gpu_get_alphatestref", F_GetState<kAlphaTestRef>, 0, false);
    Function_Add("gpu_get_texfilter", F_GetSampler<kTexFilter>, 0, false);
    Function_Add("gpu_get_texfilter_ext", F_GetSamplerExt<kTexFilter>, 1, false);
    Function_Add("gpu_get_texrepeat", F_GetSampler<kTexRepeat>, 0, false);
    Function_Add("gpu_get_texrepeat_ext", F_GetSamplerExt<kTexRepeat>, 1, false);
    Function_Add("gpu_get_tex_filter", F_GetSampler<kTexFilter>, 0, false);
    Function_Add("gpu_get_tex_filter_ext", F_GetSamplerExt<kTexFilter>, 1, false);
    Function_Add("gpu_get_tex_repeat", F_GetSampler<kTexRepeat>, 0, false);
    Function_Add("gpu_get_tex_repeat_ext", F_GetSamplerExt<kTexRepeat>, 1, false);
    Function_Add("gpu_get_tex_mip_filter", F_GetSampler<kTexMipFilter>, 0, false);
    Function_Add("gpu_get_tex_mip_filter_ext", F_GetSamplerExt<kTexMipFilter>, 1, false);
    Function_Add("gpu_get_tex_mip_bias", F_GetSampler<kTexMipBias>, 0, false);
    Function_Add("gpu_get_tex_mip_bias_ext", F_GetSamplerExt<kTexMipBias>, 1, false);
    Function_Add("gpu_get_tex_min_mip", F_GetSampler<kTexMinMip>, 0, false);
    Function_Add("gpu_get_tex_min_mip_ext", F_GetSamplerExt<kTexMinMip>, 1, false);
    Function_Add("gpu_get_tex_max_mip", F_GetSampler<kTexMaxMip>, 0, false);
    Function_Add("gpu_get_tex_max_mip_ext", F_GetSamplerExt<kTexMaxMip>, 1, false);
    Function_Add("gpu_get_tex_max_aniso", F_GetSampler<kTexMaxAniso>, 0, false);
    Function_Add("gpu_get_tex_max_aniso_ext", F_GetSamplerExt<kTexMaxAniso>, 1, false);
    Function_Add("gpu_get_tex_mip_enable", F_GetSampler<kTexMipEnable>, 0, false);
    Function_Add("gpu_get_tex_mip_enable_ext", F_GetSamplerExt<kTexMipEnable>, 1, false);
    Function_Add("gpu_push_state", F_PushState, 0, false);
    Function_Add("gpu_pop_state", F_PopState, 0, false);
    Function_Add("gpu_get_state", F_GetStateMap, 0, false);
    Function_Add("gpu_set_state", F_SetStateMap, 1, false);
    Function_Add("gpu_set_scissor", F_SetScissor, -1, false);
    Function_Add("gpu_get_scissor", F_GetScissor, 0, false);
    Function_Add("draw_light_define_ambient", F_LightDefineAmbient, 1, false);
    Function_Add("draw_light_define_direction", F_LightDefineDirection, 5, false);
    Function_Add("draw_light_define_point", F_LightDefinePoint, 6, false);
    Function_Add("draw_light_enable", F_LightEnable, 2, false);
    Function_Add("draw_set_lighting", F_SetLighting, 1, false);
    Function_Add("draw_light_get_ambient", F_LightGetAmbient, 0, false);
    Function_Add("draw_light_get", F_LightGet, 1, false);
    Function_Add("draw_get_lighting", F_GetLighting, 0, false);
    MatrixStack_Reset();
}
