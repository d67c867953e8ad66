#include "BuildInfo.h"
#include "Platform/foundation/Paths.h"
#include "core/Logger.h"
#include "shell/NativeMessagingHostInstaller.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

namespace Installer = NativeMessagingHostInstaller;

const QString hostPath = QStringLiteral("/opt/Pondrel/PondrelNativeHost");
const QString extraID = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

QString origin(const QString& id) {
    return QStringLiteral("chrome-extension://%1/").arg(id);
}

QString builtIn(int index) {
    return QString::fromLatin1(BuildInfo::browserExtensionIDs[index]);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString logText() {
    return QString::fromUtf8(readFile(Logger::fileURL()));
}

class NativeMessagingHostInstallerTest : public ::testing::Test {
protected:
    QString config() const { return Paths::configDirectory(); }
    QString manifestOf(const QString& root) const {
        return config() + "/" + root + "/NativeMessagingHosts/com.quorrin.pondrel.json";
    }
    void makeRoot(const QString& root) const { ASSERT_TRUE(QDir().mkpath(config() + "/" + root)); }

    TempRoot root_;
};

TEST_F(NativeMessagingHostInstallerTest, ManifestBytesArePrettySortedAndStable) {
    const QByteArray expected =
        QStringLiteral("{\n"
                       "    \"allowed_origins\": [\n"
                       "        \"chrome-extension://%1/\",\n"
                       "        \"chrome-extension://%2/\",\n"
                       "        \"chrome-extension://abcdefghijklmnopabcdefghijklmnop/\"\n"
                       "    ],\n"
                       "    \"description\": \"Pondrel desktop status for the Pondrel browser extension\",\n"
                       "    \"name\": \"com.quorrin.pondrel\",\n"
                       "    \"path\": \"/opt/Pondrel/PondrelNativeHost\",\n"
                       "    \"type\": \"stdio\"\n"
                       "}\n")
            .arg(builtIn(0), builtIn(1))
            .toUtf8();
    EXPECT_EQ(Installer::manifestData(hostPath, {extraID}), expected);
    EXPECT_EQ(Installer::manifestData(hostPath, {extraID}), Installer::manifestData(hostPath, {extraID}));
}

TEST_F(NativeMessagingHostInstallerTest, BuiltInIdentifiersAreStoreIdentifiers) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(builtIn(i).size(), 32);
        for (const QChar c : builtIn(i))
            EXPECT_TRUE(c >= 'a' && c <= 'p') << builtIn(i).toStdString();
    }
    EXPECT_NE(builtIn(0), builtIn(1));
}

