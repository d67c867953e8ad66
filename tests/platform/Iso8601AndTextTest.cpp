#include "Platform/foundation/Iso8601.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"

#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

TEST(Iso8601, WritesUtcWithMillisecondsAtFixedWidth) {
    const auto& f = Iso8601::velmor();
    const QDateTime berlin(QDate(2026, 6, 18), QTime(11, 30, 0, 5), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(f.string(berlin), "2026-06-18T09:30:00.005Z");
    EXPECT_EQ(f.string(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)), "2026-01-02T03:04:05.000Z");
    EXPECT_EQ(Iso8601::standard().string(berlin), "2026-06-18T09:30:00Z");

    // Fixed width: text order is time order.
    QDateTime t = QDateTime(QDate(2026, 3, 29), QTime(0, 59, 59, 999), Qt::UTC);
    QString previous = f.string(t);
    for (int i = 0; i < 5; ++i) {
        t = t.addMSecs(1 + i * 997);
        const QString next = f.string(t);
        EXPECT_EQ(next.size(), 24);
        EXPECT_LT(previous, next);
        previous = next;
    }
}

TEST(Iso8601, ParsesWhatItWritesAndRefusesTheRest) {
    const auto& f = Iso8601::velmor();
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'781'775'000'123, Qt::UTC);
    EXPECT_EQ(f.date(f.string(instant)), instant);
    EXPECT_EQ(Iso8601::standard().date("2026-06-18T09:30:00Z"),
              QDateTime(QDate(2026, 6, 18), QTime(9, 30), Qt::UTC));

    struct Case {
        const char* text;
        std::optional<qint64> msecs; // since the epoch
    };
    const qint64 base = QDateTime(QDate(2026, 6, 18), QTime(9, 30), Qt::UTC).toMSecsSinceEpoch();
    const Case cases[] = {
        {"2026-06-18T09:30:00.000Z", base},
        {"2026-06-18T11:30:00.250+02:00", base + 250},
        {"2026-06-18T04:00:00.5-05:30", base + 500},
        {"2026-06-18T09:30:00.123456Z", base + 123},
        {"2026-06-18T09:30:00Z", std::nullopt}, // fraction required
        {"2026-06-18 09:30:00.000Z", std::nullopt},
        {"2026-02-30T09:30:00.000Z", std::nullopt},
        {"2026-06-18T24:30:00.000Z", std::nullopt},
        {"2026-06-18T09:30:00.000", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = f.date(c.text);
        ASSERT_EQ(parsed.has_value(), c.msecs.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->toMSecsSinceEpoch(), *c.msecs);
        }
    }
    EXPECT_EQ(Iso8601::standard().date("2026-06-18T09:30:00.000Z"), std::nullopt);
}

TEST(Text, CountsAndCutsUserPerceivedCharacters) {
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one cluster
    const QString accented = QString::fromUtf8("e\u0301");                                 // one cluster
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
    const QString text = "ab" + family + accented + flag;
    EXPECT_EQ(Text::graphemeCount(text), 5);
    EXPECT_EQ(Text::graphemeCount(""), 0);
    EXPECT_EQ(Text::graphemePrefix(text, 3), "ab" + family);
    EXPECT_EQ(Text::graphemePrefix(text, 4), "ab" + family + accented);
    EXPECT_EQ(Text::graphemePrefix(text, 99), text);
    EXPECT_EQ(Text::graphemePrefix(text, 0), "");
    EXPECT_EQ(Text::nfc(accented), QString::fromUtf8("\u00e9"));

    // A flag right after an emoji is still one character; two flags in a row are two.
    const QString laptop = QString::fromUtf8("\U0001F4BB");
    const QString france = QString::fromUtf8("\U0001F1EB\U0001F1F7");
    EXPECT_EQ(Text::graphemeCount(laptop + france), 2);
    EXPECT_EQ(Text::graphemeCount(laptop + france + flag + "x"), 4);
    EXPECT_EQ(Text::graphemePrefix(laptop + france + flag, 2), laptop + france);
    EXPECT_EQ(Text::graphemeCount(laptop + QString::fromUtf8("\U0001F1EB")), 2); // a lone indicator
}

TEST(Json, CompactSortedEscapesSlashes) {
    const QJsonObject object{{"zeta", true}, {"alpha", "https://x/y"}, {"Mid", 1}};
    EXPECT_EQ(Json::compactSorted(object), QByteArray(R"({"Mid":1,"alpha":"https:\/\/x\/y","zeta":true})"));
}
