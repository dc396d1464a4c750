// The engine's audio interface: the guard of every operation, the game data's sound chunks and
// group files read by a started game, the frame's audio events and the reports of results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <chrono>

#include "audio/audio_engine.h"
#include "audio/audio_play_params.h"
#include "audio/dval_assets.h"
#include "audio/dval_groups.h"
#include "audio_test_support.h"
#include "debug/debug_overlay.h"
#include "engine/data/async_capture.h"
#include "engine/host/fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_audio.h"
#include "gamedata_writer_rooms.h"
#include "script/errors.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

// Every operation with its off result as text.
struct GuardedCall {
    const char* name;
    std::function<std::string()> call;
};

template <typename T> std::string Shown(T value) { return std::to_string(value); }
std::string Shown(bool value) { return value ? "true" : "false"; }
std::string Shown(const char* value) { return value; }

std::vector<GuardedCall> GuardedCalls()
{
    auto none = [](auto f) {
        return [f] {
            f();
            return std::string("none");
        };
    };
    AudioPlayParams params;
    params.sound = 0;
    return {
        {"Audio_SoundPlay", [params] { return Shown(Audio_SoundPlay(params)); }},
        {"Audio_SoundStop", none([] { Audio_SoundStop(0); })},
        {"Audio_SoundStopAll", none([] { Audio_SoundStopAll(true); })},
        {"Audio_SoundPause", none([] { Audio_SoundPause(0); })},
        {"Audio_SoundResume", none([] { Audio_SoundResume(0); })},
        {"Audio_SoundPauseAll", none([] { Audio_SoundPauseAll(); })},
        {"Audio_SoundResumeAll", none([] { Audio_SoundResumeAll(); })},
        {"Audio_SoundExists", [] { return Shown(Audio_SoundExists(0)); }},
        {"Audio_SoundIsPlaying", [] { return Shown(Audio_SoundIsPlaying(0)); }},
        {"Audio_SoundIsPaused", [] { return Shown(Audio_SoundIsPaused(0)); }},
        {"Audio_SoundGetDuration", [] { return Shown(Audio_SoundGetDuration(0)); }},
        {"Audio_SoundGetGain", [] { return Shown(Audio_SoundGetGain(0)); }},
        {"Audio_SoundSetGain", none([] { Audio_SoundSetGain(0, 1.0f, 0); })},
        {"Audio_SoundGetPitch", [] { return Shown(Audio_SoundGetPitch(0)); }},
        {"Audio_SoundSetPitch", none([] { Audio_SoundSetPitch(0, 1.0f); })},
        {"Audio_SoundGetPlaybackPosition", [] { return Shown(Audio_SoundGetPlaybackPosition(0)); }},
        {"Audio_SoundSetPlaybackPosition", none([] { Audio_SoundSetPlaybackPosition(0, 0.0f); })},
        {"Audio_SoundGetListenerMask", [] { return Shown(Audio_SoundGetListenerMask(0)); }},
        {"Audio_SoundSetListenerMask", none([] { Audio_SoundSetListenerMask(0, 1); })},
        {"Audio_SoundGetGroupId", [] { return Shown(Audio_SoundGetGroupId(0)); }},
        {"Audio_SoundGetIdFromVoice", [] { return Shown(Audio_SoundGetIdFromVoice(400001)); }},
        {"Audio_SoundGetName", [] { return Shown(Audio_SoundGetName(0)); }},
        {"Audio_SoundGetType", [] { return Shown(Audio_SoundGetType(0)); }},
        {"Audio_SoundList",
         [] {
             std::vector<int32_t> ids{7};
             Audio_SoundList(ids);
             return Shown(int32_t(ids.size()));
         }},
        {"Audio_Find", [] { return Shown(Audio_Find("snd_click")); }},
        {"Audio_LoopGetStart", [] { return Shown(Audio_LoopGetStart(0)); }},
        {"Audio_LoopGetEnd", [] { return Shown(Audio_LoopGetEnd(0)); }},
        {"Audio_LoopSetStart", none([] { Audio_LoopSetStart(0, 0.0); })},
        {"Audio_LoopSetEnd", none([] { Audio_LoopSetEnd(0, 0.0); })},
        {"Audio_LoopGetState", [] { return Shown(Audio_LoopGetState(400001)); }},
        {"Audio_LoopSetState", none([] { Audio_LoopSetState(400001, true); })},
        {"Audio_EmitterCreate", [] { return Shown(Audio_EmitterCreate()); }},
        {"Audio_EmitterFree", none([] { Audio_EmitterFree(0); })},
        {"Audio_EmitterExists", [] { return Shown(Audio_EmitterExists(0)); }},
        {"Audio_EmitterGetGain", [] { return Shown(Audio_EmitterGetGain(0)); }},
        {"Audio_EmitterSetGain", none([] { Audio_EmitterSetGain(0, 1.0f, 0); })},
        {"Audio_EmitterGetPitch", [] { return Shown(Audio_EmitterGetPitch(0)); }},
        {"Audio_EmitterSetPitch", none([] { Audio_EmitterSetPitch(0, 1.0f); })},
        {"Audio_EmitterGetListenerMask", [] { return Shown(Audio_EmitterGetListenerMask(0)); }},
        {"Audio_EmitterSetListenerMask", none([] { Audio_EmitterSetListenerMask(0, 1); })},
        {"Audio_EmitterGetPosition",
         [] {
             float x = 5, y = 5, z = 5;
             Audio_EmitterGetPosition(0, &x, &y, &z);
             return Shown(x + y + z);
         }},
        {"Audio_EmitterGetVelocity",
         [] {
             float x = 5, y = 5, z = 5;
             Audio_EmitterGetVelocity(0, &x, &y, &z);
             return Shown(x + y + z);
         }},
        {"Audio_EmitterSetPosition", none([] { Audio_EmitterSetPosition(0, 1, 2, 3); })},
        {"Audio_EmitterSetVelocity", none([] { Audio_EmitterSetVelocity(0, 1, 2, 3); })},
        {"Audio_EmitterSetFalloff", none([] { Audio_EmitterSetFalloff(0, 1, 2, 3); })},
        {"Audio_EngineGetNumEmitters",
         [] {
             int32_t last = 0, slots = 0;
             return Shown(Audio_EngineGetNumEmitters(&last, &slots));
         }},
        {"Audio_GroupLoad", [] { return Shown(Audio_GroupLoad(1)); }},
        {"Audio_GroupIsLoaded", [] { return Shown(Audio_GroupIsLoaded(0)); }},
        {"Audio_GroupUnload", [] { return Shown(Audio_GroupUnload(1)); }},
        {"Audio_GroupGetGain", [] { return Shown(Audio_GroupGetGain(0)); }},
        {"Audio_GroupSetGain", none([] { Audio_GroupSetGain(0, 1.0f, 0); })},
        {"Audio_GroupStopAll", none([] { Audio_GroupStopAll(0); })},
        {"Audio_GroupGetLoadProgress", [] { return Shown(Audio_GroupGetLoadProgress(0)); }},
        {"Audio_GroupGetName", [] { return Shown(Audio_GroupGetName(0)); }},
        {"Audio_GroupGetAssetIds", [] { return Shown(int32_t(Audio_GroupGetAssetIds(0).size())); }},
        {"Audio_ListenerGetCount", [] { return Shown(Audio_ListenerGetCount()); }},
        {"Audio_ListenerGetGain", [] { return Shown(Audio_ListenerGetGain(0)); }},
        {"Audio_ListenerSetGain", none([] { Audio_ListenerSetGain(0, 1.0f); })},
        {"Audio_ListenerGetGlobalMask", [] { return Shown(Audio_ListenerGetGlobalMask()); }},
        {"Audio_ListenerSetGlobalMask", none([] { Audio_ListenerSetGlobalMask(1); })},
        {"Audio_ListenerSetPosition", none([] { Audio_ListenerSetPosition(0, 0, 0, 0); })},
        {"Audio_ListenerSetVelocity", none([] { Audio_ListenerSetVelocity(0, 0, 0, 0); })},
        {"Audio_ListenerSetOrientation", none([] { Audio_ListenerSetOrientation(0, 0, 0, 1, 0, 1, 0); })},
        {"Audio_DbToLin", [] { return Shown(Audio_DbToLin(0.0)); }},
        {"Audio_LinToDb", [] { return Shown(Audio_LinToDb(1.0)); }},
        {"Audio_EngineIsAvailable", [] { return Shown(Audio_EngineIsAvailable()); }},
        {"Audio_EngineSetDebugMode", none([] { Audio_EngineSetDebugMode(true); })},
        {"Audio_EngineSetNumVoices", none([] { Audio_EngineSetNumVoices(64); })},
        {"Audio_EngineSetFalloffModel", none([] { Audio_EngineSetFalloffModel(1); })},
        {"Audio_Tick", none([] { Audio_Tick(); })},
        {"Audio_SubTick", none([] { Audio_SubTick(); })},
    };
}

