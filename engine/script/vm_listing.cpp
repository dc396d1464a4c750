#include "script/vm_listing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "script/game_data.h"
#include "script/bytecode.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/variable_names.h"
#include "script/vm_exec.h"

bool g_VMCodeDump = false;

namespace {

constexpr const char* kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                       ".~", ".u", "",   "",   "",   "",   "",   ".e"};

void Pad(TextBuffer* b, int32_t from, int32_t width)
{
    for (int32_t n = b->length - from; n < width; ++n) TextBuffer_AppendFormat(b, " ");
}

template <typename T> T Operand(const uint8_t* code, int32_t offset)
{
    T v;
    std::memcpy(&v, code + offset + 4, sizeof v);
    return v;
}

void AppendString(TextBuffer* b, const char* text) { TextBuffer_AppendFormat(b, "\"%s\"", text ? text : ""); }

void AppendOperand(TextBuffer* b, uint32_t word, const uint8_t* code, int32_t offset)
{
    const uint32_t top = word >> 24;
    switch (Instr::Type1(word)) {
    case BT_DOUBLE: TextBuffer_AppendFormat(b, "%f", Operand<double>(code, offset)); break;
    case BT_FLOAT: TextBuffer_AppendFormat(b, "%f", double(Operand<float>(code, offset))); break;
    case BT_INT: {
        const int32_t v = Operand<int32_t>(code, offset);
        if (top == 0xD9 && v >= 0 && v < g_BuiltinCount && v < FUNCTION_ID_SCRIPT_BASE)
            TextBuffer_AppendFormat(b, "%s", g_BuiltinTable[v].name);
        else
            TextBuffer_AppendFormat(b, "%d", v);
        break;
    }
    case BT_LONG: TextBuffer_AppendFormat(b, "%lld", static_cast<long long>(Operand<int64_t>(code, offset))); break;
    case BT_BOOL: TextBuffer_AppendFormat(b, "%s", Operand<int32_t>(code, offset) == 1 ? "true" : "false"); break;
    case BT_VARIABLE: {
        const uint32_t ref = Operand<uint32_t>(code, offset);
        if (!(ref & VarRef::INSTANCE_IN_WORD)) {
            TextBuffer_AppendFormat(b, "$unknown$");
            break;
        }
        // Names belong to slot ids; the instance code does not change them.
        TextBuffer_AppendFormat(b, "$%s$", Variable_GetSlotName(nullptr, VarRef::SlotId(ref)));
        break;
    }
    case BT_STRING: {
        const int32_t i = Operand<int32_t>(code, offset);
        if (i >= 0 && size_t(i) < g_GameData.strings.size())
            AppendString(b, g_GameData.strings[size_t(i)]);
        else
            TextBuffer_AppendFormat(b, "%d", i);
        break;
    }
    case BT_DEBUG_STRING: {
        const int32_t i = Operand<int32_t>(code, offset);
        if (i >= 0 && i < g_VMDebugStringCount && g_VMDebugStrings)
            AppendString(b, g_VMDebugStrings[i]);
        else
            TextBuffer_AppendFormat(b, "%d", i);
        break;
    }
    case BT_IMMEDIATE: TextBuffer_AppendFormat(b, "%d", int32_t(word & 0xFFFFu)); break;
    default: break;
    }
}

} // namespace

void TextBuffer_AppendFormat(TextBuffer* b, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    TextBuffer_Append(b, text);
}

