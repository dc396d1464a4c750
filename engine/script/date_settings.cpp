#include "script/date_settings.h"

int32_t DateTimezone = DATE_TIMEZONE_LOCAL;