const std::map<std::string, std::string> kOffResults = {
    {"Audio_SoundPlay", "-1"},
    {"Audio_SoundExists", "false"},
    {"Audio_SoundIsPlaying", "false"},
    {"Audio_SoundIsPaused", "false"},
    {"Audio_SoundGetDuration", Shown(-1.0f)},
    {"Audio_SoundGetGain", Shown(0.0f)},
    {"Audio_SoundGetPitch", Shown(1.0f)},
    {"Audio_SoundGetPlaybackPosition", Shown(0.0f)},
    {"Audio_SoundGetListenerMask", "0"},
    {"Audio_SoundGetGroupId", "-1"},
    {"Audio_SoundGetIdFromVoice", "-1"},
    {"Audio_SoundGetName", "<undefined>"},
    {"Audio_SoundGetType", "-1"},
    {"Audio_SoundList", "1"},
    {"Audio_Find", "-1"},
    {"Audio_LoopGetStart", Shown(0.0)},
    {"Audio_LoopGetEnd", Shown(0.0)},
    {"Audio_LoopGetState", "false"},
    {"Audio_EmitterCreate", "-1"},
    {"Audio_EmitterExists", "false"},
    {"Audio_EmitterGetGain", Shown(0.0f)},
    {"Audio_EmitterGetPitch", Shown(1.0f)},
    {"Audio_EmitterGetListenerMask", "1"},
    {"Audio_EmitterGetPosition", Shown(0.0f)},
    {"Audio_EmitterGetVelocity", Shown(0.0f)},
    {"Audio_EngineGetNumEmitters", "0"},
    {"Audio_GroupLoad", "false"},
    {"Audio_GroupIsLoaded", "false"},
    {"Audio_GroupUnload", "false"},
    {"Audio_GroupGetGain", Shown(0.0f)},
    {"Audio_GroupGetLoadProgress", "0"},
    {"Audio_GroupGetName", "<undefined>"},
    {"Audio_GroupGetAssetIds", "0"},
    {"Audio_ListenerGetCount", "0"},
    {"Audio_ListenerGetGain", Shown(0.0f)},
    {"Audio_ListenerGetGlobalMask", "0"},
    {"Audio_DbToLin", Shown(0.0)},
    {"Audio_LinToDb", Shown(-INFINITY)},
    {"Audio_EngineIsAvailable", "false"},
};

