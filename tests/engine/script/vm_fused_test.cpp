// Frequent instruction sequences the fast loop runs at once: counted-loop
// tests and branches, local = local op constant, local = local op local, a
// pushed argument op constant and struct members updated through a local.
// Each program runs in the fast loop and in the debug loop (which runs every
// instruction by itself); both must leave the same results and variables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "script/debugger_link.h"
#include "script/builtin_variables.h"
#include "script/code.h"
#include "script/object.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "script/vm_control.h"
#include "script/vm_exec.h"
#include "script/vm_number_ops.h"
#include "script/script.h"
#include "support/script_runtime.h"
#include "vm_program.h"

namespace {

using namespace vm_test;

constexpr int16_t kLocal = INSTANCE_LOCAL;
int g_drainsSeen = 0;

// What a drain saw of a running loop: the branch count and two locals.
struct LoopDrainSeen {
    uint32_t branches;
    RValue counter;
    RValue total;
};
std::vector<LoopDrainSeen> g_loopDrains;
int32_t g_loopCounterSlot = -1, g_loopTotalSlot = -1;
int32_t g_loopReplacedSlot = -1; // at the first drain this local becomes an int64 (-1: none)

void RecordLoopDrain()
{
    DVObjectBase* locals = g_VMCurrent->locals;
    LoopDrainSeen seen{g_VMBranchCount, {}, {}};
    RValue_InitUnset(&seen.counter);
    RValue_InitUnset(&seen.total);
    locals->GetVariable(g_loopCounterSlot, ARRAY_INDEX_NONE, &seen.counter, false, false);
    locals->GetVariable(g_loopTotalSlot, ARRAY_INDEX_NONE, &seen.total, false, false);
    if (g_loopDrains.empty() && g_loopReplacedSlot >= 0) {
        RValue big;
        RValue_InitInt64(&big, int64_t(1) << 40);
        locals->SetVariable(g_loopReplacedSlot, ARRAY_INDEX_NONE, &big);
    }
    g_loopDrains.push_back(seen);
}

// The same value and kind, byte for byte.
bool SameValue(const RValue& a, const RValue& b) { return a.Kind() == b.Kind() && std::memcmp(&a, &b, 16) == 0; }

struct DebugLoop {
    DebugLoop() { Debug_SetConnected(true); }
    ~DebugLoop() { Debug_SetConnected(false); }
};

class VMFused : public VMProgramTest {
protected:
    void SetUp() override
    {
        VMProgramTest::SetUp();
        x = Variable_FindSlotByName(nullptr, "fused_x");
        n = Variable_FindSlotByName(nullptr, "fused_n");
        s = Variable_FindSlotByName(nullptr, "fused_s");
        t = Variable_FindSlotByName(nullptr, "fused_t");
        fieldA = Variable_FindSlotByName(nullptr, "fused_a");
        fieldB = Variable_FindSlotByName(nullptr, "fused_b");
    }
    // Runs code with locals and the given arguments, in the debug loop when asked.
    static RValue RunCode(const AssembledCode& code, bool debug, std::vector<RValue> args = {})
    {
        RValue result;
        RValue_InitUnset(&result);
        if (debug) {
            DebugLoop loop;
            VM_Exec(code.code, nullptr, nullptr, &result, nullptr, int32_t(args.size()), args.data());
        } else {
            VM_Exec(code.code, nullptr, nullptr, &result, nullptr, int32_t(args.size()), args.data());
        }
        return result;
    }
    static double Member(DVObjectBase* o, int32_t slot, RValueKind* kind = nullptr)
    {
        RValue v;
        RValue_InitUnset(&v);
        EXPECT_TRUE(o->GetVariable(slot, ARRAY_INDEX_NONE, &v, false, false));
        if (kind) *kind = v.Kind();
        return v.Kind() == VALUE_INT64 ? double(v.i64) : v.real;
    }
    Asm& PopLocal(Asm& a, int32_t slot) { return a.Pop(BT_VARIABLE, BT_VARIABLE, kLocal, Asm::VarRef(slot)); }
    // push.l a; push.l b; add.v.v; pop.v.v local to
    Asm& AddLocals(Asm& a, int32_t left, int32_t right, int32_t to)
    {
        a.PushLocal(left).PushLocal(right).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
        return PopLocal(a, to);
    }
    // push.l from; push.e k; op.i.v; pop.v.v local to
    Asm& LocalOpConstant(Asm& a, int32_t from, uint32_t op, int16_t k, int32_t to)
    {
        a.PushLocal(from).PushImmediate(k).Emit(op, BT_INT, BT_VARIABLE);
        return PopLocal(a, to);
    }
    // o.field = o.field op k with o a local: the sequence a compiler emits.
    Asm& MemberOpConstant(Asm& a, int32_t from, int32_t field, uint32_t op, int16_t k, int32_t to)
    {
        a.PushLocal(from).PushVar(INSTANCE_STACKTOP, Asm::VarRef(field)).PushImmediate(k);
        a.Emit(op, BT_INT, BT_VARIABLE);
        return a.PushLocal(to).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(field));
    }

