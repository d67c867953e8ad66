#include "Platform/foundation/Json.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/BuildEnvironment.h"
#include "core/InstallShareId.h"
#include "core/Legal.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

Bundle makeBundle(std::optional<QString> identifier, QVariantMap info, QString root = {}) {
    return Bundle{std::move(identifier), std::move(info), std::move(root)};
}

} // namespace

TEST(BuildEnvironment, IdentityIsTheThirteenKeysByteForByte) {
    const Bundle bundle = makeBundle("com.quorrin.velmorith",
                                     {{"CFBundleVersion", "412"}, {"CFBundleShortVersionString", "2.3.0"}});
    EXPECT_EQ(Json::compactSorted(BuildEnvironment::identity(bundle, bundle)),
              QByteArray(R"({"apiBaseURL":"https:\/\/api.quorrin.com","authBypass":false,)"
                         R"("authKeychainService":"com.quorrin.velmorith.desktop-auth","build":"412",)"
                         R"("bundleID":"com.quorrin.velmorith","callbackScheme":"quorrin-velmorith",)"
                         R"("dataDirectoryName":".velmor-coach","environment":"production",)"
                         R"("keychainService":"com.quorrin.velmorith","localBuild":false,)"
                         R"("remoteShareEnabled":true,"updaterEnabled":true,"version":"2.3.0"})"));
}

TEST(BuildEnvironment, MissingValuesAndDevelopmentBundles) {
    const Bundle bare = makeBundle(std::nullopt, {{"CFBundleVersion", 7}});
    const Bundle dev = makeBundle("com.quorrin.velmorith.dev", {});
    const Bundle production = makeBundle("com.quorrin.velmorith", {});

    const QJsonObject fromBare = BuildEnvironment::identity(bare, production);
    EXPECT_EQ(fromBare.size(), 13);
    EXPECT_EQ(fromBare["bundleID"].toString(), "com.quorrin.velmorith");
    EXPECT_EQ(fromBare["build"].toString(), "?") << "a number is not a string";
    EXPECT_EQ(fromBare["version"].toString(), "?");

    // The keychain services follow the main bundle, not the bundle asked about.
    const QJsonObject devMain = BuildEnvironment::identity(production, dev);
    EXPECT_EQ(devMain["keychainService"].toString(), "com.quorrin.velmorith.dev");
    EXPECT_EQ(devMain["authKeychainService"].toString(), "com.quorrin.velmorith.desktop-auth.dev");
    EXPECT_EQ(devMain["bundleID"].toString(), "com.quorrin.velmorith");
    EXPECT_EQ(BuildEnvironment::identity(dev, production)["keychainService"].toString(), "com.quorrin.velmorith");
}

class InstallShareIdTest : public ::testing::Test {
protected:
    TempRoot root;
};

TEST_F(InstallShareIdTest, CreatedOnceAndReused) {
    const QString first = InstallShareId::current();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{14}$").match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(InstallShareId::current(), first);
    EXPECT_EQ(UserDefaults::standard().stringForKey("share.installId"), first);
    UserDefaults::reloadSharedForTesting(); // as a new process would read it
    EXPECT_EQ(InstallShareId::current(), first);
}

TEST_F(InstallShareIdTest, StoredValuesOfTwelveOrMoreAreKeptShorterOnesReplaced) {
    UserDefaults::standard().set("share.installId", "ABCDEFGHIJKL");
    EXPECT_EQ(InstallShareId::current(), "ABCDEFGHIJKL");
    UserDefaults::standard().set("share.installId", "ABCDEFGHIJK");
    const QString replaced = InstallShareId::current();
    EXPECT_EQ(replaced.size(), 14);
    EXPECT_EQ(UserDefaults::standard().stringForKey("share.installId"), replaced);
}

TEST_F(InstallShareIdTest, RacingFirstCallsAgree) {
    std::vector<QString> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = InstallShareId::current(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<QString>(seen.begin(), seen.end()).size(), 1u);
}