const char* VMListing_Mnemonic(uint32_t word)
{
    switch (word >> 24) {
    case 0x05: return "popv";
    case 0x07: return "conv";
    case 0x08: return "mul";
    case 0x09: return "div";
    case 0x0A: return "rem";
    case 0x0B: return "mod";
    case 0x0C: return "add";
    case 0x0D: return "sub";
    case 0x0E: return "and";
    case 0x0F: return "or";
    case 0x10: return "xor";
    case 0x11: return "neg";
    case 0x12: return "not";
    case 0x13: return "shl";
    case 0x14: return "shr";
    case 0x15: return "set";
    case 0x45: return "pop";
    case 0x80: return "pushv";
    case 0x84: return "push.i";
    case 0x86: return "dup";
    case 0x99:
    case 0xD9: return "call";
    case 0x9C: return "ret";
    case 0x9D: return "exit";
    case 0x9E: return "popz";
    case 0xB6: return "b";
    case 0xB7: return "bt";
    case 0xB8: return "bf";
    case 0xBA: return "pushenv";
    case 0xBB: return "popenv";
    case 0xC0: return "push";
    case 0xC1: return "push.l";
    case 0xC2: return "push.g";
    case 0xC3: return "push.b";
    case 0xFF:
        switch (word & 0xFFFF) {
        case 0xFFF5: return "pushref";
        case 0xFFF6: return "isnullish";
        case 0xFFF7: return "restorearef";
        case 0xFFF8: return "savearef";
        case 0xFFF9: return "setstatic";
        case 0xFFFA: return "isstaticok";
        case 0xFFFB: return "setowner";
        case 0xFFFC: return "pushac";
        case 0xFFFD: return "popaf";
        case 0xFFFE: return "pushaf";
        case 0xFFFF: return "chkindex";
        default: return "break";
        }
    default: return "unknown";
    }
}

int32_t VMListing_PrintInstruction(TextBuffer* b, const uint8_t* code, int32_t offset, int32_t codeLength,
                                   tagIConsole* console)
{
    uint32_t word;
    std::memcpy(&word, code + offset, 4);
    int32_t length = Instr::Length(word);
    const bool whole = length <= codeLength - offset;
    if (!whole) length = codeLength - offset;
    b->length = 0;
    TextBuffer_AppendFormat(b, "[%08x] %08x : ", uint32_t(offset), word);

    int32_t from = b->length;
    for (int32_t i = 0; i < length; ++i) TextBuffer_AppendFormat(b, "%02x", code[offset + i]);
    Pad(b, from, 25);

    TextBuffer_AppendFormat(b, "%s", VMListing_Mnemonic(word));
    int32_t suffixes = 0;
    if ((word & Instr::SINGLE_TYPE) && !(word & Instr::BRANCH_FORM)) {
        const uint32_t type = Instr::Types(word);
        TextBuffer_AppendFormat(b, "%s", type < 16 ? kSuffixes[type] : "");
        suffixes = 1;
    } else if (!(word & Instr::SINGLE_TYPE) && !(word & Instr::BRANCH_FORM)) {
        TextBuffer_AppendFormat(b, "%s%s", kSuffixes[Instr::Type1(word)], kSuffixes[Instr::Type2(word)]);
        suffixes = 2;
    }
    const int32_t width = int32_t(std::strlen(VMListing_Mnemonic(word))) + 2 * suffixes;
    for (int32_t n = width; n < 10; ++n) TextBuffer_AppendFormat(b, " ");

    if ((word >> 24) == 0x84) {
        TextBuffer_AppendFormat(b, "%d", Instr::Value16(word));
    } else if (!Instr::HasOperand(word)) {
        if (word & Instr::BRANCH_FORM)
            TextBuffer_AppendFormat(b, "0x%08x", uint32_t(offset + Instr::BranchWords(word) * 4));
    } else if (whole) {
        AppendOperand(b, word, code, offset);
    }
    TextBuffer_AppendFormat(b, "\n");
    if (console) console->Output("%s", b->data);
    return offset + Instr::Length(word);
}

void VMListing_PrintCode(const char*, const VMBuffer* code, tagIConsole* console)
{
    if (!code || !code->code) return;
    TextBuffer b;
    for (int32_t offset = 0; offset + 4 <= code->length;)
        offset = VMListing_PrintInstruction(&b, code->code, offset, code->length, console);
    TextBuffer_Free(&b);
}