    // x = start; n = 1; t = 7; until (x cmp limit takes exitBranch) { body into n; x = x step k }; answers n.
    // The body is n = n + x, n = t - x, n = x * x, n = n + 3, or none (the step then reads x by push.v).
    enum LoopBody { kTotalPlusCounter, kFixedMinusCounter, kCounterSquared, kTotalPlusThree, kNoBody };
    struct CountedLoop {
        int16_t start;
        int32_t limit;
        uint32_t comparison;
        uint32_t exitBranch;
        uint32_t stepOp;
        int16_t step;
        LoopBody body;
        bool leadingBranch = false; // one taken bt before the loop shifts where drains fall
    };
    std::unique_ptr<AssembledCode> BuildCountedLoop(const CountedLoop& c)
    {
        Asm a;
        const auto loop = a.NewLabel(), done = a.NewLabel();
        PopLocal(PushValue(a, c.start), x);
        PopLocal(PushValue(a, 1), n);
        PopLocal(PushValue(a, 7), t);
        if (c.leadingBranch) a.PushImmediate(1).Branch(OP_BRANCH_TRUE, loop);
        a.Bind(loop).PushLocal(x).PushInt(c.limit).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(c.comparison << 8));
        a.Branch(c.exitBranch, done);
        switch (c.body) {
        case kTotalPlusCounter: AddLocals(a, n, x, n); break;
        case kFixedMinusCounter: PopLocal(a.PushLocal(t).PushLocal(x).Emit(OP_SUB, BT_VARIABLE, BT_VARIABLE), n); break;
        case kCounterSquared: PopLocal(a.PushLocal(x).PushLocal(x).Emit(OP_MUL, BT_VARIABLE, BT_VARIABLE), n); break;
        case kTotalPlusThree: LocalOpConstant(a, n, OP_ADD, 3, n); break;
        case kNoBody: break;
        }
        if (c.body == kNoBody)
            PopLocal(a.PushVar(kLocal, Asm::VarRef(x)).PushImmediate(c.step).Emit(c.stepOp, BT_INT, BT_VARIABLE), x);
        else
            LocalOpConstant(a, x, c.stepOp, c.step, x);
        a.Branch(OP_BRANCH, loop);
        a.Bind(done).PushLocal(n).Ret();
        return std::make_unique<AssembledCode>(a, "counted", 4);
    }
    // What a run leaves: the locals x, n and t, the branch count and the lookup flag.
    struct LoopOutcome {
        RValue result, counter, total, fixed;
        uint32_t branches;
        bool notFound;
    };
    LoopOutcome RunCountedLoop(const AssembledCode& code, bool debug)
    {
        RValue locals = TestValue_NewStruct();
        g_VMBranchCount = 0;
        g_VariableNotFound = true;
        LoopOutcome out{};
        RValue_InitUnset(&out.result);
        if (debug) {
            DebugLoop loop;
            VM_Exec(code.code, nullptr, nullptr, &out.result, locals.obj, 0, nullptr);
        } else {
            VM_Exec(code.code, nullptr, nullptr, &out.result, locals.obj, 0, nullptr);
        }
        out.branches = g_VMBranchCount;
        out.notFound = g_VariableNotFound;
        RValue* into[] = {&out.counter, &out.total, &out.fixed};
        const int32_t slots[] = {x, n, t};
        for (int k = 0; k < 3; ++k) {
            RValue_InitUnset(into[k]);
            EXPECT_TRUE(locals.obj->GetVariable(slots[k], ARRAY_INDEX_NONE, into[k], false, false));
        }
        return out;
    }
    static void ExpectSameOutcome(const LoopOutcome& fast, const LoopOutcome& debug)
    {
        EXPECT_TRUE(SameValue(fast.result, debug.result)) << fast.result.real << " vs " << debug.result.real;
        EXPECT_TRUE(SameValue(fast.counter, debug.counter)) << fast.counter.real << " vs " << debug.counter.real;
        EXPECT_TRUE(SameValue(fast.total, debug.total)) << fast.total.real << " vs " << debug.total.real;
        EXPECT_TRUE(SameValue(fast.fixed, debug.fixed));
        EXPECT_EQ(fast.branches, debug.branches);
        EXPECT_EQ(fast.notFound, debug.notFound);
    }

    int32_t x = 0, n = 0, s = 0, t = 0, fieldA = 0, fieldB = 0;
};

