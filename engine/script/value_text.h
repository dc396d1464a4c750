// A value's text as a std::string: the text a script sees when it prints the
// value (strings as they are, numbers, arrays and structs printed).
#pragma once

#include <string>

#include "script/value.h"

std::string RValue_ToText(const RValue* value);
