// The short local times of service time stamps, in zones set by the test.

#include "time/rfc3339.hpp"
#include "time/short_stamp.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace bv::time {
namespace {

using namespace std::chrono;

// Sets the process's time zone (a POSIX rule, so no zone database is needed) for one scope.
class Zone {
public:
    // The old TZ is saved before it is changed, and tzset makes the C library read the new rule at
    // once.
    explicit Zone(const char* rule) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    // Puts TZ back, or removes it when it was not set, and rereads it, so the next case or test is
    // not left in this zone.
    ~Zone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore the saved zone a second time.
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

private:
    // Empty when TZ was not set, so the destructor removes it instead of setting it to an empty
    // text.
    std::optional<std::string> old_;
};

// In POSIX rules the offset counts west of UTC, so "-3" is three hours east.
constexpr const char* utc = "UTC0";
constexpr const char* east3 = "<+03>-3";                     // three hours east of UTC
constexpr const char* west5 = "<-05>5";                      // five hours west of UTC
// One hour east, with summer time from the last Sunday of March at 02:00 until the last Sunday of
// October at 03:00.
constexpr const char* berlin = "CET-1CEST,M3.5.0,M10.5.0/3"; // with summer time

// The UTC instant of a calendar date and time: at(2024, 5, 1, 12, 0) is noon UTC on 1 May 2024.
sys_seconds at(int y, unsigned m, unsigned d, int hh, int mm) {
    return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm);
}

// The stamp shows "HH:MM" when its local date is the same as now's local date in the zone, and
// "DD.MM HH:MM" otherwise. For example, 23:59 at +23:59 on 2 May is 00:00 UTC on 2 May, a day
// after now, so it shows "02.05 00:00". In the year 9999, 23:59:59 at -23:59 becomes 23:58:59 on 1
// January of the next year.
TEST(ShortStamp, ShowsTheLocalTimeAndTheDayWhenItIsNotToday) {
    struct Case {
        const char* name;
        const char* zone;
        sys_seconds now;
        std::optional<std::string_view> stamp;
        std::string want;
    };
    const auto may1_noon = at(2024, 5, 1, 12, 0);
    const Case cases[] = {
        {"today", utc, may1_noon, "2024-05-01T10:00:00Z", "10:00"},
        {"earlier today", utc, may1_noon, "2024-05-01T00:00:00Z", "00:00"},
        {"yesterday", utc, may1_noon, "2024-04-30T23:59:59Z", "30.04 23:59"},
        {"later today", utc, may1_noon, "2024-05-01T23:59:00Z", "23:59"},
        {"same day of another year", utc, may1_noon, "2023-05-01T10:00:00Z", "01.05 10:00"},
        {"offset taken off", utc, may1_noon, "2024-05-01T12:30:00+02:00", "10:30"},
        {"negative offset", utc, may1_noon, "2024-04-30T22:00:00-03:00", "01:00"},
        {"largest offset", utc, may1_noon, "2024-05-02T23:59:00+23:59", "02.05 00:00"},
        {"minus zero", utc, may1_noon, "2024-05-01T10:00:00-00:00", "10:00"},
        // East of UTC late in the evening is already tomorrow there.
        {"UTC evening, east", east3, may1_noon, "2024-05-01T22:30:00Z", "02.05 01:30"},
        {"UTC evening, east, now tomorrow", east3, at(2024, 5, 1, 21, 0), "2024-05-01T22:30:00Z",
         "01:30"},
        {"UTC morning, west", west5, may1_noon, "2024-05-01T03:00:00Z", "30.04 22:00"},
        // The zone's rules for the instant itself, not for now.
        {"summer time", berlin, at(2024, 7, 1, 12, 0), "2024-07-01T10:00:00Z", "12:00"},
        {"winter time", berlin, at(2024, 7, 1, 12, 0), "2024-01-15T10:00:00Z", "15.01 11:00"},
        {"leap day", utc, at(2024, 2, 29, 12, 0), "2024-02-29T08:00:00Z", "08:00"},
        {"leap second", utc, at(2016, 12, 31, 12, 0), "2016-12-31T23:59:60Z", "23:59"},
        {"fraction", utc, may1_noon, "2024-05-01T10:00:59.999999999Z", "10:00"},
        {"lower-case t and z", utc, may1_noon, "2024-05-01t10:00:00z", "10:00"},
        {"blank between", utc, may1_noon, "2024-05-01 10:00:00Z", "10:00"},
        {"year 0", utc, may1_noon, "0000-02-29T10:00:00Z", "29.02 10:00"},
        {"year 9999", utc, may1_noon, "9999-12-31T23:59:59-23:59", "01.01 23:58"},
        {"absent", utc, may1_noon, std::nullopt, ""},
        {"empty", utc, may1_noon, "", ""},
    };
    // A zone set for each case, inside the loop, so each case is read in its own zone and the zone
    // is restored after it.
    for (const auto& c : cases) {
        Zone zone(c.zone);
        EXPECT_EQ(short_stamp(c.stamp, c.now), c.want) << c.name;
    }
}

