// Members of structs held in locals in the fast loop: push.l of a struct,
// push.v and pop.v.v of its members, and the fused forms over them (a member
// op a member into a member, a member compared before a branch). Every
// program runs in the fast loop and in the debug loop, which runs each
// instruction by its handler; both must leave the same members. The cases
// are the ones that move what a cached slot points at: a member written
// through another local, the local given another struct, a script called
// between iterations that writes, removes and remakes members, and a write
// context open around the run (the collector's barrier).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bytecode_assembler.h"
#include "script/debugger_link.h"
#include "script/builtin_variables.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/struct_builtins.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"
#include "script/vm_number_ops.h"
#include "support/script_runtime.h"
#include "vm_program.h"

namespace {

using namespace vm_test;

struct MemberFormsDebugLoop {
    MemberFormsDebugLoop() { Debug_SetConnected(true); }
    ~MemberFormsDebugLoop() { Debug_SetConnected(false); }
};

class VMMemberForms : public VMProgramTest {
protected:
    void SetUp() override
    {
        VMProgramTest::SetUp();
        i = Variable_FindSlotByName(nullptr, "member_forms_i");
        s = Variable_FindSlotByName(nullptr, "member_forms_s");
        t = Variable_FindSlotByName(nullptr, "member_forms_t");
        a = Variable_FindSlotByName(nullptr, "member_forms_a");
        b = Variable_FindSlotByName(nullptr, "member_forms_b");
        c = Variable_FindSlotByName(nullptr, "member_forms_c");
        if (BuiltinId("struct_remove") < 0) Struct_AddFunctions();
    }
    static RValue RunIn(const AssembledCode& code, bool debug, std::vector<RValue> args)
    {
        RValue result;
        RValue_InitUnset(&result);
        if (debug) {
            MemberFormsDebugLoop loop;
            VM_Exec(code.code, nullptr, nullptr, &result, nullptr, int32_t(args.size()), args.data());
        } else {
            VM_Exec(code.code, nullptr, nullptr, &result, nullptr, int32_t(args.size()), args.data());
        }
        return result;
    }
    static RValue Member(const RValue& o, int32_t slot)
    {
        RValue v;
        RValue_InitUnset(&v);
        o.obj->GetVariable(slot, ARRAY_INDEX_NONE, &v, false, false);
        return v;
    }
    static uint32_t Ref(int32_t slot) { return Asm::VarRef(slot); }
    Asm& PopLocal(Asm& x, int32_t slot) { return x.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_LOCAL, Ref(slot)); }
    // o.m = value (with o a local)
    Asm& SetMember(Asm& x, int32_t o, int32_t m, int16_t value)
    {
        return PushValue(x, value).PushLocal(o).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Ref(m));
    }
    // to.k = from.m + other.n: the sequence a compiler emits.
    Asm& AddMembers(Asm& x, int32_t from, int32_t m, int32_t other, int32_t n, int32_t to, int32_t k)
    {
        x.PushLocal(from).PushVar(INSTANCE_STACKTOP, Ref(m)).PushLocal(other).PushVar(INSTANCE_STACKTOP, Ref(n));
        return x.Emit(OP_ADD, BT_VARIABLE, BT_VARIABLE)
            .PushLocal(to)
            .Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Ref(k));
    }
    // o.m = o.m + k
    Asm& AddConstant(Asm& x, int32_t o, int32_t m, int16_t k)
    {
        x.PushLocal(o).PushVar(INSTANCE_STACKTOP, Ref(m)).PushImmediate(k).Emit(OP_ADD, BT_INT, BT_VARIABLE);
        return x.PushLocal(o).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Ref(m));
    }
    // if (o.m cmp k) goto skip unless...: push.l, push.v, push.e, set.i.v, bf
    Asm& UnlessMember(Asm& x, int32_t o, int32_t m, uint32_t comparison, int16_t k, Asm::Label skip)
    {
        x.PushLocal(o).PushVar(INSTANCE_STACKTOP, Ref(m)).PushImmediate(k);
        return x.Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(comparison << 8)).Branch(OP_BRANCH_FALSE, skip);
    }
    // for (i = 0; i < n; i++) body
    template <typename Body> void Loop(Asm& x, int16_t n, Body body)
    {
        const auto head = x.NewLabel(), done = x.NewLabel();
        PopLocal(PushValue(x, 0), i);
        x.Bind(head).PushLocal(i).PushImmediate(n).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_LESS << 8));
        x.Branch(OP_BRANCH_FALSE, done);
        body();
        x.PushLocal(i).PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
        PopLocal(x, i);
        x.Branch(OP_BRANCH, head);
        x.Bind(done);
    }
    Asm& Argument(Asm& x, int n) { return x.PushVar(INSTANCE_ARGUMENT, Ref(g_BuiltinVariableGlobalBoundary + 2 + n)); }

    int32_t i = -1, s = -1, t = -1, a = -1, b = -1, c = -1;
};

