#include "script/value_text.h"

#include "script/string.h"

std::string RValue_ToText(const RValue* value)
{
    if (value->Kind() == VALUE_STRING) {
        const char* text = RValue_StringText(value);
        return text ? text : "";
    }
    size_t capacity = 16;
    char* start = static_cast<char*>(Code_Alloc(capacity));
    start[0] = '\0';
    char* position = start;
    RValue_AppendAsText(position, start, capacity, value);
    std::string text(start);
    Code_Free(start);
    return text;
}
