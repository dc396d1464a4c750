// The shader builtins: selecting a shader, looking up and setting its uniforms, texture stages.
#include <vector>

#include "data/buffer_table.h"
#include "render/display_builtins.h"
#include "render/matrices.h"
#include "render/shaders.h"
#include "render/texture_stages.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffers.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

#define SB(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

// A shader reference argument read against the table (its range error raised).
ShaderRecord* SbShaderArg(RValue* args, int index)
{
    const int32_t id = Arg_GetRefIndex(args, index, REFTYPE_SHADER, Shader_Count());
    return Shader_Get(id);
}

// Setters address the shader the script set: flush, then apply a pending change.
void SbBeforeSet()
{
    VertexBuilder_Flush();
    if (Shader_ChangePending()) Shader_ApplyCurrent();
}

SB(F_ShaderSet)
{
    (void)result;
    (void)argc;
    Shader_SetDirect(Bits_Low32(uint64_t(Arg_GetRefOfType(args, 0, REFTYPE_SHADER, true))));
}

SB(F_ShaderGetName)
{
    (void)argc;
    const ShaderRecord* r = SbShaderArg(args, 0);
    if (r != nullptr) RValue_SetStringCopy(&result, r->name != nullptr ? r->name : "");
}

SB(F_ShaderReset)
{
    (void)result, (void)argc, (void)args;
    Shader_ResetDirect();
}

SB(F_ShaderCurrent)
{
    (void)argc, (void)args;
    const int32_t id = Shader_GetCurrent();
    if (id < 0)
        Result_SetNumber(result, -1);
    else
        RValue_InitRef(&result, REFTYPE_SHADER, uint32_t(id));
}

