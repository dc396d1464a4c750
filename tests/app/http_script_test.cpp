// The http builtins called from the room creation code of a game-data file
// written here, run by the built executable against a loopback server: an
// object's HTTP event (Other 62) prints entries of async_load.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
// Runs the program until every text of until has been printed (or 20 s passed).
std::string RunUntil(const std::string& game, const std::vector<std::string>& until, const std::string& dataHome)
{
    const std::string program = fs::absolute("../app/marrow-keep").string();
    std::vector<std::string> args = {program, "-game", game, "-normalprocesspriority"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 &&
            std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
            env.push_back(*e);
    // The save area (where http_get_file writes) inside the test's folder.
    env.push_back("XDG_DATA_HOME=" + dataHome);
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
        const bool all = std::all_of(until.begin(), until.end(),
                                     [&](const std::string& text) { return out.find(text) != std::string::npos; });
        if (!interrupted && (all || std::chrono::steady_clock::now() > deadline)) {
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
    // Each call: its arguments (texts or numbers, pushed last first), then show_debug_message of the result.
    struct Arg {
        bool text;
        std::string value;
        double number;
    };
    auto print = [&](const std::string& function, std::vector<Arg> args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (it->text)
                create.PushString(int32_t(w.Intern(it->value))).Conv(BT_STRING, BT_VARIABLE);
            else
                create.PushDouble(it->number).Conv(BT_DOUBLE, BT_VARIABLE);
        }
        NoteCall(calls0, function, create.Here() + 4);
        create.Call(0, int16_t(args.size()));
        NoteCall(calls0, "show_debug_message", create.Here() + 4);
        create.Call(0, 1).PopZ(BT_VARIABLE);
    };
    auto text = [](const std::string& t) { return Arg{true, t, 0}; };
    auto number = [](double n) { return Arg{false, "", n}; };
    print("http_set_connect_timeout", {number(700000)});
    print("http_get_connect_timeout", {});
    print("http_set_request_crossorigin", {text("use-credentials")});
    print("http_get_request_crossorigin", {});
    print("http_get", {text(server.Url("/text"))});
    print("http_post_string", {text(server.Url("/echo")), text("posted=1")});
    print("http_request", {text(server.Url("/echo")), text("PUT"), number(-1), text("put-body")});
    print("http_get_file", {text(server.Url("/text")), text("downloads/t.txt")});
    create.Exit();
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

    // Each result event: its id, status 0, http_status 200 and its result, in any order.
    std::vector<std::string> results;
    for (const char* result : {"hello", "posted=1", "put-body", "downloads/t.txt"})
        results.push_back(std::string("\n0\n200\n") + result + "\n");
    const std::string out = RunUntil(game.string(), results, (folder / "data").string());
    // The calls' own results: the clamped timeout, the empty cross-origin text, four ids.
    EXPECT_NE(out.find("undefined\n600000\nundefined\n\n"), std::string::npos) << out;
    for (const std::string& result : results) EXPECT_NE(out.find(result), std::string::npos) << result << "\n" << out;
    bool sawPut = false;
    for (const std::string& r : server.Requests()) sawPut |= r.rfind("PUT /echo HTTP/1.1\r\n", 0) == 0;
    EXPECT_TRUE(sawPut);
    EXPECT_EQ(server.Requests().size(), 4u);
    std::ifstream downloaded(folder / "data" / "HttpProbe" / "downloads" / "t.txt");
    std::string body;
    std::getline(downloaded, body);
    EXPECT_EQ(body, "hello");
    fs::remove_all(folder);
}

} // namespace
