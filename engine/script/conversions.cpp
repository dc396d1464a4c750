#include "script/conversions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "script/errors.h"
#include "script/instance_services.h"
#include "script/object.h"
#include "script/string.h"
#include "script/variable_names.h"

namespace {

// The text of a string value; null for a missing holder or text.
const char* StringTextOrNull(const RValue* value) { return value->str ? value->str->text : nullptr; }

bool IsBinaryDigit(char c) { return c == '0' || c == '1'; }

bool IsGroupHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Reads a prefixed number ("0b" or "0x" already skipped) with its '_' groups.
// The first group goes through the C library; later groups take only the digits
// that may start them. Returns where parsing stopped, or null when no digit came.
const char* ParsePrefixed(const char* digits, int base, bool (*groupDigit)(char), uint64_t* value)
{
    char* end = nullptr;
    *value = strtoull(digits, &end, base);
    if (end == digits) return nullptr;
    const char* p = end;
    while (*p == '_') {
        while (*p == '_') ++p;
        if (!groupDigit(*p)) break;
        for (; groupDigit(*p); ++p) *value = *value * uint64_t(base) + uint64_t(HexValue(*p));
    }
    return p;
}

} // namespace

bool Real_IsNonFinite(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

bool RValue_InstanceId(const RValue* value, int64_t* id)
{
    if (value->Kind() != VALUE_OBJECT || !value->obj || value->obj->kind != OBJECT_KIND_INSTANCE) return false;
    *id = g_InstanceServices.idOf(AsInstance(value->obj));
    return true;
}

// ---- Text parsers -----------------------------------------------------------

bool String_ToReal(const char* text, double* out)
{
    *out = 0.0;
    if (!text) return false;
    const char* rest = nullptr;
    if (text[0] == '0' && (text[1] == 'b' || text[1] == 'x')) {
        uint64_t value = 0;
        rest = text[1] == 'b' ? ParsePrefixed(text + 2, 2, IsBinaryDigit, &value)
                              : ParsePrefixed(text + 2, 16, IsGroupHexDigit, &value);
        *out = double(value);
        if (!rest) return false;
    } else {
        char* end = nullptr;
        *out = strtod(text, &end);
        if (end == text) {
            if (strncmp(text, "ref ", 4) != 0) return false;
            *out = strtod(text + 4, &end);
            if (end == text + 4) return false;
        }
        rest = end;
    }
    return !(g_StrictNumbers && *rest != '\0');
}

bool String_ToBool(const char* text, bool* out)
{
    double number;
    if (String_ToReal(text, &number)) {
        *out = number > 0.5;
        return true;
    }
    *out = false;
    if (text && strcasecmp(text, "true") == 0) {
        *out = true;
        return true;
    }
    return text && strcasecmp(text, "false") == 0;
}

double String_ToRealChecked(const char* text, bool report, bool* failed)
{
    double value;
    if (!String_ToReal(text, &value)) {
        *failed = true;
        if (report) Code_RaiseError("unable to convert string \"%s\" to float", text ? text : "");
    }
    return value;
}

int64_t String_ToInt64Checked(const char* text, bool report, bool* failed)
{
    int64_t value = 0;
    if (!String_ParseInt64(text ? text : "", &value)) {
        *failed = true;
        if (report) Code_RaiseError("unable to convert string \"%s\" to int64", text ? text : "");
    }
    return value;
}

bool String_ToBoolChecked(const char* text, bool report, bool* failed)
{
    bool value;
    if (!String_ToBool(text, &value)) {
        *failed = true;
        if (report) Code_RaiseError("unable to convert string \"%s\" to bool", text ? text : "");
    }
    return value;
}

// ---- Value conversions --------------------------------------------------

const char* RValue_KindName(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL: return "number";
    case VALUE_STRING: return "string";
    case VALUE_ARRAY: return "array";
    case VALUE_PTR: return "ptr";
    case VALUE_VEC3: return "vec3";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_OBJECT: return value->obj && value->obj->kind == OBJECT_KIND_METHOD ? "method" : "struct";
    case VALUE_INT32: return "int32";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_INT64: return "int64";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return "bool";
    case VALUE_ITERATOR: return "iterator";
    case VALUE_REF: return "ref";
    default: return "unknown";
    }
}

