// The built-in shader pairs (see builtin_shaders.h). Matrices are row-major and
// multiply row vectors (p * M); integer and float fields share 16-byte registers,
// so the material blocks are read as raw words.
#include "render/builtin_shaders.h"

#include "render/gpu_device.h"

namespace {

const char* const kVertexCommon = R"(#version 330 core
layout(std140, row_major) uniform VSConstants0 { mat4 worldmat; mat4 worldviewmat; mat4 worldviewprojmat; };
layout(std140) uniform VSConstants1 { uvec4 vsmaterial; };
float FogFactor(vec4 p)
{
    if (vsmaterial.y == 0u) return 0.0;
    return ((p * worldviewmat).z - uintBitsToFloat(vsmaterial.z)) * uintBitsToFloat(vsmaterial.w);
}
)";

const char* const kColourVS = R"(
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec4 in_Colour;
out vec4 v_Colour;
out vec2 v_Tex;
out float v_Fog;
void main()
{
    vec4 p = vec4(in_Position, 1.0);
    gl_Position = p * worldviewprojmat;
    v_Colour = in_Colour;
    v_Tex = vec2(0.0);
    v_Fog = FogFactor(p);
}
)";

const char* const kTexturedVS = R"(
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_Tex;
out vec4 v_Colour;
out vec2 v_Tex;
out float v_Fog;
void main()
{
    vec4 p = vec4(in_Position, 1.0);
    gl_Position = p * worldviewprojmat;
    v_Colour = in_Colour;
    v_Tex = in_Tex;
    v_Fog = FogFactor(p);
}
)";

const char* const kUnlitVS = R"(
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_Tex;
layout(location = 3) in vec3 in_Normal;
out vec4 v_Colour;
out vec2 v_Tex;
out float v_Fog;
void main()
{
    vec4 p = vec4(in_Position, 1.0);
    gl_Position = p * worldviewprojmat;
    v_Colour = in_Colour;
    v_Tex = in_Tex;
    v_Fog = FogFactor(p);
}
)";

const char* const kLitVS = R"(
struct LightSlot { vec4 posdir_range; vec4 diffusecol; };
layout(std140) uniform VSConstants2 { vec4 ambientcol; LightSlot dirlights[8]; LightSlot pointlights[8]; };
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_Tex;
layout(location = 3) in vec3 in_Normal;
out vec4 v_Colour;
out vec2 v_Tex;
out float v_Fog;
void main()
{
    vec4 p = vec4(in_Position, 1.0);
    gl_Position = p * worldviewprojmat;
    v_Colour = in_Colour;
    if (vsmaterial.x != 0u) {
        vec3 n = normalize(in_Normal * mat3(worldmat));
        vec3 q = (p * worldmat).xyz;
        vec3 sum = vec3(0.0);
        for (int i = 0; i < 8; ++i)
            sum += max(dot(-n, dirlights[i].posdir_range.xyz), 0.0) * dirlights[i].diffusecol.rgb;
        for (int i = 0; i < 8; ++i) {
            vec3 d = q - pointlights[i].posdir_range.xyz;
            float len = length(d);
            if (len < pointlights[i].posdir_range.w && len > 0.0)
                sum += max(dot(-n, d / len), 0.0) * pointlights[i].diffusecol.rgb;
        }
        v_Colour = vec4(min(sum * in_Colour.rgb + ambientcol.rgb, vec3(1.0)), in_Colour.a);
    }
    v_Tex = in_Tex;
    v_Fog = FogFactor(p);
}
)";

const char* const kPixelCommon = R"(#version 330 core
layout(std140) uniform PSConstants0 { uvec4 psmaterial[2]; };
in vec4 v_Colour;
in vec2 v_Tex;
in float v_Fog;
layout(location = 0) out vec4 o_Colour;
vec4 Finish(vec4 c)
{
    if (psmaterial[1].x != 0u && uintBitsToFloat(psmaterial[1].y) >= c.a) discard;
    vec3 rgb = c.rgb;
    if (psmaterial[0].x != 0u) rgb = c.rgb + clamp(v_Fog, 0.0, 1.0) * (uintBitsToFloat(psmaterial[0].yzw) - c.rgb);
    return vec4(rgb, c.a);
}
)";