TEST_F(NativeMessagingHostInstallerTest, ExtraIdentifierRules) {
    struct Case {
        const char* name;
        QStringList extras;
        QStringList added; // identifiers expected after the two built-in ones
    };
    const QString upper = extraID.toUpper();
    const std::vector<Case> cases{
        {"none", {}, {}},
        {"valid", {extraID}, {extraID}},
        {"capitals with blanks around are trimmed and lower-cased", {"  " + upper + "\t\n"}, {extraID}},
        {"31 characters", {extraID.left(31)}, {}},
        {"33 characters", {extraID + "a"}, {}},
        {"contains q", {extraID.left(31) + "q"}, {}},
        {"contains a digit", {extraID.left(31) + "1"}, {}},
        {"blank inside", {extraID.left(16) + " " + extraID.mid(17)}, {}},
        {"empty", {QString()}, {}},
        {"duplicate of a built-in", {builtIn(1)}, {}},
        {"duplicate among extras, in either case", {extraID, upper}, {extraID}},
        {"configuration order kept", {QString(32, 'p'), extraID}, {QString(32, 'p'), extraID}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected{origin(builtIn(0)), origin(builtIn(1))};
        for (const QString& id : c.added)
            expected.append(origin(id));
        EXPECT_EQ(Installer::allowedOrigins(c.extras), expected);
    }
}

TEST_F(NativeMessagingHostInstallerTest, WritesOnlyIntoBrowsersThatArePresent) {
    makeRoot("google-chrome");
    makeRoot("BraveSoftware/Brave-Browser");
    makeRoot("Arc/User Data"); // no Linux build: not a browser root here
    makeRoot("Google/Chrome"); // the other platform's layout: not a root either
    QFile notAFolder(config() + "/chromium");
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();

    const QStringList written = Installer::install(hostPath, config(), {});
    EXPECT_EQ(written, (QStringList{manifestOf("google-chrome"), manifestOf("BraveSoftware/Brave-Browser")}));
    for (const QString& manifest : written)
        EXPECT_EQ(readFile(manifest), Installer::manifestData(hostPath, {}));
    for (const char* absent : {"google-chrome-beta", "google-chrome-unstable", "microsoft-edge", "vivaldi"})
        EXPECT_FALSE(QFileInfo::exists(config() + "/" + absent)) << absent;
    EXPECT_FALSE(QFileInfo::exists(config() + "/Arc/User Data/NativeMessagingHosts"));

    const QJsonObject manifest = QJsonDocument::fromJson(readFile(written.first())).object();
    EXPECT_EQ(manifest.value("name"), QJsonValue("com.quorrin.pondrel"));
    EXPECT_EQ(manifest.value("path"), QJsonValue(hostPath));
    EXPECT_EQ(manifest.value("type"), QJsonValue("stdio"));
}

TEST_F(NativeMessagingHostInstallerTest, EveryLinuxBrowserRootInOrder) {
    const QStringList roots{"google-chrome", "google-chrome-beta",          "google-chrome-unstable",
                            "chromium",      "BraveSoftware/Brave-Browser", "microsoft-edge",
                            "vivaldi"};
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        makeRoot(*it);
    QStringList expected;
    for (const QString& root : roots)
        expected.append(manifestOf(root));
    EXPECT_EQ(Installer::install(hostPath, config(), {}), expected);
}

TEST_F(NativeMessagingHostInstallerTest, UpToDateManifestsAreLeftAloneAndChangesRewriteEachOnce) {
    makeRoot("chromium");
    makeRoot("vivaldi");
    EXPECT_EQ(Installer::install(hostPath, config(), {}).size(), 2);
    EXPECT_TRUE(Installer::install(hostPath, config(), {}).isEmpty());

    // New extension identifiers, then a changed host path, each rewrite every present manifest once.
    EXPECT_EQ(Installer::install(hostPath, config(), {extraID}).size(), 2);
    EXPECT_TRUE(readFile(manifestOf("vivaldi")).contains(extraID.toUtf8()));
    EXPECT_TRUE(Installer::install(hostPath, config(), {extraID}).isEmpty());
    EXPECT_EQ(Installer::install(hostPath, config(), {}).size(), 2);
    EXPECT_FALSE(readFile(manifestOf("vivaldi")).contains(extraID.toUtf8()));
    EXPECT_EQ(Installer::install("/elsewhere/PondrelNativeHost", config(), {}).size(), 2);

    // A manifest edited by someone else is put back.
    QFile edited(manifestOf("chromium"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("{}");
    edited.close();
    EXPECT_EQ(Installer::install("/elsewhere/PondrelNativeHost", config(), {}),
              QStringList{manifestOf("chromium")});
}

TEST_F(NativeMessagingHostInstallerTest, AnUnwritableBrowserIsLoggedAndTheOthersStillGetTheirs) {
    makeRoot("google-chrome");
    makeRoot("chromium");
    // A file where the folder should be: the folder cannot be made.
    QFile blocker(config() + "/google-chrome/NativeMessagingHosts");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EQ(Installer::install(hostPath, config(), {}), QStringList{manifestOf("chromium")});
    EXPECT_TRUE(logText().contains("native host: could not write " + manifestOf("google-chrome") + ": "))
        << logText().toStdString();
}

TEST_F(NativeMessagingHostInstallerTest, InstallIfNeededWithoutTheHostProgramWritesNothing) {
    makeRoot("chromium");
    Installer::installIfNeeded(config() + "/missing/PondrelNativeHost", {}).waitForFinished();

    // A file that is there but cannot be run counts as missing too.
    QFile notExecutable(config() + "/PondrelNativeHost");
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    Installer::installIfNeeded(notExecutable.fileName(), {}).waitForFinished();

    EXPECT_EQ(
        logText().count("native host: PondrelNativeHost not in bundle — extension handshake unavailable"), 2);
    EXPECT_FALSE(QFileInfo::exists(config() + "/chromium/NativeMessagingHosts"));
}

TEST_F(NativeMessagingHostInstallerTest, InstallIfNeededWritesInTheBackgroundAndLogsWhatItDid) {
    makeRoot("google-chrome");
    makeRoot("BraveSoftware/Brave-Browser");
    QFile host(config() + "/PondrelNativeHost");
    ASSERT_TRUE(host.open(QIODevice::WriteOnly));
    host.close();
    ASSERT_TRUE(host.setPermissions(host.permissions() | QFileDevice::ExeOwner));

    Installer::installIfNeeded(host.fileName(), {extraID}).waitForFinished();
    EXPECT_TRUE(logText().contains("native host: wrote 2 manifest(s): google-chrome, Brave-Browser"))
        << logText().toStdString();
    EXPECT_EQ(readFile(manifestOf("google-chrome")), Installer::manifestData(host.fileName(), {extraID}));

    Installer::installIfNeeded(host.fileName(), {extraID}).waitForFinished();
    EXPECT_TRUE(logText().contains("native host: manifests up to date"));
}

TEST_F(NativeMessagingHostInstallerTest, TheHostIsLookedForBesideTheRunningProgram) {
    EXPECT_EQ(Installer::hostPath(), QCoreApplication::applicationDirPath() + "/PondrelNativeHost");
}

} // namespace

TEST(NativeHostPath, AnUpdatableInstallationNamesItsCurrentVersion) {
    QTemporaryDir root;
    const QString versions = root.path() + "/versions";
    ASSERT_TRUE(QDir().mkpath(versions + "/7/bin"));
    QFile program(versions + "/7/bin/Pondrel");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    ASSERT_TRUE(QFile::link("versions/7", root.path() + "/current"));

    EXPECT_EQ(NativeMessagingHostInstaller::hostPath(versions + "/7/bin/Pondrel"),
              root.path() + "/current/bin/PondrelNativeHost");
    EXPECT_EQ(NativeMessagingHostInstaller::hostPath(root.path() + "/elsewhere/Pondrel"),
              root.path() + "/elsewhere/PondrelNativeHost");
}
