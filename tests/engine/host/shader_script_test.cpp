// User shaders as the running game reaches them: a game-data file written by the tools with a
// SHDR chunk, started through Runner_StartUp, whose object's create event selects shaders,
// looks up their uniforms and samplers and sets them from bytecode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_assembler.h"
#include "engine/script/builtin_call.h"
#include "support/script_runtime.h"
#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_shaders.h"
#include "gamedata_writer_vari.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/gpu.h"
#include "render/display_builtins.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/shaders.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "script/string.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// An argument: a number, a text, or a self variable set by an earlier call.
struct ShArg {
    enum Kind { Number, Text, Variable } kind = Number;
    double number = 0;
    const char* text = nullptr;
    ShArg(double n) : number(n) {}
    ShArg(int n) : number(n) {}
    ShArg(const char* v) : kind(Variable), text(v) {}
    static ShArg Str(const char* t)
    {
        ShArg a(0);
        a.kind = Text;
        a.text = t;
        return a;
    }
};

struct ShScript {
    BytecodeAssembler code;
    std::vector<std::pair<int32_t, std::string>> variables, functions;
    std::vector<std::string> strings; // interned first (each once), so their indices are these

    ShScript& Call(const char* name, std::vector<ShArg> args = {}, const char* into = nullptr)
    {
        for (auto a = args.rbegin(); a != args.rend(); ++a) {
            if (a->kind == ShArg::Variable) {
                variables.emplace_back(code.Here(), a->text);
                code.PushVar(INSTANCE_SELF, BytecodeAssembler::VarRef(0));
            } else if (a->kind == ShArg::Text) {
                auto at = std::find(strings.begin(), strings.end(), a->text);
                if (at == strings.end()) at = strings.insert(at, a->text);
                code.PushString(int32_t(at - strings.begin())).Conv(BT_STRING, BT_VARIABLE);
            } else {
                code.PushDouble(a->number).Conv(BT_DOUBLE, BT_VARIABLE);
            }
        }
        functions.emplace_back(code.Here() + 4, name);
        code.Call(0, int16_t(args.size()));
        variables.emplace_back(code.Here(), into != nullptr ? into : "w");
        code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        return *this;
    }
    ShScript& Set(const char* name, double value)
    {
        code.PushDouble(value);
        variables.emplace_back(code.Here(), name);
        code.Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        return *this;
    }
};

// Both stages of the test shaders: a vertex buffer with kv_Matrices and a narrow "_u_scale",
// a pixel buffer with a colour, a 4x4 matrix, a four-element float array and one uniform whose
// buffer does not exist.
ShaderDesc ShTestShader(const char* name, int32_t kind)
{
    ShaderDesc s;
    s.name = name;
    s.kind = kind;
    s.vertex.buffers = {{"VSConstants0", 0, 336}};
    s.vertex.uniforms = {{"kv_Matrices", 0, 0, 320, 5, 4, 4, 5}, {"_u_scale", 0, 320, 16, 1, 3, 1, 0}};
    s.vertex.inputs = {{"POSITION", 0}, {"color", 0}, {"TEXCOORD", 0}, {"WHATEVER", 1}};
    s.vertex.code = "#version 330\nvoid main() {}\n";
    s.pixel.buffers = {{"PSConstants0", 0, 176}};
    s.pixel.uniforms = {{"u_tint", 0, 0, 16, 1, 4, 1, 0},
                        {"u_gone", 3, 0, 16, 1, 4, 1, 0},
                        {"u_mat", 0, 16, 64, 5, 4, 4, 0},
                        {"u_arr", 0, 80, 52, 1, 1, 1, 4},
                        {"kv_FogStart", 0, 132, 4, 0, 1, 1, 0},
                        {"kv_RcpFogRange", 0, 136, 4, 0, 1, 1, 0},
                        {"kv_PS_FogEnabled", 0, 140, 4, 0, 1, 1, 0},
                        {"kv_AlphaRefValue", 0, 144, 4, 0, 1, 1, 0},
                        {"kv_FogColour", 0, 160, 16, 1, 4, 1, 0}};
    s.pixel.samplers = {{"sampler__kv_BaseTexture", 0}, {"sampler__noise", 1}};
    s.pixel.code = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1); }\n";
    s.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return s;
}

