// User shaders as the running game reaches them: a game-data file written by the tools with a
// SHDR chunk, started through Runner_StartUp, whose object's create event selects shaders,
// looks up their uniforms and samplers and sets them from bytecode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "gamedata_writer_sprites.h"
#include "gamedata_writer_vari.h"
#include "shader_generator.h"
#include "graphics/image_decoders.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "host/frame.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/gpu.h"
#include "render/display_builtins.h"
#include "render/gpu_device.h"
#include "render/matrices.h"
#include "render/shaders.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "render/vertex_batch.h"
#include "render/vertex_formats.h"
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

// What some games add: a draw event (its script names no strings), a 16 x 4 texture page shown
// by sprite 0, and the room's layers.
struct ShExtras {
    ShScript* draw = nullptr;
    bool sprite = false;
    std::vector<RoomLayerDesc> layers;
};

std::vector<uint8_t> ShGame(ShScript& script, const std::vector<ShaderDesc>& shaders, const ShExtras& extras = {})
{
    GameDataWriter w;
    for (const std::string& s : script.strings) w.Intern(s);
    HeaderDesc header;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    if (extras.sprite) {
        TexturePageDesc page;
        page.sourceWidth = page.targetWidth = page.boundingWidth = 16;
        page.sourceHeight = page.targetHeight = page.boundingHeight = 4;
        const std::vector<FilePlace> entries = WriteTexturePages(w, {page});
        TextureDesc texture;
        texture.width = 16;
        texture.height = 4;
        texture.image = EncodePNG(16, 4, std::vector<uint8_t>(16 * 4 * 4, 0xFF));
        WriteTextures(w, {texture});
        SpriteDesc sprite;
        sprite.name = "spr_page";
        sprite.width = 16;
        sprite.height = 4;
        sprite.frames = {entries[0]};
        WriteSprites(w, {sprite});
    }
    script.code.Exit();
    std::vector<CodeEntryDesc> entries = {script.code.Entry("sh_create")};
    if (extras.draw != nullptr) {
        extras.draw->code.Exit();
        entries.push_back(extras.draw->code.Entry("sh_draw"));
    }
    const std::vector<FilePlace> starts = WriteCode(w, entries, true);
    CodeReferences refs;
    refs.Add(starts[0], script.functions, script.variables);
    if (extras.draw != nullptr) refs.Add(starts[1], extras.draw->functions, extras.draw->variables);
    refs.Write(w);
    WriteShaders(w, shaders);
    ObjectDesc object;
    object.name = "obj_shader";
    object.events = {{EVENT_CREATE, 0, 0}};
    if (extras.draw != nullptr) object.events.push_back({EVENT_DRAW, 0, 1});
    WriteObjects(w, {object}, header.version);
    RoomDesc room;
    room.name = "rm_shader";
    room.placed = {{0, 0, 0, 100001}};
    room.creationOrder = {100001};
    room.layers = extras.layers;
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
        ImageDecoders_Install(); // as the process's start does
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
    void Start(ShScript& script, const std::vector<ShaderDesc>& shaders, const ShExtras& extras = {})
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", ShGame(script, shaders, extras)));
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

// "vb": a triangle in a format of position and colour.
void ShTriangle(ShScript& s)
{
    s.Call("vertex_format_begin").Call("vertex_format_add_position").Call("vertex_format_add_colour");
    s.Call("vertex_format_end", {}, "fmt");
    s.Call("vertex_create_buffer", {}, "vb").Call("vertex_begin", {"vb", "fmt"});
    for (double x : {0, 10, 0})
        s.Call("vertex_position", {"vb", x, x == 0 ? 0 : 10}).Call("vertex_colour", {"vb", 255, 1});
    s.Call("vertex_end", {"vb"});
}

// The floats the device holds for a constant buffer of a shader.
std::vector<float> ShDeviceFloats(int32_t shader, size_t buffer, uint32_t offset, size_t count)
{
    const CompiledShader* c = CompiledShader_Get(Shader_Get(shader)->compiled);
    const auto* device = static_cast<RecordingGpuDevice*>(GR_D3D_Device());
    const std::vector<uint8_t>* bytes =
        c != nullptr && device != nullptr ? device->Bytes(c->buffers[buffer].buffer) : nullptr;
    if (bytes == nullptr || bytes->size() < offset + count * 4) return {};
    std::vector<float> out(count);
    std::memcpy(out.data(), bytes->data() + offset, count * 4);
    return out;
}

TEST_F(ShaderScript, DrawsUseTheAppliedShaderAndUploadEachDirtyBufferOnce)
{
    ShScript s;
    ShTriangle(s);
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
    s.Call("buffer_create", {20, 0, 1}, "buf").Call("buffer_create", {4, 0, 1}, "gone").Call("buffer_delete", {"gone"});
    s.Call("shader_set", {0}).Call("shader_current", {}, "cur");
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
        {"shader_set_uniform_f_buffer",
         {var("u_arr"), var("buf"), TestNum(8), TestNum(4)},
         "Illegal Buffer Count 4. Trying to read outside of the buffer."},
        {"shader_set_uniform_f_buffer",
         {var("u_arr"), var("buf"), TestNum(0), TestNum(0)},
         "Illegal Buffer Count 0. Trying to read outside of the buffer."},
        {"shader_set_uniform_f_buffer",
         {var("u_arr"), var("buf"), TestNum(-4), TestNum(1)},
         "Illegal Buffer Offset -4"},
        {"shader_set_uniform_f_buffer", {var("u_arr"), var("gone"), TestNum(0), TestNum(1)}, "Illegal Buffer Index 1"},
        {"texture_set_stage",
         {TestNum(1), var("cur")},
         "texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer"},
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
    // A refused buffer read wrote nothing.
    EXPECT_EQ(Floats(0, 1, 80, 13), std::vector<float>(13, 0.0f));
    // The broken shader stays applied after its error; a handle refused earlier changed nothing.
    EXPECT_EQ(Shader_GetCurrent(), 2);
}

TEST_F(ShaderScript, TextureStagesAndTexelSizesFollowTheTextureValue)
{
    ShScript s;
    s.Call("texture_get_texel_width", {0}, "tw_index").Call("texture_get_texel_height", {0}, "th_index");
    s.Call("texture_get_texel_height", {-1}, "th_none");
    // Past the table but no page entry the engine handed out: not read, no texture.
    s.Call("texture_get_texel_width", {123456789}, "tw_bogus");
    s.Call("texture_set_stage", {3, 0});
    s.Call("texture_set_stage", {2, 0}).Call("texture_set_stage", {2, -1});
    s.Call("texture_set_stage", {4, 0}).Call("texture_set_stage", {4, 123456789});
    // Floats read from a buffer, from byte 4 on: 2.5, 3.5, 4.5, 5.5.
    s.Call("buffer_create", {20, 0, 1}, "buf");
    for (int k = 0; k < 5; ++k) s.Call("buffer_poke", {"buf", 4 * k, 8, k + 1.5});
    s.Call("shader_set", {0}).Call("shader_get_uniform", {0, ShArg::Str("u_arr")}, "u_arr");
    s.Call("shader_set_uniform_f_buffer", {"u_arr", "buf", 4, 4});
    s.Set("done", 1);
    ShExtras extras;
    extras.sprite = true;
    Start(s, {ShTestShader("sh_tint", 1)}, extras);
    ASSERT_EQ(Real("done"), 1) << out.Text();

    EXPECT_EQ(Real("tw_index"), 1.0 / 16);
    EXPECT_EQ(Real("th_index"), 1.0 / 4);
    EXPECT_EQ(Real("th_none"), 1);
    EXPECT_EQ(Real("tw_bogus"), 1);
    const TextureTableEntry* page = GR_Texture_Get(0);
    ASSERT_TRUE(page != nullptr && page->texture != nullptr);
    EXPECT_EQ(GR_TextureStage(3), page->texture);
    EXPECT_EQ(GR_TextureStage(2), nullptr);
    EXPECT_EQ(GR_TextureStage(4), nullptr);
    EXPECT_EQ(Floats(0, 1, 80, 13), (std::vector<float>{2.5f, 0, 0, 0, 3.5f, 0, 0, 0, 4.5f, 0, 0, 0, 5.5f}));

    // The sprite frame's page entry, the value a script gets for the sprite's texture.
    const CSprite* sprite = Sprite_Data(0);
    ASSERT_TRUE(sprite != nullptr && !sprite->frames.empty());
    TestOwned frame;
    frame.v.ptr = sprite->frames[0];
    frame.v.flags = 0;
    frame.v.kind = VALUE_PTR;
    auto call = [&](const char* name, std::vector<TestOwned> args) {
        const TestOwned r = TestCallBuiltin(Shader_RegisterBuiltins, name, args, self);
        return r.v.Kind() == VALUE_REAL ? r.v.real : -999.0;
    };
    EXPECT_EQ(call("texture_get_texel_width", {frame}), 1.0 / 16);
    EXPECT_EQ(call("texture_get_texel_height", {frame}), 1.0 / 4);
    call("texture_set_stage", {TestNum(1), frame});
    EXPECT_EQ(GR_TextureStage(1), page->texture);
}

// A shader of kind 2 that takes every light parameter in its vertex stage and fog and alpha test
// in its pixel stage.
ShaderDesc ShLitShader()
{
    ShaderDesc s;
    s.name = "sh_lit";
    s.kind = 2;
    s.vertex.buffers = {{"VSConstants0", 0, 736}};
    s.vertex.uniforms = {
        {"kv_Matrices", 0, 0, 320, 5, 4, 4, 5},          {"kv_Lights_Direction", 0, 320, 128, 1, 4, 1, 8},
        {"kv_Lights_PosRange", 0, 448, 128, 1, 4, 1, 8}, {"kv_Lights_Colour", 0, 576, 128, 1, 4, 1, 8},
        {"kv_AmbientColour", 0, 704, 16, 1, 4, 1, 0},    {"kv_LightingEnabled", 0, 720, 4, 0, 1, 1, 0}};
    s.vertex.inputs = {{"POSITION", 0}, {"COLOR", 0}};
    s.vertex.code = "#version 330\nvoid main() {}\n";
    s.pixel.buffers = {{"PSConstants0", 0, 48}};
    s.pixel.uniforms = {{"kv_FogStart", 0, 0, 4, 0, 1, 1, 0},      {"kv_RcpFogRange", 0, 4, 4, 0, 1, 1, 0},
                        {"kv_PS_FogEnabled", 0, 8, 4, 0, 1, 1, 0}, {"kv_AlphaTestEnabled", 0, 12, 4, 0, 1, 1, 0},
                        {"kv_FogColour", 0, 16, 16, 1, 4, 1, 0},   {"kv_AlphaRefValue", 0, 32, 4, 0, 1, 1, 0}};
    s.pixel.code = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1); }\n";
    return s;
}