TEST_F(VMFused, CountedLoopsEndAndSumAsInTheDebugLoopForEveryComparison)
{
    // x = 0; n = 0; until (x cmp 10 decides the exit) { x += 1; n += x }; answer n * 1000 + x.
    struct Case {
        uint32_t comparison;
        uint32_t exitBranch;
        double x;
    } cases[] = {
        {CMP_GREATER_EQUAL << 8, OP_BRANCH_TRUE, 10}, {CMP_LESS << 8, OP_BRANCH_FALSE, 10},
        {CMP_EQUAL << 8, OP_BRANCH_TRUE, 10},         {CMP_NOT_EQUAL << 8, OP_BRANCH_FALSE, 10},
        {CMP_GREATER << 8, OP_BRANCH_TRUE, 11},       {CMP_LESS_EQUAL << 8, OP_BRANCH_FALSE, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comparison);
        Asm a;
        const auto loop = a.NewLabel(), done = a.NewLabel();
        PopLocal(PushValue(a, 0), x);
        PopLocal(PushValue(a, 0), n);
        a.Bind(loop).PushLocal(x).PushInt(10).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(c.comparison));
        a.Branch(c.exitBranch, done);
        LocalOpConstant(a, x, OP_ADD, 1, x);
        AddLocals(a, n, x, n);
        a.Branch(OP_BRANCH, loop);
        a.Bind(done).PushLocal(n).PushInt(1000).Conv(BT_INT, BT_VARIABLE).Emit(OP_MUL, BT_VARIABLE, BT_VARIABLE);
        a.PushLocal(x).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
        AssembledCode code(a, "loop", 4);
        const double expected = c.x * (c.x + 1) / 2 * 1000 + c.x;
        EXPECT_EQ(RunCode(code, false).real, expected);
        EXPECT_EQ(RunCode(code, true).real, expected);
    }
}

TEST_F(VMFused, EveryOperatorAndAnInt64LocalGiveTheDebugLoopsValues)
{
    // x is a real, n an int64 (the single forms leave it to the handlers).
    for (const uint32_t op : {OP_ADD, OP_SUB, OP_MUL, OP_DIV}) {
        SCOPED_TRACE(op);
        Asm a;
        PopLocal(PushValue(a, 6), x);
        a.PushLong(int64_t(1) << 40).Pop(BT_VARIABLE, BT_LONG, kLocal, Asm::VarRef(n));
        LocalOpConstant(a, x, op, 4, x);                               // fused: real op int
        LocalOpConstant(a, n, op, 4, n);                               // falls back: int64
        AddLocals(a, x, x, x);                                         // fused
        AddLocals(a, n, x, t);                                         // falls back
        a.PushLocal(x).PushImmediate(3).Emit(op, BT_INT, BT_VARIABLE); // fused push
        a.PushLocal(t).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
        AssembledCode code(a, "ops", 4);
        const RValue fast = RunCode(code, false);
        const RValue debug = RunCode(code, true);
        EXPECT_EQ(fast.Kind(), debug.Kind());
        EXPECT_EQ(std::memcmp(&fast, &debug, 16), 0);
    }
}

