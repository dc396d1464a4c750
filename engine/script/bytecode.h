// The interpreter's bytecode: the 32-bit instruction word, its data types and
// operand sizes, the variable-reference operand, instance codes, the opcode
// table and the code buffer with its prepared handler list.
#pragma once

#include <cstdint>

struct VMExec;

// Data types carried in the type fields of a word.
enum BytecodeType : uint32_t {
    BT_DOUBLE = 0,
    BT_FLOAT = 1,
    BT_INT = 2,
    BT_LONG = 3,
    BT_BOOL = 4,
    BT_VARIABLE = 5,
    BT_STRING = 6,
    BT_DEBUG_STRING = 7,
    BT_DELETE = 8,
    BT_UNSET = 9,
    BT_IMMEDIATE = 15,
};

enum VMOpcode : uint32_t {
    OP_PUSH = 0,
    OP_PUSH_LOCAL = 1,
    OP_PUSH_GLOBAL = 2,
    OP_PUSH_BUILTIN = 3,
    OP_PUSH_IMMEDIATE = 4,
    OP_POP = 5,
    OP_DUP = 6,
    OP_CONV = 7,
    OP_MUL = 8,
    OP_DIV = 9,
    OP_REM = 10,
    OP_MOD = 11,
    OP_ADD = 12,
    OP_SUB = 13,
    OP_AND = 14,
    OP_OR = 15,
    OP_XOR = 16,
    OP_NEG = 17,
    OP_NOT = 18,
    OP_SHL = 19,
    OP_SHR = 20,
    OP_SET = 21,
    OP_BRANCH = 22,
    OP_BRANCH_TRUE = 23,
    OP_BRANCH_FALSE = 24,
    OP_CALL = 25,
    OP_PUSHENV = 26,
    OP_POPENV = 27,
    OP_RET = 28,
    OP_EXIT = 29,
    OP_POPZ = 30,
    OP_BREAK = 31,
};
inline constexpr int VM_OPCODE_COUNT = 32;

// Where a variable lives: target numbers extended by the interpreter's own codes.
enum InstanceCode : int32_t {
    INSTANCE_SELF = -1,
    INSTANCE_OTHER = -2,
    INSTANCE_ALL = -3,
    INSTANCE_NOONE = -4,
    INSTANCE_GLOBAL = -5,
    INSTANCE_BUILTIN = -6,
    INSTANCE_LOCAL = -7,
    INSTANCE_LOCAL_OR_SELF = -8,
    INSTANCE_STACKTOP = -9,
    INSTANCE_CONTAINER = -10,
    INSTANCE_UNUSED_11 = -11,
    INSTANCE_UNUSED_12 = -12,
    INSTANCE_OUTER_ARGUMENT = -13,
    INSTANCE_RESERVED = -14,
    INSTANCE_ARGUMENT = -15,
    INSTANCE_STATIC = -16,
};

// ---- The instruction word ---------------------------------------------------

