#include "core/DayKeys.h"

#include "support/QtPrinting.h"

#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

namespace {

QDateTime local(int y, int mo, int d, int h, int mi, const char* zone) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(zone));
}

TEST(DayKeys, AStoredStampBelongsToTheLocalDayOfTheGivenZone) {
    struct Case {
        const char* ts;
        QTimeZone zone;
        const char* key;
    };
    const Case cases[] = {
        {"2026-03-01T23:30:00.123Z", QTimeZone(2 * 3600), "2026-03-02"},
        {"2026-03-01T23:30:00.123Z", QTimeZone::utc(), "2026-03-01"},
        {"2026-03-01T10:00:00Z", QTimeZone::utc(), "2026-03-01"}, // without fractional seconds
        {"2026-03-01T23:30:00.000-05:00", QTimeZone::utc(), "2026-03-02"},
        {"2026-03-02T07:59:59.999Z", QTimeZone("America/Los_Angeles"), "2026-03-01"},
        {"2026-03-02T08:00:00.000Z", QTimeZone("America/Los_Angeles"), "2026-03-02"},
        {"2026-03-01T10:00:00.000Z", QTimeZone("Pacific/Kiritimati"), "2026-03-02"},
        {"2026-03-01T10:00:00.000Z", QTimeZone("Pacific/Pago_Pago"), "2026-02-28"},
        // The repeated hour after the autumn change is still that day.
        {"2026-10-25T00:30:00.000Z", QTimeZone("Europe/Berlin"), "2026-10-25"},
        {"2026-10-24T22:30:00.000Z", QTimeZone("Europe/Berlin"), "2026-10-25"},
        {"2026-10-24T21:59:59.999Z", QTimeZone("Europe/Berlin"), "2026-10-24"},
        {"2025-12-31T23:00:00.000Z", QTimeZone("Europe/Berlin"), "2026-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ts) + " in " + c.zone.id().toStdString());
        ASSERT_TRUE(c.zone.isValid());
        EXPECT_EQ(Analyzer::scoringISODate(c.ts, c.zone), c.key);
    }
}

TEST(DayKeys, AStampThatDoesNotParseCountsAsNowInThatZone) {
    const QTimeZone tokyo("Asia/Tokyo");
    const QDateTime now = local(2026, 7, 4, 8, 15, "Asia/Tokyo"); // 2026-07-03 in UTC
    for (const char* ts : {"", "yesterday", "2026-03-01", "2026-02-30T10:00:00Z", "2026-03-01 10:00:00Z",
                           "2026-03-01T10:00:00.000"}) {
        SCOPED_TRACE(ts);
        EXPECT_EQ(Analyzer::scoringISODate(ts, tokyo, now), "2026-07-04");
        EXPECT_EQ(Analyzer::scoringISODate(ts, QTimeZone::utc(), now), "2026-07-03");
    }

    // And without a given instant, the current time.
    const QString before = Analyzer::todayISODate(QDateTime::currentDateTimeUtc(), tokyo);
    const QString key = Analyzer::scoringISODate("not a stamp", tokyo);
    const QString after = Analyzer::todayISODate(QDateTime::currentDateTimeUtc(), tokyo);
    EXPECT_TRUE(key == before || key == after) << key.toStdString();
}

TEST(DayKeys, TodayAndYesterdayFollowTheLocalCalendarDay) {
    struct Case {
        QDateTime now;
        const char* today;
        const char* yesterday;
    };
    const Case cases[] = {
        // Either side of local midnight.
        {local(2026, 6, 18, 0, 0, "Europe/Berlin").addSecs(1), "2026-06-18", "2026-06-17"},
        {local(2026, 6, 18, 0, 0, "Europe/Berlin").addMSecs(-1), "2026-06-17", "2026-06-16"},
        // Month, year and leap-day boundaries.
        {local(2026, 1, 1, 0, 10, "Europe/Berlin"), "2026-01-01", "2025-12-31"},
        {local(2028, 3, 1, 9, 0, "America/New_York"), "2028-03-01", "2028-02-29"},
        // The first day after the spring change: 24 h back would land two calendar days back.
        {local(2026, 3, 9, 0, 30, "America/New_York"), "2026-03-09", "2026-03-08"},
        {local(2026, 3, 30, 0, 15, "Europe/Berlin"), "2026-03-30", "2026-03-29"},
        // On the 23-hour day itself and on the 25-hour autumn day.
        {local(2026, 3, 29, 3, 30, "Europe/Berlin"), "2026-03-29", "2026-03-28"},
        {local(2026, 10, 25, 23, 30, "Europe/Berlin"), "2026-10-25", "2026-10-24"},
        {local(2026, 10, 26, 0, 30, "Europe/Berlin"), "2026-10-26", "2026-10-25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODateWithMs).toStdString() + " " +
                     c.now.timeZone().id().toStdString());
        ASSERT_TRUE(c.now.isValid());
        EXPECT_EQ(Analyzer::todayISODate(c.now, c.now.timeZone()), c.today);
        EXPECT_EQ(Analyzer::yesterdayISODate(c.now, c.now.timeZone()), c.yesterday);
    }

    // One instant, two zones: the keys name each zone's own day.
    const QDateTime instant(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(Analyzer::todayISODate(instant, QTimeZone("Asia/Tokyo")), "2026-03-02");
    EXPECT_EQ(Analyzer::yesterdayISODate(instant, QTimeZone("Asia/Tokyo")), "2026-03-01");
    EXPECT_EQ(Analyzer::todayISODate(instant, QTimeZone("America/Los_Angeles")), "2026-03-01");
    EXPECT_EQ(Analyzer::yesterdayISODate(instant, QTimeZone("America/Los_Angeles")), "2026-02-28");
}

TEST(DayKeys, KeysStayGregorianWithAsciiDigitsUnderAnyLocale) {
    const QLocale previous;
    const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDateTime now = local(2026, 3, 7, 12, 0, "Asia/Bangkok");
    for (const QLocale& locale :
         {QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Thai, QLocale::Thailand),
          QLocale(QLocale::Persian, QLocale::Iran)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString keys[] = {Analyzer::todayISODate(now, now.timeZone()),
                                Analyzer::yesterdayISODate(now, now.timeZone()),
                                Analyzer::scoringISODate("2026-03-07T05:00:00.000Z", now.timeZone(), now)};
        EXPECT_EQ(keys[0], "2026-03-07");
        EXPECT_EQ(keys[1], "2026-03-06");
        EXPECT_EQ(keys[2], "2026-03-07");
        for (const QString& key : keys)
            EXPECT_TRUE(shape.match(key).hasMatch()) << key.toStdString();
        for (const QString& key : {Analyzer::todayISODate(), Analyzer::yesterdayISODate()})
            EXPECT_TRUE(shape.match(key).hasMatch()) << key.toStdString();
    }
    QLocale::setDefault(previous);
}

// Sets TZ for its lifetime; the C library and Qt both read it afresh.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        set(zone);
    }
    ~ScopedTimeZone() {
        if (previous_)
            set(previous_->c_str());
        else {
            unsetenv("TZ");
            tzset();
        }
    }
    static void set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

TEST(DayKeys, TheSystemTimeZoneIsReadAtEveryCall) {
    // A call that reads the clock gives the key of the instant before it or of the one after it.
    const auto keyNow = [](const QTimeZone& zone, int daysBack, const std::function<QString()>& call) {
        const auto expected = [&] {
            return QDateTime::currentDateTimeUtc().toTimeZone(zone).date().addDays(-daysBack).toString(
                Qt::ISODate);
        };
        const QString before = expected();
        const QString key = call();
        const QString after = expected();
        EXPECT_TRUE(key == before || key == after) << key.toStdString() << " in " << zone.id().toStdString();
        return key;
    };
    // 25 hours apart: whatever the time, the two zones never share a day.
    const QTimeZone ahead("Pacific/Kiritimati");
    const QTimeZone behind("Pacific/Pago_Pago");
    ScopedTimeZone zone("Pacific/Kiritimati");
    const QString aheadToday = keyNow(ahead, 0, [] { return Analyzer::todayISODate(); });
    keyNow(ahead, 1, [] { return Analyzer::yesterdayISODate(); });

    ScopedTimeZone::set("Pacific/Pago_Pago");
    EXPECT_NE(keyNow(behind, 0, [] { return Analyzer::todayISODate(); }), aheadToday);
    keyNow(behind, 1, [] { return Analyzer::yesterdayISODate(); });

    // A zone Qt could not load still gives a real day: the local one.
    ScopedTimeZone::set("Asia/Tokyo");
    EXPECT_EQ(Analyzer::scoringISODate("2026-03-01T23:30:00.123Z", QTimeZone()), "2026-03-02");
}

} // namespace