TEST_F(VMFused, StructMembersUpdateThroughLocalsAsInTheDebugLoop)
{
    // s = argument0; t = argument1; s.a = 1; s.b = 2^40 (int64); t.a = 5; then three times:
    // s.a = s.a * 3; t.a = s.a + 1 (t written through s's read); s.b = s.b + 1 (int64: handlers).
    const uint32_t argument0 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 2);
    const uint32_t argument1 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 3);
    Asm a;
    PopLocal(a.PushVar(INSTANCE_ARGUMENT, argument0), s);
    PopLocal(a.PushVar(INSTANCE_ARGUMENT, argument1), t);
    PushValue(a, 1).PushLocal(s).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(fieldA));
    a.PushLong(int64_t(1) << 40).Pop(BT_VARIABLE, BT_LONG, kLocal, Asm::VarRef(x));
    a.PushLocal(x).PushLocal(s).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(fieldB));
    PushValue(a, 5).PushLocal(t).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(fieldA));
    for (int i = 0; i < 3; ++i) {
        MemberOpConstant(a, s, fieldA, OP_MUL, 3, s);
        MemberOpConstant(a, s, fieldA, OP_ADD, 1, t);
        MemberOpConstant(a, s, fieldB, OP_ADD, 1, s);
    }
    a.PushLocal(s).PushVar(INSTANCE_STACKTOP, Asm::VarRef(fieldA)).Ret();
    AssembledCode code(a, "members", 4, 2);
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        RValue first = TestValue_NewStruct(), second = TestValue_NewStruct();
        const RValue r = RunCode(code, debug, {first, second});
        EXPECT_EQ(r.real, 27.0);
        EXPECT_EQ(Member(first.obj, fieldA), 27.0);
        EXPECT_EQ(Member(second.obj, fieldA), 28.0);
        RValueKind kind;
        EXPECT_EQ(Member(first.obj, fieldB, &kind), double((int64_t(1) << 40) + 3));
        EXPECT_EQ(kind, VALUE_INT64);
    }
}

TEST_F(VMFused, RecursionOnAnArgumentMatchesTheDebugLoop)
{
    // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), the argument read by push.v.
    const uint32_t argument0 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 2);
    Asm f;
    const auto recurse = f.NewLabel();
    const int32_t id = FUNCTION_ID_SCRIPT_BASE + Script_Count();
    f.PushVar(INSTANCE_ARGUMENT, argument0).PushImmediate(2).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_LESS << 8));
    f.Branch(OP_BRANCH_FALSE, recurse).PushVar(INSTANCE_ARGUMENT, argument0).Ret();
    f.Bind(recurse).PushVar(INSTANCE_ARGUMENT, argument0).PushImmediate(1).Emit(OP_SUB, BT_INT, BT_VARIABLE);
    f.Call(id, 1);
    f.PushVar(INSTANCE_ARGUMENT, argument0).PushImmediate(2).Emit(OP_SUB, BT_INT, BT_VARIABLE).Call(id, 1);
    f.Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
    ASSERT_EQ(AddScript(f, 1), id);
    Asm a;
    PushValue(a, 15).Call(id, 1).Ret();
    AssembledCode code(a, "main");
    EXPECT_EQ(RunCode(code, false).real, 610.0);
    EXPECT_EQ(RunCode(code, true).real, 610.0);
}

