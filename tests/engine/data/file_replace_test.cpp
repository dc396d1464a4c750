// Files the game writes are replaced whole: a failed write reports failure and keeps the old
// file, and a process killed at any instant leaves the old file or the new one, never a part.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "data/ds_list_map_builtins.h"
#include "data/ds_map_secure.h"
#include "data/file_builtins.h"
#include "data/ini_builtins.h"
#include "data/json_ds.h"
#include "engine/data/ds_fixture.h"
#include "script/conversions.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/temp_sandbox.h"

namespace {

void ReplaceTestRegistrar()
{
    Buffer_AddFunctions();
    File_AddFunctions();
    Ini_AddFunctions();
    DsListMap_AddFunctions();
    DsMapSecure_AddFunctions();
    Json_AddFunctions();
}

double ReplaceCall(const char* name, std::vector<RValue> args)
{
    RValue r = TestBuiltins_CallTakingStrings(ReplaceTestRegistrar, name, std::move(args));
    const double d = r.Kind() == VALUE_REF         ? double(RefPayload_Index(r.bits))
                     : r.Kind() == VALUE_UNDEFINED ? 0.0
                                                   : RValue_ToReal(&r);
    RValue_Free(&r);
    return d;
}

RValue ReplaceText(const std::string& text) { return TestValue_String(text.c_str()); }
RValue ReplaceNum(double d) { return TestValue_Real(d); }
RValue ReplaceMapRef(int32_t index)
{
    RValue v;
    RValue_InitRef(&v, REFTYPE_DS_MAP, uint32_t(index));
    return v;
}

// One version of every file: all of its payload is the version's letter, so a file that
// holds part of one version, or parts of two, is told apart from a whole one.
constexpr int kPayload = 60000;
char VersionLetter(int version) { return char('a' + version % 26); }

// Writes version `version` of the four files through the builtins; false when one failed.
bool WriteVersion(int version)
{
    const std::string payload(size_t(kPayload), VersionLetter(version));
    bool ok = true;
    const int32_t buffer = int32_t(ReplaceCall("buffer_create", {ReplaceNum(kPayload), ReplaceNum(0), ReplaceNum(1)}));
    ReplaceCall("buffer_fill", {ReplaceNum(buffer), ReplaceNum(0), ReplaceNum(1 /* u8 */),
                                ReplaceNum(double(uint8_t(VersionLetter(version)))), ReplaceNum(kPayload)});
    ok = ReplaceCall("buffer_save", {ReplaceNum(buffer), ReplaceText("state.bin")}) == 0 && ok;
    ReplaceCall("buffer_delete", {ReplaceNum(buffer)});

    const double text = ReplaceCall("file_text_open_write", {ReplaceText("notes.txt")});
    ReplaceCall("file_text_write_string", {ReplaceNum(text), ReplaceText(payload)});
    ok = ReplaceCall("file_text_close", {ReplaceNum(text)}) == 1 && ok;

    ReplaceCall("ini_open", {ReplaceText("options.ini")});
    ReplaceCall("ini_write_string", {ReplaceText("s"), ReplaceText("v"), ReplaceText(payload)});
    RValue closed = TestBuiltins_Call(ReplaceTestRegistrar, "ini_close", {});
    RValue_Free(&closed);

    const int32_t map = int32_t(ReplaceCall("ds_map_create", {}));
    ReplaceCall("ds_map_add", {ReplaceMapRef(map), ReplaceText("v"), ReplaceText(payload)});
    ok = ReplaceCall("ds_map_secure_save", {ReplaceMapRef(map), ReplaceText("secure.dat")}) == 0 && ok;
    ReplaceCall("ds_map_destroy", {ReplaceMapRef(map)});
    return ok;
}

std::string ReplaceReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The version every file holds, read back through the builtins, or -1 for a file that is
// missing, partial or mixed (each file on its own: a kill may fall between two of them).
int ReadVersion(const std::string& saveArea)
{
    const std::string state = ReplaceReadFile(saveArea + "/state.bin");
    if (state.size() != size_t(kPayload) || state.find_first_not_of(state[0]) != std::string::npos) return -1;
    const int32_t buffer = int32_t(ReplaceCall("buffer_load", {ReplaceText("state.bin")}));
    if (buffer < 0) return -1;
    ReplaceCall("buffer_delete", {ReplaceNum(buffer)});

    const std::string notes = ReplaceReadFile(saveArea + "/notes.txt");
    if (notes.size() != size_t(kPayload) || notes.find_first_not_of(notes[0]) != std::string::npos) return -1;

    ReplaceCall("ini_open", {ReplaceText("options.ini")});
    RValue value = TestBuiltins_CallTakingStrings(ReplaceTestRegistrar, "ini_read_string",
                                                  {ReplaceText("s"), ReplaceText("v"), ReplaceText("")});
    const std::string ini = RValue_StringText(&value) ? RValue_StringText(&value) : "";
    RValue_Free(&value);
    RValue closed = TestBuiltins_Call(ReplaceTestRegistrar, "ini_close", {});
    RValue_Free(&closed);
    if (ini.size() != size_t(kPayload) || ini.find_first_not_of(ini[0]) != std::string::npos) return -1;

    const double map = ReplaceCall("ds_map_secure_load", {ReplaceText("secure.dat")});
    if (map < 0) return -1;
    ReplaceCall("ds_map_destroy", {ReplaceMapRef(int32_t(map))});
    return state[0] - 'a';
}

// Files in the save area besides the four (a temporary left by a killed writer, say).
int OtherFiles(const std::string& saveArea, bool remove)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(saveArea)) {
        const std::string name = entry.path().filename().string();
        if (name == "state.bin" || name == "notes.txt" || name == "options.ini" || name == "secure.dat" ||
            name == SECURE_MAP_KEY_FILE)
            continue;
        ++n;
        if (remove) std::filesystem::remove(entry.path());
    }
    return n;
}

