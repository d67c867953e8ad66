#include "StoreFixtures.h"
#include "store/Database.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

qint64 hoursBetween(const Database::DayBounds& bounds) {
    const auto start = QDateTime::fromString(bounds.startISO, Qt::ISODateWithMs);
    const auto end = QDateTime::fromString(bounds.endISO, Qt::ISODateWithMs);
    return start.secsTo(end) / 3600;
}

} // namespace

TEST(DayBounds, FollowTheLocalClockAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        const char* day;
        const char* start;
        const char* end;
        qint64 hours;
    };
    const Case cases[] = {
        {"Europe/Berlin", "2025-03-30", "2025-03-29T23:00:00.000Z", "2025-03-30T22:00:00.000Z", 23},
        {"Europe/Berlin", "2025-10-26", "2025-10-25T22:00:00.000Z", "2025-10-26T23:00:00.000Z", 25},
        {"Europe/Berlin", "2025-06-01", "2025-05-31T22:00:00.000Z", "2025-06-01T22:00:00.000Z", 24},
        {"America/New_York", "2025-03-09", "2025-03-09T05:00:00.000Z", "2025-03-10T04:00:00.000Z", 23},
        {"America/New_York", "2025-11-02", "2025-11-02T04:00:00.000Z", "2025-11-03T05:00:00.000Z", 25},
        // Midnight itself was skipped: the day starts at 01:00 and still ends at the next midnight.
        {"America/Sao_Paulo", "2018-11-04", "2018-11-04T03:00:00.000Z", "2018-11-05T02:00:00.000Z", 23},
    };
    for (const Case& c : cases) {
        const auto bounds = Database::localDayBounds(c.day, QTimeZone(c.zone));
        ASSERT_TRUE(bounds) << c.zone << " " << c.day;
        EXPECT_EQ(bounds->startISO, c.start) << c.zone << " " << c.day;
        EXPECT_EQ(bounds->endISO, c.end) << c.zone << " " << c.day;
        EXPECT_EQ(hoursBetween(*bounds), c.hours) << c.zone << " " << c.day;
        // Consecutive days tile the time line without gap or overlap.
        const QString next = QDate::fromString(c.day, "yyyy-MM-dd").addDays(1).toString("yyyy-MM-dd");
        EXPECT_EQ(Database::localDayBounds(next, QTimeZone(c.zone))->startISO, bounds->endISO) << c.zone;
    }
}

TEST(DayBounds, KeysThatAreNoDayHaveNoBoundsAndStrictKeysAreExact) {
    struct Case {
        const char* key;
        bool hasBounds;
        bool strict;
    };
    const Case cases[] = {
        {"2025-03-14", true, true},         {"2024-02-29", true, true},   {"0001-01-01", true, true},
        {"2025-02-30", false, false},       {"2025-13-40", false, false}, {"2023-02-29", false, false},
        {"2025-2-03", false, false},        {"2025/03/14", false, false}, {"20250314", false, false},
        {"yesterday", false, false},        {"", false, false},           {" 2025-03-14", false, false},
        {"2025-03-14T00:00", false, false},
    };
    const ScopedTimeZone zone("Europe/Berlin");
    for (const Case& c : cases) {
        EXPECT_EQ(Database::localDayBounds(c.key, QTimeZone::systemTimeZone()).has_value(), c.hasBounds)
            << c.key;
        EXPECT_EQ(Database::isStrictHistoryISODate(c.key), c.strict) << c.key;
    }
    // Digits of another script are no day key, however a locale would read them.
    EXPECT_FALSE(Database::isStrictHistoryISODate(QString::fromUtf8("٢٠٢٥-٠٣-١٤")));
}

TEST(DayBounds, TheFormatterWritesTheLocalCalendarDay) {
    const auto instant = QDateTime::fromString("2025-03-15T03:30:00.000Z", Qt::ISODateWithMs);
    EXPECT_EQ(Database::historyDateFormatter(QTimeZone("America/New_York")).string(instant), "2025-03-14");
    EXPECT_EQ(Database::historyDateFormatter(QTimeZone("Europe/Berlin")).string(instant), "2025-03-15");
    const auto start = Database::historyDateFormatter(QTimeZone("Asia/Tokyo")).date("2025-03-15");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->toUTC(), QDateTime::fromString("2025-03-14T15:00:00.000Z", Qt::ISODateWithMs));
    EXPECT_FALSE(Database::historyDateFormatter(QTimeZone("Asia/Tokyo")).date("2025-03-32"));
}
