// User shaders drawn for real: the gl backend under EGL with no display runs a game whose shaders
// the tools generated (tables and GLSL from one description). A script tints a sprite through a
// float and a 4x4 uniform; a point light lights a quad of a script vertex format. Skipped, with
// the reason, where EGL cannot give an OpenGL 3.3 core context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_assembler.h"
#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_shaders.h"
#include "gamedata_writer_sprites.h"
#include "gamedata_writer_vari.h"
#include "graphics/image_decoders.h"
#include "host/frame.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/gpu.h"
#include "render/gpu_device.h"
#include "render/surfaces.h"
#include "rooms/room_draw.h"
#include "shader_generator.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// Code that calls builtins with numbers, self variables or texts (texts interned in order).
struct SgCode {
    BytecodeAssembler code;
    std::vector<std::pair<int32_t, std::string>> variables, functions;
    std::vector<std::string>* strings = nullptr;

    // Arguments: numbers, or "$name" for a self variable, or "'text" for a string.
    SgCode& Call(const char* name, std::vector<std::string> args = {}, const char* into = nullptr)
    {
        for (auto a = args.rbegin(); a != args.rend(); ++a) {
            if ((*a)[0] == '$') {
                variables.emplace_back(code.Here(), a->substr(1));
                code.PushVar(INSTANCE_SELF, BytecodeAssembler::VarRef(0));
            } else if ((*a)[0] == '\'') {
                strings->push_back(a->substr(1));
                code.PushString(int32_t(strings->size() - 1)).Conv(BT_STRING, BT_VARIABLE);
            } else {
                code.PushDouble(std::strtod(a->c_str(), nullptr)).Conv(BT_DOUBLE, BT_VARIABLE);
            }
        }
        functions.emplace_back(code.Here() + 4, name);
        code.Call(0, int16_t(args.size()));
        if (into == nullptr) {
            code.PopZ(BT_VARIABLE);
        } else {
            variables.emplace_back(code.Here(), into);
            code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        }
        return *this;
    }
};

// Tints its texture: colour × texture, then mixed by u_amount towards that times u_colour.
GenShader SgTintShader()
{
    GenShader s;
    s.name = "sh_tint";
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
    s.pixel.uniforms = {{"u_amount", "float"}, {"u_colour", "mat4"}};
    s.pixel.samplers = {"kv_BaseTexture"};
    s.pixel.body = "in vec4 v_colour;\nin vec2 v_uv;\nout vec4 fragColour;\n"
                   "void main() {\n"
                   "    vec4 c = texture(kv_BaseTexture, v_uv) * v_colour;\n"
                   "    fragColour = mix(c, c * u_colour, u_amount);\n"
                   "}\n";
    return s;
}

// Lights each vertex by the first light: ambient plus its colour fading out over its range.
GenShader SgLitShader()
{
    GenShader s;
    s.name = "sh_lit";
    s.inputs = {{"in_Position", "vec3", "POSITION", 0}, {"in_Colour", "vec4", "COLOR", 0}};
    s.vertex.uniforms = {{"kv_Matrices", "mat4", 5},
                         {"kv_Lights_PosRange", "vec4", 8},
                         {"kv_Lights_Colour", "vec4", 8},
                         {"kv_AmbientColour", "vec4"}};
    s.vertex.body = "out vec4 v_colour;\n"
                    "void main() {\n"
                    "    vec3 world = (vec4(in_Position, 1.0) * kv_Matrices[2]).xyz;\n"
                    "    vec4 light = kv_Lights_PosRange[0];\n"
                    "    float k = light.w > 0.0 ? clamp(1.0 - distance(world, light.xyz) / light.w, 0.0, 1.0) : 0.0;\n"
                    "    v_colour = in_Colour * vec4(kv_AmbientColour.rgb + kv_Lights_Colour[0].rgb * k, 1.0);\n"
                    "    gl_Position = vec4(in_Position, 1.0) * kv_Matrices[4];\n"
                    "}\n";
    s.pixel.body = "in vec4 v_colour;\nout vec4 fragColour;\nvoid main() { fragColour = v_colour; }\n";
    return s;
}

std::vector<uint8_t> SgGame(SgCode& create, SgCode& draw, const std::vector<std::string>& strings)
{
    GameDataWriter w;
    for (const std::string& s : strings) w.Intern(s);
    HeaderDesc header;
    header.roomOrder = {0};
    header.windowWidth = 640;
    header.windowHeight = 480;
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    TexturePageDesc page;
    page.sourceWidth = page.targetWidth = page.boundingWidth = 8;
    page.sourceHeight = page.targetHeight = page.boundingHeight = 8;
    const std::vector<FilePlace> entries = WriteTexturePages(w, {page});
    TextureDesc texture;
    texture.width = texture.height = 8;
    texture.image = EncodePNG(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0xFF));
    WriteTextures(w, {texture});
    SpriteDesc sprite;
    sprite.name = "spr_white";
    sprite.width = sprite.height = 8;
    sprite.frames = {entries[0]};
    WriteSprites(w, {sprite});
    create.code.Exit();
    draw.code.Exit();
    const std::vector<FilePlace> starts =
        WriteCode(w, {create.code.Entry("sg_create"), draw.code.Entry("sg_draw")}, true);
    CodeReferences refs;
    refs.Add(starts[0], create.functions, create.variables);
    refs.Add(starts[1], draw.functions, draw.variables);
    refs.Write(w);
    WriteShaders(w, {Shader_Generate(SgTintShader()), Shader_Generate(SgLitShader())});
    ObjectDesc object;
    object.name = "obj_draw";
    object.events = {{EVENT_CREATE, 0, 0}, {EVENT_DRAW, 0, 1}};
    WriteObjects(w, {object}, header.version);
    RoomDesc room;
    room.name = "rm_golden";
    room.placed = {{0, 0, 0, 100001}};
    room.creationOrder = {100001};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

