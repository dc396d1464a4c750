// Included by one source of a test executable, so that its tests pass in any
// order: every test starts with the script runtime as after start-up (see
// ScriptTest_ThrowErrors), and every test suite starts without what other
// suites registered or loaded (builtins, builtin variables, scripts, object
// definitions). A suite registers what it needs; what the runtime made once
// (the global object, the prototypes) is shared.
#pragma once

#include <gtest/gtest.h>

#include "script/builtin_variables.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/object_table.h"
#include "script/script.h"
#include "support/script_runtime.h"

namespace script_test {

class RuntimeIsolation : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override
    {
        ScriptTest_ThrowErrors();
        Function_FreeTable();
        Function_ClearNames();
        Variable_BuiltIn_Free();
        Script_FreeTable();
        // Definitions stay with the suite that made them (some are not on the heap).
        if (g_ObjectTable) ObjectTable_Clear(g_ObjectTable, 0);
    }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        ScriptTest_ThrowErrors();
        // A script error that escaped a run can leave entries behind.
        GC_RestoreWriteContextDepth(0);
    }
};

inline const bool kRuntimeIsolationInstalled =
    (::testing::UnitTest::GetInstance()->listeners().Append(new RuntimeIsolation), true);

} // namespace script_test
