#include "script/js_convert.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "script/conversions.h"
#include "script/string.h"

namespace {

// Decodes one UTF-8 sequence at p; returns its length (1 for a stray byte).
int DecodeUtf8(const unsigned char* p, uint32_t* codePoint)
{
    unsigned char c = p[0];
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    uint32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *codePoint = c;
            return 1;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    *codePoint = cp;
    return length;
}

const char* SkipWhiteSpace(const char* p)
{
    for (;;) {
        uint32_t cp;
        int length = DecodeUtf8(reinterpret_cast<const unsigned char*>(p), &cp);
        if (cp == 0 || !Char_IsWhiteSpace(cp))
            return p;
        p += length;
    }
}

void StringToNumber(RValue* dst, const char* text, bool hexAsInt64)
{
    const char* p = SkipWhiteSpace(text);
    if (*p == '\0') {
        RValue_InitReal(dst, 0.0);
        return;
    }
    const char* end = nullptr;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2]))) {
        char* stop = nullptr;
        uint64_t value = strtoull(p + 2, &stop, 16);
        end = stop;
        if (*SkipWhiteSpace(end) != '\0') {
            RValue_InitReal(dst, NAN);
            return;
        }
        if (hexAsInt64 || value > 0xFFFFFFFFull)
            RValue_InitInt64(dst, int64_t(value));
        else
            RValue_InitReal(dst, double(value));
        return;
    }
    double number;
    if (strncmp(p, "+Infinity", 9) == 0) {
        number = INFINITY;
        end = p + 9;
    } else if (strncmp(p, "-Infinity", 9) == 0) {
        number = -INFINITY;
        end = p + 9;
    } else if (strncmp(p, "Infinity", 8) == 0) {
        number = INFINITY;
        end = p + 8;
    } else {
        char* stop = nullptr;
        number = strtod(p, &stop);
        end = stop == p ? nullptr : stop;
    }
    if (!end || *SkipWhiteSpace(end) != '\0')
        number = NAN;
    RValue_InitReal(dst, number);
}

}  // namespace

int JS_ToNumber(RValue* dst, const RValue* value, bool hexAsInt64)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_InitReal(dst, value->real);
        return JS_STATUS_DONE;
    case VALUE_INT32:
    case VALUE_REF:
        RValue_InitReal(dst, double(int32_t(uint32_t(value->bits))));
        return JS_STATUS_DONE;
    case VALUE_INT64:
        RValue_InitReal(dst, double(value->i64));
        return JS_STATUS_DONE;
    case VALUE_NULL:
        RValue_InitReal(dst, 0.0);
        return JS_STATUS_DONE;
    case VALUE_UNDEFINED:
        RValue_InitReal(dst, NAN);
        return JS_STATUS_DONE;
    case VALUE_STRING:
        StringToNumber(dst, value->str ? value->str->Text() : "", hexAsInt64);
        return JS_STATUS_DONE;
    case VALUE_OBJECT: {
        int64_t id;
        if (RValue_InstanceId(value, &id)) {
            RValue_InitReal(dst, double(id));
            return JS_STATUS_DONE;
        }
        break;
    }
    default:
        break;
    }
    RValue_InitReal(dst, NAN);
    return JS_STATUS_FAILED;
}
