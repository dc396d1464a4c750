#include "bytecode_assembler.h"

#include <cstring>
#include <stdexcept>

#include "script/code.h"
#include "script/memory.h"

namespace {
constexpr uint32_t kOperand = Instr::HAS_OPERAND;
}

BytecodeAssembler& BytecodeAssembler::Emit(uint32_t opcode, uint32_t type1, uint32_t type2, int32_t low16)
{
    Put(Instr::Make(opcode, type1, type2, uint32_t(low16)));
    return *this;
}

BytecodeAssembler& BytecodeAssembler::EmitWithOperand(uint32_t opcode, uint32_t type1, uint32_t type2, int32_t low16,
                                                      uint64_t operand)
{
    Put(Instr::Make(opcode, type1, type2, uint32_t(low16)) | kOperand);
    Put(uint32_t(operand));
    if (Instr::OperandSize(type1) == 8) Put(uint32_t(operand >> 32));
    return *this;
}

BytecodeAssembler& BytecodeAssembler::Word(uint32_t word)
{
    Put(word);
    return *this;
}

BytecodeAssembler& BytecodeAssembler::PushImmediate(int16_t value)
{
    Put(Instr::Make(OP_PUSH_IMMEDIATE, BT_IMMEDIATE, 0, uint16_t(value)) | Instr::SINGLE_TYPE);
    return *this;
}

BytecodeAssembler& BytecodeAssembler::PushDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return EmitWithOperand(OP_PUSH, BT_DOUBLE, 0, 0, bits);
}

BytecodeAssembler& BytecodeAssembler::PushInt(int32_t value)
{
    return EmitWithOperand(OP_PUSH, BT_INT, 0, 0, uint32_t(value));
}

BytecodeAssembler& BytecodeAssembler::PushLong(int64_t value)
{
    return EmitWithOperand(OP_PUSH, BT_LONG, 0, 0, uint64_t(value));
}

BytecodeAssembler& BytecodeAssembler::PushBool(bool value)
{
    return EmitWithOperand(OP_PUSH, BT_BOOL, 0, 0, value ? 1u : 0u);
}

BytecodeAssembler& BytecodeAssembler::PushString(int32_t index)
{
    return EmitWithOperand(OP_PUSH, BT_STRING, 0, 0, uint32_t(index));
}

uint32_t BytecodeAssembler::VarRef(int32_t slot, bool indexed, bool popInstance, uint32_t extra)
{
    uint32_t ref = uint32_t(slot) & VarRef::SLOT_MASK;
    if (!indexed) ref |= VarRef::NO_INDEX;
    if (!popInstance) ref |= VarRef::INSTANCE_IN_WORD;
    return ref | extra;
}

BytecodeAssembler& BytecodeAssembler::PushVar(int16_t instance, uint32_t ref)
{
    return EmitWithOperand(OP_PUSH, BT_VARIABLE, 0, instance, ref);
}

BytecodeAssembler& BytecodeAssembler::PushLocal(int32_t slot)
{
    return EmitWithOperand(OP_PUSH_LOCAL, BT_VARIABLE, 0, INSTANCE_LOCAL, VarRef(slot));
}

BytecodeAssembler& BytecodeAssembler::PushGlobal(int32_t slot)
{
    return EmitWithOperand(OP_PUSH_GLOBAL, BT_VARIABLE, 0, INSTANCE_GLOBAL, VarRef(slot));
}

BytecodeAssembler& BytecodeAssembler::PushBuiltin(int32_t slot)
{
    return EmitWithOperand(OP_PUSH_BUILTIN, BT_VARIABLE, 0, INSTANCE_BUILTIN, VarRef(slot));
}

BytecodeAssembler& BytecodeAssembler::Pop(uint32_t type1, uint32_t type2, int16_t instance, uint32_t ref)
{
    return EmitWithOperand(OP_POP, type1, type2, instance, ref);
}

BytecodeAssembler& BytecodeAssembler::PopZ(uint32_t type)
{
    Put(Instr::Make(OP_POPZ, type) | Instr::SINGLE_TYPE);
    return *this;
}

BytecodeAssembler& BytecodeAssembler::Dup(uint32_t type, int32_t extra)
{
    Put(Instr::Make(OP_DUP, type, 0, uint32_t(extra) & 0x7FFF) | Instr::SINGLE_TYPE);
    return *this;
}

