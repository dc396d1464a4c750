// The set-on-compare instruction: compares the two values on top of the stack
// by the bytecode's own rules and replaces them with a 32-bit boolean.
// Numbers compare by their difference against the comparison epsilon, strings
// bytewise, objects and arrays by identity; mismatched forms are unequal.
#include <cmath>
#include <cstring>

#include "script/conversions.h"
#include "script/errors.h"
#include "script/operators.h"
#include "script/string.h"
#include "script/variable_names.h"
#include "script/vm_handlers.h"
#include "script/vm_number_ops.h"
#include "script/vm_stack.h"

namespace {

bool IsOrdering(uint32_t kind)
{
    return kind == CMP_LESS || kind == CMP_LESS_EQUAL || kind == CMP_GREATER_EQUAL || kind == CMP_GREATER;
}

// What an operand compares as.
enum Form {
    FORM_DOUBLE,
    FORM_FLOAT,
    FORM_INT,
    FORM_LONG,
    FORM_BOOL,
    FORM_STRING,
    FORM_IDENTITY,
    FORM_UNDEFINED,
    FORM_NONE
};

struct CompareOperand {
    Form form = FORM_NONE;
    bool array = false;
    double d = 0.0; // double and float
    int64_t l = 0;  // 32- and 64-bit integers, bools, undefined's low 32 bits
    uint64_t identity = 0;
    RValueString* s = nullptr;