class ShaderGolden : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
        box.Enter(box.root);
        ImageDecoders_Install(); // as the process's start does
        Runner_ResetAsNewProcess();
        GR_Surface_Reset();
        AppSurface_Reset();
        Gpu_AllowGL(true);
        started = true;
    }
    void TearDown() override
    {
        if (!started) return;
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Gpu_AllowGL(false);
        Gpu_SetBackend(nullptr);
        Runner_SetGameDataPath("");
        g_Runner.running = false;
        AppSurface_Reset();
    }

    // The back buffer's colour at a pixel: {red, green, blue} (stored B, G, R, A).
    static std::vector<int> At(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y)
    {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[2], p[1], p[0]};
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    bool started = false;
};

// Each channel within one step of the wanted value.
::testing::AssertionResult SgNear(const std::vector<int>& got, const std::vector<int>& want)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > 1)
            return ::testing::AssertionFailure() << "got " << got[0] << "," << got[1] << "," << got[2] << " instead of "
                                                 << want[0] << "," << want[1] << "," << want[2];
    return ::testing::AssertionSuccess();
}

TEST_F(ShaderGolden, AScriptTintsASpriteAndAPointLightLightsAQuad)
{
    std::vector<std::string> strings;
    SgCode create, draw;
    create.strings = draw.strings = &strings;
    create.Call("shader_get_uniform", {"0", "'u_amount"}, "u_amount");
    create.Call("shader_get_uniform", {"0", "'u_colour"}, "u_colour");
    // A colour matrix keeping red, halving green and dropping blue.
    create.Call("matrix_build", {"0", "0", "0", "0", "0", "0", "1", "0.5", "0"}, "m");
    // A white quad from (100, 100) to (200, 120) in a format of 2D position and colour.
    create.Call("vertex_format_begin").Call("vertex_format_add_position").Call("vertex_format_add_colour");
    create.Call("vertex_format_end", {}, "fmt").Call("vertex_create_buffer", {}, "vb");
    create.Call("vertex_begin", {"$vb", "$fmt"});
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{100, 100}, {200, 100}, {100, 120}, {200, 100}, {200, 120}, {100, 120}})
        create.Call("vertex_position", {"$vb", std::to_string(x), std::to_string(y)})
            .Call("vertex_colour", {"$vb", "16777215", "1"});
    create.Call("vertex_end", {"$vb"});
    // A red point light at the quad's left edge reaching 100 pixels, over a dark grey ambient.
    create.Call("draw_light_define_ambient", {"2105376"})
        .Call("draw_light_define_point", {"0", "100", "110", "0", "100", "255"});
    create.Call("draw_light_enable", {"0", "1"});

    draw.Call("shader_set", {"0"}).Call("shader_set_uniform_f", {"$u_amount", "0.5"});
    draw.Call("shader_set_uniform_matrix_array", {"$u_colour", "$m"});
    draw.Call("draw_sprite", {"0", "0", "100", "40"}).Call("shader_reset", {"0"});
    draw.Call("draw_sprite", {"0", "0", "200", "40"});
    draw.Call("shader_set", {"1"}).Call("vertex_submit", {"$vb", "4", "-1"}).Call("shader_reset", {"0"});
    // The tint shader reads a texture coordinate the quad's format lacks: its layout is refused,
    // so this draw leaves the lit quad as it is.
    draw.Call("shader_set", {"0"}).Call("vertex_submit", {"$vb", "4", "-1"}).Call("shader_reset", {"0"});

    CapturedStdOut out;
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", SgGame(create, draw, strings)));
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();
    Run_DoFrame();
    const int32_t width = GR_D3D_SwapChainWidth();
    std::vector<uint8_t> pixels;
    ASSERT_EQ(GR_D3D_Device()->ReadTexture(GR_D3D_BackBuffer(), 0, pixels), kGpuOk);
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(GR_D3D_SwapChainHeight()) * 4);
    EXPECT_EQ(out.Text().find("GLSL"), std::string::npos) << out.Text();
    EXPECT_NE(out.Text().find("Could not generate input layout"), std::string::npos) << out.Text();

    // White mixed half-way towards (1, 0.5, 0): the whole sprite, nothing beside it.
    for (int y = 40; y < 48; ++y)
        for (int x = 100; x < 108; ++x) EXPECT_TRUE(SgNear(At(pixels, width, x, y), {255, 191, 128})) << x << "," << y;
    EXPECT_FALSE(SgNear(At(pixels, width, 108, 44), {255, 191, 128}));
    // The same sprite without the shader stays white.
    EXPECT_TRUE(SgNear(At(pixels, width, 204, 44), {255, 255, 255}));
    // The quad: red near the light, the ambient grey where it does not reach.
    const std::vector<int> lit = At(pixels, width, 101, 110), dark = At(pixels, width, 198, 110);
    EXPECT_GT(lit[0], 230) << lit[0];
    EXPECT_NEAR(lit[1], 32, 2);
    EXPECT_LT(dark[0], 45) << dark[0];
    EXPECT_NEAR(dark[1], 32, 2);
    EXPECT_NEAR(dark[2], 32, 2);
}

} // namespace
