// The booted game of the game tests: the runtime's real start-up, headless, on build/game/data.win.
#include "game_boot.h"

#include <filesystem>

#include "host/entry.h"
#include "platform/threads.h"
#include "script/runtime_objects.h"
#include "script/script.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

namespace {

class BootedLife final : public RunnerLifecycle {
public:
    explicit BootedLife(const std::function<void()>& body) : m_body(body) {}
    void InstallCrashHandlers() override {}
    void StartUp() override
    {
        RunnerLifecycle::StartUp();
        if (!g_Runner.running) return;
        booted = true;
        CInstance* global = AsSelf(g_GlobalObject);
        krs::Frame frame("test", global, global);
        m_body();
    }
    bool booted = false;

private:
    const std::function<void()>& m_body;
};

int32_t SlotOf(const char* name) { return Variable_FindSlotByName(nullptr, name); }

} // namespace

bool Game_RunBooted(const std::function<void()>& body)
{
    const std::string path = std::filesystem::absolute("../game/data.win").string();
    krs::InstallLink();
    BootedLife life(body);
    Runner_Run("-game " + path + " -headless -normalprocesspriority", life);
    Code_SetCompiledCodeLinker(nullptr);
    return life.booted;
}

krs::Value Game_Call(const char* name, const std::vector<krs::Value>& args)
{
    krs::Value function = Game_Global(name);
    std::vector<RValue*> argv;
    for (const krs::Value& a : args) argv.push_back(const_cast<RValue*>(&a.raw));
    krs::Value result;
    CInstance* global = AsSelf(g_GlobalObject);
    Method_CallValue(global, global, &result.raw, int32_t(argv.size()), &function.raw, argv.data());
    return result;
}

krs::Value Game_Global(const char* name)
{
    krs::Value v;
    Variable_GetGlobal(SlotOf(name), ARRAY_INDEX_NONE, &v.raw, false, false);
    return v;
}

void Game_SetGlobal(const char* name, const krs::Value& value)
{
    Variable_SetGlobal(SlotOf(name), ARRAY_INDEX_NONE, &value.raw);
}

krs::Value Game_Builtin(const char* name, const std::vector<krs::Value>& args)
{
    std::vector<RValue*> argv;
    for (const krs::Value& a : args) argv.push_back(const_cast<RValue*>(&a.raw));
    krs::Value result;
    CInstance* global = AsSelf(g_GlobalObject);
    Builtin_CallByIndex(global, global, &result.raw, int32_t(argv.size()), Function_FindBuiltin(name), argv.data());
    return result;
}

ScriptFunction Game_Script(const char* name)
{
    const CScript* script = Script_Get(Script_FindByName(name) - FUNCTION_ID_SCRIPT_BASE);
    return script != nullptr ? script->function : nullptr;
}

krs::Value Game_NativeMethod(BuiltinFunction native)
{
    RValue fresh;
    RValue_InitObject(&fresh, Method_CreateForBuiltin(native, -1, false));
    return krs::Value::Copy(&fresh);
}