std::vector<uint8_t> ShGame(ShScript& script, const std::vector<ShaderDesc>& shaders)
{
    GameDataWriter w;
    for (const std::string& s : script.strings) w.Intern(s);
    HeaderDesc header;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    script.code.Exit();
    const std::vector<FilePlace> starts = WriteCode(w, {script.code.Entry("sh_create")}, true);
    CodeReferences refs;
    refs.Add(starts[0], script.functions, script.variables);
    refs.Write(w);
    WriteShaders(w, shaders);
    ObjectDesc object;
    object.name = "obj_shader";
    object.events = {{EVENT_CREATE, 0, 0}};
    WriteObjects(w, {object}, header.version);
    RoomDesc room;
    room.name = "rm_shader";
    room.placed = {{0, 0, 0, 100001}};
    room.creationOrder = {100001};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

class ShaderScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
        g_RunnerOptions.headless = true;
    }
    void TearDown() override
    {
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    void Start(ShScript& script, const std::vector<ShaderDesc>& shaders)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", ShGame(script, shaders)));
        Runner_StartUp();
        ASSERT_TRUE(g_Runner.running) << out.Text();
        self = Instance_FindById(100001);
        ASSERT_NE(self, nullptr);
    }
    const RValue* Member(const char* name) { return DVObjectBase_FindMemberByName(self, name); }
    double Real(const char* name)
    {
        const RValue* v = Member(name);
        return v != nullptr && (v->Kind() == VALUE_REAL || v->Kind() == VALUE_BOOL) ? v->real : -12345;
    }
    // The floats of a shader's constant buffer, from a byte offset.
    static std::vector<float> Floats(int32_t shader, size_t buffer, uint32_t offset, size_t count)
    {
        const ShaderRecord* r = Shader_Get(shader);
        const CompiledShader* c = r != nullptr ? CompiledShader_Get(r->compiled) : nullptr;
        if (c == nullptr || buffer >= c->buffers.size()) return {};
        std::vector<float> out(count);
        std::memcpy(out.data(), c->buffers[buffer].data.data() + offset, count * 4);
        return out;
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    CInstance* self = nullptr;
};

