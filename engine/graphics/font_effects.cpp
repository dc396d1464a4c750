// Distance-field fonts drawn through the game's SDF shaders: the effect
// settings of a font, the three shaders with their uniforms, and entering and
// leaving a shader around each pass over the lines of a text.
#include <algorithm>
#include <cstring>

#include "graphics/fonts.h"
#include "graphics/texture_table.h"
#include "render/render_states.h"
#include "render/shaders.h"
#include "script/chunk_reader.h"
#include "script/conversions.h"
#include "script/object.h"
#include "script/value.h"

namespace {

enum SdfShaderKind { kSdfPlain, kSdfEffect, kSdfBlur, kSdfShaderKinds };

enum SdfUniform {
    kDistUV,
    kDrawGlow,
    kGlowMinMax,
    kGlowCol,
    kDrawOutline,
    kOutlineThresh,
    kOutlineCol,
    kCoreThresh,
    kCoreCol,
    kBlurMinMax,
    kBlurCol,
    kSdfUniforms
};

const char* const kSdfShaderNames[kSdfShaderKinds] = {"__dv_sdf_shader", "__dv_sdf_effect_shader",
                                                      "__dv_sdf_blur_shader"};
const char* const kSdfUniformNames[kSdfUniforms] = {"kv_SDF_Dist_UV",     "kv_SDF_DrawGlow",    "kv_SDF_Glow_MinMax",
                                                    "kv_SDF_Glow_Col",    "kv_SDF_DrawOutline", "kv_SDF_Outline_Thresh",
                                                    "kv_SDF_Outline_Col", "kv_SDF_Core_Thresh", "kv_SDF_Core_Col",
                                                    "kv_SDF_Blur_MinMax", "kv_SDF_Blur_Col"};

struct SdfState {
    int32_t shader[kSdfShaderKinds] = {-1, -1, -1};
    // Per shader, the handle of each uniform (-1: the shader has none).
    int32_t uniform[kSdfShaderKinds][kSdfUniforms];
    int32_t activeMode = -1;
    int32_t samplerStage = 0;
    uint32_t savedFilter[2] = {};
};

SdfState& Sdf()
{
    static SdfState state;
    return state;
}

const bool g_sdfShaderStep = (GameData_RegisterLoadStep(LoadStep::FontShaders, Font_InitSDFShaders), true);

// 1 - (d k + 0.5), kept inside (0, 1).
float SdfThreshold(float distance, float k) { return std::clamp(1.0f - (distance * k + 0.5f), 0.001f, 0.9999f); }

void SdfSet(int32_t mode, SdfUniform u, std::initializer_list<float> values)
{
    const int32_t handle = Sdf().uniform[mode][u];
    if (handle >= 0) Shader_SetUniformFVec(handle, int32_t(values.size()), values.begin());
}

void SdfSetColour(int32_t mode, SdfUniform u, uint32_t colour, float alpha)
{
    SdfSet(mode, u,
           {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
            alpha});
}

const RValue* EffectKey(DVObjectBase* params, const char* key, const char* alias = nullptr)
{
    const RValue* v = DVObjectBase_FindMemberByName(params, key);
    if (v == nullptr && alias != nullptr) v = DVObjectBase_FindMemberByName(params, alias);
    return v;
}

void ReadClamped(DVObjectBase* params, const char* key, float* field, float lo, float hi)
{
    if (const RValue* v = EffectKey(params, key)) *field = std::clamp(float(RValue_ToReal(v)), lo, hi);
}

void ReadColour(DVObjectBase* params, const char* key, const char* alias, uint32_t* field)
{
    if (const RValue* v = EffectKey(params, key, alias)) *field = uint32_t(RValue_ToInt64(v));
}

void ReadFlag(DVObjectBase* params, const char* key, bool* field)
{
    if (const RValue* v = EffectKey(params, key)) *field = RValue_ToBool(v);
}

} // namespace

