#include "Platform/foundation/UserDefaults.h"
#include "telemetry/AttributionStore.h"
#include "support/QtPrinting.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-18T12:00:00Z"), Qt::ISODate);

QString at(qint64 secondsFromNow) {
    return now.addSecs(secondsFromNow).toUTC().toString(Qt::ISODate); // whole seconds with Z
}

GoogleAttributionConsent consent(const QString& adStorage = "granted", const QString& adUserData = "granted",
                                 const QString& analytics = "granted", const QString& updatedAt = at(0),
                                 const QString& source = "pondrel-web") {
    GoogleAttributionConsent record;
    record.adStorage = adStorage;
    record.adUserData = adUserData;
    record.adPersonalization = "granted";
    record.analyticsStorage = analytics;
    record.updatedAt = updatedAt;
    record.source = source;
    return record;
}

QString consentText(const GoogleAttributionConsent& record) {
    return QString::fromUtf8(QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact));
}

// A deep link of the product's scheme with these query items (percent-encoded as a browser would).
QUrl link(const QList<QPair<QString, QString>>& items) {
    QByteArrayList encoded;
    for (const auto& [key, value] : items)
        encoded.append(key.toUtf8() + '=' + QUrl::toPercentEncoding(value));
    QUrl url(QStringLiteral("quorrin-velmorith://open"));
    url.setQuery(QString::fromLatin1(encoded.join('&')), QUrl::StrictMode);
    return url;
}

class AttributionStoreTest : public ::testing::Test {
protected:
    std::optional<QString> stored(const QString& name) { return defaults.stringForKey("attribution." + name); }

    UserDefaults defaults;
    AttributionStore store{defaults};
};

} // namespace

TEST(GoogleAttributionConsentTest, ValidityRules) {
    struct Row {
        const char* name;
        GoogleAttributionConsent record;
        bool valid;
    };
    GoogleAttributionConsent version2 = consent();
    version2.version = 2;
    const std::vector<Row> rows{
        {"now", consent(), true},
        {"4 minutes ahead", consent("granted", "granted", "granted", at(240)), true},
        {"6 minutes ahead", consent("granted", "granted", "granted", at(360)), false},
        {"granted, 90 days old", consent("granted", "granted", "granted", at(-7'776'000)), true},
        {"granted, 90 days and a second", consent("granted", "granted", "granted", at(-7'776'001)), false},
        {"ad user data denied a year ago never ages", consent("granted", "denied", "granted", at(-31'536'000)), true},
        {"other source", consent("granted", "granted", "granted", at(0), "pondrel-ios"), false},
        {"version 2", version2, false},
        {"value in capitals", consent("Granted"), false},
        {"fraction and offset", consent("granted", "granted", "granted", "2026-06-18T17:30:00.250+05:30"), true},
        {"no time zone", consent("granted", "granted", "granted", "2026-06-18T12:00:00"), false},
        {"not a date", consent("granted", "granted", "granted", "yesterday"), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.record.isValid(now), row.valid) << row.name;
}

TEST(GoogleAttributionConsentTest, DecodingNeedsAllSevenKeysWithTheirTypes) {
    const QJsonObject good = consent().toJson();
    EXPECT_EQ(GoogleAttributionConsent::fromJson(good), consent());
    for (const QString& key : good.keys()) {
        QJsonObject missing = good;
        missing.remove(key);
        EXPECT_FALSE(GoogleAttributionConsent::fromJson(missing)) << key.toStdString();
        QJsonObject mistyped = good;
        mistyped.insert(key, key == "version" ? QJsonValue("1") : QJsonValue(1));
        EXPECT_FALSE(GoogleAttributionConsent::fromJson(mistyped)) << key.toStdString();
    }
    QJsonObject fraction = good;
    fraction.insert("version", 1.5);
    EXPECT_FALSE(GoogleAttributionConsent::fromJson(fraction));
    QJsonObject extra = good;
    extra.insert("other", true);
    EXPECT_TRUE(GoogleAttributionConsent::fromJson(extra));
    EXPECT_FALSE(GoogleAttributionConsent::fromJsonData("not json"));
}

TEST_F(AttributionStoreTest, OnlyWhatTheConsentAllowsIsKeptAndOldIdentifiersGoFirst) {
    defaults.set("attribution.gaClientId", "old-ga");
    defaults.set("attribution.capturedAt", 1.0);
    store.capture(link({{"googleConsent", consentText(consent("granted", "denied"))},
                        {"gclid", "g-1"},
                        {"fbclid", "f-1"}}),
                  now);
    EXPECT_EQ(stored("fbclid"), "f-1");
    EXPECT_FALSE(stored("gclid"));
    EXPECT_FALSE(stored("gaClientId")); // removed: the link named identifiers
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("attribution.capturedAt"), now.toMSecsSinceEpoch() / 1000.0);

    const QMap<QString, QString> pairs = store.replay(now);
    EXPECT_EQ(pairs.keys(), (QStringList{"fbclid", "googleConsent"}));
}

