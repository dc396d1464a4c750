// The date builtins. Dates are broken down and built only through BreakDown
// and Build below, so both time-zone settings and the representable range
// (1970 up to the end of the year 3000) are decided in one place.
#include "host/date_builtins.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "script/date_settings.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/utf8.h"
#include "script/value.h"

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The last second the calendar conversions represent: 31 December 3000, 23:59:59 UTC.
constexpr int64_t kLastSecond = 32535215999;
constexpr const char* kInvalidTime = "invalid time";

int64_t SystemClock() { return int64_t(std::time(nullptr)); }

DateClock g_DateClock = SystemClock;

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t DaysInMonth(int32_t year, int32_t month)
{
    static const int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

bool InRange(int64_t seconds) { return seconds >= 0 && seconds <= kLastSecond; }

// The date's calendar fields in the current setting; false when the date lies
// outside the representable range.
bool BreakDown(double date, std::tm* fields)
{
    const double seconds = std::trunc((date - kDateEpochDays) * kSecondsPerDay);
    if (!(seconds >= 0.0 && seconds <= double(kLastSecond))) return false;
    const std::time_t t = std::time_t(seconds);
    *fields = std::tm{};
    if (DateTimezone == DATE_TIMEZONE_UTC) return gmtime_r(&t, fields) != nullptr;
    return localtime_r(&t, fields) != nullptr;
}

// Seconds since 1970 of the fields (normalised, the system deciding daylight
// saving), or -1 when they lie outside the representable range.
int64_t FieldsToSeconds(std::tm fields)
{
    fields.tm_isdst = -1;
    const std::time_t t = DateTimezone == DATE_TIMEZONE_UTC ? timegm(&fields) : std::mktime(&fields);
    return InRange(int64_t(t)) ? int64_t(t) : -1;
}

double SecondsToDate(int64_t seconds) { return (double(seconds) + 0.5) / kSecondsPerDay + kDateEpochDays; }

double Build(const std::tm& fields) { return SecondsToDate(FieldsToSeconds(fields)); }

int64_t SecondOfYearOf(const std::tm& f, int32_t day)
{
    return Date_SecondOfYear(f.tm_year + 1900, f.tm_mon + 1, day, f.tm_hour, f.tm_min, f.tm_sec);
}

void SetReal(RValue& result, double value) { RValue_InitReal(&result, value); }

// ---- now, creation and validity ------------------------------------------------

void F_DateCurrentDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetReal(result, SecondsToDate(g_DateClock()));
}

void F_DateCreateDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields{};
    const int32_t year = Arg_GetInt32(args, 0);
    fields.tm_year = year - 1900 < 0 ? 0 : year - 1900;
    fields.tm_mon = Arg_GetInt32(args, 1) - 1;
    fields.tm_mday = Arg_GetInt32(args, 2);
    fields.tm_hour = Arg_GetInt32(args, 3);
    fields.tm_min = Arg_GetInt32(args, 4);
    fields.tm_sec = Arg_GetInt32(args, 5);
    const int64_t seconds = FieldsToSeconds(fields);
    if (seconds == -1) {
        Code_RaiseError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, SecondsToDate(seconds));
}

void F_DateValidDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t year = Arg_GetInt32(args, 0);
    const int32_t month = Arg_GetInt32(args, 1);
    const int32_t day = Arg_GetInt32(args, 2);
    const int32_t hour = Arg_GetInt32(args, 3);
    const int32_t minute = Arg_GetInt32(args, 4);
    const int32_t second = Arg_GetInt32(args, 5);
    const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
                       hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    SetReal(result, valid ? 1.0 : 0.0);
}

// ---- increments --------------------------------------------------------------

template <int std::tm::*Field, int Scale> void F_DateInc(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields;
    if (!BreakDown(Arg_GetReal(args, 0), &fields)) {
        SetReal(result, -1.0);
        return;
    }
    fields.*Field += Arg_GetInt32(args, 1) * Scale;
    SetReal(result, Build(fields));
}

// ---- fields ------------------------------------------------------------------

// A field read off the broken-down date; `failure` when it cannot be broken down.
template <double (*Read)(const std::tm&), int Failure>
void F_DateGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields;
    SetReal(result, BreakDown(Arg_GetReal(args, 0), &fields) ? Read(fields) : double(Failure));
}

