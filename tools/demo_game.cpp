#include "demo_game.h"

#include <string>

#include "bytecode_assembler.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_vari.h"
#include "instances/events.h"

namespace {

using Asm = BytecodeAssembler;

// Code whose x reads and writes are listed for the variable chunk to resolve.
struct DemoCode {
    Asm code;
    std::vector<int32_t> xAt; // byte offsets of the instructions that name x
};

DemoCode SetX(int16_t value)
{
    DemoCode d;
    d.code.PushImmediate(value).Conv(BT_INT, BT_VARIABLE);
    d.xAt.push_back(d.code.Here());
    d.code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(0));
    d.code.Exit();
    return d;
}

DemoCode AddToX(int16_t step)
{
    DemoCode d;
    d.xAt.push_back(d.code.Here());
    d.code.PushVar(INSTANCE_SELF, Asm::VarRef(0)).PushImmediate(step).Emit(OP_ADD, BT_INT, BT_VARIABLE);
    d.xAt.push_back(d.code.Here());
    d.code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(0));
    d.code.Exit();
    return d;
}

} // namespace

std::vector<uint8_t> BuildDemoGame()
{
    GameDataWriter writer;
    HeaderDesc header;
    header.fileName = "demo";
    header.projectName = "MarrowKeep";
    header.displayName = "Marrow Keep";
    header.windowWidth = 640;
    header.windowHeight = 360;
    header.roomOrder = {0};
    header.gameSpeed = 60.0f;
    WriteHeader(writer, header);
    OptionsDesc options;
    options.constants = {{"@@VersionMajor", "0"}, {"@@VersionMinor", "1"}};
    WriteOptions(writer, options);

    const DemoCode codes[] = {SetX(16), AddToX(1), AddToX(2)};
    const char* names[] = {"krs_Object_obj_walker_Create_0", "krs_Object_obj_walker_Step_0",
                           "krs_Object_obj_runner_Step_0"};
    std::vector<CodeEntryDesc> entries;
    for (size_t i = 0; i < std::size(codes); ++i) entries.push_back(codes[i].code.Entry(names[i]));
    const std::vector<FilePlace> starts = WriteCode(writer, entries, true);
    VariableDesc x{"x", -1, -1, {}};
    for (size_t i = 0; i < std::size(codes); ++i)
        for (int32_t at : codes[i].xAt) x.occurrences.push_back({starts[i].chunk, starts[i].offset + uint32_t(at)});
    VariablesDesc variables;
    variables.variables = {x};
    WriteVariables(writer, variables);

    ObjectDesc walker;
    walker.name = "obj_walker";
    walker.events = {{EVENT_CREATE, 0, 0}, {EVENT_STEP, EVENT_STEP_NORMAL, 1}};
    ObjectDesc runner;
    runner.name = "obj_runner";
    runner.parent = DEMO_OBJECT_WALKER;
    runner.events = {{EVENT_STEP, EVENT_STEP_NORMAL, 2}};
    WriteObjects(writer, {walker, runner}, header.version);
    WriteIdList(writer, "GLOB", {});
    return writer.Build();
}