void CFontKV::SetEffectParams(const RValue* params)
{
    if (params == nullptr || params->Kind() != VALUE_OBJECT || params->obj == nullptr) return;
    DVObjectBase* p = params->obj;
    FontEffects& e = effects;
    constexpr float kNoLimit = 3.0e38f;
    ReadClamped(p, "thickness", &e.thickness, -32, 32);
    ReadColour(p, "coreColour", "coreColor", &e.coreColour);
    ReadClamped(p, "coreAlpha", &e.coreAlpha, 0, 1);
    ReadFlag(p, "glowEnable", &e.glowEnable);
    ReadClamped(p, "glowStart", &e.glowStart, 0, 64);
    ReadClamped(p, "glowEnd", &e.glowEnd, 0, 64);
    ReadColour(p, "glowColour", "glowColor", &e.glowColour);
    ReadClamped(p, "glowAlpha", &e.glowAlpha, 0, 1);
    ReadFlag(p, "outlineEnable", &e.outlineEnable);
    ReadClamped(p, "outlineDistance", &e.outlineDistance, 0, 64);
    ReadColour(p, "outlineColour", "outlineColor", &e.outlineColour);
    ReadClamped(p, "outlineAlpha", &e.outlineAlpha, 0, 1);
    ReadFlag(p, "dropShadowEnable", &e.dropShadowEnable);
    ReadClamped(p, "dropShadowSoftness", &e.dropShadowSoftness, 0, 64);
    ReadClamped(p, "dropShadowOffsetX", &e.dropShadowOffsetX, -kNoLimit, kNoLimit);
    ReadClamped(p, "dropShadowOffsetY", &e.dropShadowOffsetY, -kNoLimit, kNoLimit);
    ReadColour(p, "dropShadowColour", "dropShadowColor", &e.dropShadowColour);
    ReadClamped(p, "dropShadowAlpha", &e.dropShadowAlpha, 0, 1);
}

