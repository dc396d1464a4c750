// The extended instructions (array steps, statics, owner, nullish test, asset
// references) and breakpoints: where they may be set, conditions checked
// before they run, pausing, and a program that pauses inside a with-loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/debugger_link.h"
#include "script/array.h"
#include "script/breakpoints.h"
#include "script/callstack.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/string.h"
#include "vm_program.h"

namespace {

using namespace vm_test;

// An extended word with no operand (type 1 = 15).
constexpr uint32_t Ext(uint32_t breakCode) { return 0xFF0F0000u | breakCode; }
constexpr uint32_t kChkIndex = Ext(0xFFFF), kPushAf = Ext(0xFFFE), kPopAf = Ext(0xFFFD), kPushAc = Ext(0xFFFC),
                   kSetOwner = Ext(0xFFFB), kIsStaticOk = Ext(0xFFFA), kSetStatic = Ext(0xFFF9),
                   kIsNullish = Ext(0xFFF6);
constexpr uint32_t kPushRef = 0xFF02FFF5u; // type 1 = 2: a 4-byte operand

RValue NewArray()
{
    RValue v;
    v.arr = Array_New();
    v.flags = 0;
    v.kind = VALUE_ARRAY;
    return v;
}

using VMExtended = VMProgramTest;

TEST_F(VMExtended, ChkIndexStopsOutsideZeroTo31999)
{
    for (int32_t index : {0, 31999}) {
        Asm a;
        a.PushInt(index).Word(kChkIndex).Conv(BT_INT, BT_VARIABLE).Ret(); // the index stays on the stack
        EXPECT_EQ(Run(a).real, index);
    }
    Asm high, low;
    high.PushInt(32000).Word(kChkIndex).Exit();
    low.PushInt(-1).Word(kChkIndex).Exit();
    EXPECT_EQ(Error(high), "Array index must be < 32000");
    EXPECT_EQ(Error(low), "Array index must be positive");
    Asm unknown;
    unknown.Word(Ext(0xFFF0)).Exit();
    EXPECT_EQ(Error(unknown), "Unhandled break instruction 0000fff0");
}

TEST_F(VMExtended, NestedWritesMakeInnerArraysAndGrowOuterOnes)
{
    RValue outer = NewArray();
    RValue_InitReal(Array_SlotForWrite(&outer, 0), 9); // a number, replaced by an array
    // outer[4][2] = 7: value, then the container, its index, pushac, the inner index, popaf.
    Asm write;
    PushValue(write, 7);
    Gift(write, outer).PushImmediate(4).Word(kPushAc).PushImmediate(2).Word(kPopAf).Exit();
    Run(write);
    ASSERT_EQ(outer.arr->length, 5);
    const RValue* inner = outer.arr->ElementAt(4);
    ASSERT_EQ(inner->Kind(), VALUE_ARRAY);
    EXPECT_EQ(inner->arr->ElementAt(2)->real, 7);
    // outer[0][1] = 8 turns the number at 0 into an array.
    Asm write0;
    PushValue(write0, 8);
    Gift(write0, outer).PushImmediate(0).Word(kPushAc).PushImmediate(1).Word(kPopAf).Exit();
    Run(write0);
    EXPECT_EQ(outer.arr->ElementAt(0)->Kind(), VALUE_ARRAY);

    // Reads: outer[4][2], and outer[1], which the growth filled with 0.
    Asm read;
    Gift(read, outer).PushImmediate(4).Word(kPushAf).PushImmediate(2).Word(kPushAf).Ret();
    EXPECT_EQ(Run(read).real, 7);
    Asm filled;
    Gift(filled, outer).PushImmediate(1).Word(kPushAf).Ret();
    RValue zero = Run(filled);
    EXPECT_EQ(zero.Kind(), VALUE_REAL);
    EXPECT_EQ(zero.real, 0);

    Asm past;
    Gift(past, outer).PushImmediate(40).Word(kPushAf).Ret();
    EXPECT_EQ(Error(past), "Variable Index [40] out of range [5]");
    Asm notArray;
    PushValue(notArray, 3).PushImmediate(0).Word(kPushAc).Exit();
    EXPECT_EQ(Error(notArray), "variable is not an array");
    Asm noReference;
    PushValue(noReference, 1);
    PushValue(noReference, 2).PushImmediate(0).Word(kPopAf).Exit();
    EXPECT_EQ(Error(noReference), "Array setup incorrect");
}

TEST_F(VMExtended, IsNullishLooksWithoutPopping)
{
    struct Case {
        RValue value;
        int32_t expect;
    } cases[] = {{TestValue_Kind(VALUE_UNDEFINED), 1},
                 {TestValue_Kind(VALUE_PTR), 1}, // a null pointer
                 {TestValue_Real(0), 0},
                 {TestValue_Kind(VALUE_NULL), 0}};
    for (const Case& c : cases) {
        Asm a;
        Gift(a, c.value).Word(kIsNullish).Conv(BT_INT, BT_VARIABLE).Ret();
        EXPECT_EQ(Run(a).real, c.expect) << c.value.Kind();
    }
    Asm kept;
    Gift(kept, TestValue_Real(5)).Word(kIsNullish).PopZ(BT_INT).Ret();
    EXPECT_EQ(Run(kept).real, 5);
}

TEST_F(VMExtended, StaticsOwnerAndAssetReferences)
{
    // isstaticok, setstatic, isstaticok: 0 then 1, on a static object named after the code.
    Asm statics;
    statics.Word(kIsStaticOk).Conv(BT_INT, BT_VARIABLE).Word(kSetStatic).Word(kIsStaticOk).Conv(BT_INT, BT_VARIABLE);
    statics.Ret();
    AssembledCode code(statics, "with_statics");
    RValue result;
    VM_Exec(code.code, me, them, &result, nullptr, 0, nullptr);
    EXPECT_EQ(result.real, 1);
    ASSERT_NE(code.code->staticObject, nullptr);
    EXPECT_STREQ(code.code->staticObject->className, "with_statics");
    Asm fresh;
    fresh.Word(kIsStaticOk).Conv(BT_INT, BT_VARIABLE).Ret();
    EXPECT_EQ(Run(fresh).real, 0);

    const uint64_t saved = Array_OwnerStamp;
    Asm owner;
    owner.PushImmediate(-2).Word(kSetOwner).Call(record, 0).Ret();
    Run(owner);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].owner, ~uint64_t(1)); // sign-extended
    EXPECT_EQ(Array_OwnerStamp, saved);       // the run put it back

    struct Case {
        uint32_t operand;
        int32_t type;
    } cases[] = {{0x0E000005u, REFTYPE_INSTANCE},
                 {0x0F000006u, REFTYPE_PARTICLE_SYSTEM_INSTANCE},
                 {0x03000007u, REFTYPE_ROOM},
                 {0x05ABCDEFu, REFTYPE_SCRIPT}};
    for (const Case& c : cases) {
        Asm a;
        a.Word(kPushRef).Word(c.operand).Ret();
        RValue r = Run(a);
        EXPECT_EQ(r.Kind(), VALUE_REF);
        EXPECT_EQ(RefPayload_Type(r.bits), c.type);
        EXPECT_EQ(uint32_t(RefPayload_Index(r.bits)), c.operand & 0xFFFFFFu);
    }
}

