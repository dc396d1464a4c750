// Feeds arbitrary text to both JSON decoders: the script-value one (strict and loose) and
// the data-structure one. Every input must decode or be refused without leaking; the
// structures a decode builds are destroyed again.
#include <cstdint>
#include <string>

#include "data/ds_element.h"
#include "data/json.h"
#include "data/json_ds.h"
#include "platform/threads.h"
#include "script/value.h"
#include "script/variable_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Thread_TagAsMain();
        Variable_ResetNames(0, 64);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool strict : {true, false}) {
        JSON_SetStrict(strict);
        RValue value;
        RValue_InitUndefined(&value);
        JSON_Parse(&value, text.c_str());
        RValue_FreeIfOwned(&value);
    }
    DS_MapFromJSONText(text.c_str(), -1);
    DS_DestroyAll();
    return 0;
}
