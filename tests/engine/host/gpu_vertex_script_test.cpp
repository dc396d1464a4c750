// The 3D and GPU table and the vertex builtins as the running game reaches
// them: a game-data file written by the tools whose object's create event
// calls every one of them from bytecode, started through Runner_StartUp; the
// registry holds both tables in their order with their argument counts, and
// krs_release_mode switches the vertex writers to their fast forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_assembler.h"
#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_vari.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "render/vertex_buffers.h"
#include "script/array.h"
#include "script/function_registry.h"
#include "script/object.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

struct GvEntry {
    const char* name;
    int32_t argc;
};

// The 3D and GPU table, in registration order.
const GvEntry kGvGpuTable[] = {
    {"matrix_get", -1},
    {"matrix_set", 2},
    {"matrix_build_identity", 0},
    {"matrix_build", -1},
    {"matrix_build_lookat", -1},
    {"matrix_build_projection_ortho", -1},
    {"matrix_build_projection_perspective", -1},
    {"matrix_build_projection_perspective_fov", -1},
    {"matrix_multiply", -1},
    {"matrix_transform_vertex", 4},
    {"matrix_inverse", -1},
    {"draw_texture_flush", 0},
    {"draw_flush", 0},
    {"matrix_stack_push", 0},
    {"matrix_stack_pop", 0},
    {"matrix_stack_set", 1},
    {"matrix_stack_clear", 0},
    {"matrix_stack_top", 0},
    {"matrix_stack_is_empty", 0},
    {"gpu_set_sprite_cull", 1},
    {"gpu_set_stencil_enable", 1},
    {"gpu_set_stencil_func", 1},
    {"gpu_set_stencil_ref", 1},
    {"gpu_set_stencil_read_mask", 1},
    {"gpu_set_stencil_write_mask", 1},
    {"gpu_set_stencil_fail", 1},
    {"gpu_set_stencil_depth_fail", 1},
    {"gpu_set_stencil_pass", 1},
    {"gpu_set_blendenable", 1},
    {"gpu_set_depth", 1},
    {"gpu_set_ztestenable", 1},
    {"gpu_set_zfunc", 1},
    {"gpu_set_zwriteenable", 1},
    {"gpu_set_fog", -1},
    {"gpu_set_cullmode", 1},
    {"gpu_set_blendmode", 1},
    {"gpu_set_blendmode_ext", -1},
    {"gpu_set_blendmode_ext_sepalpha", -1},
    {"gpu_set_blendequation", 1},
    {"gpu_set_blendequation_sepalpha", 2},
    {"gpu_set_colorwriteenable", -1},
    {"gpu_set_colourwriteenable", -1},
    {"gpu_set_alphatestenable", 1},
    {"gpu_set_alphatestref", 1},
    {"gpu_set_texfilter", 1},
    {"gpu_set_texfilter_ext", 2},
    {"gpu_set_texrepeat", 1},
    {"gpu_set_texrepeat_ext", 2},
    {"gpu_set_tex_filter", 1},
    {"gpu_set_tex_filter_ext", 2},
    {"gpu_set_tex_repeat", 1},
    {"gpu_set_tex_repeat_ext", 2},
    {"gpu_set_tex_mip_filter", 1},
    {"gpu_set_tex_mip_filter_ext", 2},
    {"gpu_set_tex_mip_bias", 1},
    {"gpu_set_tex_mip_bias_ext", 2},
    {"gpu_set_tex_min_mip", 1},
    {"gpu_set_tex_min_mip_ext", 2},
    {"gpu_set_tex_max_mip", 1},
    {"gpu_set_tex_max_mip_ext", 2},
    {"gpu_set_tex_max_aniso", 1},
    {"gpu_set_tex_max_aniso_ext", 2},
    {"gpu_set_tex_mip_enable", 1},
    {"gpu_set_tex_mip_enable_ext", 2},
    {"gpu_get_sprite_cull", 0},
    {"gpu_get_stencil_enable", 0},
    {"gpu_get_stencil_func", 0},
    {"gpu_get_stencil_ref", 0},
    {"gpu_get_stencil_read_mask", 0},
    {"gpu_get_stencil_write_mask", 0},
    {"gpu_get_stencil_fail", 0},
    {"gpu_get_stencil_depth_fail", 0},
    {"gpu_get_stencil_pass", 0},
    {"gpu_get_blendenable", 0},
    {"gpu_get_depth", 0},
    {"gpu_get_ztestenable", 0},
    {"gpu_get_zfunc", 0},
    {"gpu_get_zwriteenable", 0},
    {"gpu_get_fog", 0},
    {"gpu_get_cullmode", 0},
    {"gpu_get_blendmode", 0},
    {"gpu_get_blendmode_ext", 0},
    {"gpu_get_blendmode_ext_sepalpha", 0},
    {"gpu_get_blendmode_src", 0},
    {"gpu_get_blendmode_dest", 0},
    {"gpu_get_blendmode_srcalpha", 0},
    {"gpu_get_blendmode_destalpha", 0},
    {"gpu_get_blendequation", 0},
    {"gpu_get_blendequation_sepalpha", 0},
    {"gpu_get_colorwriteenable", 0},
    {"gpu_get_colourwriteenable", 0},
    {"gpu_get_alphatestenable", 0},
    {"gpu_get_alphatestref", 0},
    {"gpu_get_texfilter", 0},
    {"gpu_get_texfilter_ext", 1},
    {"gpu_get_texrepeat", 0},
    {"gpu_get_texrepeat_ext", 1},
    {"gpu_get_tex_filter", 0},
    {"gpu_get_tex_filter_ext", 1},
    {"gpu_get_tex_repeat", 0},
    {"gpu_get_tex_repeat_ext", 1},
    {"gpu_get_tex_mip_filter", 0},
    {"gpu_get_tex_mip_filter_ext", 1},
    {"gpu_get_tex_mip_bias", 0},
    {"gpu_get_tex_mip_bias_ext", 1},
    {"gpu_get_tex_min_mip", 0},
    {"gpu_get_tex_min_mip_ext", 1},
    {"gpu_get_tex_max_mip", 0},
    {"gpu_get_tex_max_mip_ext", 1},
    {"gpu_get_tex_max_aniso", 0},
    {"gpu_get_tex_max_aniso_ext", 1},
    {"gpu_get_tex_mip_enable", 0},
    {"gpu_get_tex_mip_enable_ext", 1},
    {"gpu_push_state", 0},
    {"gpu_pop_state", 0},
    {"gpu_get_state", 0},
    {"gpu_set_state", 1},
    {"gpu_set_scissor", -1},
    {"gpu_get_scissor", 0},
    {"draw_light_define_ambient", 1},
    {"draw_light_define_direction", 5},
    {"draw_light_define_point", 6},
    {"draw_light_enable", 2},
    {"draw_set_lighting", 1},
    {"draw_light_get_ambient", 0},
    {"draw_light_get", 1},
    {"draw_get_lighting", 0},
};
// The vertex builtins, in registration order.
const GvEntry kGvVertexTable[] = {
    {"vertex_create_buffer", 0},
    {"vertex_create_buffer_ext", 1},
    {"vertex_delete_buffer", 1},
    {"vertex_begin", 2},
    {"vertex_end", 1},
    {"vertex_position", 3},
    {"vertex_position_3d", 4},
    {"vertex_colour", 3},
    {"vertex_color", 3},
    {"vertex_argb", 2},
    {"vertex_texcoord", 3},
    {"vertex_normal", 4},
    {"vertex_float1", 2},
    {"vertex_float2", 3},
    {"vertex_float3", 4},
    {"vertex_float4", 5},
    {"vertex_ubyte4", 5},
    {"vertex_submit", 3},
    {"vertex_submit_ext", 5},
    {"vertex_freeze", 1},
    {"vertex_get_number", 1},
    {"vertex_get_buffer_size", 1},
    {"vertex_create_buffer_from_buffer", 2},
    {"vertex_create_buffer_from_buffer_ext", 4},
    {"vertex_update_buffer_from_buffer", -1},
    {"vertex_update_buffer_from_vertex", -1},
    {"vertex_buffer_exists", 1},
};