TEST_F(VMFused, AWordChangedInsideASequenceRunsAsWritten)
{
    // The limit of the loop test and the step of the counter are patched after a
    // first run has decoded the code: the second run must use the new words.
    Asm a;
    const auto loop = a.NewLabel(), done = a.NewLabel();
    PopLocal(PushValue(a, 0), x);
    PopLocal(PushValue(a, 0), n);
    a.Bind(loop).PushLocal(x);
    const int32_t limitAt = a.Here();
    a.PushImmediate(10).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_LESS << 8)).Branch(OP_BRANCH_FALSE, done);
    AddLocals(a, n, x, n);
    a.PushLocal(x);
    const int32_t stepAt = a.Here();
    a.PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
    PopLocal(a, x);
    a.Branch(OP_BRANCH, loop);
    a.Bind(done).PushLocal(n).Ret();
    AssembledCode code(a, "patched", 4);
    EXPECT_EQ(RunCode(code, false).real, 45.0);
    uint8_t* bytes = code.code->bytecode->code;
    const uint32_t limit = Instr::Make(OP_PUSH_IMMEDIATE, BT_IMMEDIATE, 0, 20);
    const uint32_t step = Instr::Make(OP_PUSH_IMMEDIATE, BT_IMMEDIATE, 0, 2);
    uint32_t old;
    std::memcpy(&old, bytes + limitAt, 4);
    ASSERT_EQ(Instr::Opcode(old), OP_PUSH_IMMEDIATE);
    std::memcpy(bytes + limitAt, &limit, 4);
    std::memcpy(bytes + stepAt, &step, 4);
    EXPECT_EQ(RunCode(code, false).real, 90.0); // 0 + 2 + ... + 18
}

TEST_F(VMFused, StructMembersUpdateByALocalNumberAsInTheDebugLoop)
{
    // s = argument0; t = argument1; x = 3 (a real), n = 2^40 (an int64); s.a = 2; t.a = 5;
    // then twice for every operator: s.a = s.a op x; t.a = s.a op x; s.a = s.a op n (int64: handlers).
    const uint32_t argument0 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 2);
    const uint32_t argument1 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 3);
    for (const uint32_t op : {OP_ADD, OP_SUB, OP_MUL, OP_DIV}) {
        SCOPED_TRACE(op);
        auto memberOpLocal = [&](Asm& a, int32_t from, int32_t local, int32_t to) -> Asm& {
            a.PushLocal(from).PushVar(INSTANCE_STACKTOP, Asm::VarRef(fieldA)).PushLocal(local);
            a.Emit(op, BT_VARIABLE, BT_VARIABLE);
            return a.PushLocal(to).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(fieldA));
        };
        Asm a;
        PopLocal(a.PushVar(INSTANCE_ARGUMENT, argument0), s);
        PopLocal(a.PushVar(INSTANCE_ARGUMENT, argument1), t);
        PopLocal(PushValue(a, 3), x);
        a.PushLong(int64_t(1) << 40).Pop(BT_VARIABLE, BT_LONG, kLocal, Asm::VarRef(n));
        PushValue(a, 2).PushLocal(s).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(fieldA));
        PushValue(a, 5).PushLocal(t).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(fieldA));
        for (int i = 0; i < 2; ++i) {
            memberOpLocal(a, s, x, s);
            memberOpLocal(a, s, x, t);
            memberOpLocal(a, s, n, s);
        }
        a.PushLocal(t).PushVar(INSTANCE_STACKTOP, Asm::VarRef(fieldA)).Ret();
        AssembledCode code(a, "members", 4, 2);
        RValue results[2];
        RValue firstA[2];
        for (const bool debug : {false, true}) {
            RValue first = TestValue_NewStruct(), second = TestValue_NewStruct();
            results[debug] = RunCode(code, debug, {first, second});
            RValue_InitUnset(&firstA[debug]);
            ASSERT_TRUE(first.obj->GetVariable(fieldA, ARRAY_INDEX_NONE, &firstA[debug], false, false));
        }
        EXPECT_EQ(std::memcmp(&results[0], &results[1], 16), 0);
        EXPECT_EQ(std::memcmp(&firstA[0], &firstA[1], 16), 0);
        EXPECT_EQ(firstA[0].Kind(), firstA[1].Kind());
    }
}