bool RValue_ToBool(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return value->real > 0.5;
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        if (!text) return false;
        bool result;
        if (!String_ToBool(text, &result)) {
            Code_RaiseError("unable to convert string \"%s\" to bool", text);
            return false;
        }
        return result;
    }
    case VALUE_UNDEFINED: return false;
    case VALUE_ARRAY: Code_RaiseError("bool argument is array"); return false;
    case VALUE_PTR:
    case VALUE_OBJECT: return value->ptr != nullptr;
    case VALUE_INT32:
    case VALUE_REF: return Bits_Low32(value->bits) > 0;
    case VALUE_INT64: return value->i64 > 0;
    case VALUE_UNSET: Code_RaiseError("bool argument is unset"); return false;
    default: Code_RaiseError("bool argument incorrect type %d", int(value->Kind())); return false;
    }
}

double RValue_ToReal(const RValue* value)
{
    int64_t id;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return value->real;
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        if (!text) return 0.0;
        double result;
        if (!String_ToReal(text, &result)) Code_RaiseError("unable to convert string \"%s\" to number", text);
        return result;
    }
    case VALUE_INT32:
    case VALUE_REF: return double(Bits_Low32(value->bits));
    case VALUE_INT64: return double(value->i64);
    case VALUE_UNSET: Code_RaiseError("REAL argument is unset"); return 0.0;
    case VALUE_OBJECT:
        if (RValue_InstanceId(value, &id)) return double(id);
        [[fallthrough]];
    default: Code_RaiseError("REAL argument incorrect type %s", RValue_KindName(value)); return 0.0;
    }
}

int32_t RValue_ToInt32(const RValue* value)
{
    int64_t id;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return Real_TruncateToInt32(value->real);
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        if (!text) return 0;
        int32_t result = 0;
        if (!String_ParseInt32(text, &result)) Code_RaiseError("unable to convert string \"%s\" to integer", text);
        return result;
    }
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: return Bits_Low32(value->bits);
    case VALUE_UNDEFINED: Code_RaiseError("I32 argument is undefined"); return 0;
    case VALUE_ARRAY: Code_RaiseError("I32 argument is array"); return 0;
    case VALUE_UNSET: Code_RaiseError("I32 argument is unset"); return 0;
    case VALUE_OBJECT:
        if (RValue_InstanceId(value, &id)) return int32_t(id);
        [[fallthrough]];
    default: Code_RaiseError("I32 argument incorrect type %d", int(value->Kind())); return 0;
    }
}

int64_t RValue_ToInt64(const RValue* value)
{
    int64_t id;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        double real = value->real;
        if (std::isnan(real)) return 0;
        if (Real_IsNonFinite(real)) return real > 0 ? INT64_MAX : INT64_MIN;
        return Real_TruncateToInt64(real);
    }
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        if (!text) return 0;
        int64_t result = 0;
        if (!String_ParseInt64(text, &result)) Code_RaiseError("unable to convert string \"%s\" to int64", text);
        return result;
    }
    case VALUE_ARRAY: Code_RaiseError("INT64 argument is array"); return 0;
    case VALUE_PTR:
    case VALUE_INT64: return value->i64;
    case VALUE_UNDEFINED: Code_RaiseError("I64 argument is undefined"); return 0;
    case VALUE_INT32:
    case VALUE_REF: return Bits_Low32(value->bits);
    case VALUE_UNSET: Code_RaiseError("I64 argument is unset"); return 0;
    case VALUE_OBJECT:
        if (RValue_InstanceId(value, &id)) return id;
        [[fallthrough]];
    default: Code_RaiseError("I64 argument incorrect type %d", int(value->Kind())); return 0;
    }
}

int64_t RValue_ToPtr(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return Real_TruncateToInt64(value->real);
    case VALUE_STRING: {
        const char* text = StringTextOrNull(value);
        return text ? int64_t(strtoull(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64: return value->i64;
    case VALUE_INT32:
    case VALUE_REF: return Bits_Low32(value->bits);
    case VALUE_UNDEFINED: Code_RaiseError("PTR argument is undefined"); return 0;
    case VALUE_UNSET: Code_RaiseError("PTR argument is unset"); return 0;
    default: Code_RaiseError("PTR argument incorrect type %d", int(value->Kind())); return 0;
    }
}

bool RValue_ToBoolThunk(const RValue* value) { return RValue_ToBool(value); }

int32_t RValue_ToInt32Thunk(const RValue* value) { return RValue_ToInt32(value); }

int64_t RValue_ToInt64Thunk(const RValue* value) { return RValue_ToInt64(value); }