// An argument: a number, or a self variable set by an earlier call.
struct GvArg {
    double number = 0;
    const char* variable = nullptr;
    GvArg(double n) : number(n) {}
    GvArg(int n) : number(n) {}
    GvArg(const char* v) : variable(v) {}
};

// One code entry with the places that name a variable or a function.
struct GvScript {
    BytecodeAssembler code;
    std::vector<std::pair<int32_t, std::string>> variables;
    std::vector<std::pair<int32_t, std::string>> functions;
    std::set<std::string> called;
    std::set<std::string> results; // the variables the calls set

    // self.<into> = name(args...); into defaults to "r_<name>".
    GvScript& Call(const char* name, std::vector<GvArg> args = {}, const char* into = nullptr)
    {
        for (auto a = args.rbegin(); a != args.rend(); ++a) {
            if (a->variable != nullptr) {
                variables.emplace_back(code.Here(), a->variable);
                code.PushVar(INSTANCE_SELF, BytecodeAssembler::VarRef(0));
            } else {
                code.PushDouble(a->number).Conv(BT_DOUBLE, BT_VARIABLE);
            }
        }
        functions.emplace_back(code.Here() + 4, name);
        code.Call(0, int16_t(args.size()));
        const std::string result = into != nullptr ? std::string(into) : "r_" + std::string(name);
        results.insert(result);
        variables.emplace_back(code.Here(), result);
        code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        called.insert(name);
        return *this;
    }
    GvScript& Set(const char* name, double value)
    {
        code.PushDouble(value);
        variables.emplace_back(code.Here(), name);
        code.Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        return *this;
    }
};