TEST_F(VMFused, LoopsOnLocalsKeepToTheirOwnFrameAcrossCalls)
{
    // f(k): x = k; for (n = 0; n < 3; n += 1) { x += 1; if (k > 0) x += f(k - 1) }; return x,
    // so f(k) = k + 3 + 3 f(k - 1). Each frame's loop must update its own locals
    // after every call and return.
    const uint32_t argument0 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 2);
    const int32_t id = FUNCTION_ID_SCRIPT_BASE + Script_Count();
    Asm f;
    const auto loop = f.NewLabel(), skip = f.NewLabel(), done = f.NewLabel();
    PopLocal(f.PushVar(INSTANCE_ARGUMENT, argument0), x);
    PopLocal(PushValue(f, 0), n);
    f.Bind(loop).PushLocal(n).PushImmediate(3).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_LESS << 8));
    f.Branch(OP_BRANCH_FALSE, done);
    LocalOpConstant(f, x, OP_ADD, 1, x);
    f.PushVar(INSTANCE_ARGUMENT, argument0).PushImmediate(0);
    f.Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_GREATER << 8)).Branch(OP_BRANCH_FALSE, skip);
    f.PushVar(INSTANCE_ARGUMENT, argument0).PushImmediate(1).Emit(OP_SUB, BT_INT, BT_VARIABLE).Call(id, 1);
    PopLocal(f, t);
    AddLocals(f, x, t, x);
    f.Bind(skip);
    LocalOpConstant(f, n, OP_ADD, 1, n);
    f.Branch(OP_BRANCH, loop);
    f.Bind(done).PushLocal(x).Ret();
    codes.push_back(std::make_unique<AssembledCode>(f, "frames", 4, 1));
    auto* script = new CScript;
    script->name = "frames";
    script->code = codes.back()->code;
    scripts.push_back(script);
    ASSERT_EQ(FUNCTION_ID_SCRIPT_BASE + Script_Add(script), id);
    Asm a;
    PushValue(a, 3).Call(id, 1).Ret();
    AssembledCode code(a, "main");
    EXPECT_EQ(RunCode(code, false).real, 138.0); // 3, 13, 44, 138
    EXPECT_EQ(RunCode(code, true).real, 138.0);
}

TEST_F(VMFused, AMemberUpdateFollowsTheObjectItsLocalHolds)
{
    // s = argument0; t = argument1; s.a = 0; t.a = 0; five times: s.a = s.a + 1 and
    // s, t = t, s. The first object is updated three times, the second twice.
    const uint32_t argument0 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 2);
    const uint32_t argument1 = Asm::VarRef(g_BuiltinVariableGlobalBoundary + 3);
    Asm a;
    const auto loop = a.NewLabel(), done = a.NewLabel();
    PopLocal(a.PushVar(INSTANCE_ARGUMENT, argument0), s);
    PopLocal(a.PushVar(INSTANCE_ARGUMENT, argument1), t);
    PushValue(a, 0).PushLocal(s).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(fieldA));
    PushValue(a, 0).PushLocal(t).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Asm::VarRef(fieldA));
    PopLocal(PushValue(a, 0), n);
    a.Bind(loop).PushLocal(n).PushImmediate(5).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_LESS << 8));
    a.Branch(OP_BRANCH_FALSE, done);
    MemberOpConstant(a, s, fieldA, OP_ADD, 1, s);
    PopLocal(a.PushLocal(s), x);
    PopLocal(a.PushLocal(t), s);
    PopLocal(a.PushLocal(x), t);
    LocalOpConstant(a, n, OP_ADD, 1, n);
    a.Branch(OP_BRANCH, loop);
    a.Bind(done);
    PushValue(a, 0).Ret();
    AssembledCode code(a, "swaps", 4, 2);
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        RValue first = TestValue_NewStruct(), second = TestValue_NewStruct();
        RunCode(code, debug, {first, second});
        EXPECT_EQ(Member(first.obj, fieldA), 3.0);
        EXPECT_EQ(Member(second.obj, fieldA), 2.0);
    }
}

