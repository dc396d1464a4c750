#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

} // namespace