// The create event: every builtin of both tables with arguments that work.
GvScript GvEveryBuiltin()
{
    GvScript s;
    // Formats: {position, colour, uv} and one with every element kind.
    s.Call("vertex_format_begin").Call("vertex_format_add_position").Call("vertex_format_add_colour");
    s.Call("vertex_format_add_texcoord").Call("vertex_format_end", {}, "fmt");
    s.Call("vertex_format_begin").Call("vertex_format_add_position_3d").Call("vertex_format_add_normal");
    s.Call("vertex_format_add_colour");
    for (double type : {1, 2, 3, 4, 6}) s.Call("vertex_format_add_custom", {type, 6 + type});
    s.Call("vertex_format_end", {}, "fmt2");

    s.Call("vertex_create_buffer", {}, "vb").Call("vertex_create_buffer_ext", {1024}, "vb2");
    s.Call("vertex_begin", {"vb", "fmt"});
    s.Call("vertex_position", {"vb", 1, 2}).Call("vertex_colour", {"vb", 255, 1}).Call("vertex_texcoord", {"vb", 0, 1});
    s.Call("vertex_position", {"vb", 3, 4})
        .Call("vertex_color", {"vb", 255, 0.5})
        .Call("vertex_texcoord", {"vb", 1, 1});
    s.Call("vertex_position", {"vb", 5, 6}).Call("vertex_argb", {"vb", double(0xFF00FF00u)});
    s.Call("vertex_texcoord", {"vb", 1, 0}).Call("vertex_end", {"vb"});
    s.Call("vertex_begin", {"vb2", "fmt2"}).Call("vertex_position_3d", {"vb2", 1, 2, 3});
    s.Call("vertex_normal", {"vb2", 0, 0, 1}).Call("vertex_colour", {"vb2", 0xFF, 1});
    s.Call("vertex_float1", {"vb2", 7}).Call("vertex_float2", {"vb2", 8, 9}).Call("vertex_float3", {"vb2", 10, 11, 12});
    s.Call("vertex_float4", {"vb2", 13, 14, 15, 16}).Call("vertex_ubyte4", {"vb2", 1, 2, 3, 260});
    s.Call("vertex_end", {"vb2"});
    s.Call("vertex_get_number", {"vb"}).Call("vertex_get_buffer_size", {"vb"});
    s.Call("vertex_submit", {"vb", 4, -1}).Call("vertex_submit_ext", {"vb", 1, -1, 1, 2});
    // A script buffer of one 20-byte vertex.
    s.Call("buffer_create", {64, 1, 1}, "buf");
    for (double word : std::initializer_list<double>{0x3F800000, 0x40000000, 0xFF0000FF, 0, 0x3F800000})
        s.Call("buffer_write", {"buf", 5, word}, "w");
    s.Call("vertex_create_buffer_from_buffer", {"buf", "fmt"}, "vcb");
    s.Call("vertex_create_buffer_from_buffer_ext", {"buf", "fmt", 0, 1}, "vcb2");
    s.Call("vertex_update_buffer_from_buffer", {"vb", 0, "buf"});
    s.Call("vertex_update_buffer_from_vertex", {"vb", 3, "vcb"});
    s.Call("vertex_get_number", {"vb"}, "count_after_updates");
    // Script buffers back from the vertex buffer.
    s.Call("buffer_create_from_vertex_buffer", {"vb", 1, 1});
    s.Call("buffer_create_from_vertex_buffer_ext", {"vb", 1, 1, 1, 2});
    s.Call("buffer_copy_from_vertex_buffer", {"vb", 3, 1, "buf", 20});
    s.Call("buffer_get_size", {"r_buffer_create_from_vertex_buffer"}, "bfv_size");
    s.Call("buffer_get_size", {"r_buffer_create_from_vertex_buffer_ext"}, "bfv_ext_size");
    s.Call("buffer_get_used_size", {"buf"}, "buf_used");
    s.Call("vertex_freeze", {"vb2"}).Call("vertex_buffer_exists", {"vcb2"});
    s.Call("vertex_delete_buffer", {"vcb2"}).Call("vertex_buffer_exists", {"vcb2"}, "exists_after_delete");

    // Release mode: the fast writers append in call order (colour first here).
    s.Call("krs_release_mode", {1}, "w").Call("vertex_create_buffer", {}, "vb_fast");
    s.Call("vertex_begin", {"vb_fast", "fmt"}).Call("vertex_colour", {"vb_fast", 0x0000FF, 1}, "w");
    s.Call("vertex_position", {"vb_fast", 9, 9}, "w").Call("vertex_texcoord", {"vb_fast", 0, 0}, "w");
    s.Call("vertex_end", {"vb_fast"}, "w").Call("krs_release_mode", {0}, "w");
    s.Call("vertex_create_buffer", {}, "vb_checked").Call("vertex_begin", {"vb_checked", "fmt"}, "w");
    s.Call("vertex_colour", {"vb_checked", 0x0000FF, 1}, "w").Call("vertex_position", {"vb_checked", 9, 9}, "w");
    s.Call("vertex_texcoord", {"vb_checked", 0, 0}, "w").Call("vertex_end", {"vb_checked"}, "w");

    // Matrices and flushes.
    s.Call("matrix_build_identity", {}, "m").Call("matrix_get", {0}).Call("matrix_set", {0, "m"});
    s.Call("matrix_build", {0, 0, 0, 0, 0, 90, 1, 1, 1}).Call("matrix_build_lookat", {0, 0, -10, 0, 0, 0, 0, 1, 0});
    s.Call("matrix_build_projection_ortho", {640, 480, 1, 1000});
    s.Call("matrix_build_projection_perspective", {640, 480, 1, 1000});
    s.Call("matrix_build_projection_perspective_fov", {60, 1.5, 1, 1000});
    s.Call("matrix_multiply", {"m", "m"}).Call("matrix_transform_vertex", {"r_matrix_build", 1, 0, 0});
    s.Call("matrix_inverse", {"m"}).Call("draw_texture_flush").Call("draw_flush");
    s.Call("matrix_stack_push").Call("matrix_stack_set", {"m"}).Call("matrix_stack_top");
    s.Call("matrix_stack_pop").Call("matrix_stack_clear").Call("matrix_stack_is_empty");

    // Setters, then the getters read back.
    s.Call("gpu_set_sprite_cull", {0}).Call("gpu_set_stencil_enable", {1}).Call("gpu_set_stencil_func", {3});
    s.Call("gpu_set_stencil_ref", {7}).Call("gpu_set_stencil_read_mask", {15}).Call("gpu_set_stencil_write_mask", {3});
    s.Call("gpu_set_stencil_fail", {2}).Call("gpu_set_stencil_depth_fail", {4}).Call("gpu_set_stencil_pass", {8});
    s.Call("gpu_set_blendenable", {1}).Call("gpu_set_depth", {-100}).Call("gpu_set_ztestenable", {1});
    s.Call("gpu_set_zfunc", {5}).Call("gpu_set_zwriteenable", {1}).Call("gpu_set_fog", {1, 255, 10, 20});
    s.Call("gpu_set_cullmode", {2}).Call("gpu_set_blendmode", {1}).Call("gpu_set_blendmode_ext", {5, 2});
    s.Call("gpu_set_blendmode_ext_sepalpha", {5, 2, 5, 2}).Call("gpu_set_blendequation", {5});
    s.Call("gpu_set_blendequation_sepalpha", {5, 5}).Call("gpu_set_colourwriteenable", {1, 1, 1, 1});
    s.Call("gpu_set_colorwriteenable", {1, 0, 1, 1}).Call("gpu_set_alphatestenable", {1});
    s.Call("gpu_set_alphatestref", {100});
    for (const char* name : {"gpu_set_texfilter", "gpu_set_texrepeat", "gpu_set_tex_filter", "gpu_set_tex_repeat",
                             "gpu_set_tex_mip_filter", "gpu_set_tex_mip_bias", "gpu_set_tex_min_mip",
                             "gpu_set_tex_max_mip", "gpu_set_tex_max_aniso", "gpu_set_tex_mip_enable"}) {
        s.Call(name, {1});
    }
    for (const char* name :
         {"gpu_set_texfilter_ext", "gpu_set_texrepeat_ext", "gpu_set_tex_filter_ext", "gpu_set_tex_repeat_ext",
          "gpu_set_tex_mip_filter_ext", "gpu_set_tex_mip_bias_ext", "gpu_set_tex_min_mip_ext",
          "gpu_set_tex_max_mip_ext", "gpu_set_tex_max_aniso_ext", "gpu_set_tex_mip_enable_ext"})
        s.Call(name, {2, 1});
    for (const GvEntry& e : kGvGpuTable) {
        const std::string name = e.name;
        if (name.rfind("gpu_get_", 0) != 0 || name == "gpu_get_state" || name == "gpu_get_scissor") continue;
        if (e.argc == 1)
            s.Call(e.name, {2});
        else
            s.Call(e.name);
    }
    s.Call("gpu_push_state").Call("gpu_set_blendenable", {0}, "w").Call("gpu_pop_state");
    s.Call("gpu_get_blendenable", {}, "blend_after_pop");
    s.Call("gpu_get_state", {}, "state").Call("gpu_set_cullmode", {0}, "w").Call("gpu_set_state", {"state"});
    s.Call("gpu_get_cullmode", {}, "cull_after_restore");
    s.Call("gpu_set_scissor", {1, 2, 30, 40}).Call("gpu_get_scissor");

    // Lights.
    s.Call("draw_light_define_ambient", {0x404040}).Call("draw_light_define_direction", {0, 0, 0, 2, 0xFFFFFF});
    s.Call("draw_light_define_point", {1, 10, 20, 30, 100, 0x00FF00}).Call("draw_light_enable", {1, 1});
    s.Call("draw_set_lighting", {1}).Call("draw_light_get_ambient").Call("draw_light_get", {1});
    s.Call("draw_get_lighting");
    s.Set("done", 1);
    return s;
}

