// The audio engine's builtin variables: the main bus.
#include "audio/audio_variables.h"

#include "audio/audio_engine.h"
#include "script/builtin_variables.h"
#include "script/variable_values.h"

namespace audio_variables {
using namespace variable_values;

// Without an audio engine there is no bus to hand out.
bool GetAudioBusMain(CInstance*, int32_t, RValue* out)
{
    if (DVObjectBase* bus = Audio_GetMainBus())
        RValue_InitObject(out, bus);
    else
        RValue_InitUndefined(out);
    return true;
}

} // namespace audio_variables

void Audio_ProvideVariables()
{
    using namespace audio_variables;
    Variable_BuiltIn_Provide("audio_bus_main", GetAudioBusMain, nullptr);
}
