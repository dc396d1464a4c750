#include "script/js_convert.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/calls.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/method.h"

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
        if (cp == 0 || !Char_IsWhiteSpace(cp)) return p;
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
    if (!end || *SkipWhiteSpace(end) != '\0') number = NAN;
    RValue_InitReal(dst, number);
}

} // namespace

int JS_ToNumber(RValue* dst, const RValue* value, bool hexAsInt64)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: RValue_InitReal(dst, value->real); return JS_STATUS_DONE;
    case VALUE_INT32:
    case VALUE_REF: RValue_InitReal(dst, double(int32_t(uint32_t(value->bits)))); return JS_STATUS_DONE;
    case VALUE_INT64: RValue_InitReal(dst, double(value->i64)); return JS_STATUS_DONE;
    case VALUE_NULL: RValue_InitReal(dst, 0.0); return JS_STATUS_DONE;
    case VALUE_UNDEFINED: RValue_InitReal(dst, NAN); return JS_STATUS_DONE;
    case VALUE_STRING: StringToNumber(dst, value->str ? value->str->Text() : "", hexAsInt64); return JS_STATUS_DONE;
    case VALUE_OBJECT: {
        int64_t id;
        if (RValue_InstanceId(value, &id)) {
            RValue_InitReal(dst, double(id));
            return JS_STATUS_DONE;
        }
        RValue primitive;
        const int status = JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
        if (status != JS_STATUS_DONE) {
            RValue_InitReal(dst, NAN);
            return status;
        }
        const int converted =
            primitive.Kind() == VALUE_OBJECT ? JS_STATUS_FAILED : JS_ToNumber(dst, &primitive, hexAsInt64);
        if (converted != JS_STATUS_DONE) RValue_InitReal(dst, NAN);
        RValue_FreeIfOwned(&primitive);
        return converted;
    }
    default: break;
    }
    RValue_InitReal(dst, NAN);
    return JS_STATUS_FAILED;
}

namespace {

bool IsPrimitiveKind(uint32_t kind)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF: return true;
    default: return false;
    }
}

bool TextFirst(const DVObjectBase* object, int hint)
{
    if (hint == JS_HINT_STRING) return true;
    const bool numberHint = hint == JS_HINT_NUMBER || hint == 7 || hint == 10;
    return !numberHint && object->className && strcmp(object->className, "Date") == 0;
}

// Runs the named conversion method of the object; 0 when it gave a primitive,
// 1 when there was none or it gave none, 2 while an exception unwinds.
int TryConversion(RValue* dst, const RValue* value, const char* name)
{
    DVObjectBase* object = value->obj;
    RValue found;
    DVObjectBase_LookupProperty(object, &found, name);
    if (found.Kind() == VALUE_OBJECT && found.obj && found.obj->kind == OBJECT_KIND_ACCESSOR_PAIR) {
        RValue read;
        RValue_InitUndefined(&read);
        Property_CallGetter(object, &read, &found);
        RValue_FreeIfOwned(&found);
        found = read;
    }
    int status = JS_STATUS_FAILED;
    if (JS_IsCallable(&found)) {
        auto* method = static_cast<CScriptRef*>(found.obj);
        DVObjectBase* self = method->IsBound() ? method->BoundSelf() : object;
        RValue result;
        RValue_InitUndefined(&result);
        CInstance* asSelf = reinterpret_cast<CInstance*>(self);
        if (Method_Call(asSelf, asSelf, &result, method, 0, nullptr) == JS_STATUS_UNWINDING) {
            status = JS_STATUS_UNWINDING;
        } else if (IsPrimitiveKind(result.Kind())) {
            RValue_CopyConstruct(dst, &result);
            status = JS_STATUS_DONE;
        }
        RValue_FreeIfOwned(&result);
    }
    RValue_FreeIfOwned(&found);
    return status;
}

} // namespace

int JS_ToPrimitive(RValue* dst, const RValue* value, int hint)
{
    if (IsPrimitiveKind(value->Kind())) {
        RValue_CopyConstruct(dst, value);
        return JS_STATUS_DONE;
    }
    if (value->Kind() != VALUE_OBJECT) {
        Code_RaiseError("unhandled type for F_JS_ToPrimitive (%d)", int(value->Kind()));
        RValue_InitUndefined(dst);
        return JS_STATUS_FAILED;
    }
    RValue_InitUndefined(dst);
    if (!value->obj) {
        RValue_InitReal(dst, NAN);
        return hint == JS_HINT_STRING ? JS_STATUS_FAILED : JS_STATUS_DONE;
    }
    const bool text = TextFirst(value->obj, hint);
    int status = TryConversion(dst, value, text ? "toString" : "valueOf");
    if (status == JS_STATUS_FAILED && text) status = TryConversion(dst, value, "valueOf");
    if (status != JS_STATUS_FAILED) return status;
    if (text) return JS_STATUS_FAILED;
    RValue_InitReal(dst, NAN);
    return JS_STATUS_DONE;
}

int JS_ToString(RValue* dst, const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: {
        RValue number;
        JS_ToNumber(&number, value, false);
        const double d = number.real;
        char text[64];
        const char* out = text;
        if (std::isnan(d))
            out = "NaN";
        else if (std::isinf(d))
            out = d > 0 ? "Infinity" : "-Infinity";
        else if (d == 0)
            out = "0";
        else if (!Number_ToShortestText(d, text, sizeof text))
            snprintf(text, sizeof text, "%.17g", d);
        RValue_InitStringCopy(dst, out);
        return JS_STATUS_DONE;
    }
    case VALUE_STRING: RValue_CopyConstruct(dst, value); return JS_STATUS_DONE;
    case VALUE_UNDEFINED: RValue_InitStringCopy(dst, "undefined"); return JS_STATUS_DONE;
    case VALUE_NULL: RValue_InitStringCopy(dst, "null"); return JS_STATUS_DONE;
    case VALUE_BOOL: RValue_InitStringCopy(dst, value->real != 0 ? "true" : "false"); return JS_STATUS_DONE;
    case VALUE_OBJECT: {
        RValue primitive;
        const int status = JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
        if (status != JS_STATUS_DONE) {
            RValue_InitUndefined(dst);
            return status;
        }
        const int converted = JS_ToString(dst, &primitive);
        RValue_FreeIfOwned(&primitive);
        return converted;
    }
    default: RValue_InitStringCopy(dst, "[[unknown]]"); return JS_STATUS_DONE;
    }
}
