// Calls registered builtins by name. Other tests empty the registry, so a
// name that is missing or stale is registered again through its table's
// registrar (repeated names are only recorded, not raised).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

inline BuiltinFunction TestBuiltins_Find(const char* name)
{
    int32_t id = -1;
    if (Function_Find(name, &id) && id >= 0 && id < g_BuiltinCount && strcmp(g_BuiltinTable[id].name, name) == 0)
        return g_BuiltinTable[id].function;
    return nullptr;
}

inline BuiltinFunction TestBuiltins_Native(void (*registrar)(), const char* name)
{
    if (BuiltinFunction native = TestBuiltins_Find(name)) return native;
    {
        ErrorProbeScope quiet;
        registrar();
    }
    BuiltinFunction native = TestBuiltins_Find(name);
    if (!native) ADD_FAILURE() << "no builtin " << name;
    return native;
}

// name(args...) with self and other; the caller owns the result.
inline RValue TestBuiltins_Call(void (*registrar)(), const char* name, std::vector<RValue> args,
                                CInstance* self = nullptr)
{
    RValue result;
    RValue_InitUndefined(&result);
    // A builtin that raises may have set its result first: nobody else frees that.
    struct FreeWhenRaised {
        RValue* result;
        bool returned = false;
        ~FreeWhenRaised()
        {
            if (!returned) RValue_FreeIfOwned(result);
        }
    } guard{&result};
    if (BuiltinFunction native = TestBuiltins_Native(registrar, name))
        native(result, self, self, int32_t(args.size()), args.data());
    guard.returned = true;
    return result;
}

// As TestBuiltins_Call, for string arguments made for the call: they are
// freed after it, also when it raises.
inline RValue TestBuiltins_CallTakingStrings(void (*registrar)(), const char* name, std::vector<RValue> args,
                                             CInstance* self = nullptr)
{
    struct FreeStrings {
        std::vector<RValue>& args;
        ~FreeStrings()
        {
            for (RValue& arg : args)
                if (arg.Kind() == VALUE_STRING) RValue_Free(&arg);
        }
    } release{args};
    return TestBuiltins_Call(registrar, name, args, self);
}
