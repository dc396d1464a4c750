// The calendar setting of the date builtins.
#pragma once

#include <cstdint>

enum DateTimezoneKind : int32_t { DATE_TIMEZONE_LOCAL = 0, DATE_TIMEZONE_UTC = 1 };
// Which calendar dates are broken down in; date_set_timezone changes it.
extern int32_t DateTimezone;