const char* const kColourPS = R"(
void main() { o_Colour = Finish(v_Colour); }
)";

const char* const kTexturedPS = R"(
uniform sampler2D sampler0;
void main() { o_Colour = Finish(texture(sampler0, v_Tex) * v_Colour); }
)";

const GpuInputElement kLayout16[] = {{kGpuUsagePosition, 0, GpuElementFormat::Float3, 0},
                                     {kGpuUsageColour, 0, GpuElementFormat::UByte4Norm, 12}};
const GpuInputElement kLayout24[] = {{kGpuUsageTexCoord, 0, GpuElementFormat::Float2, 0},
                                     {kGpuUsageColour, 0, GpuElementFormat::UByte4Norm, 8},
                                     {kGpuUsagePosition, 0, GpuElementFormat::Float3, 12}};
const GpuInputElement kLayout36[] = {{kGpuUsagePosition, 0, GpuElementFormat::Float3, 0},
                                     {kGpuUsageNormal, 0, GpuElementFormat::Float3, 12},
                                     {kGpuUsageColour, 0, GpuElementFormat::UByte4Norm, 24},
                                     {kGpuUsageTexCoord, 0, GpuElementFormat::Float2, 28}};

BuiltinShaderObjects g_pairs[4];

} // namespace

std::string BuiltinShaders_Code(BuiltinShader pair, GpuStage stage)
{
    std::string code = "GLSL";
    if (stage == GpuStage::Vertex) {
        static const char* const kBodies[] = {kColourVS, kTexturedVS, kUnlitVS, kLitVS};
        code += kVertexCommon;
        code += kBodies[int(pair)];
    } else {
        code += kPixelCommon;
        code += pair == BuiltinShader::Colour ? kColourPS : kTexturedPS;
    }
    return code;
}

int32_t BuiltinShaders_FormatId(BuiltinShader pair)
{
    static const int32_t kIds[] = {16, 24, 36, 36};
    return kIds[int(pair)];
}

bool BuiltinShaders_Create()
{
    GpuDevice* device = GR_D3D_Device();
    if (device == nullptr) return false;
    BuiltinShaders_Release();
    bool ok = true;
    for (int32_t i = 0; i < 4; ++i) {
        const BuiltinShader pair = BuiltinShader(i);
        BuiltinShaderObjects& o = g_pairs[i];
        const std::string vs = BuiltinShaders_Code(pair, GpuStage::Vertex);
        const std::string ps = BuiltinShaders_Code(pair, GpuStage::Pixel);
        GpuResult hr = device->CreateVertexShader(vs.data(), vs.size(), &o.vertexShader);
        D3D_REPORT(hr, "GR_D3D_Device->CreateVertexShader");
        ok = ok && !Gpu_Failed(hr);
        hr = device->CreatePixelShader(ps.data(), ps.size(), &o.pixelShader);
        D3D_REPORT(hr, "GR_D3D_Device->CreatePixelShader");
        ok = ok && !Gpu_Failed(hr);
        if (pair == BuiltinShader::Lit) {
            o.inputLayout = g_pairs[int(BuiltinShader::Unlit)].inputLayout;
            continue;
        }
        const GpuInputElement* elements = pair == BuiltinShader::Colour     ? kLayout16
                                          : pair == BuiltinShader::Textured ? kLayout24
                                                                            : kLayout36;
        const uint32_t count = pair == BuiltinShader::Colour ? 2 : pair == BuiltinShader::Textured ? 3 : 4;
        hr = device->CreateInputLayout(elements, count, o.vertexShader, &o.inputLayout);
        D3D_REPORT(hr, "GR_D3D_Device->CreateInputLayout");
        ok = ok && !Gpu_Failed(hr);
    }
    return ok;
}

void BuiltinShaders_Release()
{
    GpuDevice* device = GR_D3D_Device();
    for (int32_t i = 0; i < 4; ++i) {
        BuiltinShaderObjects& o = g_pairs[i];
        if (device != nullptr) {
            device->Release(o.vertexShader);
            device->Release(o.pixelShader);
            if (i != int(BuiltinShader::Lit)) device->Release(o.inputLayout);
        }
        o = BuiltinShaderObjects();
    }
}

const BuiltinShaderObjects& BuiltinShaders_Get(BuiltinShader pair) { return g_pairs[int(pair)]; }