double ReadYear(const std::tm& f) { return f.tm_year + 1900; }
double ReadMonth(const std::tm& f) { return f.tm_mon + 1; }
double ReadDay(const std::tm& f) { return f.tm_mday; }
double ReadHour(const std::tm& f) { return f.tm_hour; }
double ReadMinute(const std::tm& f) { return f.tm_min; }
double ReadSecond(const std::tm& f) { return f.tm_sec; }
double ReadWeekday(const std::tm& f) { return f.tm_wday; }
double ReadDayOfYear(const std::tm& f) { return double(SecondOfYearOf(f, f.tm_mday + 1) / 86400); }
double ReadWeek(const std::tm& f) { return std::floor(ReadDayOfYear(f) / 7.0); }
double ReadHourOfYear(const std::tm& f) { return double(SecondOfYearOf(f, f.tm_mday) / 3600); }
double ReadMinuteOfYear(const std::tm& f) { return double(SecondOfYearOf(f, f.tm_mday) / 60); }
double ReadSecondOfYear(const std::tm& f) { return double(SecondOfYearOf(f, f.tm_mday)); }
double ReadDaysInMonth(const std::tm& f) { return DaysInMonth(f.tm_year + 1900, f.tm_mon + 1); }
double ReadDaysInYear(const std::tm& f) { return IsLeapYear(f.tm_year + 1900) ? 366 : 365; }
double ReadLeapYear(const std::tm& f) { return IsLeapYear(f.tm_year + 1900) ? 1 : 0; }

// ---- spans and comparisons ---------------------------------------------------

template <const double* Factor> void F_DateSpan(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetReal(result, std::fabs(Arg_GetReal(args, 0) - Arg_GetReal(args, 1)) * *Factor);
}

constexpr double kPerYear = 0.0027378507871321013;
constexpr double kPerMonth = 0.03285420944558522;
constexpr double kPerWeek = 0.14285714285714285;
constexpr double kPerDay = 1.0;
constexpr double kPerHour = 24.0;
constexpr double kPerMinute = 1440.0;
constexpr double kPerSecond = 86400.0;

template <typename T> double Compare(T a, T b) { return a == b ? 0.0 : (a > b ? 1.0 : -1.0); }

void F_DateCompareDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetReal(result, Compare(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

void F_DateCompareDate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetReal(result, Compare(int32_t(Arg_GetReal(args, 0)), int32_t(Arg_GetReal(args, 1))));
}

// The time of day in seconds; -1 (before every time) when the date cannot be broken down.
int32_t TimeOfDay(double date)
{
    std::tm f;
    if (!BreakDown(date, &f)) return -1;
    return f.tm_hour * 3600 + f.tm_min * 60 + f.tm_sec;
}

void F_DateCompareTime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetReal(result, Compare(TimeOfDay(Arg_GetReal(args, 0)), TimeOfDay(Arg_GetReal(args, 1))));
}

void F_DateDateOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm f;
    if (!BreakDown(Arg_GetReal(args, 0), &f)) {
        SetReal(result, -1.0);
        return;
    }
    f.tm_hour = f.tm_min = f.tm_sec = 0;
    SetReal(result, Build(f));
}

void F_DateTimeOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm f;
    if (!BreakDown(Arg_GetReal(args, 0), &f)) {
        SetReal(result, -1.0);
        return;
    }
    f.tm_year = 70;
    f.tm_mon = 0;
    f.tm_mday = 1;
    f.tm_wday = 4;
    f.tm_yday = 0;
    SetReal(result, Build(f));
}

// ---- text forms --------------------------------------------------------------

void SetNarrowText(RValue& result, double date, const char* format)
{
    std::tm f;
    char text[256];
    if (!BreakDown(date, &f) || std::strftime(text, sizeof text, format, &f) == 0) {
        RValue_InitStringCopy(&result, kInvalidTime);
        return;
    }
    RValue_InitStringCopy(&result, text);
}

// The wide form of the format, as UTF-8.
void SetWideText(RValue& result, double date, const wchar_t* format)
{
    std::tm f;
    wchar_t wide[256];
    if (!BreakDown(date, &f) || std::wcsftime(wide, sizeof wide / sizeof wide[0], format, &f) == 0) {
        RValue_InitStringCopy(&result, kInvalidTime);
        return;
    }
    char text[256 * 4 + 1];
    char* cursor = text;
    for (const wchar_t* w = wide; *w != 0; ++w) UTF8_WriteChar(&cursor, uint32_t(*w));
    *cursor = 0;
    RValue_InitStringCopy(&result, text);
}

void F_DateDatetimeString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetWideText(result, Arg_GetReal(args, 0), L"%c");
}

void F_DateDateString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetNarrowText(result, Arg_GetReal(args, 0), "%x");
}

void F_DateTimeString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetWideText(result, Arg_GetReal(args, 0), L"%X");
}

// ---- today and the setting ---------------------------------------------------

void F_DateIsToday(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm day;
    std::tm today;
    const bool same = BreakDown(Arg_GetReal(args, 0), &day) && BreakDown(SecondsToDate(g_DateClock()), &today) &&
                      day.tm_year == today.tm_year && day.tm_mon == today.tm_mon && day.tm_yday == today.tm_yday;
    SetReal(result, same ? 1.0 : 0.0);
}

