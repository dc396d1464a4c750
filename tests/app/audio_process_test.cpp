// The built program runs a game whose object prints the audio events it is given: the system
// status at start and the load of group 0 at the first frame, or only "unavailable" with
// "-noaudio".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/host/running_game.h"
#include "gamedata_writer_audio.h"
#include "instances/events.h"

extern char** environ;

namespace {

// Runs the built program without a display; answers what it printed.
std::string RunAudioGame(const std::vector<std::string>& arguments)
{
    const std::string program = std::filesystem::absolute("../app/marrow-keep").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    std::string out;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return out;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char block[4096];
    for (ssize_t n; (n = read(fds[0], block, sizeof block)) > 0;) out.append(block, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    return out;
}

// show_debug_message(ds_map_find_value(async_load, key))
RunningCode PrintAsyncValue(RunningGame& game, const char* key)
{
    RunningCode c;
    c.code.PushString(game.Text(key).text).Conv(BT_STRING, BT_VARIABLE);
    c.variables.emplace_back(c.code.Here(), "async_load");
    c.code.PushVar(int16_t(INSTANCE_BUILTIN), BytecodeAssembler::VarRef(0));
    c.functions.emplace_back(c.code.Here() + 4, "ds_map_find_value");
    c.code.Call(0, 2);
    c.functions.emplace_back(c.code.Here() + 4, "show_debug_message");
    c.code.Call(0, 1);
    c.code.PopZ(BT_VARIABLE);
    return c;
}

std::string WriteAudioGame()
{
    RunningGame game;
    game.header.projectName = "AudioEvents";
    const int32_t status = game.Code(PrintAsyncValue(game, "status"));
    const int32_t loaded = game.Code(PrintAsyncValue(game, "type"));
    RunningCode end;
    end.Call("game_end");
    const int32_t ending = game.Code(std::move(end));
    game.objects = {RunningObject(
        "obj_listener", {{EVENT_OTHER, 75, status}, {EVENT_OTHER, 72, loaded}, {EVENT_STEP, EVENT_STEP_END, ending}})};
    game.rooms = {RunningRoom("rm_audio", {{0, 0, 0, 100001}})};
    game.moreChunks = [](GameDataWriter& w) {
        SoundDesc click;
        click.name = "snd_click";
        click.duration = 0.1f;
        WriteSounds(w, {click});
        WriteAudioGroups(w, {{true, "audiogroup_default", ""}});
        WriteSoundData(w, {{true, MakeWavImage(22050, 1, 2205)}});
    };
    char pattern[] = "/tmp/kelvrin-audio-XXXXXX";
    const std::string path = std::string(mkdtemp(pattern)) + "/audio.win";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const std::vector<uint8_t> bytes = game.Build();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

TEST(MarrowKeepAudio, TheGameHearsTheStatusAndTheLoadOfGroupZero)
{
    const std::string path = WriteAudioGame();
    const std::string out = RunAudioGame({"-game", path, "-normalprocesspriority"});
    EXPECT_NE(out.find("Audio_Init()"), std::string::npos) << out;
    const size_t available = out.find("available\n");
    const size_t loaded = out.find("audiogroup_load\n");
    EXPECT_NE(available, std::string::npos) << out;
    EXPECT_EQ(out.find("unavailable"), std::string::npos) << out;
    EXPECT_NE(loaded, std::string::npos) << out;

    const std::string quiet = RunAudioGame({"-game", path, "-normalprocesspriority", "-noaudio"});
    EXPECT_NE(quiet.find("unavailable\n"), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find("audiogroup_load"), std::string::npos) << quiet;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

} // namespace
