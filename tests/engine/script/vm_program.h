// A fixture for running assembled programs: a recording builtin that notes
// self, other, the arguments and the innermost stack-trace frame of each
// call; a builtin that hands programs values the test made; scripts, objects
// and instances that are removed again after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bytecode_assembler.h"
#include "instances/instance.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/code.h"
#include "script/object.h"
#include "script/object_table.h"
#include "script/script.h"
#include "script/vm_exec.h"
#include "support/script_runtime.h"

namespace vm_test {

using Asm = BytecodeAssembler;

// What the recording builtin saw, one entry per call.
struct Seen {
    DVObjectBase* self;
    DVObjectBase* other;
    int32_t argc;
    double first;
    std::string frame; // the innermost stack-trace frame's name and line
    RValue value;      // argument 0 (undefined without one), kept for the test
    uint64_t owner;    // the current copy-on-write owner
};
inline std::vector<Seen> g_seen;

inline void Record(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    const StackTraceFrame* f = g_StackTraceHead;
    RValue value;
    RValue_InitUndefined(&value);
    if (argc > 0) RValue_CopyConstruct(&value, &args[0]);
    g_seen.push_back({AsObject(self), AsObject(other), argc, argc > 0 ? args[0].real : -1,
                      f ? std::string(f->name) + "/" + std::to_string(f->line) : "", value, Array_OwnerStamp});
    RValue_InitReal(&result, 100 + argc);
}

// Hands programs values they cannot make themselves: gift i, or unset without one.
inline std::vector<RValue> g_gifts;
inline void Give(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc == 0)
        RValue_InitUnset(&result);
    else
        RValue_CopyConstruct(&result, &g_gifts.at(size_t(args[0].real)));
}

inline int32_t BuiltinId(const char* name)
{
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

class VMProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScriptTest_StartGlobalObject();
        if (g_VariableNames.memberSlotHint == 0) g_VariableNames.memberSlotHint = 8;
        if (BuiltinId("vm_test_record") < 0) {
            Function_Add("vm_test_record", Record, -1, false);
            Function_Add("vm_test_give", Give, -1, false);
        }
        if (!g_ObjectTable) ObjectTable_Create();
    }

    void SetUp() override
    {
        record = BuiltinId("vm_test_record");
        g_seen.clear();
        RoomInstanceList = &room;
        ObjectTable_Clear(g_ObjectTable, 0); // other suites' definitions are theirs to delete
        me = TestValue_NewStruct().obj;
        them = TestValue_NewStruct().obj;
        give = BuiltinId("vm_test_give");
        g_gifts.clear();
    }
    void TearDown() override
    {
        for (CInstance* i : instances) delete i; // leaves every table, its object's list too
        PendingInstanceLists.changed.clear();
        ObjectTable_Clear(g_ObjectTable, 0);
        for (CObjectDef* d : objects) delete d;
        RoomInstanceList = nullptr;
        Script_FreeTable();
        for (CScript* s : scripts) delete s;
    }

    // Runs the program with self `me` and other `them`; answers its result.
    RValue Run(const Asm& a)
    {
        AssembledCode code(a, "main");
        RValue result;
        RValue_InitUnset(&result);
        VM_Exec(code.code, me, them, &result, nullptr, 0, nullptr);
        return result;
    }
    std::string Error(const Asm& a)
    {
        return ScriptTest_RaisedBy([&] { Run(a); });
    }
    // A script over the program; answers its id.
    int32_t AddScript(const Asm& a, int32_t arguments = 0)
    {
        codes.push_back(std::make_unique<AssembledCode>(a, "callee", 0, arguments));
        auto* s = new CScript;
        s->name = "callee";
        s->code = codes.back()->code;
        scripts.push_back(s);
        return FUNCTION_ID_SCRIPT_BASE + Script_Add(s);
    }
    CInstance* Spawn(CObjectDef* def)
    {
        auto* i = new CInstance(100001 + int32_t(instances.size()), def);
        Instance_Register(i);
        def->AddInstance(i);
        RoomInstanceList_Append(&room, i);
        instances.push_back(i);
        return i;
    }
    CObjectDef* Object(int32_t index)
    {
        auto* def = new CObjectDef("obj", index);
        ObjectTable_Insert(g_ObjectTable, index, def);
        objects.push_back(def);
        return def;
    }
    // Pushes a value the test made.
    Asm& Gift(Asm& a, const RValue& v)
    {
        g_gifts.push_back(v);
        a.PushImmediate(int16_t(g_gifts.size() - 1)).Conv(BT_INT, BT_VARIABLE);
        return a.Call(give, 1);
    }

    std::vector<DVObjectBase*> Selves() const
    {
        std::vector<DVObjectBase*> s;
        for (const Seen& e : g_seen) s.push_back(e.self);
        return s;
    }

    int32_t record = -1;
    int32_t give = -1;
    DVObjectBase* me = nullptr;
    DVObjectBase* them = nullptr;
    RoomInstanceListState room;
    std::vector<CInstance*> instances;
    std::vector<CObjectDef*> objects;
    std::vector<CScript*> scripts;
    std::vector<std::unique_ptr<AssembledCode>> codes;
};

inline Asm& PushValue(Asm& a, int16_t v) { return a.PushImmediate(v).Conv(BT_INT, BT_VARIABLE); }

} // namespace vm_test
