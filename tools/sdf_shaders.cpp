#include "sdf_shaders.h"

namespace {

// Every SDF shader passes the text's vertices through alike.
GenShader SdfBase(const char* name)
{
    GenShader s;
    s.name = name;
    s.inputs = {{"in_Position", "vec3", "POSITION", 0},
                {"in_Colour", "vec4", "COLOR", 0},
                {"in_TextureCoord", "vec2", "TEXCOORD", 0}};
    s.vertex.uniforms = {{"kv_Matrices", "mat4", 5}};
    s.vertex.body = "out vec4 v_colour;\nout vec2 v_uv;\n"
                    "void main() {\n"
                    "    gl_Position = vec4(in_Position, 1.0) * kv_Matrices[4];\n"
                    "    v_colour = in_Colour;\n"
                    "    v_uv = in_TextureCoord;\n"
                    "}\n";
    s.pixel.samplers = {"kv_BaseTexture"};
    return s;
}

// The glyph's distance (0.5 on the edge, more inside) and half the width of
// one screen pixel in the same units, from the texture's distance per UV.
const char* const kSdfSample = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 fragColour;\n"
                               "float SdfWidth() {\n"
                               "    vec2 g = fwidth(v_uv) * kv_SDF_Dist_UV;\n"
                               "    return max(0.35 * (g.x + g.y), 0.0001);\n"
                               "}\n";

} // namespace

std::vector<GenShader> SdfFontShaders()
{
    GenShader plain = SdfBase("__dv_sdf_shader");
    plain.pixel.uniforms = {{"kv_SDF_Dist_UV", "vec2"}};
    plain.pixel.body = std::string(kSdfSample) +
                       "void main() {\n"
                       "    float d = texture(kv_BaseTexture, v_uv).a;\n"
                       "    float w = SdfWidth();\n"
                       "    fragColour = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, d));\n"
                       "}\n";

    GenShader effect = SdfBase("__dv_sdf_effect_shader");
    effect.pixel.uniforms = {
        {"kv_SDF_Dist_UV", "vec2"},     {"kv_SDF_DrawGlow", "float"},    {"kv_SDF_Glow_MinMax", "vec2"},
        {"kv_SDF_Glow_Col", "vec4"},    {"kv_SDF_DrawOutline", "float"}, {"kv_SDF_Outline_Thresh", "float"},
        {"kv_SDF_Outline_Col", "vec4"}, {"kv_SDF_Core_Thresh", "float"}, {"kv_SDF_Core_Col", "vec4"}};
    effect.pixel.body =
        std::string(kSdfSample) +
        "vec4 Over(vec4 top, vec4 under) {\n"
        "    float a = top.a + under.a * (1.0 - top.a);\n"
        "    vec3 c = a > 0.0 ? (top.rgb * top.a + under.rgb * under.a * (1.0 - top.a)) / a : vec3(0.0);\n"
        "    return vec4(c, a);\n"
        "}\n"
        "void main() {\n"
        "    float d = texture(kv_BaseTexture, v_uv).a;\n"
        "    float w = SdfWidth();\n"
        "    vec4 colour = vec4(0.0);\n"
        "    if (kv_SDF_DrawGlow > 0.5) {\n"
        "        float lo = min(kv_SDF_Glow_MinMax.x, kv_SDF_Glow_MinMax.y);\n"
        "        float hi = max(kv_SDF_Glow_MinMax.x, kv_SDF_Glow_MinMax.y);\n"
        "        colour = vec4(kv_SDF_Glow_Col.rgb, kv_SDF_Glow_Col.a * smoothstep(lo - w, hi + w, d));\n"
        "    }\n"
        "    if (kv_SDF_DrawOutline > 0.5) {\n"
        "        float k = smoothstep(kv_SDF_Outline_Thresh - w, kv_SDF_Outline_Thresh + w, d);\n"
        "        colour = Over(vec4(kv_SDF_Outline_Col.rgb, kv_SDF_Outline_Col.a * k), colour);\n"
        "    }\n"
        "    float core = smoothstep(kv_SDF_Core_Thresh - w, kv_SDF_Core_Thresh + w, d);\n"
        "    colour = Over(vec4(kv_SDF_Core_Col.rgb * v_colour.rgb, kv_SDF_Core_Col.a * core), colour);\n"
        "    fragColour = vec4(colour.rgb, colour.a * v_colour.a);\n"
        "}\n";

    GenShader blur = SdfBase("__dv_sdf_blur_shader");
    blur.pixel.uniforms = {{"kv_SDF_Blur_MinMax", "vec2"}, {"kv_SDF_Blur_Col", "vec4"}};
    blur.pixel.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 fragColour;\n"
                      "void main() {\n"
                      "    float d = texture(kv_BaseTexture, v_uv).a;\n"
                      "    float w = max(0.5 * fwidth(d), 0.0001);\n"
                      "    float lo = min(kv_SDF_Blur_MinMax.x, kv_SDF_Blur_MinMax.y);\n"
                      "    float hi = max(kv_SDF_Blur_MinMax.x, kv_SDF_Blur_MinMax.y);\n"
                      "    float k = smoothstep(lo - w, hi + w, d);\n"
                      "    fragColour = vec4(kv_SDF_Blur_Col.rgb, kv_SDF_Blur_Col.a * k * v_colour.a);\n"
                      "}\n";
    return {plain, effect, blur};
}

std::vector<ShaderDesc> SdfFontShaderDescs()
{
    std::vector<ShaderDesc> out;
    for (const GenShader& s : SdfFontShaders()) out.push_back(Shader_Generate(s));
    return out;
}