std::string OffResult(const std::string& name)
{
    auto found = kOffResults.find(name);
    return found != kOffResults.end() ? found->second : "none";
}

std::string GuardWarning(const char* name)
{
    return std::string("Warning: Prevented call into an uninitialised dval from ") + name + "\n";
}

TEST(AudioInterfaceGuard, EveryOperationAnswersItsOffResultSilentlyUnderNoAudio)
{
    ScopedDvalDefaults defaults;
    g_RunnerOptions.noAudio = true;
    for (const GuardedCall& row : GuardedCalls()) {
        CapturedStdOut out;
        EXPECT_EQ(row.call(), OffResult(row.name)) << row.name;
        EXPECT_EQ(out.Text(), "") << row.name;
    }
    CapturedStdOut out;
    Audio_Quit();
    EXPECT_EQ(out.Text(), "");
    g_RunnerOptions = RunnerOptions{};
}

TEST(AudioInterfaceGuard, BeforeStartUpEachOperationWarnsOnceWithItsName)
{
    ScopedDvalDefaults defaults;
    ASSERT_NE(Audio_GetInterfaceState(), AudioRunning);
    for (const GuardedCall& row : GuardedCalls()) {
        CapturedStdOut out;
        EXPECT_EQ(row.call(), OffResult(row.name)) << row.name;
        const std::string text = out.Text();
        const std::string warning = GuardWarning(row.name);
        const size_t at = text.find(warning);
        EXPECT_NE(at, std::string::npos) << row.name << ": " << text;
        EXPECT_EQ(text.find("Prevented", at + warning.size()), std::string::npos) << "once: " << text;
    }
}