TEST_F(VMMemberForms, TheLiteralLoopLeavesWhatTheSingleStepsLeave)
{
    // s = argument0; s.a = 0; s.b = 0; s.c = start;
    // n times: s.a = s.a + 1; s.b = s.b + s.a; if (s.c > 0) s.c = s.c + 1.
    // 5,000 iterations cross the branch drain; a c of 0 takes every branch.
    struct Case {
        int16_t n, start;
        double a, b, c;
    };
    const Case cases[] = {{10, 1, 10, 55, 11}, {10, 0, 10, 55, 0}, {5000, 1, 5000, 12502500, 5001}};
    for (const Case& k : cases) {
        Asm x;
        PopLocal(Argument(x, 0), s);
        SetMember(x, s, a, 0);
        SetMember(x, s, b, 0);
        SetMember(x, s, c, k.start);
        Loop(x, k.n, [&] {
            AddConstant(x, s, a, 1);
            AddMembers(x, s, b, s, a, s, b);
            const auto skip = x.NewLabel();
            UnlessMember(x, s, c, CMP_GREATER, 0, skip);
            AddConstant(x, s, c, 1);
            x.Bind(skip);
        });
        PushValue(x, 0).Ret();
        AssembledCode code(x, "literal", 4, 1);
        for (const bool debug : {false, true}) {
            SCOPED_TRACE(testing::Message() << "n " << k.n << " start " << k.start << " debug " << debug);
            RValue o = TestValue_NewStruct();
            RunIn(code, debug, {o});
            EXPECT_EQ(Member(o, a).real, k.a);
            EXPECT_EQ(Member(o, b).real, k.b);
            EXPECT_EQ(Member(o, c).real, k.c);
        }
    }
}

TEST_F(VMMemberForms, AMemberWrittenThroughAnotherLocalIsReadAfresh)
{
    // s and t hold the same struct. Six times: s.a = s.a + t.b; t.b = t.b + 1;
    // if (s.b > 3) t.c = t.c + 1. So a = 0 + 1 + ... + 5, b = 6, and c counts
    // the iterations whose b (read through s) was past 3 after t's write.
    Asm x;
    PopLocal(Argument(x, 0), s);
    PopLocal(Argument(x, 0), t);
    SetMember(x, s, a, 0);
    SetMember(x, s, b, 0);
    SetMember(x, s, c, 0);
    Loop(x, 6, [&] {
        AddMembers(x, s, a, t, b, s, a);
        AddConstant(x, t, b, 1);
        const auto skip = x.NewLabel();
        UnlessMember(x, s, b, CMP_GREATER, 3, skip);
        AddConstant(x, t, c, 1);
        x.Bind(skip);
    });
    PushValue(x, 0).Ret();
    AssembledCode code(x, "aliases", 4, 1);
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        RValue o = TestValue_NewStruct();
        RunIn(code, debug, {o});
        EXPECT_EQ(Member(o, a).real, 15.0);
        EXPECT_EQ(Member(o, b).real, 6.0);
        EXPECT_EQ(Member(o, c).real, 3.0);
    }
}

TEST_F(VMMemberForms, AStructPutInTheLocalMidLoopTakesTheRestOfTheUpdates)
{
    // s = argument0; six times: s.a = s.a + s.b; if (i == 2) s = argument1.
    // The first struct takes three updates, the second the other three.
    Asm x;
    PopLocal(Argument(x, 0), s);
    Loop(x, 6, [&] {
        AddMembers(x, s, a, s, b, s, a);
        const auto keep = x.NewLabel();
        x.PushLocal(i).PushImmediate(2).Emit(OP_SET, BT_INT, BT_VARIABLE, int32_t(CMP_EQUAL << 8));
        x.Branch(OP_BRANCH_FALSE, keep);
        PopLocal(Argument(x, 1), s);
        x.Bind(keep);
    });
    PushValue(x, 0).Ret();
    AssembledCode code(x, "replaced", 4, 2);
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        RValue first = TestValue_NewStruct(), second = TestValue_NewStruct();
        first.obj->AddReal(a, 0);
        first.obj->AddReal(b, 1);
        second.obj->AddReal(a, 100);
        second.obj->AddReal(b, 10);
        RunIn(code, debug, {first, second});
        EXPECT_EQ(Member(first, a).real, 3.0);
        EXPECT_EQ(Member(second, a).real, 130.0);
    }
}