TEST(LegalAcceptance, IsCurrentOnlyForExactlyTheCurrentVersions) {
    TempRoot root;
    struct Case {
        std::optional<QVariant> terms, privacy;
        bool current;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, false},
        {"2026-06-18", std::nullopt, false},
        {std::nullopt, "2026-06-18", false},
        {"2026-06-18", "2026-06-18", true},
        {"2026-06-18", "2025-01-01", false},
        {"2027-01-01", "2026-06-18", false}, // later than this build knows is not current either
        {"2026-06-18 ", "2026-06-18", false},
    };
    auto& defaults = UserDefaults::standard();
    for (const Case& c : cases) {
        defaults.remove("legal.terms.accepted_version");
        defaults.remove("legal.privacy.accepted_version");
        if (c.terms)
            defaults.set("legal.terms.accepted_version", *c.terms);
        if (c.privacy)
            defaults.set("legal.privacy.accepted_version", *c.privacy);
        EXPECT_EQ(LegalAcceptance::isCurrent(), c.current)
            << c.terms.value_or("-").toString().toStdString() << " / " << c.privacy.value_or("-").toString().toStdString();
    }
}

TEST(LegalAcceptance, RecordMakesItCurrentAndStampsTheTime) {
    TempRoot root;
    UserDefaults::standard().set("legal.terms.accepted_version", "2026-06-18");
    EXPECT_FALSE(LegalAcceptance::isCurrent());
    LegalAcceptance::record();
    EXPECT_TRUE(LegalAcceptance::isCurrent());
    const auto at = UserDefaults::standard().stringForKey("legal.accepted_at");
    ASSERT_TRUE(at);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)").match(*at).hasMatch()) << at->toStdString();
    QFile log(root.dataDirectory() + "/velmor.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("legal-acceptance: recorded terms=2026-06-18 privacy=2026-06-18\n"));
}

TEST(LegalDocs, LoadsCompiledDocumentsAndFallsBack) {
    TempRoot root;
    for (const char* name : {"Terms_v2026-06-18", "Privacy_v2026-06-18", "Acknowledgements"}) {
        const QString text = LegalDocs::loadMarkdown(name);
        EXPECT_TRUE(text.startsWith("# ")) << name;
        EXPECT_FALSE(text.contains("unavailable in the current build")) << name;
    }
    // The document names carry the current versions.
    EXPECT_TRUE(LegalDocs::loadMarkdown("Terms_v" + LegalVersions::terms).contains(LegalVersions::terms));

    QTemporaryDir folder;
    QDir(folder.path()).mkpath("Legal");
    QFile top(folder.path() + "/TopOnly.md");
    ASSERT_TRUE(top.open(QIODevice::WriteOnly));
    top.write("top level");
    top.close();
    QFile bad(folder.path() + "/Legal/NotUtf8.md");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\xff\xfe\xfa");
    bad.close();
    const Bundle bundle{"x", {}, folder.path()};
    EXPECT_EQ(LegalDocs::loadMarkdown("TopOnly", bundle), "top level");
    const QString missing = LegalDocs::loadMarkdown("NotUtf8", bundle);
    EXPECT_EQ(missing, "## NotUtf8\n\nThis document is unavailable in the current build. Please contact "
                       "support@quorrin.com.");
    QFile log(root.dataDirectory() + "/velmor.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(
        QString::fromUtf8("legal-docs: missing bundled resource NotUtf8.md \u2014 bundle layout regression?").toUtf8()));
}

TEST(LegalVersions, UrlsAreOnTheWebSite) {
    EXPECT_EQ(LegalVersions::termsURL().toString(), "https://pondrel.quorrin.com/terms.html");
    EXPECT_EQ(LegalVersions::privacyURL().toString(), "https://pondrel.quorrin.com/privacy.html");
}