BytecodeAssembler& BytecodeAssembler::DupSwap(uint32_t type, int32_t a, int32_t b)
{
    Put(Instr::Make(OP_DUP, type, 0, 0x8000u | (uint32_t(b & 15) << 11) | uint32_t(a & 0x7FF)) | Instr::SINGLE_TYPE);
    return *this;
}

BytecodeAssembler& BytecodeAssembler::Conv(uint32_t from, uint32_t to) { return Emit(OP_CONV, from, to); }

BytecodeAssembler& BytecodeAssembler::Call(int32_t functionId, int16_t argc)
{
    Put(Instr::Make(OP_CALL, BT_INT, 0, uint32_t(argc)) | kOperand | Instr::SINGLE_TYPE);
    Put(uint32_t(functionId));
    return *this;
}

BytecodeAssembler& BytecodeAssembler::CallValue(int16_t argc)
{
    Put(Instr::Make(OP_CALL, BT_VARIABLE, 0, uint32_t(argc)) | Instr::SINGLE_TYPE);
    return *this;
}

BytecodeAssembler& BytecodeAssembler::Ret(uint32_t type)
{
    Put(Instr::Make(OP_RET, type) | Instr::SINGLE_TYPE);
    return *this;
}

BytecodeAssembler& BytecodeAssembler::Exit()
{
    Put(Instr::Make(OP_EXIT, BT_INT) | Instr::SINGLE_TYPE);
    return *this;
}

BytecodeAssembler::Label BytecodeAssembler::NewLabel()
{
    m_labels.push_back(-1);
    return Label(m_labels.size() - 1);
}

BytecodeAssembler& BytecodeAssembler::Bind(Label label)
{
    m_labels.at(size_t(label)) = Here();
    return *this;
}

int32_t BytecodeAssembler::OffsetOf(Label label) const
{
    const int32_t offset = m_labels.at(size_t(label));
    if (offset < 0) throw std::logic_error("bytecode label not bound");
    return offset;
}

BytecodeAssembler& BytecodeAssembler::Branch(uint32_t opcode, Label target, uint32_t flags)
{
    m_fixups.emplace_back(m_words.size(), target);
    Put((opcode << 24) | Instr::BRANCH_FORM | Instr::SINGLE_TYPE | flags);
    return *this;
}

std::vector<uint32_t> BytecodeAssembler::Words() const
{
    std::vector<uint32_t> words = m_words;
    for (const auto& [at, label] : m_fixups) {
        const int32_t delta = (OffsetOf(label) - int32_t(at * 4)) / 4;
        words[at] = (words[at] & 0xFF800000u) | (uint32_t(delta) & 0x7FFFFFu);
    }
    return words;
}

std::vector<uint8_t> BytecodeAssembler::Bytes() const
{
    const std::vector<uint32_t> words = Words();
    std::vector<uint8_t> bytes(words.size() * 4);
    if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

CodeEntryDesc BytecodeAssembler::Entry(const std::string& name, uint16_t locals, uint16_t arguments) const
{
    CodeEntryDesc entry;
    entry.name = name;
    entry.bytecode = Words();
    entry.locals = locals;
    entry.arguments = arguments;
    return entry;
}

AssembledCode::AssembledCode(const BytecodeAssembler& assembler, const char* name, int32_t locals, int32_t arguments)
    : AssembledCode(assembler.Bytes(), name, locals, arguments)
{}

AssembledCode::AssembledCode(const std::vector<uint8_t>& bytes, const char* name, int32_t locals, int32_t arguments)
    : code(new CCode)
{
    auto* buffer = new VMBuffer;
    buffer->length = int32_t(bytes.size());
    buffer->code = static_cast<uint8_t*>(MM_ALLOC_RAW(bytes.size() + 4));
    if (!bytes.empty()) std::memcpy(buffer->code, bytes.data(), bytes.size());
    buffer->ownsCode = true;
    buffer->localsCount = locals;
    buffer->argumentWord = arguments;
    code->bytecode = buffer;
    code->name = name;
    code->locals = locals;
    code->arguments = arguments;
}

AssembledCode::~AssembledCode()
{
    delete code; // with its buffer
}
