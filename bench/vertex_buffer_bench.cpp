// Vertex buffers: vertex_submit of an unfrozen 10,000-vertex buffer (into the
// batch on the recording device, logging off, flushed each frame) against a
// plain memcpy of its bytes; and 10,000 vertices of {position, colour, uv}
// written through the validating writers against the fast ones that release
// mode installs. Builtins are called through their registered natives.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "render/gpu_device.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format_builtins.h"
#include "render/vertex_formats.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

constexpr int kVertices = 10000;

BuiltinFunction Native(const char* name)
{
    if (Function_FindBuiltin("vertex_submit") < 0) {
        VertexBuilder_AddFunctions();
        VertexFormat_Register();
    }
    const int32_t index = Function_FindBuiltin(name);
    return index >= 0 ? g_BuiltinTable[index].function : nullptr;
}

RValue Number(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Ref(int32_t type, uint32_t index)
{
    RValue v;
    RValue_InitRef(&v, type, index);
    return v;
}

// A {position 3d, colour, uv} format: its id.
uint32_t TexturedFormat()
{
    VertexFormat_BeginBuild();
    VertexFormat_AddToBuild(kVertexFloat3, kUsagePosition);
    VertexFormat_AddToBuild(kVertexColour, kUsageColour);
    VertexFormat_AddToBuild(kVertexFloat2, kUsageTexCoord);
    return VertexFormat_EndBuild();
}

// Writes kVertices vertices between vertex_begin and vertex_end with the installed writers.
void WriteVertices(int32_t buffer, uint32_t format)
{
    static const BuiltinFunction begin = Native("vertex_begin"), end = Native("vertex_end");
    const BuiltinFunction position = Native("vertex_position_3d"), colour = Native("vertex_colour"),
                          texcoord = Native("vertex_texcoord");
    RValue result;
    RValue_InitReal(&result, 0);
    RValue args[4] = {Ref(REFTYPE_VERTEX_BUFFER, uint32_t(buffer)), Ref(REFTYPE_VERTEX_FORMAT, format)};
    begin(result, nullptr, nullptr, 2, args);
    for (int i = 0; i < kVertices; ++i) {
        args[1] = Number(i % 640), args[2] = Number(i / 640), args[3] = Number(0);
        position(result, nullptr, nullptr, 4, args);
        args[1] = Number(0xFFFFFF), args[2] = Number(1);
        colour(result, nullptr, nullptr, 3, args);
        args[1] = Number(0), args[2] = Number(1);
        texcoord(result, nullptr, nullptr, 3, args);
    }
    end(result, nullptr, nullptr, 1, args);
}

void StartRecording()
{
    Gpu_Recording().Reset();
    Gpu_Recording().SetLogging(false);
    Gpu_SetBackend(&Gpu_Recording());
    GR_D3D_CreateDevice();
    VertexBuilder_CreateDeviceObjects();
}

void StopRecording()
{
    VertexBuffers_FreeAll();
    VertexFormat_FreeAll();
    GR_D3D_Shutdown();
    Gpu_SetBackend(nullptr);
}

void BM_VertexSubmitUnfrozen(benchmark::State& state)
{
    StartRecording();
    const uint32_t format = TexturedFormat();
    const int32_t buffer = VertexBuffer_Create(32768);
    Vertex_InstallWriters(true);
    WriteVertices(buffer, format);
    const BuiltinFunction submit = Native("vertex_submit");
    RValue args[3] = {Ref(REFTYPE_VERTEX_BUFFER, uint32_t(buffer)), Number(kPrimitiveTriangleList), Number(-1)};
    RValue result;
    RValue_InitReal(&result, 0);
    for (auto _ : state) {
        submit(result, nullptr, nullptr, 3, args);
        VertexBuilder_Flush();
        VertexBuilder_EndFrame();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * 24);
    StopRecording();
}
BENCHMARK(BM_VertexSubmitUnfrozen)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheVertexBytes(benchmark::State& state)
{
    std::vector<uint8_t> from(size_t(kVertices) * 24, 0x5A), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_MemcpyOfTheVertexBytes)->Unit(benchmark::kMicrosecond);

void Writers(benchmark::State& state, bool validating)
{
    StartRecording();
    const uint32_t format = TexturedFormat();
    const int32_t buffer = VertexBuffer_Create(32768);
    Vertex_InstallWriters(validating);
    for (auto _ : state) WriteVertices(buffer, format);
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    Vertex_InstallWriters(true);
    StopRecording();
}

void BM_ValidatingWriters(benchmark::State& state) { Writers(state, true); }
void BM_FastWriters(benchmark::State& state) { Writers(state, false); }
BENCHMARK(BM_ValidatingWriters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastWriters)->Unit(benchmark::kMicrosecond);

} // namespace