// A game whose data declares sounds in four groups; two group files lie beside it.
class AudioGame : public ::testing::Test {
protected:
    void Start(const std::vector<std::string>& tokens, std::vector<SoundDesc> sounds = Sounds())
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
        CommandLine_ParseTokens(tokens);
        GameDataWriter w;
        HeaderDesc header;
        header.windowWidth = 64;
        header.windowHeight = 64;
        header.roomOrder = {0};
        WriteHeader(w, header);
        WriteOptions(w, OptionsDesc{});
        RoomDesc room;
        room.name = "rm_sounds";
        WriteRooms(w, {room});
        WriteIdList(w, "GLOB", {});
        WriteSounds(w, sounds);
        WriteAudioGroups(w, {{true, "audiogroup_default", ""},
                             {true, "grp_one", "grp1.dat"},
                             {true, "grp_bad", "grp2.dat"},
                             {false, "", ""},
                             {true, "grp_gone", "grp4.dat"}});
        WriteSoundData(w, {{true, MakeWavImage(22050, 1, 2205)}});
        Save("grp1.dat", BuildAudioGroupFile({{true, MakeWavImage(22050, 1, 2205)}}, "\x01\xff\x00\x7fzq\x80\x03"));
        std::vector<uint8_t> bad = BuildAudioGroupFile({{true, MakeWavImage(22050, 1, 100)}});
        std::memcpy(bad.data() + 8, "XAUD", 4);
        Save("grp2.dat", bad);
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", w.Build()));
        CapturedStdOut startUp;
        Runner_StartUp();
        startText = startUp.Text();
        started = true;
    }
    static std::vector<SoundDesc> Sounds()
    {
        SoundDesc click{true, "snd_click", 101, "", 1.0f, 0, 0, 0.1f};
        SoundDesc gap{false};
        SoundDesc far{true, "snd_far", 101, "", 1.0f, 1, 0, 0.1f};
        SoundDesc streamed{true, "snd_stream", 100, "missing.ogg", 1.0f, 0, 1, 3.0f};
        SoundDesc rejected{true, "snd_rejected", 101, "", 1.0f, 2, 0, 0.1f};
        SoundDesc gone{true, "snd_gone", 101, "", 1.0f, 4, 0, 0.1f};
        return {click, gap, far, streamed, rejected, gone};
    }
    void Save(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(box.bundle + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The frame's audio work, then delivery of every posted event.
    static std::vector<DeliveredEvent> TickAndDeliver()
    {
        AsyncCapture_Events().clear();
        Async_SetDeliveryHooks(AsyncCapture_Perform, [](int32_t map) { DestroyDsMap(map, true); });
        Audio_Tick();
        Async_DispatchEvents();
        return AsyncCapture_Events();
    }
    void TearDown() override
    {
        if (!started) return;
        g_Runner.running = false;
        Runner_EndGame();
        Runner_StopInput();
        Runner_Shutdown();
        Runner_SetGameDataPath("");
        g_RunnerOptions = RunnerOptions{};
    }

    ScopedDvalDefaults defaults;
    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    std::string startText;
    bool started = false;
};

TEST_F(AudioGame, StartUpAnnouncesAudioAndTheFirstTickReportsGroupZero)
{
    Start({"runner"});
    ASSERT_TRUE(g_Runner.running) << startText;
    EXPECT_NE(startText.find("Audio_Init()"), std::string::npos) << startText;
    const std::vector<DeliveredEvent> first = TickAndDeliver();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].subtype, 75);
    EXPECT_EQ(first[0].texts.at("event_type"), "audio_system_status");
    EXPECT_EQ(first[0].texts.at("status"), "available");
    EXPECT_EQ(first[1].subtype, 72);
    EXPECT_EQ(first[1].texts.at("type"), "audiogroup_load");
    EXPECT_EQ(first[1].numbers.at("group_id"), 0.0);
    EXPECT_TRUE(TickAndDeliver().empty()) << "reported once";
}