// ---- Breakpoints -----------------------------------------------------------------------

uint8_t* Copy(const Asm& a)
{
    const std::vector<uint8_t> bytes = a.Bytes();
    auto* block = static_cast<uint8_t*>(MM_ALLOC_RAW(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

int32_t g_pauses = 0;
std::vector<DVObjectBase*> g_pausedSelves;
void Paused(VMExec* vm)
{
    ++g_pauses;
    g_pausedSelves.push_back(vm->self);
}

class Breakpoints : public VMProgramTest {
protected:
    void SetUp() override
    {
        VMProgramTest::SetUp();
        VM_InitBreakpoints();
        g_pauses = 0;
        g_pausedSelves.clear();
        g_VMBreakpointPause = Paused;
        Debug_SetConnected(true); // breakpoints run under the debug loop
    }
    void TearDown() override
    {
        Debug_SetConnected(false);
        g_VMBreakpointPause = nullptr;
        VM_ClearAllBreakpoints();
        VMProgramTest::TearDown();
    }
};

TEST_F(Breakpoints, OnlyInstructionStartsOfACodeBufferTakeBreakpoints)
{
    Asm a;
    a.PushDouble(2).Ret(); // push.d: three words
    AssembledCode code(a, "target");
    VMBuffer* buffer = code.code->bytecode;
    EXPECT_FALSE(VM_SetBreakpoint(buffer, 4, 0, nullptr));  // inside the operand
    EXPECT_FALSE(VM_SetBreakpoint(buffer, 2, 0, nullptr));  // not on a word
    EXPECT_FALSE(VM_SetBreakpoint(buffer, 16, 0, nullptr)); // past the end
    EXPECT_FALSE(VM_SetBreakpoint(nullptr, 0, 0, nullptr));
    EXPECT_EQ(VM_BreakpointCount(), 0);

    Asm yes, no;
    PushValue(yes, 1).Ret();
    PushValue(no, 0).Ret();
    EXPECT_TRUE(VM_SetBreakpoint(buffer, 12, 8, Copy(yes)));
    EXPECT_FALSE(VM_SetBreakpoint(buffer, 12, 8, Copy(no))); // the first condition stays
    const BreakpointSlot& slot = g_BreakpointTable.slots[0];
    EXPECT_EQ(slot.conditionLength, 8);
    uint32_t firstWord;
    std::memcpy(&firstWord, slot.conditionCode, 4);
    EXPECT_EQ(firstWord, yes.Words()[0]);
    VM_ClearBreakpointSlot(buffer, 12);
    EXPECT_EQ(VM_BreakpointCount(), 0);
    {
        AssembledCode gone(a, "gone");
        EXPECT_TRUE(VM_SetBreakpoint(gone.code->bytecode, 0, 0, nullptr));
        EXPECT_EQ(VM_BreakpointCount(), 1);
    } // its breakpoints go with the code
    EXPECT_EQ(VM_BreakpointCount(), 0);
}

TEST_F(Breakpoints, TheTableHoldsAtMost255)
{
    std::vector<std::unique_ptr<AssembledCode>> codes;
    Asm a;
    for (int i = 0; i < 256; ++i) a.PushImmediate(1);
    AssembledCode code(a, "long");
    for (int32_t i = 0; i < 255; ++i) EXPECT_TRUE(VM_SetBreakpoint(code.code->bytecode, 4 * i, 0, nullptr)) << i;
    EXPECT_FALSE(VM_SetBreakpoint(code.code->bytecode, 4 * 255, 0, nullptr));
    EXPECT_EQ(VM_BreakpointCount(), 255);
    EXPECT_EQ(g_BreakpointTable.slots[255].address, VM_BREAKPOINT_FREE);
}

TEST_F(Breakpoints, ConditionsFromOutsideAreCheckedBeforeTheyRun)
{
    Asm target;
    PushValue(target, 1).Ret();
    AssembledCode code(target, "target");
    const uint32_t words[] = {Instr::Make(OP_BRANCH) | Instr::BRANCH_FORM | 40u, Instr::Make(OP_EXIT)};
    struct Case {
        std::vector<uint32_t> code;
        const char* reason;
    } cases[] = {
        {{words[0], words[1]}, "branch target"},
        {{Instr::Make(OP_PUSH, BT_STRING) | Instr::HAS_OPERAND, 99999}, "string index"},
        {{Instr::Make(OP_PUSH, BT_DEBUG_STRING) | Instr::HAS_OPERAND, 0}, "debugger string index"},
        {{Instr::Make(OP_PUSH, BT_DOUBLE) | Instr::HAS_OPERAND, 0}, "operand past the end"},
        {{Instr::Make(OP_CALL, BT_INT) | Instr::HAS_OPERAND, 0x7000000}, "call of an unknown function"},
        {{VM_BREAK_WORD}, "breakpoint or unknown extended instruction"},
    };
    for (const Case& c : cases) {
        const char* reason = nullptr;
        const auto* raw = reinterpret_cast<const uint8_t*>(c.code.data());
        EXPECT_FALSE(VM_ValidateCode(raw, int32_t(c.code.size() * 4), &reason));
        EXPECT_STREQ(reason, c.reason);
        auto* block = static_cast<uint8_t*>(MM_ALLOC_RAW(c.code.size() * 4));
        std::memcpy(block, raw, c.code.size() * 4);
        EXPECT_FALSE(VM_SetBreakpoint(code.code->bytecode, 0, int32_t(c.code.size() * 4), block)) << c.reason;
    }
    EXPECT_EQ(VM_BreakpointCount(), 0);
}

TEST_F(Breakpoints, AHitPausesRunsTheCoveredInstructionAndRearms)
{
    Asm a;
    PushValue(a, 3);         // 0, 4
    a.Call(record, 1).Ret(); // 8: the breakpoint
    AssembledCode code(a, "target");
    VMBuffer* buffer = code.code->bytecode;
    Asm falseCondition, trueCondition;
    PushValue(falseCondition, 0).Ret();
    PushValue(trueCondition, 1).Ret();
    struct Case {
        const Asm* condition;
        int32_t pauses;
    } cases[] = {{nullptr, 1}, {&falseCondition, 0}, {&trueCondition, 1}};
    for (const Case& c : cases) {
        g_pauses = 0;
        g_seen.clear();
        VM_ClearAllBreakpoints();
        ASSERT_TRUE(VM_SetBreakpoint(buffer, 8, c.condition ? int32_t(c.condition->Bytes().size()) : 0,
                                     c.condition ? Copy(*c.condition) : nullptr));
        VM_ApplyBreakpoints();
        uint32_t armed;
        std::memcpy(&armed, buffer->code + 8, 4);
        EXPECT_EQ(armed, VM_BREAK_WORD);
        RValue r;
        VM_Exec(code.code, me, them, &r, nullptr, 0, nullptr);
        EXPECT_EQ(r.real, 101); // the call ran once, with its argument
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].first, 3);
        EXPECT_EQ(g_pauses, c.pauses);
        std::memcpy(&armed, buffer->code + 8, 4);
        EXPECT_EQ(armed, VM_BREAK_WORD); // armed again
    }
    VM_ClearAllBreakpoints(); // puts the instruction back
    uint32_t word;
    std::memcpy(&word, buffer->code + 8, 4);
    EXPECT_EQ(word, a.Words()[2]);
}

// A with-block over two instances whose body calls a method value through
// callv and stops at a breakpoint each time; the method reads the call stack.
TEST_F(Breakpoints, WithBlockCallingAMethodValuePausesOncePerInstance)
{
    int32_t callstack = BuiltinId("debug_get_callstack");
    if (callstack < 0) {
        Callstack_AddFunctions();
        callstack = BuiltinId("debug_get_callstack");
    }
    CObjectDef* def = Object(0);
    CInstance* first = Spawn(def);
    CInstance* second = Spawn(def);
    Asm method; // record(debug_get_callstack()) and hand back the call stack
    method.Call(callstack, 0).Dup(BT_VARIABLE).Call(record, 1).PopZ(BT_VARIABLE).Ret();
    const int32_t id = AddScript(method);
    RValue methodValue;
    Method_InitForFunction(&methodValue, id);

    Asm a;
    const auto body = a.NewLabel(), next = a.NewLabel();
    a.PushImmediate(0).Branch(OP_PUSHENV, next);
    a.Bind(body);
    PushValue(a, 0); // self value: the current self
    Gift(a, methodValue);
    const int32_t callAt = a.Here();
    a.CallValue(0).PopZ(BT_VARIABLE);
    a.Bind(next).Branch(OP_POPENV, body);
    a.Exit();
    AssembledCode code(a, "main");
    ASSERT_TRUE(VM_SetBreakpoint(code.code->bytecode, callAt, 0, nullptr));
    VM_ApplyBreakpoints();
    VM_Exec(code.code, me, them, nullptr, nullptr, 0, nullptr);

    EXPECT_EQ(g_pausedSelves, (std::vector<DVObjectBase*>{first, second}));
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].self, first);
    EXPECT_EQ(g_seen[1].self, second);
    EXPECT_EQ(g_seen[0].other, first); // unbound and direct: the caller's self is other
    // The call stack inside the method: the builtin's own frame, then the closing 0.
    const RValue& stack = g_seen[0].value;
    ASSERT_EQ(stack.Kind(), VALUE_ARRAY);
    ASSERT_EQ(stack.arr->length, 2);
    EXPECT_STREQ(RValue_StringText(stack.arr->ElementAt(0)), "debug_get_callstack");
    EXPECT_EQ(stack.arr->ElementAt(1)->real, 0);
}

} // namespace