namespace Instr {

inline constexpr uint32_t BRANCH_FORM = 1u << 29;
inline constexpr uint32_t HAS_OPERAND = 1u << 30;
inline constexpr uint32_t SINGLE_TYPE = 1u << 31;
// Words from here up are the extended instructions.
inline constexpr uint32_t EXTENDED_FIRST = 0xFF000000u;

constexpr uint32_t Opcode(uint32_t w) { return (w >> 24) & 31u; }
constexpr uint32_t Type1(uint32_t w) { return (w >> 16) & 15u; }
constexpr uint32_t Type2(uint32_t w) { return (w >> 20) & 15u; }
constexpr uint32_t Types(uint32_t w) { return (w >> 16) & 0xFFu; }
constexpr uint32_t Comparison(uint32_t w) { return (w >> 8) & 15u; }
constexpr int32_t Value16(uint32_t w) { return int16_t(uint16_t(w)); }
constexpr bool HasOperand(uint32_t w) { return (w & HAS_OPERAND) != 0; }
// Signed offset in words, bits 0-22.
constexpr int32_t BranchWords(uint32_t w) { return int32_t(w << 9) >> 9; }

// Operand bytes by type: 8, 4, 4, 8, 4, 4, 4, 4, then 0.
constexpr int32_t OperandSize(uint32_t type) { return type == BT_DOUBLE || type == BT_LONG ? 8 : type < 8 ? 4 : 0; }
// Bytes a value of the type takes on the value stack (0: none).
constexpr int32_t StackSize(uint32_t type)
{
    switch (type) {
    case BT_DOUBLE:
    case BT_LONG:
    case BT_STRING:
    case BT_DEBUG_STRING: return 8;
    case BT_FLOAT:
    case BT_INT:
    case BT_BOOL:
    case BT_IMMEDIATE: return 4;
    case BT_VARIABLE: return 16;
    default: return 0;
    }
}
constexpr int32_t Length(uint32_t w) { return 4 + (HasOperand(w) ? OperandSize(Type1(w)) : 0); }

constexpr uint32_t Make(uint32_t opcode, uint32_t type1 = 0, uint32_t type2 = 0, uint32_t low16 = 0)
{
    return (opcode << 24) | ((type2 & 15u) << 20) | ((type1 & 15u) << 16) | (low16 & 0xFFFFu);
}

} // namespace Instr

// ---- The variable-reference operand -------------------------------------------

namespace VarRef {

inline constexpr uint32_t SLOT_MASK = 0x07FFFFFFu;
inline constexpr uint32_t OPTION = 1u << 28;           // push: create; pop: clear flags bit 1
inline constexpr uint32_t INSTANCE_IN_WORD = 1u << 29; // else popped as an i32
inline constexpr uint32_t INSTANCE_PLUS_ID = 1u << 30; // 100000 added to the instance code
inline constexpr uint32_t NO_INDEX = 1u << 31;         // else an i32 index is popped first

constexpr int32_t SlotId(uint32_t ref) { return int32_t(ref & SLOT_MASK); }

} // namespace VarRef

// ---- Handlers -------------------------------------------------------------------

// (word, value-stack top, the word after the instruction word, executor) -> new top.
// The stack grows towards lower addresses.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm);

// Indexed by bits 24-28 of the word. Each instruction family fills its entries
// from its own file; a free entry holds VM_DoUnsupported.
extern VMHandler g_VMOpcodeTable[VM_OPCODE_COUNT];
// The extended instructions (words from 0xFF000000 up); null until installed.
extern VMHandler g_VMExtendedHandler;
uint8_t* VM_DoUnsupported(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm);

// Handlers the handler list installs in place of the general one for four
// frequent forms. A null call form keeps the general call handler.
struct VMSpecialisedHandlers {
    VMHandler popLocal;       // pop.v.v to a local, with an operand
    VMHandler convIntToValue; // conv.i.v
    VMHandler callScript;     // call.i of a script id (100000..499998)
    VMHandler callBuiltin;    // call.i of a builtin id (below 100000)
};
extern VMSpecialisedHandlers g_VMSpecialised;

// The handler the handler list holds for a word.
VMHandler VM_SelectHandler(uint32_t word, const uint8_t* operand, const uint8_t* codeEnd);

// ---- Code buffers ---------------------------------------------------------------