TEST_F(AudioGame, UnderNoAudioTheStatusIsUnavailableAndNoGroupIsReported)
{
    Start({"runner", "-noaudio"});
    ASSERT_TRUE(g_Runner.running) << startText;
    const std::vector<DeliveredEvent> events = TickAndDeliver();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 75);
    EXPECT_EQ(events[0].texts.at("status"), "unavailable");
    EXPECT_EQ(Audio_Find("snd_click"), -1) << "the chunks were skipped";
}

TEST_F(AudioGame, SoundEntriesBecomeAssetsByPosition)
{
    Start({"runner"});
    ASSERT_TRUE(g_Runner.running) << startText;
    EXPECT_EQ(Audio_Find("snd_click"), 0);
    EXPECT_EQ(Audio_Find("unused"), 1) << "an empty entry keeps its place";
    EXPECT_EQ(Audio_Find("snd_gone"), 5);
    std::vector<int32_t> ids;
    Audio_SoundList(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3, 4, 5}));
    EXPECT_STREQ(Audio_GroupGetName(3), "unused");
    EXPECT_STREQ(Audio_SoundGetName(100000), "<undefined>");
    CapturedStdOut out;
    EXPECT_EQ(Audio_Find("snd_none"), -1);
    EXPECT_EQ(out.Text(), "") << "an unknown name is no error";
}