TEST_F(ShaderScript, LightsFogAlphaTestAndMatricesReachTheAppliedShader)
{
    ShScript s;
    ShTriangle(s);
    s.Call("draw_light_define_ambient", {0x204080}).Call("draw_light_define_direction", {0, 0, 0, 2, 0xFFFFFF});
    s.Call("draw_light_define_point", {1, 10, 20, 30, 100, 0x00FF00}).Call("draw_light_enable", {1, 1});
    s.Call("draw_set_lighting", {1}).Call("gpu_set_fog", {1, 255, 10, 20}).Call("gpu_set_alphatestref", {51});
    s.Call("shader_set", {0});
    // A matrix set while the shader is applied reaches it at once.
    s.Call("matrix_build", {5, 6, 7, 0, 0, 0, 1, 1, 1}, "m").Call("matrix_set", {2, "m"});
    // Fog, a light and the alpha reference changed while it stays applied reach it by the next draw.
    s.Call("gpu_set_fog", {1, 0xFF0000, 30, 40}).Call("draw_light_enable", {0, 1});
    s.Call("gpu_set_alphatestenable", {1}).Call("gpu_set_alphatestref", {102});
    s.Call("vertex_submit", {"vb", 4, -1});
    // Once reset, the shader keeps what it had.
    s.Call("shader_reset", {0});
    s.Call("matrix_build", {100, 0, 0, 0, 0, 0, 1, 1, 1}, "m2").Call("matrix_set", {2, "m2"});
    s.Call("draw_light_enable", {1, 0});
    s.Set("done", 1);
    Start(s, {ShLitShader()});
    ASSERT_EQ(Real("done"), 1) << out.Text();

    // What the draw uploaded: vertex stage.
    EXPECT_EQ(ShDeviceFloats(0, 0, 128 + 48, 4), (std::vector<float>{5, 6, 7, 1})); // world matrix's last row
    EXPECT_EQ(ShDeviceFloats(0, 0, 320, 8), (std::vector<float>{0, 0, -1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(ShDeviceFloats(0, 0, 448 + 16, 4), (std::vector<float>{10, 20, 30, 100}));
    EXPECT_EQ(ShDeviceFloats(0, 0, 576, 8), (std::vector<float>{1, 1, 1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(ShDeviceFloats(0, 0, 704, 4), (std::vector<float>{128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 0}));
    const std::vector<float> lighting = ShDeviceFloats(0, 0, 720, 1);
    ASSERT_EQ(lighting.size(), 1u);
    int32_t on;
    std::memcpy(&on, lighting.data(), 4);
    EXPECT_EQ(on, 1);
    // Pixel stage: the fog and alpha test as they were at the draw.
    const std::vector<float> pixel = ShDeviceFloats(0, 1, 0, 9);
    ASSERT_EQ(pixel.size(), 9u);
    EXPECT_EQ(pixel[0], 30);
    EXPECT_FLOAT_EQ(pixel[1], 0.1f);
    int32_t flags[2];
    std::memcpy(flags, &pixel[2], 8);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(std::vector<float>(pixel.begin() + 4, pixel.begin() + 8), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(pixel[8], 0.4f);
    // After the reset: the matrix and the light went to the engine, not into the shader.
    EXPECT_EQ(GR_Matrix_Get(MatrixKind::World).m[12], 100);
    EXPECT_EQ(Floats(0, 0, 128 + 48, 4), (std::vector<float>{5, 6, 7, 1}));
    EXPECT_EQ(Floats(0, 0, 448 + 12, 1), (std::vector<float>{0}));
    EXPECT_EQ(Floats(0, 0, 448 + 16 + 12, 1), (std::vector<float>{100}));
}

TEST_F(ShaderScript, ALayersShaderFramesItsDrawingAndUniformsSurviveADeviceLoss)
{
    ShScript s;
    ShTriangle(s);
    s.Call("layer_get_id", {ShArg::Str("Instances")}, "layer").Call("layer_shader", {"layer", 0});
    s.Call("shader_set", {0}).Call("shader_get_uniform", {0, ShArg::Str("u_tint")}, "u_tint");
    s.Call("shader_set_uniform_f", {"u_tint", 0.25, 0.5, 0.75, 1}).Call("shader_reset", {0});
    s.Set("done", 1);
    ShScript draw;
    draw.Call("shader_current", {}, "in_draw").Call("vertex_submit", {"vb", 4, -1});
    ShExtras extras;
    extras.draw = &draw;
    RoomLayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.type = 2;
    layer.instanceIds = {100001};
    extras.layers = {layer};
    Start(s, {ShTestShader("sh_tint", 1)}, extras);
    ASSERT_EQ(Real("done"), 1) << out.Text();

    Run_DoFrame();
    const RValue* inDraw = Member("in_draw");
    ASSERT_TRUE(inDraw != nullptr && inDraw->Kind() == VALUE_REF) << out.Text();
    EXPECT_EQ(uint32_t(inDraw->bits), 0u);
    EXPECT_EQ(Shader_GetCurrent(), -1); // the layer's end put the built-in drawing back
    EXPECT_EQ(ShDeviceFloats(0, 1, 0, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));

    // The device goes; the next present finds it lost and the runner makes another.
    const uint32_t generation = GR_D3D_DeviceGeneration();
    static_cast<RecordingGpuDevice*>(GR_D3D_Device())->Lose(kGpuErrDeviceRemoved);
    Run_DoFrame();
    ASSERT_GT(GR_D3D_DeviceGeneration(), generation);
    Run_DoFrame();
    const ShaderRecord* record = Shader_Get(0);
    const CompiledShader* c = CompiledShader_Get(record->compiled);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->vertexShader, 0u);
    EXPECT_EQ(Shader_GetUniform(record, "u_tint"), 2);
    EXPECT_EQ(c->layouts.size(), 1u);
    // The value set before the loss is what the new device was given.
    EXPECT_EQ(ShDeviceFloats(0, 1, 0, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos) << out.Text();
}

struct ShFill {
    int32_t kind;
    GRTexture* texture;
    uint32_t format;
    std::vector<uint8_t> bytes;
    int32_t count;
};
std::vector<ShFill> g_shFills;

void ShRecordFill(int32_t kind, GRTexture* texture, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (kind != kPrimitiveTriangleStrip || count != 4) return;
    const size_t size = formatId == kFormatTextured ? sizeof(BatchVertex24) : sizeof(BatchVertex16);
    // Only the background's colour (the frame's own copies are white).
    const uint32_t colour = formatId == kFormatTextured ? reinterpret_cast<const BatchVertex24*>(vertices)->colour
                                                        : reinterpret_cast<const BatchVertex16*>(vertices)->colour;
    if (colour != 0x800000FFu) return;
    g_shFills.push_back({kind, texture, formatId, std::vector<uint8_t>(vertices, vertices + size * 4), count});
}

// The background's strips of one frame.
std::vector<ShFill> ShFillsOfAFrame()
{
    g_shFills.clear();
    VertexBuilder_SetSink(ShRecordFill);
    Run_DoFrame();
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    return g_shFills;
}

// A background without a sprite fills the target in its colour: under the layer's
// shader the strip is textured with the white texture, its UVs spanning the
// picture (a shader samples its texture); without a shader it is untextured.
TEST_F(ShaderScript, ABackgroundFillUnderAShaderIsTexturedWithWhite)
{
    ShScript s;
    s.Call("layer_shader", {ShArg::Str("Background"), 0});
    s.Set("done", 1);
    ShExtras extras;
    RoomLayerDesc background;
    background.name = "Background";
    background.id = 1;
    background.type = 1;
    background.depth = 100;
    background.background = {RoomWord::U(1), RoomWord::U(0),           RoomWord::I(-1), RoomWord::U(0), RoomWord::U(0),
                             RoomWord::U(0), RoomWord::U(0x800000FFu), RoomWord::F(0),  RoomWord::F(0), RoomWord::I(0)};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 2;
    instances.type = 2;
    instances.instanceIds = {100001};
    extras.layers = {background, instances};
    Start(s, {ShTestShader("sh_tint", 1)}, extras);
    ASSERT_EQ(Real("done"), 1) << out.Text();

    std::vector<ShFill> fills = ShFillsOfAFrame();
    ASSERT_EQ(fills.size(), 1u) << out.Text();
    ASSERT_EQ(fills[0].format, kFormatTextured);
    ASSERT_NE(GR_WhiteTexture(), nullptr);
    EXPECT_EQ(fills[0].texture, GR_WhiteTexture());
    const auto* v = reinterpret_cast<const BatchVertex24*>(fills[0].bytes.data());
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(std::fabs(v[k].x) == 1 && std::fabs(v[k].y) == 1) << "clip space corners";
        EXPECT_EQ(v[k].u, (v[k].x + 1) / 2) << "left to right";
        EXPECT_EQ(v[k].v, (1 - v[k].y) / 2) << "top to bottom";
        EXPECT_EQ(v[k].colour, 0x800000FFu);
    }

    RValue args[2], result;
    RValue_InitStringCopy(&args[0], "Background");
    RValue_InitReal(&args[1], -1);
    RValue_InitUndefined(&result);
    g_BuiltinTable[Function_FindBuiltin("layer_shader")].function(result, self, self, 2, args);
    RValue_Free(&args[0]);
    RValue_Free(&result);
    fills = ShFillsOfAFrame();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].format, kFormatColour);
    EXPECT_EQ(fills[0].texture, nullptr);
    EXPECT_EQ(reinterpret_cast<const BatchVertex16*>(fills[0].bytes.data())[0].colour, 0x800000FFu);
}

TEST_F(ShaderScript, TheDeviceSeesOneApplicationAndOneUploadPerDirtyBufferAndOneRefusedLayout)
{
    ShScript s;
    ShTriangle(s);
    s.Call("vertex_format_begin").Call("vertex_format_add_position").Call("vertex_format_add_normal");
    s.Call("vertex_format_add_colour").Call("vertex_format_end", {}, "fmt2");
    s.Call("vertex_create_buffer", {}, "vb2").Call("vertex_begin", {"vb2", "fmt2"});
    for (int k = 0; k < 3; ++k)
        s.Call("vertex_position", {"vb2", k, k})
            .Call("vertex_normal", {"vb2", 0, 0, 1})
            .Call("vertex_colour", {"vb2", 255, 1});
    s.Call("vertex_end", {"vb2"});
    s.Call("shader_get_uniform", {0, ShArg::Str("u_tint")}, "u_tint");
    // The triangle's layout is made here, before the device is told to refuse the next one.
    s.Call("shader_set", {0}).Call("vertex_submit", {"vb", 4, -1}).Call("shader_reset", {0});
    s.Set("done", 1);
    // Each frame: the shader set twice around two draws, a uniform, a draw, then twice a format
    // whose layout the device refuses.
    ShScript draw;
    draw.Call("shader_set", {0}).Call("vertex_submit", {"vb", 4, -1});
    draw.Call("shader_set", {0}).Call("vertex_submit", {"vb", 4, -1});
    draw.Call("shader_set_uniform_f", {"u_tint", 1, 0, 0, 1}).Call("vertex_submit", {"vb", 4, -1});
    draw.Call("vertex_submit", {"vb2", 4, -1}).Call("vertex_submit", {"vb2", 4, -1});
    draw.Call("shader_reset", {0});
    ShExtras extras;
    extras.draw = &draw;
    Start(s, {ShTestShader("sh_tint", 1)}, extras);
    ASSERT_EQ(Real("done"), 1) << out.Text();

    auto& device = *static_cast<RecordingGpuDevice*>(GR_D3D_Device());
    device.SetLogging(true);
    device.ClearLog();
    device.FailNext("CreateInputLayout", kGpuErrFail);
    Run_DoFrame();
    Run_DoFrame();
    device.SetLogging(false);

    const CompiledShader* c = CompiledShader_Get(Shader_Get(0)->compiled);
    ASSERT_NE(c, nullptr);
    const std::string shaders = "SetShaders " + std::to_string(c->vertexShader) + " " + std::to_string(c->pixelShader);
    const std::string vs = "UpdateSubresource " + std::to_string(c->buffers[0].buffer) + " 0";
    const std::string ps = "UpdateSubresource " + std::to_string(c->buffers[1].buffer) + " 0";
    std::vector<std::string> seen;
    bool user = false;
    for (const std::string& line : device.Log()) {
        if (line.rfind("SetShaders ", 0) == 0) user = line == shaders;
        if (line == vs) seen.push_back("vs");
        if (line == ps) seen.push_back("ps");
        // Draws in a row count once: whether the batch splits them is not the shader's business.
        if (user && line.rfind("Draw ", 0) == 0 && (seen.empty() || seen.back() != "draw")) seen.push_back("draw");
    }
    // Per frame: the application dirties both buffers; the repeated shader_set writes nothing, so
    // the next draw uploads nothing; the uniform dirties only the pixel buffer.
    const std::vector<std::string> frame = {"vs", "ps", "draw", "ps", "draw"};
    std::vector<std::string> both = frame;
    both.insert(both.end(), frame.begin(), frame.end());
    EXPECT_EQ(seen, both);
    // The refused layout: logged once, kept as none for its format, never asked for again.
    const std::string refused =
        "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n";
    const std::string text = out.Text();
    const size_t first = text.find(refused);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(refused, first + 1), std::string::npos);
    EXPECT_EQ(std::count_if(device.Log().begin(), device.Log().end(),
                            [](const std::string& l) { return l.rfind("CreateInputLayout", 0) == 0; }),
              1);
    ASSERT_EQ(c->layouts.size(), 2u);
    EXPECT_EQ(c->layouts[1].second, 0u);
}

// A tools-written shader that reads a second texture coordinate: the device takes a layout only
// when the format supplies every input the vertex stage declares, matched by semantic index.
TEST_F(ShaderScript, ALayoutLackingAVertexInputOfTheShaderIsRefusedAndItsDrawsSkipped)
{
    GenShader g;
    g.name = "sh_two_uv";
    g.inputs = {{"in_Position", "vec3", "POSITION", 0},
                {"in_Colour", "vec4", "COLOR", 0},
                {"in_TextureCoord", "vec2", "TEXCOORD", 0},
                {"in_Detail", "vec2", "TEXCOORD", 1}};
    g.vertex.uniforms = {{"kv_Matrices", "mat4", 5}};
    g.vertex.body = "out vec4 v_colour;\nout vec2 v_uv;\n"
                    "void main() {\n"
                    "    gl_Position = vec4(in_Position, 1.0) * kv_Matrices[4];\n"
                    "    v_colour = in_Colour;\n"
                    "    v_uv = in_TextureCoord + in_Detail;\n"
                    "}\n";
    g.pixel.samplers = {"kv_BaseTexture"};
    g.pixel.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 fragColour;\n"
                   "void main() { fragColour = texture(kv_BaseTexture, v_uv) * v_colour; }\n";

    ShScript s;
    // "one": a single texture coordinate; "two": both.
    for (const char* name : {"one", "two"}) {
        const bool both = std::strcmp(name, "two") == 0;
        s.Call("vertex_format_begin").Call("vertex_format_add_position").Call("vertex_format_add_colour");
        s.Call("vertex_format_add_texcoord");
        if (both) s.Call("vertex_format_add_texcoord");
        s.Call("vertex_format_end", {}, both ? "fmt_two" : "fmt_one");
        s.Call("vertex_create_buffer", {}, both ? "vb_two" : "vb_one");
        s.Call("vertex_begin", {both ? "vb_two" : "vb_one", both ? "fmt_two" : "fmt_one"});
        for (double x : {0, 10, 0}) {
            s.Call("vertex_position", {both ? "vb_two" : "vb_one", x, x == 0 ? 0 : 10});
            s.Call("vertex_colour", {both ? "vb_two" : "vb_one", 255, 1});
            s.Call("vertex_texcoord", {both ? "vb_two" : "vb_one", 0, 0});
            if (both) s.Call("vertex_texcoord", {"vb_two", 0, 0});
        }
        s.Call("vertex_end", {both ? "vb_two" : "vb_one"});
    }
    s.Set("done", 1);
    ShScript draw;
    draw.Call("shader_set", {0}).Call("vertex_submit", {"vb_one", 4, -1}).Call("vertex_submit", {"vb_two", 4, -1});
    draw.Call("vertex_submit", {"vb_one", 4, -1}).Call("shader_reset", {0});
    ShExtras extras;
    extras.draw = &draw;
    Start(s, {Shader_Generate(g)}, extras);
    ASSERT_EQ(Real("done"), 1) << out.Text();

    auto& device = *static_cast<RecordingGpuDevice*>(GR_D3D_Device());
    device.SetLogging(true);
    device.ClearLog();
    Run_DoFrame();
    Run_DoFrame();
    device.SetLogging(false);

    const CompiledShader* c = CompiledShader_Get(Shader_Get(0)->compiled);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->layouts.size(), 2u);
    // The format without the second coordinate is refused (cached as none), the other is taken.
    const VertexFormat* one = VertexFormat_Find(c->layouts[0].first);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->inputElements.size(), 3u);
    EXPECT_EQ(c->layouts[0].second, 0u);
    EXPECT_NE(c->layouts[1].second, 0u);
    const std::string refused =
        "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n";
    const std::string text = out.Text();
    const size_t first = text.find(refused);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(refused, first + 1), std::string::npos);
    // Only the accepted format's draws reach the device with the shader: one per frame.
    const std::string shaders = "SetShaders " + std::to_string(c->vertexShader) + " " + std::to_string(c->pixelShader);
    int32_t userDraws = 0;
    bool user = false;
    std::string layout;
    for (const std::string& line : device.Log()) {
        if (line.rfind("SetShaders ", 0) == 0) user = line == shaders;
        if (line.rfind("SetInputLayout ", 0) == 0) layout = line;
        if (user && line.rfind("Draw ", 0) == 0) {
            ++userDraws;
            EXPECT_EQ(layout, "SetInputLayout " + std::to_string(c->layouts[1].second));
        }
    }
    EXPECT_EQ(userDraws, 2);
}

} // namespace