// The form the fast run loop gives an instruction without a handler call,
// chosen once per instruction from its word and its listed handler.
enum VMFastForm : uint8_t {
    VM_FORM_HANDLER = 0, // the listed handler (or the general checks) runs it
    VM_FORM_PUSH_VARIABLE,
    VM_FORM_PUSH_CONSTANT,
    VM_FORM_PUSH_LOCAL,
    VM_FORM_PUSH_GLOBAL,
    VM_FORM_PUSH_IMMEDIATE,
    VM_FORM_POP_LOCAL,
    VM_FORM_POP_MEMBER,
    VM_FORM_ADD,
    VM_FORM_SUB,
    VM_FORM_MUL,
    VM_FORM_DIV,
    VM_FORM_CONV_INT_TO_VALUE,
    VM_FORM_SET,
    VM_FORM_BRANCH,
    VM_FORM_BRANCH_TRUE,
    VM_FORM_BRANCH_FALSE,
    // Fused forms: the first instruction of a frequent sequence runs the whole
    // sequence at once; any test the single forms would fail falls back to them.
    VM_FORM_FUSED_COMPARE_BRANCH,    // push number, push int, set.i.v, bt/bf
    VM_FORM_FUSED_CONSTANT_TO_LOCAL, // push number, push int, op.i.v, pop.v.v local
    VM_FORM_FUSED_VARIABLE_TO_LOCAL, // push number, push number, op.v.v, pop.v.v local
    VM_FORM_FUSED_CONSTANT_PUSH,     // push number, push int, op.i.v
    VM_FORM_FUSED_MEMBER_CONSTANT,   // push.l s, push.v s.m, push int, op.i.v, push.l t, pop.v.v t.n
    VM_FORM_FUSED_MEMBER_VARIABLE,   // push.l s, push.v s.m, push number, op.v.v, push.l t, pop.v.v t.n
    // A counted loop's step: the constant-to-local form, then a b back to a
    // loop test (a compare-and-branch form) on the local just stored.
    VM_FORM_FUSED_STEP_LOOP,
    VM_FORM_FUSED_MEMBER_MEMBER,         // push.l s, push.v s.m, push.l t, push.v t.n, op.v.v, push.l u, pop.v.v u.k
    VM_FORM_FUSED_MEMBER_COMPARE_BRANCH, // push.l s, push.v s.m, push int, set.i.v, bt/bf
    // Frame switches run in the loop: call.i of a script id (the direct call
    // handler listed) and ret.v (the return handler listed).
    VM_FORM_CALL_SCRIPT,
    VM_FORM_RETURN_VALUE,
    VM_FORM_COUNT
};

// How the fast loop runs a plan: its fused form, and the operator (add, sub,
// mul, div in that order) for the forms that have one.
enum VMPlanRun : uint8_t {
    VM_PLAN_COMPARE_BRANCH = 0,
    VM_PLAN_CONSTANT_TO_LOCAL = 1,
    VM_PLAN_STEP_LOOP = 5,
    VM_PLAN_VARIABLE_TO_LOCAL = 9,
    VM_PLAN_CONSTANT_PUSH = 13,
    VM_PLAN_MEMBER_CONSTANT = 17,
    VM_PLAN_MEMBER_VARIABLE = 21,
    VM_PLAN_MEMBER_MEMBER = 25,
    VM_PLAN_MEMBER_COMPARE_BRANCH = 29,
    VM_PLAN_RUN_COUNT = 30
};

// One instruction as decoded when its handler list was built. A form other
// than VM_FORM_HANDLER holds only while the code still holds word (a
// breakpoint swaps words in place), and promises that length fits the code.
// A fused form holds only while every word of its sequence is still the
// decoded one; single is the instruction's own form, which it falls back to.
struct VMDecoded {
    uint32_t word;
    uint8_t form;
    uint8_t length;
    uint8_t single;
};

struct RValue;
class DVObjectBase;