TEST_F(AudioGame, GroupFilesLoadOnceAndBadOnesAreRefused)
{
    Start({"runner"});
    ASSERT_TRUE(g_Runner.running) << startText;
    TickAndDeliver();
    const struct {
        int32_t group;
        bool result;
        const char* line; // null: nothing printed
    } rows[] = {
        {0, false, nullptr},
        {1, true, "Audio group 1 -> Loading...\n"},
        {1, false, "audio_group_load() -> Group 'grp_one' is currently loading\n"},
        {2, false, "Format error loading grp2.dat, id=44554158, size="},
        {4, false, "Failed to load grp4.dat\n"},
        {9, false, nullptr},
    };
    for (const auto& row : rows) {
        CapturedStdOut out;
        EXPECT_EQ(Audio_GroupLoad(row.group), row.result) << row.group;
        if (row.line == nullptr)
            EXPECT_EQ(out.Text(), "") << row.group;
        else
            EXPECT_NE(out.Text().find(row.line), std::string::npos) << row.group << ": " << out.Text();
    }
    std::vector<DeliveredEvent> events;
    // The group's loader thread prepares its sounds; a later tick sees it done.
    for (int i = 0; i < 2000 && events.empty(); ++i) {
        events = TickAndDeliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(events.size(), 1u) << "one load event, none for the refused file";
    EXPECT_EQ(events[0].numbers.at("group_id"), 1.0);
    EXPECT_TRUE(Audio_GroupIsLoaded(1));
    EXPECT_FALSE(Audio_GroupIsLoaded(2));
    CapturedStdOut out;
    EXPECT_FALSE(Audio_GroupLoad(1));
    EXPECT_NE(out.Text().find("audio_group_load() -> Group 'grp_one' is already loaded\n"), std::string::npos);

    AudioPlayParams params;
    params.sound = 2;
    EXPECT_GT(Audio_SoundPlay(params), 400000) << "a sound of the loaded group plays";

    // Unloading waits for the group's sounds, hands the file back and allows a new load.
    EXPECT_TRUE(Audio_GroupUnload(1));
    Audio_SetThrowOnError(false);
    {
        CapturedStdOut refused;
        EXPECT_FALSE(Audio_GroupUnload(1));
        EXPECT_NE(refused.Text().find("Error: Failed to unload audio group\n"), std::string::npos) << refused.Text();
    }
    Audio_SetThrowOnError(true);
    for (int i = 0; i < 2000 && Audio_GroupGetLoadProgress(1) != 0; ++i) {
        TickAndDeliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int32_t state = -1;
    for (int i = 0; i < 2000 && state != 0; ++i) {
        TickAndDeliver();
        DVAL_GroupGetState(1, &state);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(state, 0);
    EXPECT_EQ(Audio_SoundPlay(params), -1) << "an unloaded group's sound does not play";
    EXPECT_TRUE(Audio_GroupLoad(1));
}

TEST_F(AudioGame, ResultsAreReportedAsTheirCodeSays)
{
    Start({"runner"});
    ASSERT_TRUE(g_Runner.running) << startText;
    Audio_SetThrowOnError(false);
    {
        CapturedStdOut out;
        AudioPlayParams params;
        params.sound = 3;
        EXPECT_EQ(Audio_SoundPlay(params), -1);
        EXPECT_NE(out.Text().find("Error: Failed to find streamed sound with path '"), std::string::npos) << out.Text();
        EXPECT_NE(out.Text().find("missing.ogg'\n"), std::string::npos) << out.Text();
    }
    {
        CapturedStdOut out;
        Audio_LoopSetEnd(1, 1.0);
        EXPECT_NE(out.Text().find("Error: Audio asset did not have a valid duration\n"), std::string::npos)
            << "code 1 prints: " << out.Text();
    }
    {
        CapturedStdOut out;
        Audio_LoopSetStart(200000, 1.0);
        EXPECT_NE(out.Text().find("Error: Index did not map to an existing audio asset\n"), std::string::npos)
            << out.Text();
        Audio_SoundGetGain(12345);
        EXPECT_NE(out.Text().find("Error: Index did not map to an existing audio asset\n"), std::string::npos);
    }
    Audio_SetThrowOnError(true);
    EXPECT_EQ(Audio_LinToDb(0.0), -INFINITY);
    EXPECT_EQ(Audio_LinToDb(1.0), 0.0);

    DebugOverlay_Flags[0] = 0x40000002;
    Audio_EngineSetDebugMode(true);
    EXPECT_EQ(DebugOverlay_Flags[0], 0x40000010u);
    Audio_EngineSetDebugMode(false);
    EXPECT_EQ(DebugOverlay_Flags[0], 0u);

    Audio_Quit();
    CapturedStdOut out;
    Audio_Quit();
    EXPECT_EQ(out.Text(), "") << "a second quit is silent";
    Audio_Tick();
    EXPECT_NE(out.Text().find(GuardWarning("Audio_Tick")), std::string::npos) << "nothing reaches the library";
}

TEST_F(AudioGame, ASoundEntryPastTheEndOfTheFileRefusesTheFile)
{
    box.Enter(box.root);
    // A sound table whose one entry offset points past the end of the file.
    GameDataWriter w;
    HeaderDesc header;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    RoomDesc room;
    room.name = "rm_cut";
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    ChunkWriter& sond = w.Chunk("SOND");
    sond.U32(1).U32(0x7FFFFFF0u);
    Runner_ResetAsNewProcess();
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/cut.win", w.Build()));
    CapturedStdOut out;
    Runner_StartUp();
    started = true;
    EXPECT_FALSE(g_Runner.running);
    EXPECT_NE(out.Text().find("Error: game data chunk SOND: sound entry at offset"), std::string::npos) << out.Text();
}

} // namespace