void F_DateSetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DateTimezone = Arg_GetInt32(args, 0) == 0 ? DATE_TIMEZONE_LOCAL : DATE_TIMEZONE_UTC;
    SetReal(result, 0.0);
}

void F_DateGetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetReal(result, DateTimezone == DATE_TIMEZONE_UTC ? 1.0 : 0.0);
}

} // namespace

void Date_SetClock(DateClock clock) { g_DateClock = clock != nullptr ? clock : SystemClock; }

int64_t Date_SecondOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    if (year < 0) return 0;
    int64_t days = 0;
    for (int32_t m = 1; m < month && m <= 12; ++m) days += DaysInMonth(year, m);
    days += day - 1;
    return days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

void Date_AddFunctions()
{
    Function_Add("date_current_datetime", F_DateCurrentDatetime, 0, false);
    Function_Add("date_create_datetime", F_DateCreateDatetime, 6, false);
    Function_Add("date_valid_datetime", F_DateValidDatetime, 6, false);
    Function_Add("date_inc_year", F_DateInc<&std::tm::tm_year, 1>, 2, false);
    Function_Add("date_inc_month", F_DateInc<&std::tm::tm_mon, 1>, 2, false);
    Function_Add("date_inc_week", F_DateInc<&std::tm::tm_mday, 7>, 2, false);
    Function_Add("date_inc_day", F_DateInc<&std::tm::tm_mday, 1>, 2, false);
    Function_Add("date_inc_hour", F_DateInc<&std::tm::tm_hour, 1>, 2, false);
    Function_Add("date_inc_minute", F_DateInc<&std::tm::tm_min, 1>, 2, false);
    Function_Add("date_inc_second", F_DateInc<&std::tm::tm_sec, 1>, 2, false);
    Function_Add("date_get_year", F_DateGet<ReadYear, -1>, 1, false);
    Function_Add("date_get_month", F_DateGet<ReadMonth, -1>, 1, false);
    Function_Add("date_get_week", F_DateGet<ReadWeek, -1>, 1, false);
    Function_Add("date_get_day", F_DateGet<ReadDay, -1>, 1, false);
    Function_Add("date_get_hour", F_DateGet<ReadHour, -1>, 1, false);
    Function_Add("date_get_minute", F_DateGet<ReadMinute, -1>, 1, false);
    Function_Add("date_get_second", F_DateGet<ReadSecond, -1>, 1, false);
    Function_Add("date_get_weekday", F_DateGet<ReadWeekday, -1>, 1, false);
    Function_Add("date_get_day_of_year", F_DateGet<ReadDayOfYear, 0>, 1, false);
    Function_Add("date_get_hour_of_year", F_DateGet<ReadHourOfYear, 0>, 1, false);
    Function_Add("date_get_minute_of_year", F_DateGet<ReadMinuteOfYear, 0>, 1, false);
    Function_Add("date_get_second_of_year", F_DateGet<ReadSecondOfYear, 0>, 1, false);
    Function_Add("date_year_span", F_DateSpan<&kPerYear>, 2, false);
    Function_Add("date_month_span", F_DateSpan<&kPerMonth>, 2, false);
    Function_Add("date_week_span", F_DateSpan<&kPerWeek>, 2, false);
    Function_Add("date_day_span", F_DateSpan<&kPerDay>, 2, false);
    Function_Add("date_hour_span", F_DateSpan<&kPerHour>, 2, false);
    Function_Add("date_minute_span", F_DateSpan<&kPerMinute>, 2, false);
    Function_Add("date_second_span", F_DateSpan<&kPerSecond>, 2, false);
    Function_Add("date_compare_datetime", F_DateCompareDatetime, 2, false);
    Function_Add("date_compare_date", F_DateCompareDate, 2, false);
    Function_Add("date_compare_time", F_DateCompareTime, 2, false);
    Function_Add("date_date_of", F_DateDateOf, 1, false);
    Function_Add("date_time_of", F_DateTimeOf, 1, false);
    Function_Add("date_datetime_string", F_DateDatetimeString, 1, false);
    Function_Add("date_date_string", F_DateDateString, 1, false);
    Function_Add("date_time_string", F_DateTimeString, 1, false);
    Function_Add("date_days_in_month", F_DateGet<ReadDaysInMonth, 0>, 1, false);
    Function_Add("date_days_in_year", F_DateGet<ReadDaysInYear, 365>, 1, false);
    Function_Add("date_leap_year", F_DateGet<ReadLeapYear, 0>, 1, false);
    Function_Add("date_is_today", F_DateIsToday, 1, false);
    Function_Add("date_set_timezone", F_DateSetTimezone, 1, false);
    Function_Add("date_get_timezone", F_DateGetTimezone, 0, false);
}
