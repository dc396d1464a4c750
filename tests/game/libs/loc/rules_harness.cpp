// Stand-ins of the library's text reader and bound-argument tools, used only
// where the library's start-up did not register the real ones: each follows
// the reader's contract byte for byte (text at position 0, four zero bytes
// behind it, columns as positions), since the compiler's error columns rest on it.
#include "rules_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "script/errors.h"
#include "script/method.h"
#include "script/string.h"
#include "script/variable_access.h"

namespace {

using krs::Value;

constexpr int kByte = 1, kS32 = 6, kText = 13, kSeekStart = 0;

// The reader buffer of Rules_Compile, made by Rules_Prepare for each booted game.
Value& CompileReader()
{
    static Value reader;
    return reader;
}

std::vector<std::string>& Warnings()
{
    static std::vector<std::string> warnings;
    return warnings;
}

Value ArgOf(int32_t argc, RValue** argv, int32_t i) { return i < argc ? Value::Copy(argv[i]) : Value(); }

int Peek(const Value& reader, double pos) { return Game_Builtin("buffer_peek", {reader, pos, kByte}).Int(); }
int Read(const Value& reader) { return Game_Builtin("buffer_read", {reader, kByte}).Int(); }
double Tell(const Value& reader) { return Game_Builtin("buffer_tell", {reader}).Real(); }
void Seek(const Value& reader, double pos) { Game_Builtin("buffer_seek", {reader, kSeekStart, pos}); }

bool IsSpace(int b) { return b == 9 || b == 10 || b == 13 || b == 32; }
bool IsIdentStart(int b) { return b == '_' || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool IsDigit(int b) { return b >= '0' && b <= '9'; }
bool IsIdent(int b) { return IsIdentStart(b) || IsDigit(b); }

std::string Cut(const Value& reader, double from, double to)
{
    std::string s;
    for (double p = from; p < to; ++p) s += char(Peek(reader, p));
    return s;
}

bool SkipIfEqu(const Value& reader, int code)
{
    if (Read(reader) == code) return true;
    Game_Builtin("buffer_seek", {reader, 1, -1});
    return false;
}

void SkipSpacesAt(const Value& reader, double end)
{
    double pos = Tell(reader);
    while (pos < end && IsSpace(Peek(reader, pos))) ++pos;
    Seek(reader, pos);
}

Value IdentAt(const Value& reader, double end)
{
    const double start = Tell(reader);
    if (!IsIdentStart(Peek(reader, start))) return Value();
    double pos = start + 1;
    while (pos < end && IsIdent(Peek(reader, pos))) ++pos;
    Seek(reader, pos);
    return Value(Cut(reader, start, pos).c_str());
}

// Code of the operator at the position, or -1; the position is then wherever the attempt stopped.
int OperatorAt(const Value& reader, double end)
{
    const int c = Read(reader);
    auto notIn = [&] {
        SkipSpacesAt(reader, end);
        const Value word = IdentAt(reader, end);
        return !word.IsUndefined() && Rules_Text(word) == "in" ? 81 : -1;
    };
    switch (c) {
    case '=': SkipIfEqu(reader, '='); return 64;
    case '<': return SkipIfEqu(reader, '=') ? 67 : SkipIfEqu(reader, '>') ? 65 : 66;
    case '>': return SkipIfEqu(reader, '=') ? 69 : 68;
    case '!': return SkipIfEqu(reader, '=') ? 65 : notIn();
    case '&': return SkipIfEqu(reader, '&') ? 96 : -1;
    case '|': return SkipIfEqu(reader, '|') ? 112 : -1;
    case '+': return 16;
    case '-': return 17;
    case '*': return 0;
    case '/': return 1;
    case '%': return 2;
    default: break;
    }
    if (!IsIdentStart(c)) return -1;
    Game_Builtin("buffer_seek", {reader, 1, -1});
    const std::string word = Rules_Text(IdentAt(reader, end));
    if (word == "and") return 96;
    if (word == "or") return 112;
    if (word == "div") return 3;
    if (word == "mod") return 2;
    if (word == "in") return 80;
    if (word == "not") return notIn();
    return -1;
}

#define STAND_IN(Name)                                                                                                 \
    Value Name##Body(int32_t argc, RValue** argv);                                                                     \
    RValue* Name(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** argv)                                  \
    {                                                                                                                  \
        return krs::Return(result, Name##Body(argc, argv));                                                            \
    }                                                                                                                  \
    Value Name##Body(int32_t argc, RValue** argv)

STAND_IN(ReaderInit)
{
    const Value reader = ArgOf(argc, argv, 0);
    Seek(reader, 0);
    Game_Builtin("buffer_write", {reader, kText, ArgOf(argc, argv, 1)});
    const double end = Tell(reader);
    Game_Builtin("buffer_write", {reader, kS32, 0});
    Seek(reader, 0);
    return end;
}

STAND_IN(ReaderSubstring)
{
    return Value(Cut(ArgOf(argc, argv, 0), ArgOf(argc, argv, 1).Real(), ArgOf(argc, argv, 2).Real()).c_str());
}

STAND_IN(ReaderSkipSpaces)
{
    SkipSpacesAt(ArgOf(argc, argv, 0), ArgOf(argc, argv, 1).Real());
    return Value();
}

STAND_IN(ReaderReadIdent) { return IdentAt(ArgOf(argc, argv, 0), ArgOf(argc, argv, 1).Real()); }

STAND_IN(ReaderReadFloat)
{
    const Value reader = ArgOf(argc, argv, 0);
    const double end = ArgOf(argc, argv, 1).Real(), start = Tell(reader);
    double pos = Peek(reader, start) == '-' ? start + 1 : start;
    const double digits = pos;
    while (pos < end && (IsDigit(Peek(reader, pos)) || (Peek(reader, pos) == '.' && Peek(reader, pos + 1) != '.')))
        ++pos;
    Seek(reader, pos);
    if (pos == digits) return Value();
    return std::strtod(Cut(reader, start, pos).c_str(), nullptr);
}

STAND_IN(ReaderReadOp)
{
    const Value reader = ArgOf(argc, argv, 0);
    const double start = Tell(reader);
    const int code = OperatorAt(reader, ArgOf(argc, argv, 1).Real());
    if (code >= 0) return code;
    Seek(reader, start);
    return Value();
}

Value BoundTo(const std::vector<std::pair<const char*, Value>>& members, const Value& f)
{
    Value s = krs::NewStruct();
    for (const auto& [name, value] : members) Game_Builtin("variable_struct_set", {s, name, value});
    return Game_Builtin("method", {s, f});
}

STAND_IN(Bind1) { return BoundTo({{"v", ArgOf(argc, argv, 0)}}, ArgOf(argc, argv, 1)); }
STAND_IN(Bind2) { return BoundTo({{"a", ArgOf(argc, argv, 0)}, {"b", ArgOf(argc, argv, 1)}}, ArgOf(argc, argv, 2)); }
STAND_IN(Bind3)
{
    return BoundTo({{"a", ArgOf(argc, argv, 0)}, {"b", ArgOf(argc, argv, 1)}, {"c", ArgOf(argc, argv, 2)}},
                   ArgOf(argc, argv, 3));
}

STAND_IN(RecordWarning)
{
    Warnings().push_back(Rules_Text(ArgOf(argc, argv, 0)));
    return Value();
}

bool IsUnset(const char* name)
{
    const RValueKind kind = Game_Global(name).Kind();
    return kind == VALUE_UNDEFINED || kind == VALUE_UNSET;
}

void SetIfUnset(const char* name, const Value& value)
{
    if (IsUnset(name)) Game_SetGlobal(name, value);
}

Value FunctionOf(ScriptFunction f)
{
    Value m;
    Method_Create(&m.raw, f, nullptr);
    return m;
}

} // namespace

bool Rules_RunBooted(const std::function<void()>& body)
{
    return Game_RunBooted([&] {
        try {
            Rules_Prepare();
            body();
        } catch (DVKRSException& e) {
            ADD_FAILURE() << "script error: " << e.Message();
        }
    });
}

void Rules_Prepare()
{
    SetIfUnset("cmn_loc_reader_init", FunctionOf(ReaderInit));
    SetIfUnset("cmn_loc_reader_substring", FunctionOf(ReaderSubstring));
    SetIfUnset("cmn_loc_reader_skip_spaces", FunctionOf(ReaderSkipSpaces));
    SetIfUnset("cmn_loc_reader_read_ident", FunctionOf(ReaderReadIdent));
    SetIfUnset("cmn_loc_reader_read_float", FunctionOf(ReaderReadFloat));
    SetIfUnset("cmn_loc_reader_read_op", FunctionOf(ReaderReadOp));
    SetIfUnset("cmn_loc_lp_tools_bind1", FunctionOf(Bind1));
    SetIfUnset("cmn_loc_lp_tools_bind2", FunctionOf(Bind2));
    SetIfUnset("cmn_loc_lp_tools_bind3", FunctionOf(Bind3));
    if (IsUnset("cmn_loc_ord_is_ident_start_lut")) {
        Value lut = Game_Builtin("array_create", {256, false});
        for (int b = 0; b < 256; ++b)
            if (IsIdentStart(b)) krs::At(lut, b) = true;
        Game_SetGlobal("cmn_loc_ord_is_ident_start_lut", lut);
    }
    SetIfUnset("cmn_loc_lp_api_map", -1);
    SetIfUnset("cmn_loc_plural_reader", -1);
    if (IsUnset("cmn_loc_plural_fallback_map"))
        Game_SetGlobal("cmn_loc_plural_fallback_map", Rules_Call("cmn_loc_plural_default_init"));
    if (IsUnset("cmn_loc_current")) {
        Value language = krs::NewStruct();
        Game_Builtin("variable_struct_set", {language, "plural_rules", Game_Builtin("ds_map_create")});
        Game_SetGlobal("cmn_loc_current", language);
    }
    CompileReader() = Game_Builtin("buffer_create", {1024, 1, 1});
    Warnings().clear();
    Game_SetGlobal("cmn_loc_on_warn", FunctionOf(RecordWarning));
}

Value Rules_Call(const char* name, const std::vector<Value>& args)
{
    const ScriptFunction f = Game_Script(name);
    if (f == nullptr) {
        ADD_FAILURE() << "no script " << name;
        return Value();
    }
    std::vector<RValue*> argv;
    for (const Value& a : args) argv.push_back(const_cast<RValue*>(&a.raw));
    Value result;
    CInstance* global = AsSelf(g_GlobalObject);
    f(global, global, &result.raw, int32_t(argv.size()), argv.data());
    return result;
}

Value Rules_Compile(const std::string& text, std::string* error)
{
    const Value& reader = CompileReader();
    const Value end = krs::Call(Game_Global("cmn_loc_reader_init"), reader, Value(text.c_str()));
    Value node = Rules_Call("cmn_loc_lp_builder_read_expr", {reader, end});
    const Value errorText = Game_Global("cmn_loc_lp_builder_error_text");
    if (error) *error = errorText.IsUndefined() ? "" : Rules_Text(errorText);
    if (!node.IsUndefined() && Game_Builtin("buffer_tell", {reader}).Real() < end.Real()) {
        if (error) *error = "trailing text";
        return Value();
    }
    return node;
}

Value Rules_Eval(const Value& node, double n)
{
    Value arg(n), result;
    RValue* argv[] = {&arg.raw};
    CInstance* global = AsSelf(g_GlobalObject);
    Method_CallValue(global, global, &result.raw, 1, &node.raw, argv);
    return result;
}

std::string Rules_Text(const Value& v)
{
    const char* text = RValue_StringText(&v.raw);
    return text ? text : "<not a string>";
}

const std::vector<std::string>& Rules_Warnings() { return Warnings(); }