void CFontKV::GetEffectParams(RValue* out) const
{
    DVObjectBase* object = DVObjectBase_AllocStruct(18, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    RValue_InitObject(out, object);
    Struct_InitGeneric(out);
    const FontEffects& e = effects;
    object->AddRealByName("thickness", e.thickness);
    object->AddRealByName("coreColour", e.coreColour);
    object->AddRealByName("coreAlpha", e.coreAlpha);
    object->AddBoolByName("glowEnable", e.glowEnable);
    object->AddRealByName("glowStart", e.glowStart);
    object->AddRealByName("glowEnd", e.glowEnd);
    object->AddRealByName("glowColour", e.glowColour);
    object->AddRealByName("glowAlpha", e.glowAlpha);
    object->AddBoolByName("outlineEnable", e.outlineEnable);
    object->AddRealByName("outlineDistance", e.outlineDistance);
    object->AddRealByName("outlineColour", e.outlineColour);
    object->AddRealByName("outlineAlpha", e.outlineAlpha);
    object->AddBoolByName("dropShadowEnable", e.dropShadowEnable);
    object->AddRealByName("dropShadowSoftness", e.dropShadowSoftness);
    object->AddRealByName("dropShadowOffsetX", e.dropShadowOffsetX);
    object->AddRealByName("dropShadowOffsetY", e.dropShadowOffsetY);
    object->AddRealByName("dropShadowColour", e.dropShadowColour);
    object->AddRealByName("dropShadowAlpha", e.dropShadowAlpha);
}

void Font_InitSDFShaders()
{
    SdfState& s = Sdf();
    s.activeMode = -1;
    for (int32_t k = 0; k < kSdfShaderKinds; ++k) {
        s.shader[k] = Shader_FindByName(kSdfShaderNames[k]);
        const ShaderRecord* record = Shader_Get(s.shader[k]);
        for (int32_t u = 0; u < kSdfUniforms; ++u)
            s.uniform[k][u] = record != nullptr ? Shader_GetUniform(record, kSdfUniformNames[u]) : -1;
    }
}

void Font_ForgetSDFShaders()
{
    SdfState& s = Sdf();
    std::fill(std::begin(s.shader), std::end(s.shader), -1);
    s.activeMode = -1;
}

int32_t Font_ActiveSDFMode() { return Sdf().activeMode; }

bool Font_UsesShadowPass(const CFontKV* font, const FontEffects* effects)
{
    if (font == nullptr || Shader_GetCurrent() != -1 || !font->IsSDF()) return false;
    const FontEffects& e = effects != nullptr ? *effects : font->effects;
    return e.enabled && e.dropShadowEnable;
}

void Font_BeginSDFShader(CFontKV* font, bool shadowPass, const FontEffects* effects)
{
    if (font == nullptr) return;
    const TextureTableEntry* page = GR_Texture_GetEntry(font->DrawTexture());
    if (page == nullptr || page->width == 0 || page->height == 0) return;
    if (font->IsFreeType() && font->sdfSpread != Font_FreeTypeSpread())
        Font_SetFreeTypeSpread(font->sdfSpread, font->name.empty() ? nullptr : font->name.c_str());
    const FontEffects& e = effects != nullptr ? *effects : font->effects;
    // The game's own shader draws the text without SDF uniforms.
    if (Shader_GetCurrent() != -1) return;
    SdfState& s = Sdf();
    const int32_t mode = !e.enabled ? kSdfPlain : shadowPass && e.dropShadowEnable ? kSdfBlur : kSdfEffect;
    ShaderRecord* shader = Shader_Get(s.shader[mode]);
    if (shader == nullptr || s.activeMode != -1) return;
    Shader_SetPending(shader);
    Shader_ApplyCurrent();

    const float spread = float(std::max(font->sdfSpread, 1));
    const float k = 1.0f / (2.0f * spread);
    if (mode != kSdfBlur)
        SdfSet(mode, kDistUV, {float(page->width) * 0.4f / spread, float(page->height) * 0.4f / spread});
    if (mode == kSdfEffect) {
        SdfSet(mode, kDrawGlow, {e.glowEnable ? 1.0f : 0.0f});
        SdfSet(mode, kGlowMinMax,
               {SdfThreshold(e.thickness + e.glowEnd, k), SdfThreshold(e.thickness + e.glowStart, k)});
        SdfSetColour(mode, kGlowCol, e.glowColour, e.glowAlpha);
        SdfSet(mode, kDrawOutline, {e.outlineEnable ? 1.0f : 0.0f});
        SdfSet(mode, kOutlineThresh, {SdfThreshold(e.thickness + e.outlineDistance, k)});
        SdfSetColour(mode, kOutlineCol, e.outlineColour, e.outlineAlpha);
        SdfSet(mode, kCoreThresh, {SdfThreshold(e.thickness, k)});
        SdfSetColour(mode, kCoreCol, e.coreColour, e.coreAlpha);
    } else if (mode == kSdfBlur) {
        const float half = e.dropShadowSoftness * 0.5f;
        SdfSet(mode, kBlurMinMax, {SdfThreshold(e.thickness + half, k), 1.0f - ((e.thickness - half) * k + 0.5f)});
        SdfSetColour(mode, kBlurCol, e.dropShadowColour, e.dropShadowAlpha);
    }

    // Distance fields are sampled with linear filtering whatever the game chose.
    s.samplerStage = std::max(Shader_BaseTextureStage(), 0);
    for (int32_t state = 0; state < 2; ++state) {
        s.savedFilter[state] = RenderStateManager::GetSamplerState(s.samplerStage, state);
        RenderStateManager::SetSamplerState(s.samplerStage, state, 1);
    }
    s.activeMode = mode;
}

void Font_EndSDFShader()
{
    SdfState& s = Sdf();
    if (s.activeMode == -1) return;
    for (int32_t state = 0; state < 2; ++state)
        RenderStateManager::SetSamplerState(s.samplerStage, state, s.savedFilter[state]);
    Shader_SetPending(nullptr);
    Shader_ApplyCurrent();
    s.activeMode = -1;
}