// Only the exact layout is accepted: four-digit year, two-digit fields, seconds up to 60, a
// fraction with at least one digit after a point, and an offset of "Z" or ±HH:MM with hours below
// 24 and minutes below 60. "T" may be a lower-case "t" or a blank, as the test above shows, and
// nothing may come before or after the stamp.
TEST(ShortStamp, AnythingButAFullDateTimeWithOffsetIsEmpty) {
    Zone zone(utc);
    const auto now = at(2024, 5, 1, 12, 0);
    const char* const cases[] = {
        "2024-05-01T10:00:00",        // no offset
        "2024-05-01T10:00Z",          // no seconds, shorter than 19 bytes
        "2024-05-01T10:00+02:00",     // no seconds
        "2024-02-30T10:00:00Z",       // no such day
        "2023-02-29T10:00:00Z",       // not a leap year
        "1900-02-29T10:00:00Z",       // nor is a century not divisible by 400
        "2024-04-31T10:00:00Z",       //
        "2024-13-01T10:00:00Z",       //
        "2024-00-01T10:00:00Z",       //
        "2024-05-00T10:00:00Z",       //
        "2024-05-01T24:00:00Z",       // hour 24
        "2024-05-01T10:60:00Z",       //
        "2024-05-01T10:00:61Z",       //
        "2024-05-01T10:00:00+24:00",  // a day's offset
        "2024-05-01T10:00:00+02:60",  //
        "2024-05-01T10:00:00+0200",   //
        "2024-05-01T10:00:00+02",     //
        "2024-05-01T10:00:00 Z",      //
        "2024-05-01T10:00:00Z ",      // trailing blank
        "2024-05-01T10:00:00Zx",      //
        "2024-05-01T10:00:00+02:00Z", //
        "2024-05-01T10:00:00.Z",      // a point without digits
        "2024-05-01T10:00:00,5Z",     //
        "2024-05-01_10:00:00Z",       //
        "2024-5-01T10:00:00Z",        //
        "24-05-01T10:00:00Z",         //
        "+2024-05-01T10:00:00Z",      //
        " 2024-05-01T10:00:00Z",      //
        "2024/05/01T10:00:00Z",       //
        "2024-05-01T1a:00:00Z",       //
        "2024-05-01T\xD9\xA1"
        "0:00:00Z",                // an Arabic-Indic digit
        "not a time stamp at all", //
    };
    for (const char* stamp : cases)
        EXPECT_EQ(short_stamp(std::string_view(stamp), now), "") << stamp;
}

// 18:45 at +01:00 on 31 December 1999 is 17:45 UTC, never today, so the date is always shown.
TEST(ShortStamp, TakesAnOptionalStringAndTheSystemClock) {
    Zone zone(utc);
    const std::optional<std::string> stamp = "1999-12-31T18:45:00+01:00";
    EXPECT_EQ(short_stamp(stamp), "31.12 17:45");
    // Midnight at the start of the real today (the test may cross midnight: then once more).
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Today in UTC, matching the zone set above.
        const year_month_day today{floor<days>(system_clock::now())};
        char stamp[32];
        // The stamp of today's midnight in UTC, which must show as "00:00" alone.
        std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02uT00:00:00Z", int(today.year()),
                      unsigned(today.month()), unsigned(today.day()));
        // If midnight passes between taking today and short_stamp reading the clock, the first try
        // shows the date; a second try then uses the new day.
        if (short_stamp(std::string_view(stamp)) == "00:00") return;
    }
    ADD_FAILURE() << "midnight of today not shown as today";
}

// Seconds since the epoch: a fraction is dropped, and the offset is taken off, so
// 12:00:00.75+02:00 and 05:30-04:30 are both 10:00 UTC. A leap second gives the same second as
// 23:59:59, one before 2017 began, and an instant before 1970 is negative.
TEST(ParseRfc3339, GivesTheInstantToTheSecond) {
    struct Case {
        const char* text;
        std::int64_t epoch;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2024-05-01T10:00:00Z", 1714557600},
        {"2024-05-01T12:00:00.75+02:00", 1714557600},
        {"2024-05-01T05:30:00-04:30", 1714557600},
        {"2016-12-31T23:59:60Z", 1483228799},
        {"1969-12-31T23:59:59Z", -1},
    };
    for (const auto& c : cases) {
        const auto instant = parse_rfc3339(c.text);
        ASSERT_TRUE(instant) << c.text;
        EXPECT_EQ(instant->time_since_epoch().count(), c.epoch) << c.text;
    }
}

} // namespace
} // namespace bv::time