SB(F_ShaderGetUniform)
{
    (void)argc;
    Result_SetNumber(result, -1);
    const ShaderRecord* r = SbShaderArg(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (r != nullptr) Result_SetNumber(result, Shader_GetUniform(r, name));
}

SB(F_ShaderGetSamplerIndex)
{
    (void)argc;
    Result_SetNumber(result, -1);
    const ShaderRecord* r = SbShaderArg(args, 0);
    const char* name = Arg_GetString(args, 1);
    if (r != nullptr) Result_SetNumber(result, Shader_GetSamplerIndex(r, name));
}

template <bool Integer> void SbSetVec(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (Integer)
        Shader_SetUniformI(argc, args);
    else
        Shader_SetUniformF(argc, args);
}

// The array argument, or null after the error.
RValueArray* SbArrayArg(RValue* args, int index, int32_t minimum)
{
    if (!RValue_HoldsArray(&args[index])) {
        Code_RaiseError("Illegal argument type");
        return nullptr;
    }
    RValueArray* a = args[index].arr;
    if (a->Length() < minimum) {
        Code_RaiseError("Illegal array count");
        return nullptr;
    }
    return a;
}

template <bool Integer> void SbSetArray(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValueArray* a = SbArrayArg(args, 1, 1);
    if (a == nullptr) return;
    SbBeforeSet();
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t n = a->Length();
    if (Integer) {
        std::vector<int32_t> v(size_t(n) + 4, 0);
        for (int32_t k = 0; k < n; ++k) v[size_t(k)] = int32_t(RValue_ToReal(a->ElementAt(k)));
        Shader_SetUniformIArray(handle, n, v.data());
    } else {
        std::vector<float> v(size_t(n) + 4, 0.0f);
        for (int32_t k = 0; k < n; ++k) v[size_t(k)] = float(RValue_ToReal(a->ElementAt(k)));
        Shader_SetUniformFArray(handle, n, v.data());
    }
}

SB(F_ShaderSetUniformFBuffer)
{
    (void)result, (void)argc;
    const int32_t slot = Arg_GetRefIndex(args, 1, REFTYPE_BUFFER, Buffer_Capacity());
    IBuffer* buffer = Buffer_Get(slot);
    if (buffer == nullptr) return Code_RaiseError("Illegal Buffer Index %d", slot);
    const int32_t offset = Arg_GetInt32(args, 2);
    if (offset < 0) return Code_RaiseError("Illegal Buffer Offset %d", offset);
    const int32_t count = Arg_GetInt32(args, 3);
    if (count <= 0 || int64_t(offset) + 4 * int64_t(count) > int64_t(buffer->size))
        return Code_RaiseError("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
    SbBeforeSet();
    const int32_t handle = Arg_GetInt32(args, 0);
    std::vector<float> v(size_t(count) + 4, 0.0f);
    RValue element;
    RValue_InitReal(&element, 0);
    for (int32_t k = 0; k < count; ++k) {
        buffer->Peek(offset + 4 * k, BUFFER_F32, &element);
        v[size_t(k)] = float(RValue_ToReal(&element));
    }
    RValue_Free(&element);
    Shader_SetUniformFArray(handle, count, v.data());
}

SB(F_TextureSetStage)
{
    (void)result, (void)argc;
    if (args[1].Kind() == VALUE_REF)
        return Code_RaiseError("texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
    const int32_t stage = Arg_GetInt32(args, 0);
    GRTexture* texture = nullptr;
    float w = 1, h = 1;
    bool pageAbsent = false;
    Texture_FromScriptValue(Arg_GetNumberOrPtr(args, 1), &texture, &w, &h, &pageAbsent);
    if (pageAbsent) return; // a sprite frame whose page is not there: the stage stays
    VertexBuilder_Flush();
    GR_SetTexture(stage, texture);
}

template <bool Width> void SbTexel(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRTexture* texture = nullptr;
    float w = 1, h = 1;
    bool pageAbsent = false;
    Texture_FromScriptValue(Arg_GetNumberOrPtr(args, 0), &texture, &w, &h, &pageAbsent);
    Result_SetNumber(result, Width ? w : h);
}

SB(F_ShaderSetUniformMatrix)
{
    (void)result, (void)argc;
    SbBeforeSet();
    const int32_t handle = Arg_GetInt32(args, 0);
    Shader_SetUniformMatrixArray(handle, 1, GR_Matrix_Get(MatrixKind::World).m);
}

SB(F_ShaderSetUniformMatrixArray)
{
    (void)result, (void)argc;
    RValueArray* a = SbArrayArg(args, 1, 16);
    if (a == nullptr) return;
    SbBeforeSet();
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t n = a->Length() / 16 * 16;
    std::vector<float> v(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) v[size_t(k)] = float(RValue_ToReal(a->ElementAt(k)));
    Shader_SetUniformMatrixArray(handle, n / 16, v.data());
}

SB(F_ShaderIsCompiled)
{
    (void)argc;
    Result_SetNumber(result, 0);
    const ShaderRecord* r = SbShaderArg(args, 0);
    if (r != nullptr) Result_SetNumber(result, r->hasError ? 0 : 1);
}

SB(F_ShadersAreSupported)
{
    (void)argc, (void)args;
    Result_SetNumber(result, 1);
}

#undef SB

// The handle, then up to four components; argc - 1 are written (none past the fourth).
template <bool Integer> void SbSetComponents(int32_t argc, const RValue* args)
{
    SbBeforeSet();
    const int32_t handle = Arg_GetInt32(args, 0);
    float f[4] = {};
    int32_t i[4] = {};
    const int32_t count = argc < 1 ? 0 : argc - 1;
    for (int32_t a = 1; a < argc && a <= 4; ++a) {
        if (Integer)
            i[a - 1] = Arg_GetInt32(args, a);
        else
            f[a - 1] = float(RValue_ToReal(&args[a]));
    }
    if (Integer)
        Shader_SetUniformIVec(handle, count, i);
    else
        Shader_SetUniformFVec(handle, count, f);
}

} // namespace

void Shader_SetUniformF(int32_t argc, const RValue* args) { SbSetComponents<false>(argc, args); }
void Shader_SetUniformI(int32_t argc, const RValue* args) { SbSetComponents<true>(argc, args); }

void Shader_RegisterBuiltins()
{
    Function_Add("shader_set", F_ShaderSet, 1, false);
    Function_Add("shader_get_name", F_ShaderGetName, 1, false);
    Function_Add("shader_reset", F_ShaderReset, 1, false);
    Function_Add("shader_current", F_ShaderCurrent, 0, false);
    Function_Add("shader_get_uniform", F_ShaderGetUniform, 2, false);
    Function_Add("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2, false);
    Function_Add("shader_set_uniform_i", SbSetVec<true>, -1, false);
    Function_Add("shader_set_uniform_i_array", SbSetArray<true>, 2, false);
    Function_Add("shader_set_uniform_f", SbSetVec<false>, -1, false);
    Function_Add("shader_set_uniform_f_array", SbSetArray<false>, 2, false);
    Function_Add("shader_set_uniform_f_buffer", F_ShaderSetUniformFBuffer, 4, false);
    Function_Add("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1, false);
    Function_Add("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2, false);
    Function_Add("shader_is_compiled", F_ShaderIsCompiled, 1, false);
    Function_Add("shaders_are_supported", F_ShadersAreSupported, 0, false);
    Function_Add("texture_set_stage", F_TextureSetStage, 2, false);
    Function_Add("texture_get_texel_width", SbTexel<true>, 1, false);
    Function_Add("texture_get_texel_height", SbTexel<false>, 1, false);
}
