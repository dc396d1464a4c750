// A value stack for running one instruction handler on hand-placed operands:
// operands are pushed left (deeper) first, the handler runs on the top, and the
// result is read back from the slot the handler left.
#pragma once

#include <cstring>
#include <string>

#include "script/bytecode.h"
#include "script/string.h"
#include "script/vm_exec.h"
#include "support/script_runtime.h"

// An operand of a declared type; a string is a new holder the stack owns.
struct StackOperand {
    uint32_t type;
    RValue value; // the number for declared types, the whole value for type 5
};

inline StackOperand OpReal(double d) { return {BT_DOUBLE, TestValue_Real(d)}; }
inline StackOperand OpInt(int32_t i)
{
    StackOperand o{BT_INT, {}};
    o.value.i64 = 0;
    o.value.i32 = i;
    return o;
}
inline StackOperand OpBool(int32_t i)
{
    StackOperand o = OpInt(i);
    o.type = BT_BOOL;
    return o;
}
inline StackOperand OpLong(int64_t l)
{
    StackOperand o{BT_LONG, {}};
    o.value.i64 = l;
    return o;
}
inline StackOperand OpFloat(float f)
{
    StackOperand o{BT_FLOAT, {}};
    o.value.i64 = 0;
    std::memcpy(&o.value.i32, &f, 4);
    return o;
}
inline StackOperand OpString(const char* text) { return {BT_STRING, TestValue_String(text)}; }
inline StackOperand OpVar(RValue v) { return {BT_VARIABLE, v}; }
inline StackOperand OpVarInt32(int32_t i)
{
    RValue v;
    RValue_InitInt32(&v, i);
    return OpVar(v);
}
inline StackOperand OpVarInt64(int64_t l)
{
    RValue v;
    RValue_InitInt64(&v, l);
    return OpVar(v);
}
inline StackOperand OpVarString(const char* text) { return OpVar(TestValue_String(text)); }

class OperandStack {
public:
    OperandStack()
    {
        m_vm.stackBase = m_bytes;
        m_vm.stackSize = int32_t(sizeof m_bytes);
        m_vm.frame = reinterpret_cast<VMFrame*>(End());
        m_vm.codeLength = 1 << 20;
        sp = End();
    }
    uint8_t* End() { return m_bytes + sizeof m_bytes; }

    OperandStack& Push(const StackOperand& o)
    {
        switch (o.type) {
        case BT_DOUBLE:
        case BT_LONG:
            sp -= 8;
            std::memcpy(sp, &o.value.i64, 8);
            break;
        case BT_FLOAT:
        case BT_INT:
        case BT_BOOL:
            sp -= 4;
            std::memcpy(sp, &o.value.i32, 4);
            break;
        case BT_STRING:
            sp -= 8;
            std::memcpy(sp, &o.value.str, 8);
            break;
        case BT_VARIABLE:
            sp -= 16;
            std::memcpy(sp, &o.value, 16);
            break;
        default: return *this;
        }
        m_pushed[m_pushedCount++] = {o.type, sp};
        return *this;
    }
    // After an error: frees the operands, which the handler left in place.
    void ReleasePushed()
    {
        for (int32_t i = 0; i < m_pushedCount; ++i) Release(m_pushed[i].type, m_pushed[i].at);
        m_pushedCount = 0;
    }
    // Frees the result on top: a string holder or a variable.
    void ReleaseResult(uint32_t type) { Release(type, sp); }
    // Runs the handler on the word; answers the bytes between the new top and the end.
    int32_t Run(VMHandler handler, uint32_t word)
    {
        sp = handler(word, sp, nullptr, &m_vm);
        return int32_t(End() - sp);
    }

    double Real() const { return Load<double>(); }
    int32_t Int() const { return Load<int32_t>(); }
    int64_t Long() const { return Load<int64_t>(); }
    const RValue& Value() const { return *reinterpret_cast<const RValue*>(sp); }
    RValueString* Holder() const { return Load<RValueString*>(); }
    std::string Text() const
    {
        RValueString* s = Holder();
        return s ? s->Text() : "<null>";
    }

    uint8_t* sp;

private:
    static void Release(uint32_t type, const uint8_t* at)
    {
        RValue v;
        if (type == BT_STRING) {
            v = TestValue_Kind(VALUE_STRING);
            std::memcpy(&v.str, at, 8);
        } else if (type == BT_VARIABLE) {
            std::memcpy(&v, at, 16);
        } else {
            return;
        }
        RValue_FreeIfOwned(&v);
    }
    template <typename T> T Load() const
    {
        T v;
        std::memcpy(&v, sp, sizeof v);
        return v;
    }
    alignas(16) uint8_t m_bytes[512] = {};
    struct Pushed {
        uint32_t type;
        uint8_t* at;
    } m_pushed[4] = {};
    int32_t m_pushedCount = 0;
    VMExec m_vm{};
};

// The word of a two-operand instruction over a left and a right type.
inline uint32_t BinaryWord(uint32_t opcode, uint32_t left, uint32_t right, uint32_t low16 = 0)
{
    return Instr::Make(opcode, right, left, low16);
}
