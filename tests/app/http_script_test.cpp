// The http builtins called from the room creation code of a game-data file
// written here, run by the built executable against a loopback server: an
// object's HTTP event (Other 62) prints entries of async_load.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_vari.h"
#include "instances/events.h"
#include "support/http_loopback.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the game headless (no display: frames run) until `until` shows in its output or 20 s pass, then
// interrupts it as Ctrl+C does.
std::string RunUntil(const std::string& game, const std::string& until)
{
    const std::string program = fs::absolute("../app/marrow-keep").string();
    std::vector<std::string> args = {program, "-game", game, "-normalprocesspriority"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool interrupted = false;
    char block[4096];
    while (true) {
        if (!interrupted && (out.find(until) != std::string::npos || std::chrono::steady_clock::now() > deadline)) {
            kill(pid, SIGINT);
            interrupted = true;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(fds[0], block, sizeof block);
        if (n <= 0) break;
        out.append(block, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

struct CallSite {
    std::string name;
    std::vector<int32_t> offsets;
};

void NoteCall(std::vector<CallSite>& calls, const std::string& name, int32_t at)
{
    for (CallSite& c : calls)
        if (c.name == name) {
            c.offsets.push_back(at);
            return;
        }
    calls.push_back({name, {at}});
}

TEST(HttpScript, TheHttpBuiltinsAnswerAScriptThroughItsHttpEvent)
{
    HttpLoopback server;
    char pattern[] = "/tmp/kelvrin-http-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    GameDataWriter w;
    HeaderDesc header;
    header.projectName = "HttpProbe";
    header.roomOrder = {0};
    header.lastInstanceId = 100001;
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});

    // Code 0 (room creation): http_get(url). Code 1 (Other 62): for each key,
    // show_debug_message(ds_map_find_value(async_load, key)).
    std::vector<CallSite> calls0, calls1;
    BytecodeAssembler create;
    create.PushString(int32_t(w.Intern(server.Url("/text")))).Conv(BT_STRING, BT_VARIABLE);
    NoteCall(calls0, "http_get", create.Here() + 4);
    create.Call(0, 1).PopZ(BT_VARIABLE).Exit();
    BytecodeAssembler event;
    std::vector<int32_t> asyncLoadAt;
    for (const char* key : {"id", "status", "http_status", "result"}) {
        event.PushString(int32_t(w.Intern(key))).Conv(BT_STRING, BT_VARIABLE);
        asyncLoadAt.push_back(event.Here());
        event.PushVar(INSTANCE_SELF, BytecodeAssembler::VarRef(0));
        NoteCall(calls1, "ds_map_find_value", event.Here() + 4);
        event.Call(0, 2);
        NoteCall(calls1, "show_debug_message", event.Here() + 4);
        event.Call(0, 1).PopZ(BT_VARIABLE);
    }
    event.Exit();
    const std::vector<FilePlace> starts =
        WriteCode(w, {create.Entry("krs_RoomCC_rm_http_Create"), event.Entry("krs_Object_obj_http_Other_62")}, true);
    VariablesDesc variables;
    VariableDesc asyncLoad{"async_load", -1, -1, {}};
    for (int32_t at : asyncLoadAt) asyncLoad.occurrences.push_back({starts[1].chunk, starts[1].offset + uint32_t(at)});
    variables.variables = {asyncLoad};
    WriteVariables(w, variables);
    std::vector<FunctionRefDesc> functions;
    for (const CallSite& c : calls0) {
        FunctionRefDesc f{c.name, {}};
        for (int32_t at : c.offsets) f.occurrences.push_back({starts[0].chunk, starts[0].offset + uint32_t(at)});
        functions.push_back(f);
    }
    for (const CallSite& c : calls1) {
        FunctionRefDesc f{c.name, {}};
        for (int32_t at : c.offsets) f.occurrences.push_back({starts[1].chunk, starts[1].offset + uint32_t(at)});
        functions.push_back(f);
    }
    WriteFunctions(w, functions, true);

    ObjectDesc listener;
    listener.name = "obj_http";
    listener.events = {{EVENT_OTHER, 62, 1}};
    WriteObjects(w, {listener}, header.version);
    RoomDesc room;
    room.name = "rm_http";
    room.creationCode = 0;
    room.placed = {{0, 0, 0, 100001}};
    room.creationOrder = {100001};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.type = 2;
    instances.instanceIds = {100001};
    room.layers = {instances};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    const std::vector<uint8_t> bytes = w.Build();
    const fs::path game = folder / "data.win";
    std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

    const std::string out = RunUntil(game.string(), "hello\n");
    // The result event: its id, status 0, http_status 200 and the body.
    const size_t at = out.find("\n0\n200\nhello\n");
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_FALSE(server.Requests().empty());
    if (!server.Requests().empty()) EXPECT_EQ(server.Requests()[0].rfind("GET /text HTTP/1.1\r\n", 0), 0u);
    fs::remove_all(folder);
}

} // namespace
