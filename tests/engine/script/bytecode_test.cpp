// Instruction lengths, branch offsets, the handler list with its offset map
// and specialised forms, and sharing of handler lists between buffers.
#include <gtest/gtest.h>

#include "bytecode_assembler.h"
#include "script/code.h"
#include "script/vm_handlers.h"

namespace {

uint8_t* Sentinel(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) { return sp; }

TEST(Bytecode, InstructionLengthsFollowTheOperandFlagAndType)
{
    struct Case {
        uint32_t word;
        int32_t length;
    };
    const Case cases[] = {
        {Instr::Make(OP_PUSH, BT_DOUBLE), 4},
        {Instr::Make(OP_PUSH, BT_DOUBLE) | Instr::HAS_OPERAND, 12},
        {Instr::Make(OP_PUSH, BT_VARIABLE) | Instr::HAS_OPERAND, 8},
        {Instr::Make(OP_PUSH, BT_LONG) | Instr::HAS_OPERAND, 12},
        {Instr::Make(OP_PUSH, BT_IMMEDIATE) | Instr::HAS_OPERAND, 4},
        {Instr::Make(OP_PUSH, BT_DELETE) | Instr::HAS_OPERAND, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(Instr::Length(c.word), c.length) << std::hex << c.word;
    EXPECT_EQ(Instr::BranchWords(0x007FFFFFu), -1);
    EXPECT_EQ(Instr::BranchWords(0x00400000u), -(1 << 22));
    EXPECT_EQ(Instr::BranchWords(0x003FFFFFu), (1 << 22) - 1);
}

TEST(Bytecode, AssemblerResolvesBranchesBothWays)
{
    BytecodeAssembler a;
    auto top = a.NewLabel(), end = a.NewLabel();
    a.Bind(top).Branch(OP_BRANCH_FALSE, end).PushDouble(1).Branch(OP_BRANCH, top).Bind(end);
    const auto w = a.Words();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(Instr::Opcode(w[0]), OP_BRANCH_FALSE);
    EXPECT_EQ(Instr::BranchWords(w[0]), 5);
    EXPECT_EQ(Instr::BranchWords(w[4]), -4);
    BytecodeAssembler unbound;
    unbound.Branch(OP_BRANCH, unbound.NewLabel());
    EXPECT_THROW(unbound.Words(), std::logic_error);
}

TEST(Bytecode, OffsetMapMarksOperandWordsAndSpecialisedFormsAreChosen)
{
    const VMSpecialisedHandlers saved = g_VMSpecialised;
    g_VMSpecialised.callScript = Sentinel;
    g_VMSpecialised.callBuiltin = Sentinel;
    BytecodeAssembler a;
    a.PushDouble(1)                                                                       // 0: words 0-2
        .PushVar(INSTANCE_SELF, BytecodeAssembler::VarRef(100001))                        // 1: words 3-4
        .Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, BytecodeAssembler::VarRef(100001)) // 2
        .Conv(BT_INT, BT_VARIABLE)                                                        // 3
        .Call(499999, 0)                                                                  // 4
        .Call(100000, 0)                                                                  // 5
        .Call(500000, 0)                                                                  // 6
        .Call(500001, 0)                                                                  // 7
        .Call(-3, 0);                                                                     // 8
    AssembledCode code(a, "map");
    VMBuffer* b = code.code->bytecode;
    b->BuildHandlerTable();
    const int32_t expectMap[] = {0, -1, -1, 1, -1, 2, -1, 3, 4, -1, 5, -1, 6, -1, 7, -1, 8, -1};
    ASSERT_EQ(b->length / 4, int32_t(std::size(expectMap)));
    for (int32_t i = 0; i < b->length / 4; ++i) EXPECT_EQ(b->offsetMap[i], expectMap[i]) << i;
    EXPECT_EQ(b->handlers[0], DoPush);
    EXPECT_EQ(b->handlers[2], DoPopLocal);
    EXPECT_EQ(b->handlers[3], DoConvIntToValue);
    EXPECT_EQ(b->handlers[4], g_VMOpcodeTable[OP_CALL]);
    EXPECT_EQ(b->handlers[5], Sentinel);
    EXPECT_EQ(b->handlers[6], g_VMOpcodeTable[OP_CALL]); // 500000 is an extension id
    EXPECT_EQ(b->handlers[7], g_VMOpcodeTable[OP_CALL]);
    EXPECT_EQ(b->handlers[8], Sentinel);
    g_VMSpecialised = saved;
}

TEST(Bytecode, BuffersOverTheSameCodeShareOneHandlerList)
{
    BytecodeAssembler a;
    a.PushImmediate(1).PopZ(BT_INT);
    AssembledCode code(a, "shared");
    VMBuffer* first = code.code->bytecode;
    const int32_t before = VMHandlerTableCache_Count();
    first->BuildHandlerTable();
    EXPECT_EQ(VMHandlerTableCache_Count(), before + 1);
    {
        VMBuffer second;
        second.code = first->code;
        second.length = first->length;
        second.BuildHandlerTable();
        EXPECT_EQ(second.handlers, first->handlers);
        EXPECT_EQ(second.offsetMap, first->offsetMap);
    } // the sharer's release leaves the owner's lists alone
    EXPECT_EQ(VMHandlerTableCache_Count(), before + 1);
    EXPECT_EQ(first->handlers[0], DoPushImmediate);
    first->ReleaseHandlerTable();
    EXPECT_EQ(first->handlers, nullptr);
    EXPECT_EQ(VMHandlerTableCache_Count(), before);
}

} // namespace