    const char* Text() const { return s ? s->Text() : ""; }
    uint32_t Length() const { return s ? s->Length() : 0; }
    bool Integer() const { return form == FORM_INT || form == FORM_LONG || form == FORM_BOOL; }
    bool Number() const { return form <= FORM_BOOL; }
};

// Stack bytes of an operand; types from 8 up take none.
int32_t StackBytes(uint32_t type)
{
    constexpr int32_t kBytes[8] = {8, 4, 4, 8, 4, 16, 8, 8};
    return type < 8 ? kBytes[type] : 0;
}

void ReadOperand(const uint8_t* p, uint32_t type, int which, CompareOperand& o, VMExec* vm)
{
    switch (type) {
    case BT_DOUBLE:
        o.form = FORM_DOUBLE;
        o.d = VM_Load<double>(p);
        return;
    case BT_FLOAT:
        o.form = FORM_FLOAT;
        o.d = double(VM_Load<float>(p));
        return;
    case BT_INT:
        o.form = FORM_INT;
        o.l = VM_Load<int32_t>(p);
        return;
    case BT_LONG:
        o.form = FORM_LONG;
        o.l = VM_Load<int64_t>(p);
        return;
    case BT_BOOL:
        o.form = FORM_BOOL;
        o.l = VM_Load<int32_t>(p);
        return;
    // The debugger's strings lie on the stack as the game's do.
    case BT_STRING:
    case BT_DEBUG_STRING:
        o.form = FORM_STRING;
        o.s = VM_Load<RValueString*>(p);
        return;
    case BT_VARIABLE: break;
    default: return;
    }
    const auto* v = reinterpret_cast<const RValue*>(p);
    switch (v->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        o.form = FORM_DOUBLE;
        o.d = v->real;
        break;
    case VALUE_STRING:
        o.form = FORM_STRING;
        o.s = v->str;
        break;
    case VALUE_INT32:
    case VALUE_REF:
        o.form = FORM_INT;
        o.l = int32_t(uint32_t(v->bits));
        break;
    case VALUE_INT64:
        o.form = FORM_LONG;
        o.l = v->i64;
        break;
    case VALUE_PTR:
    case VALUE_OBJECT:
        o.form = FORM_IDENTITY;
        o.identity = v->bits;
        break;
    case VALUE_ARRAY:
        o.form = FORM_IDENTITY;
        o.array = true;
        o.identity = v->bits;
        break;
    case VALUE_UNDEFINED:
        o.form = FORM_UNDEFINED;
        o.l = int32_t(uint32_t(v->bits));
        break;
    default: VM_Error(vm, "DoSet :%d: Malformed variable", which); break;
    }
}

void Release(uint8_t* p, uint32_t type)
{
    if (type == BT_STRING || type == BT_DEBUG_STRING)
        String_ReleaseRef(VM_Load<RValueString*>(p));
    else if (type == BT_VARIABLE)
        RValue_FreeIfOwned(reinterpret_cast<RValue*>(p));
}

// An exact three-way order (-1, 0, 1).
bool ByOrder(uint32_t kind, int order)
{
    switch (kind) {
    case CMP_LESS: return order < 0;
    case CMP_LESS_EQUAL: return order <= 0;
    case CMP_EQUAL: return order == 0;
    case CMP_NOT_EQUAL: return order != 0;
    case CMP_GREATER_EQUAL: return order >= 0;
    case CMP_GREATER: return order > 0;
    default: return false;
    }
}

bool CompareNumbers(uint32_t kind, const CompareOperand& below, const CompareOperand& top)
{
    if (below.Integer() && top.Integer()) {
        // In 128 bits so that no difference of two 64-bit values wraps.
        const __int128 d = __int128(below.l) - __int128(top.l);
        return VM_DifferenceHolds(kind, double(d));
    }
    const double a = below.Integer() ? double(below.l) : below.d;
    const double b = top.Integer() ? double(top.l) : top.d;
    double d = a - b;
    if (std::isnan(d) && std::isinf(a) && std::isinf(b)) d = 0.0;
    if (std::isnan(d)) return kind == CMP_NOT_EQUAL;
    return VM_DifferenceHolds(kind, d);
}

// A string beside a number takes the number's form; answers false (and sets
// *result) when the text does not parse.
bool ParseBesideNumber(uint32_t kind, CompareOperand& s, const CompareOperand& number, bool* result)
{
    const char* text = s.Text();
    bool ok;
    const char* target;
    if (number.form == FORM_DOUBLE || number.form == FORM_FLOAT) {
        ok = String_ToReal(text, &s.d);
        s.form = FORM_DOUBLE;
        target = "float";
    } else if (number.form == FORM_BOOL) {
        bool b = false;
        ok = String_ToBool(text, &b);
        s.l = b ? 1 : 0;
        s.form = FORM_BOOL;
        target = "bool";
    } else {
        ok = String_ParseInt64(text, &s.l);
        s.form = FORM_LONG;
        target = "int64";
    }
    if (ok) return true;
    if (!IsOrdering(kind)) {
        *result = kind == CMP_NOT_EQUAL;
        return false;
    }
    Code_RaiseError("unable to convert string \"%s\" to %s", text, target);
    s.d = 0.0;
    s.l = 0;
    return true;
}

bool Compare(uint32_t kind, CompareOperand& below, CompareOperand& top, VMExec* vm)
{
    if (IsOrdering(kind) && (below.array || top.array) && !(below.array && top.array) && below.form != FORM_UNDEFINED &&
        top.form != FORM_UNDEFINED)
        VM_Error(vm, "illegal array use");

    // A float compares only with the numbers a string parses to.
    const bool floatBesideNumber = (below.form == FORM_FLOAT || top.form == FORM_FLOAT);
    if (below.Number() && top.Number())
        return floatBesideNumber ? kind == CMP_NOT_EQUAL : CompareNumbers(kind, below, top);

    if (below.form == FORM_STRING && top.form == FORM_STRING) {
        if (kind == CMP_EQUAL || kind == CMP_NOT_EQUAL) {
            const bool equal = below.s == top.s || (below.Length() == top.Length() &&
                                                    std::memcmp(below.Text(), top.Text(), below.Length()) == 0);
            return equal == (kind == CMP_EQUAL);
        }
        const int order = std::strcmp(below.Text(), top.Text());
        return ByOrder(kind, order < 0 ? -1 : order > 0 ? 1 : 0);
    }
    if (below.form == FORM_STRING || top.form == FORM_STRING) {
        CompareOperand& s = below.form == FORM_STRING ? below : top;
        const CompareOperand& number = below.form == FORM_STRING ? top : below;
        if (!number.Number()) return kind == CMP_NOT_EQUAL;
        bool result = false;
        if (!ParseBesideNumber(kind, s, number, &result)) return result;
        return CompareNumbers(kind, below, top);
    }
    if (below.form == FORM_IDENTITY && top.form == FORM_IDENTITY)
        return ByOrder(kind, below.identity < top.identity ? -1 : below.identity > top.identity ? 1 : 0);
    if (below.form == FORM_UNDEFINED && top.form == FORM_UNDEFINED)
        return VM_DifferenceHolds(kind, double(below.l - top.l));
    return kind == CMP_NOT_EQUAL;
}

} // namespace

namespace {

// Kept out of line so that the fast path of DoSet needs no register saves.
[[gnu::noinline]] uint8_t* SetGeneral(uint32_t word, uint8_t* sp, VMExec* vm)
{
    const uint32_t kind = Instr::Comparison(word);
    const uint32_t topType = Instr::Type1(word);
    const uint32_t belowType = Instr::Type2(word);
    const int32_t topBytes = StackBytes(topType);
    const int32_t belowBytes = StackBytes(belowType);
    if (!VM_StackHas(vm, sp, topBytes + belowBytes)) return sp;
    CompareOperand top, below;
    ReadOperand(sp, topType, 1, top, vm);
    ReadOperand(sp + topBytes, belowType, 2, below, vm);
    const bool result = Compare(kind, below, top, vm);
    Release(sp, topType);
    Release(sp + topBytes, belowType);
    return VM_PushI32(sp + topBytes + belowBytes, result ? 1 : 0);
}

} // namespace

VM_HANDLER(DoSet)
{
    (void)operand;
    if (uint8_t* done = VM_TrySet(word, sp, vm)) return done;
    return SetGeneral(word, sp, vm);
}
