#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "data/buffer_builtins.h"
#include "data/buffer_table.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

class BufferBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Buffer_DeleteAll();
    }
    void TearDown() override { Buffer_DeleteAll(); }
    static RValue Call(const char* name, std::vector<RValue> args)
    {
        return TestBuiltins_CallTakingStrings(Buffer_AddFunctions, name, std::move(args));
    }
    static std::string Raised(const char* name, std::vector<RValue> args)
    {
        return ScriptTest_RaisedBy([&] { Call(name, args); });
    }
    static RValue N(double d) { return TestValue_Real(d); }
    static int32_t Create(int32_t size, int32_t type = BUFFER_FIXED, int32_t alignment = 1)
    {
        RValue r = Call("buffer_create", {N(size), N(type), N(alignment)});
        EXPECT_EQ(r.Kind(), VALUE_REF);
        return RefPayload_Index(r.bits);
    }
};

TEST_F(BufferBuiltins, SlotsStartAtZeroReuseTheLowestAndDouble)
{
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Create(4), i);
    int32_t highest = 0, capacity = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, &capacity), 5);
    EXPECT_EQ(capacity, 32);
    Call("buffer_delete", {N(3)});
    EXPECT_EQ(Create(4), 3);
    for (int i = 5; i < 33; ++i) Create(1);
    Buffer_CountLive(&highest, &capacity);
    EXPECT_EQ(highest, 32);
    EXPECT_EQ(capacity, 64);
}

TEST_F(BufferBuiltins, CreateRefusesBadArguments)
{
    EXPECT_EQ(Raised("buffer_create", {N(4), N(0), N(0)}), "buffer_create: Illegal alignment size 0");
    EXPECT_EQ(Raised("buffer_create", {N(4), N(0), N(1025)}), "buffer_create: Illegal alignment size 1025");
    EXPECT_EQ(Raised("buffer_create", {N(-1), N(0), N(1)}), "buffer_create: Illegal size -1");
    EXPECT_NE(Raised("buffer_create", {N(4), N(7), N(1)}).find("Unknown buffer type"), std::string::npos);
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(Create(4, BUFFER_FIXED, 1024), 0);
    EXPECT_EQ(Buffer_Get(0)->alignment, 1024);
}

