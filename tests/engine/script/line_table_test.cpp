// Source lines of code offsets, the call-stack builtin and the bytecode listing.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "script/array.h"
#include "script/bytecode.h"
#include "script/code.h"
#include "script/callstack.h"
#include "script/calls.h"
#include "script/line_table.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/vm_listing.h"
#include "support/script_runtime.h"

namespace {

// A line-data buffer over pairs the test owns.
struct LineData {
    explicit LineData(std::vector<LineDataPair> p) : pairs(std::move(p))
    {
        buffer.code = reinterpret_cast<uint8_t*>(pairs.data());
        buffer.length = int32_t(pairs.size() * sizeof(LineDataPair));
    }
    ~LineData() { buffer.code = nullptr; }
    std::vector<LineDataPair> pairs;
    VMBuffer buffer;
};

TEST(LineTable, OffsetsMapToPairsLinesAndFileNames)
{
    static const char source[] = "first\nsecond\n#line enemy.gml 40\nfourty-one\nfourty-two";
    LineData data({{0, 0}, {8, 7}, {20, 33}, {32, 50}});
    struct Case {
        int32_t codeOffset;
        int32_t line;
        const char* file;
        const char* text;
    } cases[] = {
        {0, 1, nullptr, "first"},
        {12, 2, nullptr, "second"}, // between pairs: the earlier pair
        {20, 41, "enemy.gml", "fourty-one"},
        {40, 42, "enemy.gml", "fourty-two"},
    };
    for (const Case& c : cases) {
        const LineDataPair* pair = Code_FindLineEntry(&data.buffer, c.codeOffset);
        ASSERT_NE(pair, nullptr) << c.codeOffset;
        char* file = nullptr;
        EXPECT_EQ(Code_GetSourceLineNumber(pair, source, &file), c.line) << c.codeOffset;
        EXPECT_STREQ(file, c.file) << c.codeOffset;
        MM_FREE(file);
        EXPECT_STREQ(Code_GetSourceLineText(pair, source), c.text) << c.codeOffset;
    }
    const SourceLineTable* table = SourceLineTable_Get(source);
    EXPECT_EQ(table->lineCount, 5);
    EXPECT_EQ(table, SourceLineTable_Get(source)); // built once
}

TEST(LineTable, NoPairBeforeTheFirstAndOffsetsPastTheEnd)
{
    static const char source[] = "one\ntwo\nthr\xC3\xA9\xC3\xA9"; // code points, not bytes
    LineData data({{8, 0}});
    EXPECT_EQ(Code_FindLineEntry(&data.buffer, 4), nullptr);
    EXPECT_EQ(Code_FindLineEntry(nullptr, 4), nullptr);
    EXPECT_EQ(Code_GetSourceLineNumber(nullptr, source), -1);
    EXPECT_STREQ(Code_GetSourceLineText(nullptr, source), "<unknown source line>");
    const LineDataPair past{0, 900};
    EXPECT_STREQ(Code_GetSourceLineText(&past, source), "thr\xC3\xA9\xC3\xA9");
    EXPECT_EQ(Code_GetSourceLineNumber(&past, source), -1);
    const LineDataPair last{0, 12}; // the final é
    EXPECT_EQ(Code_GetSourceLineNumber(&last, source), 3);
}

// ---- debug_get_callstack -------------------------------------------------------

std::vector<std::string> Callstack(std::vector<RValue> args)
{
    RValue result;
    RValue_InitUndefined(&result);
    F_DebugGetCallstack(result, nullptr, nullptr, int32_t(args.size()), args.data());
    std::vector<std::string> out;
    EXPECT_EQ(result.Kind(), VALUE_ARRAY);
    for (int32_t i = 0; i < result.arr->length; ++i) {
        const RValue* e = result.arr->ElementAt(i);
        out.push_back(e->Kind() == VALUE_STRING                 ? RValue_StringText(e)
                      : e->Kind() == VALUE_REAL && e->real == 0 ? "0"
                                                                : "?");
    }
    RValue_FreeIfOwned(&result);
    return out;
}

TEST(Callstack, FramesInnermostFirstWithLinesCountedFromOne)
{
    ScriptTest_ThrowErrors();
    EXPECT_EQ(Callstack({}), std::vector<std::string>{"0"});
    StackTraceScope a("outer", 0), b("middle", -1), c("f", 9), d("g", 2), e("inner", -1);
    EXPECT_EQ(Callstack({}), (std::vector<std::string>{"inner", "g:3", "f:10", "middle", "outer:1", "0"}));
    EXPECT_EQ(Callstack({TestValue_Real(2)}), (std::vector<std::string>{"inner", "g:3", "0"}));
    EXPECT_EQ(Callstack({TestValue_Real(-4)}), std::vector<std::string>{"0"});
}

// ---- the listing --------------------------------------------------------------------

struct RecordingConsole : tagIConsole {
    std::string text;
    void Output(const char* format, ...) override
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};

void Builtin(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

// One listing line: the bytes field is 25 wide, mnemonic and suffixes 10
// (width: the mnemonic's length, a suffix counting as two).
std::string Line(int32_t offset, uint32_t word, const std::string& bytes, const std::string& mnemonic, int32_t width,
                 const std::string& operand)
{
    char head[32];
    std::snprintf(head, sizeof head, "[%08x] %08x : ", uint32_t(offset), word);
    return head + bytes + std::string(25 - bytes.size(), ' ') + mnemonic + std::string(size_t(10 - width), ' ') +
           operand + "\n";
}

TEST(Listing, LinesShowOffsetWordBytesMnemonicAndOperand)
{
    ScriptTest_ThrowErrors();
    int32_t id = -1;
    if (!Function_Find("listing_probe", &id)) {
        Function_Add("listing_probe", Builtin, 0, false);
        Function_Find("listing_probe", &id);
    }
    BytecodeAssembler a;
    const auto top = a.NewLabel();
    a.Bind(top).PushImmediate(-1);
    a.Branch(OP_BRANCH, top);
    a.Call(id, 0);
    a.Call(100002, 1);
    a.Word(0xC0000000u).Word(0).Word(0x3FF80000u); // push.d 1.5
    a.Conv(BT_INT, BT_VARIABLE);
    a.Word(0xC0040000u).Word(1); // push.b true
    a.Word(0xFFFFFFFFu);         // chkindex
    AssembledCode code(a, "listed");
    RecordingConsole console;
    VMListing_PrintCode("listed", code.code->bytecode, &console);
    char idBytes[16];
    std::snprintf(idBytes, sizeof idBytes, "%08x", __builtin_bswap32(uint32_t(id)));
    const std::string expect = Line(0x00, 0x840fffff, "ffff0f84", "push.i.e", 8, "-1") +
                               Line(0x04, 0xb67fffff, "ffff7fb6", "b", 1, "0x00000000") +
                               Line(0x08, 0xd9020000, "000002d9" + std::string(idBytes), "call.i", 6, "listing_probe") +
                               Line(0x10, 0xd9020001, "010002d9a2860100", "call.i", 6, "100002") +
                               Line(0x18, 0xc0000000, "000000c0000000000000f83f", "push.d", 6, "1.500000") +
                               Line(0x24, 0x07520000, "00005207", "conv.i.v", 8, "") +
                               Line(0x28, 0xc0040000, "000004c001000000", "push.b", 6, "true") +
                               Line(0x30, 0xffffffff, "ffffffff", "chkindex", 8, "65535");
    EXPECT_EQ(console.text, expect);
}

} // namespace
