// A game whose data file carries a sequence placed in its room: started with Runner_StartUp,
// the script's asset lookups and the room's sequence element answer the loaded sequence.
#include <gtest/gtest.h>

#include "fresh_runner.h"
#include "instances/events.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "running_game.h"
#include "sequences/sequence_objects.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

class SequenceRoom : public ::testing::Test {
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

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

double SequenceRoomMember(const char* name)
{
    CInstance* probe = Instance_FindById(100001);
    const RValue* v = probe != nullptr ? DVObjectBase_FindMemberByName(probe, name) : nullptr;
    if (v == nullptr) return -999;
    if (v->Kind() == VALUE_REF) return RefPayload_Index(v->bits);
    return v->Kind() == VALUE_REAL ? v->real : -999;
}

TEST_F(SequenceRoom, ScriptsFindTheLoadedSequenceAndItsElementGivesItsLength)
{
    RunningGame game;
    SequenceDesc unused;
    unused.name = "seq_unused";
    SequenceDesc banner;
    banner.name = "seq_banner";
    banner.length = 45;
    SeqTrackDesc square;
    square.typeName = "KVGraphicTrack";
    square.name = "square";
    SeqKeyDesc sprite;
    sprite.value = 0;
    square.keyframes = {{0, 45, 0, 0, {sprite}}};
    banner.tracks = {square};
    game.sequences = {unused, banner};
    RunningCode probe;
    probe.CallArgs("asset_get_index", {game.Text("seq_banner")}, "seq_index");
    probe.CallArgs("asset_get_index", {game.Text("SEQ_BANNER")}, "wrong_case");
    const int32_t create = game.Code(std::move(probe));
    game.objects = {RunningObject("obj_probe", {{EVENT_CREATE, 0, create}})};
    game.rooms = {RunningRoom("rm_show", {{0, 0, 0, 100001}})};
    game.rooms[0].sequences = {1, 7}; // 7 names no sequence
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
    Runner_StartUp();
    started = true;
    ASSERT_TRUE(g_Runner.running) << out.Text();

    EXPECT_EQ(SequenceRoomMember("seq_index"), 1);
    EXPECT_EQ(SequenceRoomMember("wrong_case"), -1);
    CLayer* layer = Layer_FindByName(g_CurrentRoom, "Sequence");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->elementCount, 1);
    const int32_t element = layer->firstElement->id;
    EXPECT_EQ(RunningCall("layer_sequence_get_length", {double(element)}), 45);
    const CSequence* loaded = Sequence_Data(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->fromDataFile);
    EXPECT_EQ(loaded->firstTrack->store->count, 1);
}

} // namespace
