// The game data's distance-field font shaders ("__dv_sdf_shader",
// "__dv_sdf_effect_shader", "__dv_sdf_blur_shader"): GLSL 3.30 with the
// "kv_SDF_" uniforms the engine sets while it draws an SDF font.
#pragma once

#include <vector>

#include "shader_generator.h"

std::vector<GenShader> SdfFontShaders();
// The same as SHDR entries.
std::vector<ShaderDesc> SdfFontShaderDescs();
