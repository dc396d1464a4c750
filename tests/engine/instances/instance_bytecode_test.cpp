// Bytecode reading and writing members of an instance: builtin variables go
// through their accessors even when the instance's member map holds a number
// under the same slot id; ordinary members round-trip.
#include <gtest/gtest.h>

#include "bytecode_assembler.h"
#include "instances/instance.h"
#include "instances/instance_variables.h"
#include "script/builtin_variables.h"
#include "script/object.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"
#include "support/script_runtime.h"

namespace {

using Asm = BytecodeAssembler;

class InstanceBytecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        Variable_BuiltIn_Free();
        InstanceVariables_Register();
        Variable_BuiltIn_BeginGlobals();
        ScriptTest_ThrowErrors();
        if (g_VariableNames.memberSlotHint == 0) g_VariableNames.memberSlotHint = 8;
    }
    void TearDown() override
    {
        delete self;
        Variable_BuiltIn_Free();
    }
    RValue Run(const Asm& a)
    {
        AssembledCode code(a, "main", 4);
        RValue result;
        RValue_InitUnset(&result);
        VM_Exec(code.code, self, self, &result, nullptr, 0, nullptr);
        return result;
    }

    CObjectDef object{"obj_probe", 5};
    CInstance* self = new CInstance(100011, &object);
};

TEST_F(InstanceBytecode, BuiltinSlotsUseTheirAccessorsOverAStrayMember)
{
    const int32_t x = Variable_BuiltIn_Find("x");
    ASSERT_GE(x, 0);
    RValue* stray = self->GetOrCreateOwnSlot(x);
    RValue_InitReal(stray, 99.0);
    self->x = 5.0f;
    const int32_t own = Variable_FindSlotByName(nullptr, "probe_member");
    Asm a;
    // self.x = self.x + 2; self.probe_member = self.x; self.probe_member = self.probe_member + 1
    a.PushVar(INSTANCE_SELF, Asm::VarRef(x)).PushImmediate(2).Emit(OP_ADD, BT_INT, BT_VARIABLE);
    a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(x));
    a.PushVar(INSTANCE_SELF, Asm::VarRef(x)).Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(own));
    a.PushVar(INSTANCE_SELF, Asm::VarRef(own)).PushImmediate(1).Emit(OP_ADD, BT_INT, BT_VARIABLE);
    a.Pop(BT_VARIABLE, BT_VARIABLE, INSTANCE_SELF, Asm::VarRef(own));
    a.PushVar(INSTANCE_SELF, Asm::VarRef(own)).Ret();
    RValue r = Run(a);
    ASSERT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.real, 8.0);
    EXPECT_EQ(self->x, 7.0f);
    EXPECT_EQ(stray->real, 99.0);
}

} // namespace