TEST_F(ShaderScript, TheTableComesFromTheChunkAndScriptsLookUpAndSetUniforms)
{
    ShScript s;
    s.Call("shader_current", {}, "cur_none");
    s.Call("shader_is_compiled", {0}, "compiled0").Call("shader_is_compiled", {2}, "compiled2");
    s.Call("shader_get_name", {1}, "name1");
    s.Call("shader_get_uniform", {0, ShArg::Str("u_tint")}, "u_tint");
    s.Call("shader_get_uniform", {0, ShArg::Str("u_scale")}, "u_scale");
    s.Call("shader_get_uniform", {0, ShArg::Str("u_mat")}, "u_mat");
    s.Call("shader_get_uniform", {0, ShArg::Str("u_arr")}, "u_arr");
    s.Call("shader_get_uniform", {0, ShArg::Str("u_gone")}, "u_gone");
    s.Call("shader_get_uniform", {2, ShArg::Str("u_tint")}, "u_broken");
    s.Call("shader_get_sampler_index", {0, ShArg::Str("kv_BaseTexture")}, "s_base");
    s.Call("shader_get_sampler_index", {0, ShArg::Str("noise")}, "s_noise");
    s.Call("shader_get_sampler_index", {0, ShArg::Str("sampler__noise")}, "s_noise_full");
    s.Call("gpu_set_fog", {1, 255, 10, 20}).Call("gpu_set_alphatestref", {51});
    s.Call("shader_set", {0}).Call("shader_current", {}, "cur_set");
    s.Call("shader_set_uniform_f", {"u_tint", 0.5, 0.25});
    s.Call("shader_set_uniform_i", {"u_scale", 7, 9.7, -3});
    s.Call("matrix_build", {1, 2, 3, 0, 0, 0, 1, 1, 1}, "m");
    s.Call("shader_set_uniform_matrix_array", {"u_mat", "m"});
    s.Call("array_create", {4, 2.5}, "four").Call("shader_set_uniform_f_array", {"u_arr", "four"});
    s.Call("array_create", {5, 9}, "five");
    // The second shader (kind 2) keeps the matrix in its order; its fog range is empty.
    s.Call("gpu_set_fog", {1, 255, 5, 5});
    s.Call("shader_set", {1}).Call("shader_get_uniform", {1, ShArg::Str("u_mat")}, "u_mat1");
    s.Call("shader_set_uniform_matrix_array", {"u_mat1", "m"});
    s.Call("shader_set_uniform_f", {"u_tint"}); // only the handle: nothing written
    s.Call("shader_reset", {0}).Call("shader_current", {}, "cur_reset");
    s.Call("shaders_are_supported", {}, "supported");
    s.Set("done", 1);
    // A setter with no shader applied does nothing.
    s.Call("shader_set_uniform_f", {"u_tint", 9, 9, 9, 9});

    ShaderDesc broken;
    broken.name = "sh_broken";
    broken.noVertex = true;
    broken.error = "0:1: syntax error";
    ShaderDesc gap;
    gap.present = false;
    Start(s, {ShTestShader("sh_tint", 1), ShTestShader("sh_plain", 2), broken, gap});
    ASSERT_EQ(Real("done"), 1) << out.Text();
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos) << out.Text();

    // The table: names, gaps, and the failed entry with its text.
    EXPECT_EQ(Shader_Count(), 4);
    EXPECT_EQ(Shader_FindByName("sh_plain"), 1);
    EXPECT_FALSE(Shader_Exists(3));
    const ShaderRecord* failed = Shader_Get(2);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->error, "0:1: syntax error");
    EXPECT_EQ(failed->errorStage, 1);
    EXPECT_EQ(failed->compiled, -1);
    EXPECT_EQ(Real("compiled0"), 1);
    EXPECT_EQ(Real("compiled2"), 0);
    const RValue* name1 = Member("name1");
    ASSERT_TRUE(name1 != nullptr && name1->Kind() == VALUE_STRING);
    EXPECT_STREQ(RValue_StringText(name1), "sh_plain");

    // Look-ups: "_" and "sampler__" forms; the dropped uniform closes up the handles.
    EXPECT_EQ(Real("u_scale"), 1);
    EXPECT_EQ(Real("u_tint"), 2);
    EXPECT_EQ(Real("u_mat"), 3);
    EXPECT_EQ(Real("u_arr"), 4);
    EXPECT_EQ(Real("u_gone"), -1);
    EXPECT_EQ(Real("u_broken"), -1);
    EXPECT_EQ(Real("s_base"), 0);
    EXPECT_EQ(Real("s_noise"), 1);
    EXPECT_EQ(Real("s_noise_full"), 1);
    const ShaderRecord* tint = Shader_Get(0);
    EXPECT_EQ(tint->baseTextureSlot, 0);
    EXPECT_EQ(tint->builtinUniforms[0], 0); // kv_Matrices
    EXPECT_EQ(tint->builtinUniforms[1], -1);
    const CompiledShader* compiled = CompiledShader_Get(tint->compiled);
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(compiled->inputUsages, (std::vector<std::pair<int32_t, uint32_t>>{{1, 0}, {2, 0}, {4, 0}, {4, 1}}));

    // Current shader: -1, then a reference, then -1 after the reset.
    EXPECT_EQ(Real("cur_none"), -1);
    const RValue* cur = Member("cur_set");
    ASSERT_TRUE(cur != nullptr && cur->Kind() == VALUE_REF);
    EXPECT_EQ(RefPayload_Type(cur->bits), REFTYPE_SHADER);
    EXPECT_EQ(uint32_t(cur->bits), 0u);
    EXPECT_EQ(Real("cur_reset"), -1);
    EXPECT_EQ(Real("supported"), 1);
    EXPECT_EQ(Shader_GetApplied(), nullptr);

    // The writes in the CPU copies (pixel buffer is the second).
    EXPECT_EQ(Floats(0, 1, 0, 4), (std::vector<float>{0.5f, 0.25f, 0, 0}));
    int32_t ints[4];
    std::memcpy(ints, compiled->buffers[0].data.data() + 320, 16);
    EXPECT_EQ(std::vector<int32_t>(ints, ints + 4), (std::vector<int32_t>{7, 9, -3, 0}));
    // Kind 1 stores the matrix transposed: the translation lands in the last column.
    EXPECT_EQ(Floats(0, 1, 16, 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Floats(1, 1, 16 + 48, 4), (std::vector<float>{1, 2, 3, 1}));
    EXPECT_EQ(Floats(1, 1, 16, 4), (std::vector<float>{1, 0, 0, 0}));
    // A narrow array: one register per element.
    EXPECT_EQ(Floats(0, 1, 80, 13), (std::vector<float>{2.5f, 0, 0, 0, 2.5f, 0, 0, 0, 2.5f, 0, 0, 0, 2.5f}));
    EXPECT_EQ(Floats(1, 1, 0, 4), (std::vector<float>{0, 0, 0, 0}));

    // The engine's parameters at each application: fog, alpha reference, the five matrices.
    EXPECT_EQ(Floats(0, 1, 132, 2), (std::vector<float>{10, 0.1f}));
    EXPECT_EQ(Floats(0, 1, 144, 1), (std::vector<float>{0.2f}));
    EXPECT_EQ(Floats(0, 1, 160, 4), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(Floats(1, 1, 132, 2), (std::vector<float>{5, 1.0f}));
    int32_t fogOn[2];
    std::memcpy(&fogOn[0], CompiledShader_Get(Shader_Get(0)->compiled)->buffers[1].data.data() + 140, 4);
    std::memcpy(&fogOn[1], CompiledShader_Get(Shader_Get(1)->compiled)->buffers[1].data.data() + 140, 4);
    EXPECT_EQ(fogOn[0], 1);
    EXPECT_EQ(fogOn[1], 1);
    std::vector<float> matrices;
    for (int32_t m = 0; m < 5; ++m) matrices.insert(matrices.end(), GR_MatrixTable(m), GR_MatrixTable(m) + 16);
    EXPECT_EQ(Floats(1, 0, 0, 80), matrices);
}

TEST_F(ShaderScript, DrawsUseTheAppliedShaderAndUploadEachDirtyBufferOnce)
{
    ShScript s;
    s.Call("vertex_format_begin").Call("vertex_format_add_position").Call("vertex_format_add_colour");
    s.Call("vertex_format_end", {}, "fmt");
    s.Call("vertex_create_buffer", {}, "vb").Call("vertex_begin", {"vb", "fmt"});
    for (double x : {0, 10, 0})
        s.Call("vertex_position", {"vb", x, x == 0 ? 0 : 10}).Call("vertex_colour", {"vb", 255, 1});
    s.Call("vertex_end", {"vb"});
    s.Call("shader_set", {0}).Call("shader_get_uniform", {0, ShArg::Str("u_tint")}, "u_tint");
    s.Call("shader_set_uniform_f", {"u_tint", 1, 0, 0, 1});
    s.Call("vertex_submit", {"vb", 4, -1}).Call("vertex_submit", {"vb", 4, -1});
    s.Call("shader_set", {0}).Call("shader_set_uniform_f", {"u_tint", 0, 1, 0, 1});
    s.Call("vertex_submit", {"vb", 4, -1});
    s.Call("shader_reset", {0}).Call("vertex_submit", {"vb", 4, -1});
    s.Set("done", 1);
    Start(s, {ShTestShader("sh_tint", 1)});
    ASSERT_EQ(Real("done"), 1) << out.Text();
    const CompiledShader* c = CompiledShader_Get(Shader_Get(0)->compiled);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->buffers.size(), 2u);
    // The device holds what the last draw uploaded; nothing is left dirty after it.
    const auto& device = *static_cast<RecordingGpuDevice*>(GR_D3D_Device());
    const std::vector<uint8_t>* pixel = device.Bytes(c->buffers[1].buffer);
    ASSERT_TRUE(pixel != nullptr && pixel->size() >= 16);
    float uploaded[4];
    std::memcpy(uploaded, pixel->data(), 16);
    EXPECT_EQ(std::vector<float>(uploaded, uploaded + 4), (std::vector<float>{0, 1, 0, 1}));
    EXPECT_FALSE(c->buffers[0].dirty);
    EXPECT_FALSE(c->buffers[1].dirty);
    // One layout for the format (position and colour of the shader's inputs), made once.
    ASSERT_EQ(c->layouts.size(), 1u);
    EXPECT_NE(c->layouts[0].second, 0u);
    EXPECT_EQ(Floats(0, 1, 0, 4), (std::vector<float>{0, 1, 0, 1}));
}

