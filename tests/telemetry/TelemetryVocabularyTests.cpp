#include "core/OperationalTelemetryContext.h"
#include "telemetry/CredentialReadHealth.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

Bundle bundleWith(QVariantMap info) { return Bundle{QStringLiteral("com.example"), std::move(info), QStringLiteral(":")}; }

TEST(OperationalTelemetryContextTest, EnrichSetsTheFiveFieldsOverTheSendersOwn) {
    const Bundle bundle = bundleWith({{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "45"}});
    const QVariantMap sent{{"app_version", "x"},        {"build_number", "y"},      {"diagnostic_schema_version", 7},
                           {"runtime_session_id", "z"}, {"local_test_build", true}, {"kind", "daily"}};
    const QVariantMap enriched = OperationalTelemetryContext::enrich(sent, bundle);
    EXPECT_EQ(enriched.value("app_version"), "2.3");
    EXPECT_EQ(enriched.value("build_number"), "45");
    EXPECT_EQ(enriched.value("diagnostic_schema_version"), 1);
    EXPECT_EQ(enriched.value("runtime_session_id"), OperationalTelemetryContext::runtimeSessionID());
    EXPECT_EQ(enriched.value("local_test_build"), false);
    EXPECT_EQ(enriched.value("kind"), "daily");
    EXPECT_EQ(enriched.size(), 6);

    const QVariantMap empty = OperationalTelemetryContext::enrich({}, bundle);
    EXPECT_EQ(QStringList(empty.keys()), (QStringList{"app_version", "build_number", "diagnostic_schema_version",
                                                      "local_test_build", "runtime_session_id"}));
}

TEST(OperationalTelemetryContextTest, MissingOrNonTextVersionsAreUnknown) {
    struct Case {
        QVariantMap info;
        QString version;
        QString build;
    };
    const std::vector<Case> cases{
        {{}, "unknown", "unknown"},
        {{{"CFBundleShortVersionString", 3}, {"CFBundleVersion", true}}, "unknown", "unknown"},
        {{{"CFBundleShortVersionString", ""}, {"CFBundleVersion", ""}}, "", ""},
    };
    for (const Case& c : cases) {
        const QVariantMap enriched = OperationalTelemetryContext::enrich({}, bundleWith(c.info));
        EXPECT_EQ(enriched.value("app_version").toString(), c.version);
        EXPECT_EQ(enriched.value("build_number").toString(), c.build);
        EXPECT_EQ(enriched.value("app_version").typeId(), QMetaType::QString);
    }
}

TEST(OperationalTelemetryContextTest, LocalTestBuildIsThePresenceOfTheKey) {
    for (const QVariant& value : {QVariant(QString()), QVariant(false), QVariant(QStringLiteral("abc123"))}) {
        const QVariantMap enriched =
            OperationalTelemetryContext::enrich({}, bundleWith({{"PondrelLocalTestCommit", value}}));
        EXPECT_EQ(enriched.value("local_test_build"), true) << value.toString().toStdString();
        EXPECT_FALSE(enriched.values().contains(QStringLiteral("abc123"))) << "the value itself is never sent";
    }
}

TEST(OperationalTelemetryContextTest, OneSessionIdPerProcess) {
    const QString id = OperationalTelemetryContext::runtimeSessionID();
    EXPECT_EQ(id, OperationalTelemetryContext::runtimeSessionID());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(id)
                    .hasMatch())
        << id.toStdString();
}

TEST(CredentialReadHealthTest, KeychainStatusesMapToTheVocabulary) {
    const std::vector<std::pair<std::int32_t, const char*>> cases{
        {0, "present"},   {-25300, "missing"}, {-25293, "denied"},     {-128, "cancelled"},
        {-25308, "interaction_not_allowed"}, {-34018, "other_error"}, {1, "other_error"},
    };
    for (const auto& [status, expected] : cases)
        EXPECT_EQ(CredentialReadHealths::toString(CredentialReadHealths::keychainStatus(status)),
                  QString::fromLatin1(expected))
            << status;
}

TEST(CredentialReadHealthTest, RawValuesRoundTripExactly) {
    const QStringList raw{"not_attempted", "present", "missing", "denied", "cancelled", "interaction_not_allowed",
                          "invalid_data", "other_error", "legacy_restored"};
    for (const QString& text : raw) {
        const auto health = CredentialReadHealths::fromString(text);
        ASSERT_TRUE(health.has_value()) << text.toStdString();
        EXPECT_EQ(CredentialReadHealths::toString(*health), text);
    }
    EXPECT_EQ(static_cast<int>(*CredentialReadHealths::fromString("legacy_restored")), 8) << "case order";
    EXPECT_FALSE(CredentialReadHealths::fromString("Present").has_value());
    EXPECT_FALSE(CredentialReadHealths::fromString("").has_value());
}

} // namespace