// A fused sequence with its operands taken apart once, when the handler list
// is built. The plan holds only while the code still holds bytes (the whole
// sequence, operands included). The fast loop checks that once per code
// epoch (a stretch in which no handler ran, so no code was written) and
// looks the variables up once per slot epoch (a stretch in which, besides,
// no frame switched and the stack did not move, so the locals object, self,
// other, the arguments and which members exist stayed put). Within its slot
// epoch the plan's slot pointers are the slots the single forms would find.
struct VMFusedPlan {
    uint64_t epoch = 0;           // the epoch (of the kind epochKind) the plan was last found good in (0: never)
    uint64_t codeEpoch = 0;       // the code epoch the code was last found to hold bytes in
    RValue* source[2] = {};       // the number variables read
    RValue* target = nullptr;     // the local stored (member forms: the member stored)
    RValue* member = nullptr;     // member forms: the member read
    RValue* object[2] = {};       // member forms: the locals holding the objects read and stored
    DVObjectBase* from = nullptr; // member forms: the objects they held
    DVObjectBase* to = nullptr;
    RValue* otherObject = nullptr; // member-member form: the local holding the second object read
    DVObjectBase* other = nullptr; // and the object it held
    int32_t otherObjectSlot = -1;  // and that local's slot id
    uint8_t bytes[64] = {};        // the sequence as decoded
    int32_t size = 0;              // bytes of the sequence
    // Slot ids of source 0, source 1 and the target (member forms: slot 1 the
    // member read, slot 2 the member stored; member-member: slot 0 the second member read).
    int32_t slot[3] = {-1, -1, -1};
    int16_t instance[2] = {0, 0};     // instance codes of sources read by push.v (0: push.l)
    int32_t argument[2] = {-1, -1};   // sources that are arguments: their number (read afresh on every run)
    int32_t objectSlot[2] = {-1, -1}; // member forms: the locals holding the objects
    // Compare forms heading a counted loop (the test falls through to one
    // to-local form or none, then a step loop back to the test): the step's
    // plan. The body, if any, is nextPlan. (Kept in the gap before constant.)
    int32_t loopStep = -1;
    double constant = 0;         // the int constant as a real
    int32_t last = 0;            // offset of the sequence's last instruction
    int32_t after = 0;           // offset after it
    int32_t count = 0;           // instructions in the sequence
    int32_t branch = -1;         // compare forms: branch target, when taken; step loop: the loop head
    int32_t branchIndex = -1;    // and its instruction index
    int32_t nextPlan = -1;       // the plan of the instruction after the sequence, or -1
    int32_t branchPlan = -1;     // the plan of the branch target, or -1
    uint8_t form = 0;            // the fused form
    uint8_t run = 0;             // how the fast loop runs it: the form with its operator
    uint8_t op = 0;              // the operator's single form
    uint8_t comparison = 0;      // compare forms: the comparison kind
    bool branchTrue = false;     // compare forms: bt (else bf)
    bool pushVariable = false;   // a push.v source clears the lookup flags
    bool readsArguments = false; // a source is an argument
    bool mainThread = false;     // member forms: the run is on the main thread (or none is tagged)
    uint8_t epochKind = 1; // 0: the plan names no local, self or other and holds for a code epoch; 1: a slot epoch
};

class VMBuffer {
public:
    VMBuffer() = default;
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;
    virtual ~VMBuffer();

    int32_t length = 0;            // bytes of code
    int32_t localsCount = 0;       // the entry's; the interpreter takes the code object's
    int32_t argumentWord = 0;      // the entry's; not read by the interpreter
    uint8_t* code = nullptr;       // in the loaded file, or owned when ownsCode
    VMHandler* handlers = nullptr; // one per instruction plus a spare; null until built
    int32_t* offsetMap = nullptr;  // per 4-byte word: instruction index or -1
    VMDecoded* decoded = nullptr;  // per instruction plus a spare, beside handlers
    VMFusedPlan* plans = nullptr;  // one per fused form in decoded, beside handlers
    int32_t* planOf = nullptr;     // per instruction plus a spare: its plan, or -1
    int32_t planCount = 0;
    bool ownsCode = false; // code is a MemoryManager block freed with the buffer

    // Makes the handler list and offset map available (shared through the cache).
    void BuildHandlerTable();
    // Frees both when this buffer is the one the cache holds for its code.
    void ReleaseHandlerTable();
    int32_t InstructionCount() const;
};

// Entries in the handler-list cache (for tests and the debugger).
int32_t VMHandlerTableCache_Count();
// Forgets the entries of code inside [begin, end) (a game-data image about to
// be freed): code loaded later at those addresses gets tables of its own.
void VMHandlerTableCache_ForgetRange(const uint8_t* begin, const uint8_t* end);