TEST_F(VMFused, AnOperandChangedInsideASequenceRunsAsWritten)
{
    // x counts to a limit given by push.e; n += x stores into n. After a first
    // run, the limit operand becomes 20 and the store's operand names t instead.
    Asm a;
    const auto loop = a.NewLabel(), done = a.NewLabel();
    PopLocal(PushValue(a, 0), x);
    PopLocal(PushValue(a, 0), n);
    PopLocal(PushValue(a, 0), t);
    a.Bind(loop).PushLocal(x);
    const int32_t limitAt = a.Here();
    a.PushInt(10).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_LESS << 8)).Branch(OP_BRANCH_FALSE, done);
    a.PushLocal(n).PushLocal(x).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE);
    const int32_t storeAt = a.Here();
    PopLocal(a, n);
    LocalOpConstant(a, x, OP_ADD, 1, x);
    a.Branch(OP_BRANCH, loop);
    a.Bind(done).PushLocal(n).PushInt(1000).Conv(BT_INT, BT_VARIABLE).Emit(OP_MUL, BT_VARIABLE, BT_VARIABLE);
    a.PushLocal(t).Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE).Ret();
    AssembledCode code(a, "operands", 4);
    EXPECT_EQ(RunCode(code, false).real, 45000.0);
    uint8_t* bytes = code.code->bytecode->code;
    const int32_t limit = 20;
    std::memcpy(bytes + limitAt + 4, &limit, 4);
    const uint32_t ref = Asm::VarRef(t);
    std::memcpy(bytes + storeAt + 4, &ref, 4);
    EXPECT_EQ(RunCode(code, false).real, 19.0); // t = 0 + 19 at the end; n stays 0
    EXPECT_EQ(RunCode(code, true).real, 19.0);
}

TEST_F(VMFused, FusedLoopTestsCountTowardsTheMessageDrain)
{
    auto saved = g_VMMessageDrain;
    g_VMMessageDrain = [] { ++g_drainsSeen; };
    // 5,000 iterations: a bf not taken and a b each, then the bf that leaves.
    // With one taken bt before the loop the drains fall on the loop tests
    // instead of the b instructions.
    for (const int leading : {0, 1}) {
        SCOPED_TRACE(leading);
        g_VMBranchCount = 0;
        g_drainsSeen = 0;
        Asm a;
        const auto loop = a.NewLabel(), done = a.NewLabel();
        PopLocal(PushValue(a, 0), x);
        if (leading) a.PushImmediate(1).Branch(OP_BRANCH_TRUE, loop);
        a.Bind(loop).PushLocal(x).PushInt(5000).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_LESS << 8));
        a.Branch(OP_BRANCH_FALSE, done);
        LocalOpConstant(a, x, OP_ADD, 1, x);
        a.Branch(OP_BRANCH, loop);
        a.Bind(done).PushLocal(x).Ret();
        AssembledCode code(a, "drain", 4);
        EXPECT_EQ(RunCode(code, false).real, 5000.0);
        EXPECT_EQ(g_VMBranchCount, 10001u + uint32_t(leading));
        EXPECT_EQ(g_drainsSeen, 2); // at branches 4,096 and 8,192
    }
    g_VMMessageDrain = saved;
}

