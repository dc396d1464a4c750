// A small bytecode assembler for tests, benchmarks and the game-data writer:
// instructions with their types, variable references, call ids and labels
// for branches, resolved when the code is finished.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata_writer.h"
#include "script/bytecode.h"

struct CCode;

class BytecodeAssembler {
public:
    using Label = int;

    // Any instruction: word fields, then an optional operand (by type 1's size).
    BytecodeAssembler& Emit(uint32_t opcode, uint32_t type1 = 0, uint32_t type2 = 0, int32_t low16 = 0);
    BytecodeAssembler& EmitWithOperand(uint32_t opcode, uint32_t type1, uint32_t type2, int32_t low16,
                                       uint64_t operand);
    // A raw word (for malformed code).
    BytecodeAssembler& Word(uint32_t word);

    // Constants.
    BytecodeAssembler& PushImmediate(int16_t value); // push.i
    BytecodeAssembler& PushDouble(double value);     // push.d
    BytecodeAssembler& PushInt(int32_t value);       // push.i with an operand
    BytecodeAssembler& PushLong(int64_t value);      // push.l
    BytecodeAssembler& PushBool(bool value);         // push.b
    BytecodeAssembler& PushString(int32_t index);    // push.s (game-data string table)

    // Variables. A reference names its instance in the word unless popInstance;
    // indexed forms pop an array index first.
    static uint32_t VarRef(int32_t slot, bool indexed = false, bool popInstance = false, uint32_t extra = 0);
    BytecodeAssembler& PushVar(int16_t instance, uint32_t ref);
    BytecodeAssembler& PushLocal(int32_t slot);   // push.l
    BytecodeAssembler& PushGlobal(int32_t slot);  // push.g
    BytecodeAssembler& PushBuiltin(int32_t slot); // push.b
    // pop.<type1>.<type2> into a variable.
    BytecodeAssembler& Pop(uint32_t type1, uint32_t type2, int16_t instance, uint32_t ref);
    BytecodeAssembler& PopZ(uint32_t type);
    BytecodeAssembler& Dup(uint32_t type, int32_t extra = 0);
    BytecodeAssembler& DupSwap(uint32_t type, int32_t a, int32_t b);
    BytecodeAssembler& Conv(uint32_t from, uint32_t to);

    BytecodeAssembler& Call(int32_t functionId, int16_t argc); // call.i
    // callv: the callee on top, the self value below it, then the arguments.
    BytecodeAssembler& CallValue(int16_t argc);
    BytecodeAssembler& Ret(uint32_t type = BT_VARIABLE);
    BytecodeAssembler& Exit();

    // Branches and with-statements: the target is a label; flags go in bits 23-31
    // (bit 23: pushenv on the struct on top).
    Label NewLabel();
    BytecodeAssembler& Bind(Label label);
    BytecodeAssembler& Branch(uint32_t opcode, Label target, uint32_t flags = 0);
    // The byte offset where the next instruction goes / where a bound label lies.
    int32_t Here() const { return int32_t(m_words.size() * 4); }
    int32_t OffsetOf(Label label) const;

    // The code with every branch resolved; throws std::logic_error for an unbound label.
    std::vector<uint32_t> Words() const;
    std::vector<uint8_t> Bytes() const;
    // The entry the game-data writer's CODE chunk takes.
    CodeEntryDesc Entry(const std::string& name, uint16_t locals = 0, uint16_t arguments = 0) const;

private:
    void Put(uint32_t word) { m_words.push_back(word); }
    std::vector<uint32_t> m_words;
    std::vector<int32_t> m_labels;                  // offset by label, -1 unbound
    std::vector<std::pair<size_t, Label>> m_fixups; // word index, target
};

// A code object over assembled code, owning its buffer (for tests and benchmarks).
struct AssembledCode {
    AssembledCode(const BytecodeAssembler& assembler, const char* name, int32_t locals = 0, int32_t arguments = 0);
    explicit AssembledCode(const std::vector<uint8_t>& bytes, const char* name = "fuzz", int32_t locals = 0,
                           int32_t arguments = 0);
    ~AssembledCode();
    AssembledCode(const AssembledCode&) = delete;
    AssembledCode& operator=(const AssembledCode&) = delete;
    CCode* code;
};
