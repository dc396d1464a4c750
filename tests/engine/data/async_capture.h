// Records the async events a walk of the async list delivers: each event's
// subtype and its map's entries, read while async_load is set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/ds_map.h"
#include "net/network.h"
#include "script/conversions.h"
#include "script/string.h"

struct DeliveredEvent {
    int32_t subtype = -1;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
};

inline std::vector<DeliveredEvent>& AsyncCapture_Events()
{
    static std::vector<DeliveredEvent> events;
    return events;
}

inline void AsyncCapture_Perform(int32_t subtype)
{
    DeliveredEvent event;
    event.subtype = subtype;
    if (const CDS_Map* map = DS_GetMap(AsyncLoadMap)) {
        map->ForEach([&](const RValue* key, const RValue* value) {
            const char* name = RValue_StringText(key);
            if (!name) return;
            if (value->Kind() == VALUE_STRING)
                event.texts[name] = RValue_StringText(value);
            else
                event.numbers[name] = RValue_ToReal(value);
        });
    }
    AsyncCapture_Events().push_back(event);
}

// Installs the recording hooks and forgets earlier events and records.
inline void AsyncCapture_Begin()
{
    Async_DiscardAll();
    AsyncCapture_Events().clear();
    Async_SetDeliveryHooks(AsyncCapture_Perform, [](int32_t map) { DestroyDsMap(map, true); });
}

inline void AsyncCapture_End()
{
    Async_DiscardAll();
    Async_SetDeliveryHooks(nullptr, nullptr);
}