TEST_F(AttributionStoreTest, ALinkWithoutAValidConsentRecordOnlyPrunes) {
    const QList<QList<QPair<QString, QString>>> links{
        {{"gclid", "g"}, {"utmSource", "mail"}},
        {{"googleConsent", "{not json"}, {"gclid", "g"}},
        {{"googleConsent", consentText(consent("granted", "granted", "granted", at(600)))}, {"gclid", "g"}},
        {{"googleConsent", QString(2001, 'x')}, {"gclid", "g"}},
    };
    for (const auto& items : links) {
        store.capture(link(items), now);
        EXPECT_TRUE(defaults.dictionaryRepresentation().isEmpty()) << link(items).toString().toStdString();
    }
}

TEST_F(AttributionStoreTest, ValueLengthsAndTheFirstItemOfAName) {
    const QString fiveHundred(500, 'a');
    QUrl url = link({{"googleConsent", consentText(consent())}, {"gclid", fiveHundred}, {"fbclid", QString(501, 'b')},
                     {"fbp", ""}});
    url.setQuery(url.query(QUrl::FullyEncoded) + "&gaClientId=first+plus&gaClientId=second", QUrl::StrictMode);
    store.capture(url, now);
    EXPECT_EQ(stored("gclid"), fiveHundred);
    EXPECT_FALSE(stored("fbclid"));
    EXPECT_FALSE(stored("fbp"));
    EXPECT_EQ(stored("gaClientId"), "first+plus"); // "+" stays a plus sign
}

TEST_F(AttributionStoreTest, ReplayPairsAreByteExact) {
    store.capture(link({{"googleConsent", consentText(consent("granted", "granted", "denied",
                                                              "2026-06-18T17:30:00+05:30"))},
                        {"gclid", "g-1"},
                        {"gaClientId", "ga-1"},
                        {"utmSource", "news"},
                        {"utmMedium", "mail"}}),
                  now);
    const QMap<QString, QString> pairs = store.replay(now);
    EXPECT_EQ(pairs.value("googleConsent"),
              "{\"adPersonalization\":\"granted\",\"adStorage\":\"granted\",\"adUserData\":\"granted\","
              "\"analyticsStorage\":\"denied\",\"source\":\"pondrel-web\",\"updatedAt\":\"2026-06-18T17:30:00+05:30\","
              "\"version\":1}");
    EXPECT_EQ(pairs.keys(), (QStringList{"gclid", "googleConsent", "utmMedium", "utmSource"}));
}

TEST_F(AttributionStoreTest, ConsentRecordsAreChosenByTheirInstant) {
    store.capture(link({{"googleConsent", consentText(consent("granted", "granted", "granted", at(-60)))},
                        {"gclid", "g-1"}}),
                  now);
    // Older: the whole link is ignored.
    store.capture(link({{"googleConsent", consentText(consent("denied", "denied", "denied", at(-120)))},
                        {"fbclid", "f-2"},
                        {"utmSource", "late"}}),
                  now);
    EXPECT_EQ(store.storedConsent()->adStorage, "granted");
    EXPECT_EQ(stored("gclid"), "g-1");
    EXPECT_FALSE(stored("utmSource"));

    // The same instant: denied wins field by field and the source becomes the web's.
    GoogleAttributionConsent same = consent("denied", "granted", "granted", at(-60));
    store.capture(link({{"googleConsent", consentText(same)}}), now);
    EXPECT_EQ(store.storedConsent()->adStorage, "denied");
    EXPECT_EQ(store.storedConsent()->adUserData, "granted");
    EXPECT_EQ(store.storedConsent()->source, "pondrel-web");
    EXPECT_FALSE(stored("gclid")); // no longer allowed

    // Later: the incoming record as it is.
    store.capture(link({{"googleConsent", consentText(consent())}}), now);
    EXPECT_EQ(*store.storedConsent(), consent());
}

