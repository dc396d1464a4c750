// The date builtins: day-based date values, their calendar fields in local
// time or UTC, shifts, spans, comparisons and text forms.
//
// A date is a real counting days since 30 December 1899, 00:00 UTC; the value
// is the same in both time-zone settings, which only decide how it is broken
// into fields and how fields become a value again. Every build adds half a
// second before dividing, so whole seconds never round down.
#pragma once

#include <cstdint>

// Days from 30 December 1899 to 1 January 1970.
inline constexpr double kDateEpochDays = 25569.0;

// The seconds the date builtins take as "now"; the system clock unless a test
// installs another. Null restores the system clock.
using DateClock = int64_t (*)();
void Date_SetClock(DateClock clock);

// Seconds since the start of the year for these fields (month 1-12); 0 for a
// negative year.
int64_t Date_SecondOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);

// Registers the 40 date builtins, date_current_datetime to date_get_timezone,
// in the miscellaneous table's order.
void Date_AddFunctions();
