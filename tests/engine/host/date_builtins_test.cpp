// The date builtins, mostly in the UTC setting so the cases hold in any zone.
#include "host/date_builtins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/date_settings.h"
#include "script/errors.h"
#include "script/string.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

constexpr double kHalfSecond = 0.5 / 86400.0;

double Num(const char* name, std::vector<double> args)
{
    std::vector<RValue> values;
    for (double a : args) values.push_back(TestValue_Real(a));
    RValue result = TestBuiltins_Call(Date_AddFunctions, name, values);
    EXPECT_EQ(result.Kind(), VALUE_REAL) << name;
    return result.real;
}

std::string DateText(const char* name, double date)
{
    RValue result = TestBuiltins_Call(Date_AddFunctions, name, {TestValue_Real(date)});
    std::string text = result.Kind() == VALUE_STRING ? RValue_StringText(&result) : "<not a string>";
    RValue_Free(&result);
    return text;
}

double Utc(double year, double month, double day, double hour = 0, double minute = 0, double second = 0)
{
    return Num("date_create_datetime", {year, month, day, hour, minute, second});
}

int64_t g_FakeNow = 0;
int64_t DateFakeClock() { return g_FakeNow; }

class DateBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        DateTimezone = DATE_TIMEZONE_UTC;
    }
    void TearDown() override
    {
        DateTimezone = DATE_TIMEZONE_LOCAL;
        Date_SetClock(nullptr);
    }
};

TEST_F(DateBuiltins, BuildingAddsHalfASecond)
{
    EXPECT_DOUBLE_EQ(Utc(1970, 1, 1), 25569.0 + kHalfSecond);
    EXPECT_DOUBLE_EQ(Utc(2000, 1, 1, 12), 36526.5 + kHalfSecond);
    // Fields out of range carry into the next ones.
    EXPECT_DOUBLE_EQ(Utc(2023, 13, 1), Utc(2024, 1, 1));
    EXPECT_DOUBLE_EQ(Utc(2023, 3, 0, 25), Utc(2023, 3, 1, 1));
}

