// The extension and external builtins called from the room creation code of a
// game-data file written here, run by the built executable: the script prints
// each result, which the test reads back.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "gamedata_writer.h"
#include "gamedata_writer_extensions.h"
#include "gamedata_writer_rooms.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string RunGame(const std::string& game, int* exitCode)
{
    const std::string program = fs::absolute("../app/marrow-keep").string();
    std::vector<std::string> args = {program, "-game", game, "-headless", "-normalprocesspriority"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    std::string out;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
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
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Room creation code: show_debug_message(f(args...)) for each call, through FUNC records.
class ProbeScript {
public:
    explicit ProbeScript(GameDataWriter& writer) : m_writer(writer) {}

    struct Arg {
        bool text;
        std::string value;
        double number;
    };
    static Arg S(const std::string& t) { return {true, t, 0}; }
    static Arg N(double n) { return {false, "", n}; }

    void Print(const std::string& function, const std::vector<Arg>& args)
    {
        // Arguments go on the stack last first.
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            if (it->text)
                m_code.PushString(int32_t(m_writer.Intern(it->value)));
            else
                m_code.PushDouble(it->number);
            m_code.Conv(it->text ? BT_STRING : BT_DOUBLE, BT_VARIABLE);
        }
        CallAt(function, int16_t(args.size()));
        CallAt("show_debug_message", 1);
        m_code.PopZ(BT_VARIABLE);
    }

    void Write()
    {
        m_code.Exit();
        const std::vector<FilePlace> starts = WriteCode(m_writer, {m_code.Entry("krs_RoomCC_rm_probe_Create")}, true);
        std::vector<FunctionRefDesc> functions;
        for (const auto& [name, offsets] : m_calls) {
            FunctionRefDesc f{name, {}};
            for (int32_t at : offsets) f.occurrences.push_back({starts[0].chunk, starts[0].offset + uint32_t(at)});
            functions.push_back(f);
        }
        WriteFunctions(m_writer, functions, true);
    }

private:
    void CallAt(const std::string& name, int16_t argc)
    {
        for (auto& [n, offsets] : m_calls)
            if (n == name) {
                offsets.push_back(m_code.Here() + 4);
                m_code.Call(0, argc);
                return;
            }
        m_calls.push_back({name, {m_code.Here() + 4}});
        m_code.Call(0, argc);
    }

    GameDataWriter& m_writer;
    BytecodeAssembler m_code;
    std::vector<std::pair<std::string, std::vector<int32_t>>> m_calls;
};

TEST(ExtensionScript, TheExtensionAndExternalBuiltinsAnswerAScriptOfTheGameData)
{
    char pattern[] = "/tmp/kelvrin-ext-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    fs::copy_file(fs::absolute("ext_libs/kvtest_ext.so"), folder / "kvtest_ext.so");

    GameDataWriter w;
    HeaderDesc header;
    header.projectName = "ExtensionProbe";
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    ExtensionPackageDesc steam;
    steam.name = "Steamworks";
    steam.version = "1.2.3";
    steam.options = {{"appId", "480", 1}, {"overlay", "True", 0}};
    ExtensionFunctionDesc initialised;
    initialised.name = "steam_initialised";
    steam.files.push_back({"Steamworks.so", "", "", 1, {initialised}});
    WriteExtensions(w, {steam});

    ProbeScript probe(w);
    probe.Print("extension_exists", {ProbeScript::S("Steamworks")});
    probe.Print("extension_exists", {ProbeScript::S("GDKExtension")});
    probe.Print("extension_get_version", {ProbeScript::S("Steamworks")});
    probe.Print("extension_get_option_count", {ProbeScript::S("Steamworks")});
    probe.Print("extension_get_option_value", {ProbeScript::S("Steamworks"), ProbeScript::S("appId")});
    probe.Print("extension_get_option_value", {ProbeScript::S("Steamworks"), ProbeScript::S("overlay")});
    probe.Print("extension_get_option_names", {ProbeScript::S("Steamworks")});
    probe.Print("steam_initialised", {});
    // external_define(dll, name, call type, result type, n, types...) then a call and the free.
    probe.Print("external_define", {ProbeScript::S("kvtest_ext.so"), ProbeScript::S("k111"), ProbeScript::N(0),
                                    ProbeScript::N(0), ProbeScript::N(2), ProbeScript::N(0), ProbeScript::N(0)});
    // The id is 1: the Steamworks function bound from the package holds 0.
    probe.Print("external_call", {ProbeScript::N(1), ProbeScript::N(2), ProbeScript::N(3)});
    probe.Print("external_free", {ProbeScript::S("kvtest_ext.so")});
    probe.Print("external_call", {ProbeScript::N(1), ProbeScript::N(2), ProbeScript::N(3)});
    probe.Write();

    RoomDesc room;
    room.name = "rm_probe";
    room.creationCode = 0;
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    const std::vector<uint8_t> bytes = w.Build();
    const fs::path game = folder / "data.win";
    std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

    int exitCode = -1;
    const std::string out = RunGame(game.string(), &exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    const char* expected[] = {"1\n", "0\n", "1.2.3\n", "2\n",         "480\n", "1\n", "[ \"appId\",\"overlay\" ]\n",
                              "0\n", "1\n", "8.50\n",  "undefined\n", "0\n"};
    size_t from = out.find("1\n0\n1.2.3\n");
    ASSERT_NE(from, std::string::npos) << out;
    for (const char* line : expected) {
        const size_t at = out.find(line, from);
        EXPECT_EQ(at, from) << "expected " << line << "in\n" << out.substr(from);
        if (at == std::string::npos) break;
        from = at + std::strlen(line);
    }
    fs::remove_all(folder);
}

} // namespace