std::vector<uint8_t> GvGame(GvScript& script)
{
    GameDataWriter w;
    HeaderDesc header;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    script.code.Exit();
    const std::vector<FilePlace> starts = WriteCode(w, {script.code.Entry("gv_create")}, true);
    CodeReferences refs;
    refs.Add(starts[0], script.functions, script.variables);
    refs.Write(w);
    ObjectDesc object;
    object.name = "obj_gpu";
    object.events = {{EVENT_CREATE, 0, 0}};
    WriteObjects(w, {object}, header.version);
    RoomDesc room;
    room.name = "rm_gpu";
    room.placed = {{0, 0, 0, 100001}};
    room.creationOrder = {100001};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

class GpuVertexScript : public ::testing::Test {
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
    const RValue* Member(const char* name) { return DVObjectBase_FindMemberByName(self, name); }
    double Real(const char* name)
    {
        const RValue* v = Member(name);
        return v != nullptr && (v->Kind() == VALUE_REAL || v->Kind() == VALUE_BOOL) ? v->real : -12345;
    }
    std::vector<double> Reals(const char* name)
    {
        std::vector<double> out;
        const RValue* v = Member(name);
        if (v == nullptr || v->Kind() != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < v->arr->Length(); ++i) out.push_back(v->arr->ElementAt(i)->real);
        return out;
    }
    const VertexBuffer* Buffer(const char* name)
    {
        const RValue* v = Member(name);
        return v != nullptr && v->Kind() == VALUE_REF ? VertexBuffer_Get(int32_t(uint32_t(v->bits))) : nullptr;
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    CInstance* self = nullptr;
};

TEST_F(GpuVertexScript, EveryBuiltinRunsFromBytecodeAndTheTablesKeepTheirOrder)
{
    GvScript script = GvEveryBuiltin();
    for (const GvEntry& e : kGvGpuTable) EXPECT_TRUE(script.called.count(e.name)) << e.name;
    for (const GvEntry& e : kGvVertexTable) EXPECT_TRUE(script.called.count(e.name)) << e.name;
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", GvGame(script)));
    Runner_StartUp();
    ASSERT_TRUE(g_Runner.running) << out.Text();

    // The registry: both tables as consecutive runs, in order, with their counts.
    auto checkRun = [](const GvEntry* table, size_t n) {
        const int32_t first = Function_FindBuiltin(table[0].name);
        ASSERT_GE(first, 0);
        ASSERT_LE(size_t(first) + n, size_t(g_BuiltinCount));
        for (size_t i = 0; i < n; ++i) {
            EXPECT_STREQ(g_BuiltinTable[size_t(first) + i].name, table[i].name) << i;
            EXPECT_EQ(g_BuiltinTable[size_t(first) + i].argumentCount, table[i].argc) << table[i].name;
        }
    };
    ASSERT_EQ(std::size(kGvGpuTable), 127u);
    ASSERT_EQ(std::size(kGvVertexTable), 27u);
    checkRun(kGvGpuTable, std::size(kGvGpuTable));
    checkRun(kGvVertexTable, std::size(kGvVertexTable));

    self = Instance_FindById(100001);
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(Real("done"), 1) << out.Text();
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos) << out.Text();
    for (const std::string& name : script.results) EXPECT_NE(Member(name.c_str()), nullptr) << name;

    // Vertex buffers.
    EXPECT_EQ(Real("r_vertex_get_buffer_size"), 32768);
    EXPECT_EQ(Real("r_vertex_submit"), -1);
    EXPECT_EQ(Real("count_after_updates"), 4);
    EXPECT_EQ(Real("r_vertex_freeze"), 0);
    EXPECT_EQ(Real("bfv_size"), 80);
    EXPECT_EQ(Real("bfv_ext_size"), 40);
    EXPECT_EQ(Real("buf_used"), 40); // the fourth vertex appended after the first
    EXPECT_EQ(Real("r_vertex_buffer_exists"), 1);
    EXPECT_EQ(Real("exists_after_delete"), 0);
    const VertexBuffer* vb = Buffer("vb");
    ASSERT_NE(vb, nullptr);
    float f = 0;
    std::memcpy(&f, vb->data + 20, 4);
    EXPECT_EQ(f, 3.0f); // the second vertex's x
    uint32_t word = 0;
    std::memcpy(&word, vb->data + 28, 4);
    EXPECT_EQ(word, 0x7F0000FFu);
    std::memcpy(&f, vb->data, 4);
    EXPECT_EQ(f, 1.0f); // the update from the script buffer
    const VertexBuffer* vb2 = Buffer("vb2");
    ASSERT_NE(vb2, nullptr);
    EXPECT_TRUE(vb2->frozen);
    const VertexBuffer* fast = Buffer("vb_fast");
    const VertexBuffer* checked = Buffer("vb_checked");
    ASSERT_TRUE(fast && checked);
    std::memcpy(&word, fast->data, 4);
    EXPECT_EQ(word, 0xFF0000FFu); // appended in call order
    std::memcpy(&f, checked->data, 4);
    EXPECT_EQ(f, 9.0f); // placed at the position's offset
    EXPECT_EQ(fast->vertexCount, 1);

    // GPU state read back.
    EXPECT_EQ(Real("r_gpu_get_blendmode"), 1);
    EXPECT_EQ(Real("r_gpu_get_blendequation"), 5);
    EXPECT_EQ(Reals("r_gpu_get_fog"), (std::vector<double>{1, 4278190335.0, 10, 20}));
    EXPECT_EQ(Reals("r_gpu_get_colorwriteenable"), (std::vector<double>{1, 0, 1, 1}));
    EXPECT_EQ(Real("r_gpu_get_depth"), -100);
    EXPECT_EQ(Real("r_gpu_get_sprite_cull"), 0);
    EXPECT_EQ(Real("r_gpu_get_stencil_pass"), 8);
    EXPECT_EQ(Real("r_gpu_get_tex_filter_ext"), 1);
    EXPECT_EQ(Real("r_gpu_get_tex_max_aniso"), 1);
    EXPECT_EQ(Real("blend_after_pop"), 1);
    EXPECT_EQ(Real("cull_after_restore"), 2);
    EXPECT_EQ(Reals("r_draw_light_get"), (std::vector<double>{1, 1, 10, 20, 30, 100, double(0xFF00FF00u)}));
    EXPECT_EQ(Real("r_draw_light_get_ambient"), double(0x404040));
    const RValue* scissor = Member("r_gpu_get_scissor");
    ASSERT_TRUE(scissor != nullptr && scissor->Kind() == VALUE_OBJECT);
    EXPECT_EQ(DVObjectBase_FindMemberByName(scissor->obj, "h")->real, 40);
}

} // namespace
