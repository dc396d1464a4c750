// The vertex batch's four built-in shader pairs (colour, textured, unlit, lit)
// with the input layouts of the three built-in vertex layouts (16, 24 and 36
// bytes). The shaders are GLSL 3.30 behind the 4-byte "GLSL" magic; they read
// the constant buffers of state_objects.h as blocks of 16-byte registers.
// Invariant: attribute locations are position 0, colour 1, texture
// coordinates 2, normal 3; texture stage 0 is "sampler0".
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu.h"

enum class BuiltinShader : int32_t { Colour = 0, Textured = 1, Unlit = 2, Lit = 3 };

struct BuiltinShaderObjects {
    GpuId vertexShader = 0;
    GpuId pixelShader = 0;
    GpuId inputLayout = 0; // the lit pair uses the unlit pair's layout
};

// A stage's code as the device takes it ("GLSL" + source).
std::string BuiltinShaders_Code(BuiltinShader pair, GpuStage stage);
// The vertex layout id (16, 24 or 36) a pair draws.
int32_t BuiltinShaders_FormatId(BuiltinShader pair);
// Makes the shaders and layouts on the current device; failures are reported.
bool BuiltinShaders_Create();
void BuiltinShaders_Release();
const BuiltinShaderObjects& BuiltinShaders_Get(BuiltinShader pair);
