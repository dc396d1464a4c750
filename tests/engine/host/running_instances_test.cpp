// Instances as the running program makes them: a game-data file written by
// the tools, started with Runner_StartUp and run frame by frame. Event code is
// bytecode that names its variables and functions through the data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_assembler.h"
#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_vari.h"
#include "host/frame.h"
#include "host/room_switch.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "rooms/room.h"
#include "script/gc.h"
#include "script/object.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

using Asm = BytecodeAssembler;

// User event 0 is Other event 10.
constexpr int32_t kRunningUserEvent0 = 10;

// One code entry with the places that name a variable or a function.
struct RunningCode {
    Asm code;
    std::vector<std::pair<int32_t, std::string>> variables; // instruction offset, name
    std::vector<std::pair<int32_t, std::string>> functions; // operand offset, name

    // self.<name> = value
    RunningCode& Set(const char* name, double value)
    {
        code.PushDouble(value);
        variables.emplace_back(code.Here(), name);
        code.Pop(BT_VARIABLE, BT_DOUBLE, INSTANCE_SELF, Asm::VarRef(0));
        return *this;
    }
    // name(arguments...), arguments given first to last; the result goes to
    // self.<into>, or is dropped without one.
    RunningCode& Call(const char* name, std::vector<double> arguments = {}, const char* into = nullptr)
    {
        for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) code.PushDouble(*a).Conv(BT_DOUBLE, BT_VARIABLE);
        functions.emplace_back(code.Here() + 4, name);
        code.Call(0, int16_t(arguments.size()));
        if (into == nullptr) {
            code.PopZ(BT_VARIABLE);
        } else {
            variables.emplace_back(code.Here(), into);
            code.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(0));
        }
        return *this;
    }
};

// A game of objects whose events run the given code entries, and rooms.
struct RunningGame {
    HeaderDesc header;
    std::vector<RunningCode> codes;
    std::vector<ObjectDesc> objects;
    std::vector<RoomDesc> rooms;

    int32_t Code(RunningCode code)
    {
        code.code.Exit();
        codes.push_back(std::move(code));
        return int32_t(codes.size()) - 1;
    }

    std::vector<uint8_t> Build()
    {
        GameDataWriter w;
        header.roomOrder.clear();
        for (size_t r = 0; r < rooms.size(); ++r) header.roomOrder.push_back(int32_t(r));
        WriteHeader(w, header);
        WriteOptions(w, OptionsDesc{});
        std::vector<CodeEntryDesc> entries;
        for (size_t k = 0; k < codes.size(); ++k)
            entries.push_back(codes[k].code.Entry("running_" + std::to_string(k)));
        const std::vector<FilePlace> starts = WriteCode(w, entries, true);
        auto place = [&](size_t k, int32_t at) { return FilePlace{starts[k].chunk, starts[k].offset + uint32_t(at)}; };
        std::vector<FunctionRefDesc> functions;
        std::vector<VariableDesc> variables;
        for (size_t k = 0; k < codes.size(); ++k) {
            for (const auto& [at, name] : codes[k].functions) {
                auto f = std::find_if(functions.begin(), functions.end(), [&n = name](auto& d) { return d.name == n; });
                if (f == functions.end()) f = functions.insert(functions.end(), FunctionRefDesc{name, {}});
                f->occurrences.push_back(place(k, at));
            }
            for (const auto& [at, name] : codes[k].variables) {
                auto v = std::find_if(variables.begin(), variables.end(), [&n = name](auto& d) { return d.name == n; });
                if (v == variables.end()) v = variables.insert(variables.end(), VariableDesc{name, -1, -1, {}});
                v->occurrences.push_back(place(k, at));
            }
        }
        WriteFunctions(w, functions, true);
        VariablesDesc vari;
        vari.variables = variables;
        WriteVariables(w, vari);
        WriteObjects(w, objects, header.version);
        WriteRooms(w, rooms);
        WriteIdList(w, "GLOB", {});
        return w.Build();
    }
};

ObjectDesc RunningObject(const char* name, std::vector<ObjectEventDesc> events, int32_t parent = -1)
{
    ObjectDesc o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}

RoomDesc RunningRoom(const char* name, std::vector<RoomPlacedDesc> placed)
{
    RoomDesc r;
    r.name = name;
    r.placed = std::move(placed);
    for (const RoomPlacedDesc& p : r.placed) r.creationOrder.push_back(p.id);
    return r;
}

double RunningMember(CInstance* instance, const char* name)
{
    const RValue* v = DVObjectBase_FindMemberByName(instance, name);
    return v != nullptr && v->Kind() == VALUE_REAL ? v->real : -999;
}

class RunningInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    // Starts the game; false (with the output) when it never ran.
    ::testing::AssertionResult Start(RunningGame& game)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (g_Runner.running) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << out.Text();
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

TEST_F(RunningInstances, ChildCreateRunsItsParentsCreateThroughEventInherited)
{
    RunningGame game;
    const int32_t parentCreate = game.Code(RunningCode{}.Set("x", 77).Set("from_parent", 1));
    // event_perform_object runs another object's event on self: the helper's user event 0.
    const int32_t childCreate =
        game.Code(RunningCode{}
                      .Call("event_inherited")
                      .Call("event_perform_object", {2, EVENT_OTHER, kRunningUserEvent0}, "performed")
                      .Set("y", 5));
    const int32_t helperUser = game.Code(RunningCode{}.Set("from_helper", 1));
    game.objects = {RunningObject("obj_base", {{EVENT_CREATE, 0, parentCreate}}),
                    RunningObject("obj_child", {{EVENT_CREATE, 0, childCreate}}, 0),
                    RunningObject("obj_helper", {{EVENT_OTHER, kRunningUserEvent0, helperUser}})};
    game.rooms = {RunningRoom("rm_only", {{10, 10, 1, 100001}})};
    ASSERT_TRUE(Start(game));

    CInstance* child = Instance_FindById(100001);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->objectIndex, 1);
    EXPECT_EQ(child->x, 77.0f);
    EXPECT_EQ(child->y, 5.0f);
    EXPECT_EQ(RunningMember(child, "from_parent"), 1.0);
    EXPECT_EQ(RunningMember(child, "from_helper"), 1.0);
    const RValue* performed = DVObjectBase_FindMemberByName(child, "performed");
    ASSERT_NE(performed, nullptr);
    EXPECT_EQ(performed->real, 1.0);
}

// A struct held only by an instance variable lives through full collections.
TEST_F(RunningInstances, AStructHeldByAnInstanceVariableSurvivesCollections)
{
    RunningGame game;
    const int32_t create = game.Code(RunningCode{}.Call("@@NewKRSObject@@", {}, "held"));
    const int32_t step = game.Code(RunningCode{}.Call("gc_collect"));
    game.objects = {RunningObject("obj_holder", {{EVENT_CREATE, 0, create}, {EVENT_STEP, EVENT_STEP_NORMAL, step}})};
    game.rooms = {RunningRoom("rm_only", {{0, 0, 0, 100001}})};
    ASSERT_TRUE(Start(game));

    CInstance* holder = Instance_FindById(100001);
    ASSERT_NE(holder, nullptr);
    EXPECT_GE(holder->tableIndex, 0);
    ASSERT_NE(holder->prototype, nullptr);
    EXPECT_STREQ(holder->prototype->className, "[[Instance]]");
    const RValue* held = DVObjectBase_FindMemberByName(holder, "held");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->Kind(), VALUE_OBJECT);
    DVObjectBase* object = held->obj;
    for (int frame = 0; frame < 3; ++frame) Run_DoFrame();
    GC_CollectAll();

    ASSERT_EQ(Instance_FindById(100001), holder);
    held = DVObjectBase_FindMemberByName(holder, "held");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->obj, object);
    ASSERT_GE(object->tableIndex, 0) << "the struct was released";
    EXPECT_EQ(g_GCObjectTable.At(object->tableIndex), object);
    EXPECT_EQ(object->kind, OBJECT_KIND_STRUCT);
    // Nothing hands its memory out again.
    DVObjectBase* fresh = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    EXPECT_NE(fresh, object);
}

// The header's last id is where script-made ids start: a persistent instance
// made in the first room never takes the id of the next room's placed instance.
TEST_F(RunningInstances, ScriptMadeIdsStartAboveTheHeadersLastId)
{
    RunningGame game;
    game.header.lastInstanceId = 100010;
    const int32_t create =
        game.Code(RunningCode{}.Call("instance_create_depth", {0, 0, 0, 1}, "made").Call("room_goto", {1}));
    game.objects = {RunningObject("obj_maker", {{EVENT_CREATE, 0, create}}), RunningObject("obj_made", {}),
                    RunningObject("obj_placed", {})};
    game.objects[1].persistent = true;
    game.rooms = {RunningRoom("rm_first", {{0, 0, 0, 100001}}), RunningRoom("rm_second", {{0, 0, 2, 100002}})};
    ASSERT_TRUE(Start(game));

    ASSERT_EQ(g_CurrentRoomIndex, 1);
    CInstance* placed = Instance_FindById(100002);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->objectIndex, 2);
    CInstance* made = Instance_FindById(100011);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectIndex, 1);
    EXPECT_EQ(g_CurrentRoom->active.count, 2);
}

} // namespace