TEST_F(AttributionStoreTest, ALinkNeverWidensTheDesktopChoice) {
    store.storeDesktopConsent(false, now.addSecs(-3600));
    EXPECT_FALSE(store.adMeasurementEnabled(now));
    store.capture(link({{"googleConsent", consentText(consent())}, {"gclid", "g"}, {"gaClientId", "ga"}}), now);
    const GoogleAttributionConsent kept = *store.storedConsent();
    EXPECT_EQ(kept.adStorage, "denied");
    EXPECT_EQ(kept.analyticsStorage, "denied");
    EXPECT_EQ(kept.source, "pondrel-desktop");
    EXPECT_EQ(kept.updatedAt, at(0)); // the link's instant
    EXPECT_FALSE(stored("gclid"));
    EXPECT_FALSE(stored("gaClientId"));
    EXPECT_FALSE(store.adMeasurementEnabled(now));

    // Only the switch widens it again; turned on, a link that narrows still narrows.
    store.storeDesktopConsent(true, now);
    EXPECT_TRUE(store.adMeasurementEnabled(now));
    store.capture(link({{"googleConsent", consentText(consent("granted", "denied", "granted", at(10)))}}), now);
    EXPECT_EQ(store.storedConsent()->adUserData, "denied");
    EXPECT_EQ(store.storedConsent()->source, "pondrel-desktop");
}

TEST_F(AttributionStoreTest, ExpiryAndFirstTouchCampaign) {
    store.capture(link({{"googleConsent", consentText(consent())}, {"gclid", "g"}, {"utmSource", "first"}}), now);
    const QDateTime later = now.addDays(30);
    store.capture(link({{"googleConsent", consentText(consent("granted", "granted", "granted",
                                                              later.toUTC().toString(Qt::ISODate)))},
                        {"utmSource", "second"}}),
                  later);
    EXPECT_EQ(stored("utmSource"), "first");
    EXPECT_EQ(stored("gclid"), "g"); // a link without identifiers leaves them

    const QDateTime afterExpiry = now.addSecs(7'776'001);
    const QString fresh = afterExpiry.toUTC().toString(Qt::ISODate);
    store.capture(link({{"googleConsent", consentText(consent("granted", "granted", "granted", fresh))},
                        {"utmSource", "third"}}),
                  afterExpiry);
    EXPECT_EQ(stored("utmSource"), "third");
    const QMap<QString, QString> pairs = store.replay(afterExpiry);
    EXPECT_FALSE(pairs.contains("gclid"));
    EXPECT_FALSE(stored("gclid"));

    // A granted record past 90 days gives no pairs and takes the identifiers with it.
    store.capture(link({{"googleConsent", consentText(consent("granted", "granted", "granted", fresh))},
                        {"gclid", "g2"}}),
                  afterExpiry);
    EXPECT_TRUE(store.replay(afterExpiry.addDays(91)).isEmpty());
    EXPECT_FALSE(stored("gclid"));
    EXPECT_TRUE(store.storedConsent()); // the record itself stays
}

TEST_F(AttributionStoreTest, AdMeasurementFollowsTheRecordInForce) {
    EXPECT_TRUE(store.adMeasurementEnabled(now));
    store.storeDesktopConsent(false, now);
    EXPECT_FALSE(store.adMeasurementEnabled(now));
    EXPECT_EQ(store.storedConsent()->updatedAt, "2026-06-18T12:00:00Z");
    EXPECT_TRUE(store.storedConsent()->isValid(now.addYears(3))); // all denied never ages
    store.storeDesktopConsent(true, now);
    EXPECT_TRUE(store.adMeasurementEnabled(now));
    defaults.set("attribution.googleConsent", QByteArray("garbage"));
    EXPECT_TRUE(store.adMeasurementEnabled(now));
}
