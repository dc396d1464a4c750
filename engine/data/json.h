// Script values as JSON trees (json-c).
#pragma once

struct RValue;
struct json_object;

// The JSON tree of a value; the caller releases it with json_object_put.
json_object* JSON_FromRValue(const char* key, RValue* value);