TEST_F(BufferBuiltins, DeleteRefusesABufferInUse)
{
    const int32_t b = Create(4);
    Buffer_Get(b)->inUseCount = 1;
    EXPECT_EQ(Raised("buffer_delete", {N(b)}), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(Buffer_Get(b), nullptr);
    Buffer_Get(b)->inUseCount = 0;
    Call("buffer_delete", {N(b)});
    EXPECT_EQ(Buffer_Get(b), nullptr);
    Call("buffer_delete", {N(b)}); // a free slot is ignored
}

TEST_F(BufferBuiltins, ReadWriteAndQueriesReport)
{
    const int32_t b = Create(2);
    EXPECT_EQ(Call("buffer_write", {N(b), N(BUFFER_U16), N(513)}).real, 0);
    EXPECT_EQ(Raised("buffer_read", {N(b), N(BUFFER_U8)}), "Attempting to read from outside the buffer, returning 0");
    EXPECT_EQ(Call("buffer_seek", {N(b), N(0), N(0)}).real, 0);
    EXPECT_EQ(Call("buffer_read", {N(b), N(BUFFER_U16)}).i32, 513);
    EXPECT_EQ(Call("buffer_tell", {N(b)}).real, 2);
    EXPECT_EQ(Call("buffer_peek", {N(b), N(1), N(BUFFER_U8)}).i32, 2);
    EXPECT_EQ(Call("buffer_peek", {N(b), N(9), N(BUFFER_U8)}).Kind(), VALUE_UNDEFINED);
    Call("buffer_set_used_size", {N(b), N(1)});
    EXPECT_EQ(Call("buffer_get_used_size", {N(b)}).real, 2);
    EXPECT_EQ(Raised("buffer_set_used_size", {N(b), N(-1)}), "Illegal size passed to buffer_set_used_size -1");
    EXPECT_EQ(Call("buffer_get_type", {N(9)}).real, -1);
    EXPECT_EQ(Raised("buffer_get_size", {N(9)}), "Illegal Buffer Index 9");
    EXPECT_EQ(Call("buffer_sizeof", {N(BUFFER_F64)}).real, 8);
    RValue undefined;
    RValue_InitUndefined(&undefined);
    EXPECT_EQ(Raised("buffer_write", {N(b), N(BUFFER_U8), undefined}),
              "buffer_write: argument 3 incorrect type (undefined) expecting a Number (DVGR)");
}

TEST_F(BufferBuiltins, ExistsAcceptsNumbersAndReferencesOnly)
{
    const int32_t b = Create(1);
    RValue ref;
    RValue_InitRef(&ref, REFTYPE_BUFFER, uint32_t(b));
    EXPECT_TRUE(Call("buffer_exists", {ref}).real != 0);
    EXPECT_TRUE(Call("buffer_exists", {N(b)}).real != 0);
    EXPECT_FALSE(Call("buffer_exists", {N(5)}).real != 0);
    RValue undefined;
    RValue_InitUndefined(&undefined);
    EXPECT_FALSE(Call("buffer_exists", {undefined}).real != 0);
    EXPECT_TRUE(Call("buffer_exists", {TestValue_String("0")}).real != 0);
    EXPECT_EQ(ScriptTest_RaisedBy([] { Call("buffer_exists", {TestValue_String("abc")}); }), "");
}

TEST_F(BufferBuiltins, CopyStrideStopsAtTheEndOfAFixedDestination)
{
    const int32_t s = Create(8), d = Create(5);
    for (int i = 0; i < 8; ++i) Buffer_Get(s)->data[i] = uint8_t(i + 1);
    Call("buffer_copy_stride", {N(s), N(0), N(2), N(2), N(4), N(d), N(0), N(3)});
    const uint8_t expect[5] = {1, 2, 0, 3, 4};
    EXPECT_EQ(std::memcmp(Buffer_Get(d)->data, expect, 5), 0);
    EXPECT_EQ(Raised("buffer_copy_stride", {N(s), N(0), N(-1), N(2), N(4), N(d), N(0), N(3)}),
              "Size cannot be a negative number");
    EXPECT_EQ(Raised("buffer_copy_stride", {N(s), N(0), N(1), N(2), N(-4), N(d), N(0), N(3)}),
              "Count cannot be a negative number");
    EXPECT_EQ(Raised("buffer_copy", {N(s), N(0), N(1), N(s), N(0)}),
              "Source and Destination buffers can't be the same");
}

TEST_F(BufferBuiltins, CompressAndDecompressMakeNewBuffers)
{
    const int32_t b = Create(64, BUFFER_GROW, 1);
    for (int i = 0; i < 40; ++i) Call("buffer_write", {N(b), N(BUFFER_U8), N(i % 3)});
    RValue packed = Call("buffer_compress", {N(b), N(0), N(-1)});
    ASSERT_GE(RefPayload_Index(packed.bits), 0);
    RValue unpacked = Call("buffer_decompress", {packed});
    IBuffer* u = Buffer_Get(RefPayload_Index(unpacked.bits));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->size, 40);
    EXPECT_EQ(u->usedSize, 40);
    EXPECT_EQ(u->type, BUFFER_GROW);
    EXPECT_EQ(u->data[5], 2);
    EXPECT_EQ(RefPayload_Index(Call("buffer_decompress", {N(b)}).bits), -1);
}