TEST_F(VMMemberForms, AScriptCalledBetweenIterationsRemakesTheMembersTheLoopReads)
{
    // remake(o): struct_remove(o, "member_forms_a"); o.a = 1000; o.b = o.b + 1.
    // The loop, four times: s.a = s.a + s.b; remake(s); if (s.b > 0) s.c = s.c + s.a.
    // Each iteration reads the member made afresh by the call, never the removed one.
    RValue name = TestValue_String("member_forms_a");
    Asm r;
    Gift(r, name);
    Argument(r, 0).Call(BuiltinId("struct_remove"), 2).PopZ(BT_VARIABLE);
    PushValue(r, 1000);
    Argument(r, 0).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Ref(a));
    Argument(r, 0).PushVar(INSTANCE_STACKTOP, Ref(b)).PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
    Argument(r, 0).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_STACKTOP, Ref(b));
    PushValue(r, 0).Ret();
    const int32_t remake = AddScript(r, 1);

    Asm x;
    PopLocal(Argument(x, 0), s);
    Loop(x, 4, [&] {
        AddMembers(x, s, a, s, b, s, a);
        x.PushLocal(s).Call(remake, 1).PopZ(BT_VARIABLE);
        const auto skip = x.NewLabel();
        UnlessMember(x, s, b, CMP_GREATER, 0, skip);
        AddMembers(x, s, c, s, a, s, c);
        x.Bind(skip);
    });
    PushValue(x, 0).Ret();
    AssembledCode code(x, "remade", 4, 1);
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        RValue o = TestValue_NewStruct();
        o.obj->AddReal(a, 5);
        o.obj->AddReal(b, 0);
        o.obj->AddReal(c, 0);
        RunIn(code, debug, {o});
        EXPECT_EQ(Member(o, a).real, 1000.0);
        EXPECT_EQ(Member(o, b).real, 4.0);
        EXPECT_EQ(Member(o, c).real, 4000.0);
    }
    RValue_Free(&name);
}

// The container a program's write context opens on (as a constructor's body
// runs inside its new struct's).
DVObjectBase* g_memberFormsContext = nullptr;
void MemberFormsOpenContext(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    GC_PushWriteContext(g_memberFormsContext);
    RValue_InitUndefined(&result);
}
void MemberFormsCloseContext(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    GC_PopWriteContext(1);
    RValue_InitUndefined(&result);
}

TEST_F(VMMemberForms, PushingAStructUnderAnOldWriteContextRemembersIt)
{
    // s = argument0 (no context open yet); open the old container's context;
    // then either three fused updates s.a = s.a + s.b or one single
    // push.l s, push.v s.a; close it. Each push.l of the young struct is a
    // copy into the old container as far as the collector knows, so the young
    // one must end up remembered, in either loop.
    if (BuiltinId("vm_member_forms_open") < 0) {
        Function_Add("vm_member_forms_open", MemberFormsOpenContext, 0, false);
        Function_Add("vm_member_forms_close", MemberFormsCloseContext, 0, false);
    }
    for (const bool fused : {true, false}) {
        for (const bool debug : {false, true}) {
            SCOPED_TRACE(testing::Message() << "fused " << fused << " debug " << debug);
            GC_SetLoadingGameData(true);
            RValue old = TestValue_NewStruct();
            GC_SetLoadingGameData(false);
            ASSERT_GT(old.obj->generation, 0);
            g_memberFormsContext = old.obj;
            RValue young = TestValue_NewStruct();
            young.obj->AddReal(a, 1);
            young.obj->AddReal(b, 2);
            ASSERT_EQ(young.obj->generation, 0);
            Asm x;
            PopLocal(Argument(x, 0), s);
            x.Call(BuiltinId("vm_member_forms_open"), 0).PopZ(BT_VARIABLE);
            if (fused) {
                Loop(x, 3, [&] { AddMembers(x, s, a, s, b, s, a); });
                PushValue(x, 0);
            } else {
                x.PushLocal(s).PushVar(INSTANCE_STACKTOP, Ref(a));
            }
            x.Call(BuiltinId("vm_member_forms_close"), 0).PopZ(BT_VARIABLE).Ret();
            AssembledCode code(x, "barrier", 4, 1);
            const int32_t depth = GC_GetWriteContextDepth();
            const RValue result = RunIn(code, debug, {young});
            EXPECT_EQ(GC_GetWriteContextDepth(), depth);
            EXPECT_EQ(result.real, fused ? 0.0 : 1.0);
            EXPECT_EQ(Member(young, a).real, fused ? 7.0 : 1.0);
            EXPECT_TRUE(young.obj->flags & OBJFLAG_REMEMBERED);
            GC_ForgetObject(young.obj);
        }
    }
    g_memberFormsContext = nullptr;
}

} // namespace
