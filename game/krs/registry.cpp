// The game's registries and its compiled-code link.
#include "krs/registry.h"

#include <algorithm>
#include <cstring>

#include "script/calls.h"

namespace krs {

namespace {

struct Registries {
    std::vector<VariableRef*> variables;
    std::vector<BuiltinRef*> builtins;
    std::vector<FunctionRecord> functions;
    std::vector<ObjectRecord> objects;
    bool functionsSorted = false;
    bool objectsSorted = false;
    // What the link hands the runtime: null-terminated lists and the entry table.
    std::vector<VariableRef*> linkVariables;
    std::vector<BuiltinRef*> linkBuiltins;
    std::vector<CompiledFunctionEntry> linkFunctions;
};

Registries& Get()
{
    static Registries registries;
    return registries;
}

bool NameLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

} // namespace

void AddVariableRecord(VariableRef* ref) { Get().variables.push_back(ref); }
void AddBuiltinRecord(BuiltinRef* ref) { Get().builtins.push_back(ref); }

void AddFunctionRecord(const FunctionRecord& record)
{
    Get().functions.push_back(record);
    Get().functionsSorted = false;
}

void AddObjectRecord(const ObjectRecord& record)
{
    Get().objects.push_back(record);
    Get().objectsSorted = false;
}

const std::vector<VariableRef*>& VariableRecords() { return Get().variables; }
const std::vector<BuiltinRef*>& BuiltinRecords() { return Get().builtins; }

const std::vector<FunctionRecord>& FunctionTable()
{
    Registries& r = Get();
    if (!r.functionsSorted) {
        std::sort(r.functions.begin(), r.functions.end(),
                  [](const FunctionRecord& a, const FunctionRecord& b) { return NameLess(a.entryName, b.entryName); });
        r.functionsSorted = true;
    }
    return r.functions;
}

const std::vector<ObjectRecord>& ObjectTable()
{
    Registries& r = Get();
    if (!r.objectsSorted) {
        std::sort(r.objects.begin(), r.objects.end(),
                  [](const ObjectRecord& a, const ObjectRecord& b) { return NameLess(a.name, b.name); });
        r.objectsSorted = true;
    }
    return r.objects;
}

std::vector<uint32_t> GlobalScriptOrder()
{
    std::vector<uint32_t> order;
    const std::vector<FunctionRecord>& table = FunctionTable();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].shape == Shape::GlobalScript) order.push_back(uint32_t(i));
    return order;
}

void FillLink(CompiledCodeLink* link)
{
    Registries& r = Get();
    r.linkVariables = r.variables;
    r.linkVariables.push_back(nullptr);
    r.linkBuiltins = r.builtins;
    r.linkBuiltins.push_back(nullptr);
    r.linkFunctions.clear();
    for (const FunctionRecord& f : FunctionTable()) r.linkFunctions.push_back({f.entryName, f.native, f.idRecord});

    *link = CompiledCodeLink{};
    // No name is declared ahead: each resolves after the chunk loop, builtin variables included.
    link->declaredVariableCount = 0;
    link->variableTableSize = int32_t(r.variables.size());
    link->compiledFunctionCount = int32_t(r.linkFunctions.size());
    link->variableRefs = r.linkVariables.data();
    link->builtinRefs = r.linkBuiltins.data();
    link->compiledFunctions = r.linkFunctions.data();
    link->stackTraceHead = &g_StackTraceHead;
}

void InstallLink() { Code_SetCompiledCodeLinker(FillLink); }

} // namespace krs