TEST_F(BufferBuiltins, DecompressBeyondTheMemoryThereIsAnswersNoBuffer)
{
    // 128 MB of zeros packs into some 128 KB; the child may map only 32 MB more than it has.
    const int32_t b = Create(128 << 20, BUFFER_FIXED, 1);
    Buffer_Get(b)->usedSize = Buffer_Get(b)->size;
    RValue packed = Call("buffer_compress", {N(b), N(0), N(-1)});
    ASSERT_GE(RefPayload_Index(packed.bits), 0);
    Call("buffer_delete", {N(b)});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(32) << 20);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        int code = 3;
        try {
            RValue unpacked = Call("buffer_decompress", {packed});
            code = RefPayload_Index(unpacked.bits) == -1 ? 0 : 1;
        } catch (...) {
            code = 2;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the decompress ended the process with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a buffer came back, 2: an error was raised";
}

} // namespace

namespace {

TEST_F(BufferBuiltins, StringTypesWriteTheTextFormOfOtherValues)
{
    struct Case {
        double value;
        int32_t type;
        const char* bytes;
        int32_t length;
    } cases[] = {{42, BUFFER_STRING, "42", 3},
                 {42, BUFFER_TEXT, "42", 2},
                 {1.5, BUFFER_STRING, "1.50", 5},
                 {-7, BUFFER_TEXT, "-7", 2}};
    for (const Case& c : cases) {
        const int32_t b = Create(16, BUFFER_GROW);
        EXPECT_EQ(Call("buffer_write", {N(b), N(c.type), N(c.value)}).real, 0) << c.bytes;
        EXPECT_EQ(Call("buffer_tell", {N(b)}).real, c.length) << c.bytes;
        IBuffer* buffer = Buffer_Get(b);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(std::memcmp(buffer->data, c.bytes, size_t(c.length)), 0) << c.bytes;

        const int32_t p = Create(8, BUFFER_FIXED);
        Call("buffer_poke", {N(p), N(1), N(c.type), N(c.value)});
        EXPECT_EQ(std::memcmp(Buffer_Get(p)->data + 1, c.bytes, size_t(c.length)), 0) << "poke " << c.bytes;

        const int32_t f = Create(8, BUFFER_FIXED);
        Call("buffer_fill", {N(f), N(0), N(c.type), N(c.value), N(c.length)});
        EXPECT_EQ(std::memcmp(Buffer_Get(f)->data, c.bytes, size_t(c.length)), 0) << "fill " << c.bytes;
        Call("buffer_delete", {N(b)});
        Call("buffer_delete", {N(p)});
        Call("buffer_delete", {N(f)});
    }
}

TEST_F(BufferBuiltins, IndexesOutsideTheTableAndFreeSlotsAreReportedApart)
{
    const int32_t b = Create(4);
    Create(4);
    Call("buffer_delete", {N(b)});
    EXPECT_NE(Raised("buffer_write", {N(b), N(BUFFER_U8), N(1)}).find("Illegal Buffer Index " + std::to_string(b)),
              std::string::npos);
    const int32_t capacity = Buffer_Capacity();
    const std::string outside = Raised("buffer_write", {N(capacity + 5), N(BUFFER_U8), N(1)});
    const std::string expected = "invalid reference to (buffer) - requested " + std::to_string(capacity + 5) +
                                 " max is " + std::to_string(capacity);
    EXPECT_NE(outside.find(expected), std::string::npos) << outside;
    EXPECT_EQ(outside.find("Illegal Buffer Index"), std::string::npos) << outside;
    EXPECT_NE(Raised("buffer_tell", {N(-3)}).find("requested -3 max is"), std::string::npos);
}

TEST_F(BufferBuiltins, LookupsOnAnotherThreadSurviveTheTableGrowing)
{
    const int32_t first = Create(8);
    IBuffer* expected = Buffer_Get(first);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!stop.load()) {
            if (Buffer_Get(first) != expected) wrong.fetch_add(1);
        }
    });
    // Enough buffers to double the table several times while the reader looks.
    for (int i = 0; i < 3000; ++i) Create(1);
    stop.store(true);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(Buffer_Capacity(), 3001);
}

} // namespace