class FileReplace : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        Buffer_DeleteAll();
        uint8_t key[SECURE_MAP_KEY_BYTES];
        ASSERT_TRUE(SecureMap_InstallKey(key));
        bool written = false;
        ASSERT_EQ(ScriptTest_RaisedBy([&] { written = WriteVersion(0); }), "");
        ASSERT_TRUE(written);
        ASSERT_EQ(ReadVersion(saveArea), 0);
    }
    void TearDown() override
    {
        File_DropAllText();
        Buffer_DeleteAll();
        DsTest::TearDown();
    }

    TempSandbox box{"bundle", "replace"};
    std::string saveArea = box.dataHome + "/replace";
};

TEST_F(FileReplace, WriteBeyondFileSizeLimitFailsAndKeepsOldFile)
{
    // The child writes under a file size limit smaller than the files; each builtin must
    // answer failure, and the old files must stay whole.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &limit);
        int failures = 0;
        try {
            const std::string payload(size_t(kPayload), 'z');
            const int32_t buffer =
                int32_t(ReplaceCall("buffer_create", {ReplaceNum(kPayload), ReplaceNum(0), ReplaceNum(1)}));
            ReplaceCall("buffer_fill",
                        {ReplaceNum(buffer), ReplaceNum(0), ReplaceNum(1), ReplaceNum('z'), ReplaceNum(kPayload)});
            failures |= ReplaceCall("buffer_save", {ReplaceNum(buffer), ReplaceText("state.bin")}) == -1 ? 1 : 0;
            const double text = ReplaceCall("file_text_open_write", {ReplaceText("notes.txt")});
            ReplaceCall("file_text_write_string", {ReplaceNum(text), ReplaceText(payload)});
            failures |= ReplaceCall("file_text_close", {ReplaceNum(text)}) == 0 ? 2 : 0;
            const int32_t map = int32_t(ReplaceCall("ds_map_create", {}));
            ReplaceCall("ds_map_add", {ReplaceMapRef(map), ReplaceText("v"), ReplaceText(payload)});
            failures |=
                ReplaceCall("ds_map_secure_save", {ReplaceMapRef(map), ReplaceText("secure.dat")}) == -1 ? 4 : 0;
            ReplaceCall("ini_open", {ReplaceText("options.ini")});
            ReplaceCall("ini_write_string", {ReplaceText("s"), ReplaceText("v"), ReplaceText(payload)});
            RValue closed = TestBuiltins_Call(ReplaceTestRegistrar, "ini_close", {});
            RValue_Free(&closed);
        } catch (...) {
            _exit(100);
        }
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1 | 2 | 4) << "bits: 1 buffer_save -1, 2 file_text_close 0, 4 ds_map_secure_save -1";
    EXPECT_EQ(ReadVersion(saveArea), 0) << "every old file is still whole";
    EXPECT_EQ(OtherFiles(saveArea, false), 0) << "no temporary is left behind";
}

TEST_F(FileReplace, KilledAtRandomInstantsLeavesOldOrNewFiles)
{
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayMicros(0, 12000);
    constexpr int kKills = 200;
    int advanced = 0, leftovers = 0, lastVersion = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        // The writer says when its first version is whole, so a slow machine still sees kills
        // land in later writes rather than all before the first one ends.
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            try {
                for (int version = lastVersion + 1;; ++version) {
                    WriteVersion(version);
                    if (version == lastVersion + 1 && write(done[1], "", 1) != 1) break;
                }
            } catch (...) {}
            _exit(1);
        }
        close(done[1]);
        char byte;
        const bool firstWhole = read(done[0], &byte, 1) == 1;
        close(done[0]);
        ASSERT_TRUE(firstWhole) << "the writer ended before its first version at kill " << kill;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself at kill " << kill;
        leftovers += OtherFiles(saveArea, true);
        const int version = ReadVersion(saveArea);
        ASSERT_GE(version, 0) << "a file is missing, partial or mixed after kill " << kill;
        if (version % 26 != lastVersion % 26) ++advanced;
        lastVersion = version;
    }
    // The figures for the record: how often the files moved on, and how often a kill caught a
    // write between its temporary and its rename.
    std::printf("[ figures  ] %d kills, %d with new files, %d temporaries left by killed writes\n", kKills, advanced,
                leftovers);
    EXPECT_GT(advanced, 0) << "the writer never finished a version: the kills tested nothing";
}

} // namespace
