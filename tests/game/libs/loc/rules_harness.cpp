// The rule tests' harness: a booted game, the compile reader and the warnings
// recorded through cmn_loc_on_warn.
#include "rules_harness.h"

#include <gtest/gtest.h>

#include "script/errors.h"
#include "script/method.h"
#include "script/string.h"
#include "script/variable_access.h"

namespace {

using krs::Value;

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

// The warning hook the tests install in place of the library's.
RValue* RecordWarning(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** argv)
{
    Warnings().push_back(Rules_Text(ArgOf(argc, argv, 0)));
    return krs::Return(result, Value());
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