TEST_F(VMFused, WholeCountedLoopsLeaveWhatTheSingleStepsLeave)
{
    // Limits reached exactly, loops that never run, counting down, by mul and
    // div, and bodies reading the counter, the total and a local no step writes.
    const CountedLoop cases[] = {
        {0, 10, CMP_LESS, OP_BRANCH_FALSE, OP_ADD, 1, kTotalPlusCounter},
        {5, 5, CMP_LESS, OP_BRANCH_FALSE, OP_ADD, 1, kTotalPlusCounter},   // no iteration
        {6, 5, CMP_GREATER, OP_BRANCH_TRUE, OP_ADD, 1, kTotalPlusCounter}, // no iteration, bt
        {0, 9, CMP_NOT_EQUAL, OP_BRANCH_FALSE, OP_ADD, 3, kCounterSquared},
        {0, 9, CMP_EQUAL, OP_BRANCH_TRUE, OP_ADD, 3, kTotalPlusThree},
        {100, 0, CMP_GREATER, OP_BRANCH_FALSE, OP_SUB, 7, kFixedMinusCounter},
        {1, 1000, CMP_LESS_EQUAL, OP_BRANCH_FALSE, OP_MUL, 2, kTotalPlusThree},
        {1024, 1, CMP_GREATER_EQUAL, OP_BRANCH_FALSE, OP_DIV, 2, kCounterSquared},
        {0, 3000, CMP_LESS, OP_BRANCH_FALSE, OP_ADD, 1, kCounterSquared}, // a drain inside
        {0, 3000, CMP_LESS, OP_BRANCH_FALSE, OP_ADD, 1, kTotalPlusCounter, true},
        {0, 31, CMP_LESS, OP_BRANCH_FALSE, OP_ADD, 4, kNoBody},
        {0, 3000, CMP_LESS, OP_BRANCH_FALSE, OP_ADD, 1, kNoBody, true},
        {3, 3, CMP_LESS, OP_BRANCH_FALSE, OP_ADD, 1, kNoBody},
    };
    for (const CountedLoop& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " to " << c.limit << " cmp " << c.comparison << " op "
                                        << c.stepOp << " body " << c.body << " leading " << c.leadingBranch);
        const auto code = BuildCountedLoop(c);
        const LoopOutcome fast = RunCountedLoop(*code, false);
        const LoopOutcome debug = RunCountedLoop(*code, true);
        ExpectSameOutcome(fast, debug);
    }
    // The first case by hand: 1 + 0 + ... + 9, x stops at the limit.
    const LoopOutcome sum = RunCountedLoop(*BuildCountedLoop(cases[0]), false);
    EXPECT_EQ(sum.total.real, 46.0);
    EXPECT_EQ(sum.counter.real, 10.0);
    EXPECT_EQ(sum.branches, 21u);
}

TEST_F(VMFused, DrainsInsideAWholeLoopSeeTheSingleStepsState)
{
    // 5,000 iterations of n = n + x: the drains fall inside runs of whole
    // iterations, on the loop's b or (one leading branch) on its test, and must
    // see the same branch count and locals as in the debug loop (also for a loop
    // without a body). Then the first
    // drain turns the total or the counter into an int64 mid-way: the rest of
    // the loop must follow the single steps from there.
    auto saved = g_VMMessageDrain;
    g_VMMessageDrain = RecordLoopDrain;
    g_loopCounterSlot = x;
    g_loopTotalSlot = n;
    for (const LoopBody body : {kTotalPlusCounter, kNoBody}) {
        for (const int32_t replaced : {-1, n, x}) {
            for (const bool leading : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "body " << body << " replaced " << replaced << " leading " << leading);
                g_loopReplacedSlot = replaced;
                const auto code = BuildCountedLoop({0, 5000, CMP_LESS, OP_BRANCH_FALSE, OP_ADD, 1, body, leading});
                std::vector<LoopDrainSeen> seen[2];
                LoopOutcome outcome[2];
                for (const bool debug : {false, true}) {
                    g_loopDrains.clear();
                    outcome[debug] = RunCountedLoop(*code, debug);
                    seen[debug] = g_loopDrains;
                }
                ExpectSameOutcome(outcome[0], outcome[1]);
                // An int64 counter of 2^40 ends the loop at its next test.
                const size_t drains = replaced == x ? 1 : 2;
                ASSERT_EQ(seen[0].size(), drains);
                ASSERT_EQ(seen[1].size(), drains);
                for (size_t k = 0; k < drains; ++k) {
                    EXPECT_EQ(seen[0][k].branches, 4096u * (k + 1));
                    EXPECT_EQ(seen[0][k].branches, seen[1][k].branches);
                    EXPECT_TRUE(SameValue(seen[0][k].counter, seen[1][k].counter)) << k;
                    EXPECT_TRUE(SameValue(seen[0][k].total, seen[1][k].total)) << k;
                }
                if (replaced < 0) {
                    // Branch 4,096 is the b of iteration 2,048 (x = 2,048 then), or with the leading bt the test
                    // of x = 2,047.
                    EXPECT_EQ(seen[0][0].counter.real, leading ? 2047.0 : 2048.0);
                    EXPECT_EQ(outcome[0].total.real, body == kNoBody ? 1.0 : 1.0 + 4999.0 * 5000.0 / 2);
                }
            }
        }
    }
    g_loopReplacedSlot = -1;
    g_VMMessageDrain = saved;
}

} // namespace