TEST_F(DateBuiltins, CreatingADateBefore1970ReportsAndGivesZero)
{
    {
        ErrorProbeScope probe;
        EXPECT_EQ(Utc(1969, 12, 31), 0.0);
        EXPECT_TRUE(probe.Failed());
    }
    EXPECT_EQ(ScriptTest_RaisedBy([] { Utc(1969, 12, 31); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

TEST_F(DateBuiltins, ValidDatetime)
{
    const struct {
        double y, mo, d, h, mi, s;
        double valid;
    } cases[] = {
        {2023, 2, 29, 0, 0, 0, 0},   {2024, 2, 29, 0, 0, 0, 1}, {1969, 12, 31, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},
        {2000, 2, 29, 0, 0, 0, 1},   {2024, 4, 31, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0, 0},
        {2024, 1, 1, 23, 59, 59, 1}, {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0},  {-5, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Num("date_valid_datetime", {c.y, c.mo, c.d, c.h, c.mi, c.s}), c.valid)
            << c.y << '-' << c.mo << '-' << c.d << ' ' << c.h << ':' << c.mi << ':' << c.s;
}

TEST_F(DateBuiltins, FieldsOfADate)
{
    const double d = Utc(2024, 3, 5, 13, 14, 15); // a Tuesday
    EXPECT_EQ(Num("date_get_year", {d}), 2024);
    EXPECT_EQ(Num("date_get_month", {d}), 3);
    EXPECT_EQ(Num("date_get_day", {d}), 5);
    EXPECT_EQ(Num("date_get_hour", {d}), 13);
    EXPECT_EQ(Num("date_get_minute", {d}), 14);
    EXPECT_EQ(Num("date_get_second", {d}), 15);
    EXPECT_EQ(Num("date_get_weekday", {d}), 2);
    EXPECT_EQ(Num("date_get_day_of_year", {d}), 31 + 29 + 5);
    EXPECT_EQ(Num("date_get_hour_of_year", {d}), (31 + 29 + 4) * 24 + 13);
    EXPECT_EQ(Num("date_get_minute_of_year", {d}), ((31 + 29 + 4) * 24 + 13) * 60 + 14);
    EXPECT_EQ(Num("date_get_second_of_year", {d}), (((31 + 29 + 4) * 24 + 13) * 60 + 14) * 60 + 15);
    EXPECT_EQ(Num("date_days_in_month", {d}), 31);
    EXPECT_EQ(Num("date_days_in_month", {Utc(2024, 2, 10)}), 29);
    EXPECT_EQ(Num("date_days_in_month", {Utc(2023, 2, 10)}), 28);
    EXPECT_EQ(Num("date_days_in_year", {d}), 366);
    EXPECT_EQ(Num("date_leap_year", {d}), 1);
    EXPECT_EQ(Num("date_leap_year", {Utc(2100, 6, 1)}), 0);
}

TEST_F(DateBuiltins, DayOfYearAndWeekAtTheYearsEdges)
{
    EXPECT_EQ(Num("date_get_day_of_year", {Utc(2024, 1, 1)}), 1);
    EXPECT_EQ(Num("date_get_day_of_year", {Utc(2024, 12, 31)}), 366);
    for (int day = 1; day <= 6; ++day) EXPECT_EQ(Num("date_get_week", {Utc(2024, 1, day)}), 0) << day;
    EXPECT_EQ(Num("date_get_week", {Utc(2024, 1, 7)}), 1);
    EXPECT_EQ(Num("date_get_hour_of_year", {Utc(2024, 1, 1, 0, 59, 59)}), 0);
    EXPECT_EQ(Date_SecondOfYear(-1, 3, 1, 0, 0, 0), 0);
}

TEST_F(DateBuiltins, IncrementsCarryIntoHigherFields)
{
    EXPECT_DOUBLE_EQ(Num("date_inc_month", {Utc(2023, 1, 31), 1}), Utc(2023, 3, 3));
    EXPECT_DOUBLE_EQ(Num("date_inc_year", {Utc(2024, 2, 29), 1}), Utc(2025, 3, 1));
    EXPECT_DOUBLE_EQ(Num("date_inc_week", {Utc(2024, 12, 30), 1}), Utc(2025, 1, 6));
    EXPECT_DOUBLE_EQ(Num("date_inc_day", {Utc(2024, 3, 1), -1}), Utc(2024, 2, 29));
    EXPECT_DOUBLE_EQ(Num("date_inc_hour", {Utc(2024, 3, 1, 23), 2}), Utc(2024, 3, 2, 1));
    EXPECT_DOUBLE_EQ(Num("date_inc_minute", {Utc(2024, 3, 1, 0, 59), 2}), Utc(2024, 3, 1, 1, 1));
    EXPECT_DOUBLE_EQ(Num("date_inc_second", {Utc(2024, 3, 1, 0, 0, 59), 2}), Utc(2024, 3, 1, 0, 1, 1));
}

TEST_F(DateBuiltins, SpansAndComparisons)
{
    EXPECT_DOUBLE_EQ(Num("date_month_span", {40000, 40000 + 30.4375}), 1.0);
    EXPECT_DOUBLE_EQ(Num("date_year_span", {40000 + 365.25, 40000}), 1.0);
    EXPECT_DOUBLE_EQ(Num("date_week_span", {40000, 40014}), 2.0);
    EXPECT_DOUBLE_EQ(Num("date_day_span", {40000.25, 40000}), 0.25);
    EXPECT_DOUBLE_EQ(Num("date_hour_span", {40000.25, 40000}), 6.0);
    EXPECT_DOUBLE_EQ(Num("date_minute_span", {40000, 40000.5}), 720.0);
    EXPECT_DOUBLE_EQ(Num("date_second_span", {40000, 40001}), 86400.0);

    EXPECT_EQ(Num("date_compare_date", {45000.9, 45000.1}), 0);
    EXPECT_EQ(Num("date_compare_datetime", {45000.9, 45000.1}), 1);
    EXPECT_EQ(Num("date_compare_datetime", {45000.1, 45000.9}), -1);
    EXPECT_EQ(Num("date_compare_datetime", {45000.1, 45000.1}), 0);
    EXPECT_EQ(Num("date_compare_date", {45001.1, 45000.9}), 1);
    EXPECT_EQ(Num("date_compare_time", {Utc(2024, 1, 1, 10), Utc(2020, 5, 5, 9, 59, 59)}), 1);
    EXPECT_EQ(Num("date_compare_time", {Utc(2024, 1, 1, 10), Utc(2020, 5, 5, 10)}), 0);
    EXPECT_EQ(Num("date_compare_time", {Utc(2024, 1, 1, 8), Utc(2020, 5, 5, 10)}), -1);
}

TEST_F(DateBuiltins, DateOfAndTimeOf)
{
    const double d = Utc(2024, 3, 5, 13, 14, 15);
    EXPECT_DOUBLE_EQ(Num("date_date_of", {d}), Utc(2024, 3, 5));
    EXPECT_DOUBLE_EQ(Num("date_time_of", {d}), Utc(1970, 1, 1, 13, 14, 15));
}

TEST_F(DateBuiltins, DatesThatCannotBeBrokenDownGiveTheFailureValues)
{
    const double before1970 = 20000.0;
    for (const char* name :
         {"date_get_year", "date_get_month", "date_get_week", "date_get_weekday", "date_date_of", "date_time_of"})
        EXPECT_EQ(Num(name, {before1970}), -1) << name;
    for (const char* name :
         {"date_get_day_of_year", "date_get_hour_of_year", "date_days_in_month", "date_leap_year", "date_is_today"})
        EXPECT_EQ(Num(name, {before1970}), 0) << name;
    EXPECT_EQ(Num("date_days_in_year", {before1970}), 365);
    EXPECT_EQ(Num("date_inc_day", {before1970, 1}), -1);
    for (const char* name : {"date_date_string", "date_time_string", "date_datetime_string"})
        EXPECT_EQ(DateText(name, before1970), "invalid time") << name;
}

TEST_F(DateBuiltins, TextFormsInTheCLocale)
{
    const double d = Utc(1970, 1, 2, 12, 3, 4);
    EXPECT_EQ(DateText("date_date_string", d), "01/02/70");
    EXPECT_EQ(DateText("date_time_string", d), "12:03:04");
    EXPECT_EQ(DateText("date_datetime_string", d), "Fri Jan  2 12:03:04 1970");
}

TEST_F(DateBuiltins, CurrentDatetimeHasWholeSecondResolution)
{
    Date_SetClock(DateFakeClock);
    g_FakeNow = 1700000000;
    const double now = Num("date_current_datetime", {});
    EXPECT_DOUBLE_EQ(now, (1700000000 + 0.5) / 86400.0 + 25569.0);
    EXPECT_EQ(Num("date_current_datetime", {}), now);
    EXPECT_EQ(Num("date_is_today", {now - 0.25}), 1); // 1700000000 is 22:13 UTC
    EXPECT_EQ(Num("date_is_today", {now + 0.25}), 0);
}

TEST_F(DateBuiltins, TimezoneSetting)
{
    EXPECT_EQ(Num("date_set_timezone", {0}), 0);
    EXPECT_EQ(Num("date_get_timezone", {}), 0);
    EXPECT_EQ(DateTimezone, DATE_TIMEZONE_LOCAL);
    EXPECT_EQ(Num("date_set_timezone", {7}), 0);
    EXPECT_EQ(Num("date_get_timezone", {}), 1);
}

} // namespace