TEST_F(ShaderScript, ArgumentErrorsAndABrokenShaderRaiseTheirTexts)
{
    ShScript s;
    s.Call("shader_get_uniform", {0, ShArg::Str("u_arr")}, "u_arr");
    s.Call("shader_get_uniform", {0, ShArg::Str("u_mat")}, "u_mat");
    s.Call("array_create", {5, 9}, "five").Call("array_create", {4, 1}, "four");
    s.Call("shader_set", {0});
    s.Set("done", 1);
    ShaderDesc broken;
    broken.name = "sh_broken";
    broken.noVertex = true;
    broken.error = "0:1: syntax error";
    Start(s, {ShTestShader("sh_tint", 1), ShTestShader("sh_plain", 2), broken});
    ASSERT_EQ(Real("done"), 1) << out.Text();
    auto var = [&](const char* name) {
        TestOwned o;
        RValue_CopyConstruct(&o.v, Member(name));
        return o;
    };
    struct Case {
        const char* call;
        std::vector<TestOwned> args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"shader_set_uniform_f_array",
         {var("u_arr"), var("five")},
         "shader_set_uniform_f_array: Array too large for shader"},
        {"shader_set_uniform_f_array", {var("u_arr"), TestNum(3)}, "Illegal argument type"},
        {"shader_set_uniform_i_array", {var("u_arr"), TestNums({})}, "Illegal array count"},
        {"shader_set_uniform_matrix_array", {var("u_mat"), var("four")}, "Illegal array count"},
        {"shader_set", {TestNum(7)}, "Illegal shader handle"},
        {"shader_get_name", {TestNum(9)}, " argument 1 invalid reference to (shader) - requested 9 max is 3"},
        {"shader_set",
         {TestNum(2)},
         "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_broken\n\n\n0:1: syntax error"},
    };
    for (const Case& c : cases) {
        const std::string raised =
            ScriptTest_RaisedBy([&] { TestCallBuiltin(Shader_RegisterBuiltins, c.call, c.args, self); });
        // Called natively here, the running name in front of a reference error is not the builtin's.
        EXPECT_TRUE(raised == c.message || (c.message[0] == ' ' && raised.find(c.message) != std::string::npos))
            << c.call << ": " << raised;
    }
    // The too-large array still went to the bounded write, which refused five registers.
    EXPECT_NE(out.Text().find("Trying to set too much data for shader uniform u_arr...\n"), std::string::npos);
    EXPECT_EQ(Floats(0, 1, 80, 1), (std::vector<float>{0}));
    // The broken shader stays applied after its error; a handle refused earlier changed nothing.
    EXPECT_EQ(Shader_GetCurrent(), 2);
}

} // namespace
