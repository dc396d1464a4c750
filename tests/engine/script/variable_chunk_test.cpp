#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gamedata_writer.h"
#include "gamedata_writer_vari.h"
#include "script/builtin_variables.h"
#include "script/variable_names.h"
#include "support/script_runtime.h"

namespace {

constexpr uint32_t kOperandTop = 0xA0000000u; // bits the patch must keep

struct VariImage {
    std::vector<uint8_t> image;
    uint32_t variOffset = 0;
    uint32_t variSize = 0;
    std::vector<uint32_t> operandOffsets; // file offset of each code pair's operand

    // The operand's own top bits and its low 27 bits (the slot id once patched);
    // bits 27 and 28 carry a backward distance's sign and are not compared.
    uint32_t Word(int pair) const
    {
        uint32_t w;
        std::memcpy(&w, image.data() + operandOffsets[size_t(pair)], 4);
        return w & 0xE7FFFFFFu;
    }
    void PutU32(uint32_t at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); }
    bool Load(const char** error, uint32_t size = 0)
    {
        return VARI_Load(image.data() + variOffset, size ? size : variSize, image.data(), image.size(), error);
    }
};

// Eight instruction/operand pairs; alpha occurs at pairs 0, 2 and 5, x at 1,
// beta at 7 and 3 (a chain that runs backwards).
VariImage BuildImage(bool newFormat)
{
    GameDataWriter writer;
    ChunkWriter& code = writer.Chunk("CODE");
    std::vector<FilePlace> pairs;
    for (int i = 0; i < 8; ++i) {
        pairs.push_back(code.Here());
        code.U32(0x45000000u + uint32_t(i)).U32(kOperandTop);
    }
    VariablesDesc desc;
    desc.newFormat = newFormat;
    desc.declaredCount = 2;
    desc.memberSlotHint = 0;
    desc.localsCount = 5;
    desc.variables = {{"alpha", 1, 2, {pairs[0], pairs[2], pairs[5]}},
                      {"x", 1, 2, {pairs[1]}},
                      {"beta", 1, 2, {pairs[7], pairs[3]}},
                      {"unused", 1, 2, {}}};
    ChunkWriter& vari = WriteVariables(writer, desc);
    VariImage out;
    out.image = writer.Build();
    out.variOffset = writer.Offset(vari.At(0));
    out.variSize = vari.Size();
    for (const FilePlace& p : pairs) out.operandOffsets.push_back(writer.Offset(p) + 4);
    return out;
}

class VariableChunk : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Add(
            "x", [](CInstance*, int32_t, RValue*) { return true; }, nullptr);
        Variable_ResetNames(0, 0);
        g_VariableNames.dynamicNames = GetParam();
    }
    void TearDown() override
    {
        Variable_ResetNames(0, 0);
        Variable_BuiltIn_Free();
        g_VariableNames.dynamicNames = false;
    }
    ScriptTest_NameTablesScope names;
};

TEST_P(VariableChunk, LoadsNamesAndPatchesEveryOccurrence)
{
    VariImage vi = BuildImage(GetParam());
    const char* error = "unset";
    ASSERT_TRUE(vi.Load(&error));
    EXPECT_EQ(error, nullptr);
    const int32_t alpha = Variable_FindSlot(nullptr, "alpha");
    const int32_t beta = Variable_FindSlot(nullptr, "beta");
    EXPECT_EQ(alpha, 100000);
    EXPECT_EQ(beta, 100001);
    for (int pair : {0, 2, 5}) EXPECT_EQ(vi.Word(pair), kOperandTop | uint32_t(alpha)) << pair;
    EXPECT_EQ(vi.Word(1), kOperandTop | 0u); // the builtin variable's index
    for (int pair : {7, 3}) EXPECT_EQ(vi.Word(pair), kOperandTop | uint32_t(beta)) << pair;
    for (int pair : {4, 6}) EXPECT_EQ(vi.Word(pair), kOperandTop) << pair;
    if (GetParam()) {
        EXPECT_EQ(g_VariableNames.declaredVariableCount, 2);
        EXPECT_EQ(g_VariableNames.memberSlotHint, 2); // 0 in the file
        EXPECT_EQ(g_VariableNames.localsCount, 5);
    }
}

TEST_P(VariableChunk, ShortChunkLeavesRegistryEmpty)
{
    VariImage vi = BuildImage(GetParam());
    Variable_FindSlotByName(nullptr, "before");
    const char* error = nullptr;
    EXPECT_FALSE(vi.Load(&error, 31));
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(g_VariableNames.namesUsed, 0);
    EXPECT_EQ(Variable_FindSlot(nullptr, "before"), -1);
}

TEST_P(VariableChunk, EntryCutShortIsNotRead)
{
    VariImage vi = BuildImage(GetParam());
    const uint32_t header = GetParam() ? 12 : 0, entry = GetParam() ? 20 : 12;
    ASSERT_TRUE(vi.Load(nullptr, std::max<uint32_t>(32, header + entry * 3 + entry / 2)));
    EXPECT_EQ(Variable_FindSlot(nullptr, "beta"), 100001);
    EXPECT_EQ(Variable_FindSlot(nullptr, "unused"), -1);
}

TEST_P(VariableChunk, OffsetsOutsideTheFileFailCleanly)
{
    const uint32_t header = GetParam() ? 12 : 0, entry = GetParam() ? 20 : 12;
    struct Case {
        const char* what;
        uint32_t field; // byte offset inside the first entry
        int64_t value;  // relative to the image size
    } cases[] = {
        {"name past the end", 0, 16},
        {"name at the last byte, unterminated", 0, -1},
        {"first occurrence past the end", entry - 4, 100},
        {"occurrence word straddles the end", entry - 4, -6},
    };
    for (const Case& c : cases) {
        VariImage vi = BuildImage(GetParam());
        if (std::strstr(c.what, "unterminated")) vi.image.back() = 'z';
        vi.PutU32(vi.variOffset + header + c.field, uint32_t(int64_t(vi.image.size()) + c.value));
        const std::vector<uint8_t> before = vi.image;
        const char* error = nullptr;
        EXPECT_FALSE(vi.Load(&error)) << c.what;
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_NE(std::strstr(error, "variable 0"), nullptr) << error;
        EXPECT_EQ(vi.image, before) << c.what; // nothing was patched
    }
}

// A corrupt declared count is kept (the save format checks it) but does not size
// the name arrays, neither on the chunk's load nor on the next game load.
TEST(VariableChunkHeader, CorruptDeclaredCountDoesNotSizeTheNameArrays)
{
    ScriptTest_NameTablesScope names;
    Variable_BuiltIn_Free();
    Variable_ResetNames(0, 0);
    g_VariableNames.dynamicNames = true;
    VariImage vi = BuildImage(true);
    vi.PutU32(vi.variOffset, 0x7FFFFFFFu);
    EXPECT_TRUE(vi.Load(nullptr));
    EXPECT_LE(g_VariableNames.declaredCapacity, 1 << 16);
    EXPECT_NE(Variable_FindSlot(nullptr, "beta"), -1);
    Variable_RegisterLinkNames(nullptr, 0, 0);
    EXPECT_LE(g_VariableNames.declaredCapacity, 1 << 16);
    Variable_ResetNames(0, 0);
    g_VariableNames.dynamicNames = false;
}

INSTANTIATE_TEST_SUITE_P(Formats, VariableChunk, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Version15" : "Legacy"; });

} // namespace
