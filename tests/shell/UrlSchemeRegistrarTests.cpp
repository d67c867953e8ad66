#include "core/Config.h"
#include "shell/UrlSchemeRegistrar.h"
#include "support/PondrelProcess.h"
#include "support/RequiredPrograms.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

namespace Registrar = UrlSchemeRegistrar;

const QString googleScheme =
    QStringLiteral("com.googleusercontent.apps.918406372159-m3tq8zx1wd5ry7pn2ka9ue4sg6jh0cbv");

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

Config configWithClient(const QString& clientID) {
    Config::Values values = Config::Values::compiledDefaults();
    values.googleOAuthClientID = clientID;
    return Config(values);
}

TEST(UrlSchemes, OursAreTheProductsAndTheConfiguredGoogleCallback) {
    const Config defaults(Config::Values::compiledDefaults());
    EXPECT_EQ(UrlSchemes::ours(defaults), (QStringList{"quorrin-velmorith", googleScheme}));
    struct Row {
        const char* scheme;
        bool ours;
    } rows[] = {
        {"quorrin-velmorith", true},
        {"Quorrin-Velmorith", true},
        {"com.googleusercontent.apps.918406372159-m3tq8zx1wd5ry7pn2ka9ue4sg6jh0cbv", true},
        {"com.googleusercontent.apps.someone-else", false},
        {"quorrin-velmorith-x", false},
        {"https", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(UrlSchemes::isOurs(row.scheme, defaults), row.ours) << row.scheme;

    const Config other = configWithClient("1234-abcd.apps.googleusercontent.com");
    EXPECT_TRUE(UrlSchemes::isOurs("com.googleusercontent.apps.1234-abcd", other));
    EXPECT_FALSE(UrlSchemes::isOurs(googleScheme, other));
}

TEST(UrlSchemeRegistrar, ExecArgumentsAreQuotedOnlyWhereTheDesktopEntryRulesAskForIt) {
    struct Row {
        const char* argument;
        const char* written;
    } rows[] = {
        {"/opt/pondrel/Pondrel", "/opt/pondrel/Pondrel"},
        {"/home/ann/My Apps/Pondrel", "\"/home/ann/My Apps/Pondrel\""},
        {"/tmp/a\"b$c`d", "\"/tmp/a\\\\\"b\\\\$c\\\\`d\""},
        {"/tmp/back\\slash", "\"/tmp/back\\\\\\\\slash\""}, // four backslashes for one
        {"/tmp/100%/Pondrel", "/tmp/100%%/Pondrel"},
        {"/tmp/semi;colon", "\"/tmp/semi;colon\""},
        {"/tmp/new\nline", "\"/tmp/new\\nline\""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Registrar::execArgument(QString::fromUtf8(row.argument)), QString::fromUtf8(row.written))
            << row.argument;

    const QString entry =
        Registrar::desktopEntry("/opt/pondrel/Pondrel", {"quorrin-velmorith", googleScheme});
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nExec=/opt/pondrel/Pondrel %u\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/quorrin-velmorith;x-scheme-handler/" +
                               googleScheme + ";\n"));
}

TEST(UrlSchemeRegistrar, TheDefaultsMergeKeepsEveryOtherLineAndEveryOtherApplicationsChoice) {
    const QStringList schemes{"quorrin-velmorith", googleScheme};
    const QString ours = "com.quorrin.velmorith.desktop;";
    struct Row {
        const char* name;
        QString existing;
        QString merged;
        QStringList taken;
    } rows[] = {
        {"no file",
         "",
         "[Default Applications]\nx-scheme-handler/quorrin-velmorith=" + ours + "\nx-scheme-handler/" +
             googleScheme + "=" + ours + "\n",
         {}},
        {"the group between others, comments and blank lines kept",
         "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "text/html=firefox.desktop\n\n[Removed Associations]\nimage/png=gimp.desktop;\n",
         "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "text/html=firefox.desktop\nx-scheme-handler/quorrin-velmorith=" +
             ours + "\nx-scheme-handler/" + googleScheme + "=" + ours +
             "\n\n[Removed Associations]\nimage/png=gimp.desktop;\n",
         {}},
        {"already ours: unchanged, byte for byte",
         "[Default Applications]\nx-scheme-handler/quorrin-velmorith=com.quorrin.velmorith.desktop\n"
         "x-scheme-handler/" +
             googleScheme + "=com.quorrin.velmorith.desktop;other.desktop;\n",
         "[Default Applications]\nx-scheme-handler/quorrin-velmorith=com.quorrin.velmorith.desktop\n"
         "x-scheme-handler/" +
             googleScheme + "=com.quorrin.velmorith.desktop;other.desktop;\n",
         {}},
        {"another application's choice stays; an empty value is taken",
         "[Default Applications]\nx-scheme-handler/quorrin-velmorith=impostor.desktop;\nx-scheme-handler/" +
             googleScheme + "=\n",
         "[Default Applications]\nx-scheme-handler/quorrin-velmorith=impostor.desktop;\nx-scheme-handler/" +
             googleScheme + "=" + ours + "\n",
         {"quorrin-velmorith"}},
        {"no defaults group and no final newline",
         "[Added Associations]\ntext/plain=gedit.desktop;",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/quorrin-velmorith=" +
             ours + "\nx-scheme-handler/" + googleScheme + "=" + ours + "\n",
         {}},
    };
    for (const Row& row : rows) {
        QStringList taken;
        EXPECT_EQ(Registrar::mergedMimeapps(row.existing, schemes, &taken), row.merged) << row.name;
        EXPECT_EQ(taken, row.taken) << row.name;
    }
}

TEST(UrlSchemeRegistrar, AnUpdatableInstallationsEntryRunsItsCurrentVersion) {
    QTemporaryDir root;
    const QString versions = root.path() + "/versions";
    ASSERT_TRUE(QDir().mkpath(versions + "/7/bin"));
    writeText(versions + "/7/bin/Pondrel", "");
    ASSERT_TRUE(QFile::link("versions/7", root.path() + "/current"));
    EXPECT_EQ(Registrar::handlerProgram(versions + "/7/bin/Pondrel"), root.path() + "/current/bin/Pondrel");
    EXPECT_EQ(Registrar::handlerProgram("/opt/pondrel/Pondrel"), "/opt/pondrel/Pondrel");
}

class UrlSchemeRegistration : public ::testing::Test {
protected:
    Registrar::Locations locations() const {
        return {root.path() + "/data/applications", root.path() + "/config/mimeapps.list"};
    }
    QString desktopPath() const {
        return locations().applicationsDirectory + "/com.quorrin.velmorith.desktop";
    }

    TempRoot root;
};

TEST_F(UrlSchemeRegistration, FilesAreWrittenOnlyWhenTheyChangeAndAChangedClientIsRegisteredToo) {
    const QStringList first{"quorrin-velmorith", googleScheme};
    writeText(locations().mimeappsList, "[Default Applications]\ntext/html=firefox.desktop\n");

    Registrar::Outcome outcome = Registrar::registerSchemes("/opt/pondrel/Pondrel", first, locations());
    EXPECT_TRUE(outcome.desktopFileWritten);
    EXPECT_TRUE(outcome.mimeappsWritten);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(readText(desktopPath()), Registrar::desktopEntry("/opt/pondrel/Pondrel", first));

    // Nothing changed: nothing written (the files keep their modification time).
    const QDateTime written = QFileInfo(locations().mimeappsList).lastModified();
    outcome = Registrar::registerSchemes("/opt/pondrel/Pondrel", first, locations());
    EXPECT_FALSE(outcome.desktopFileWritten);
    EXPECT_FALSE(outcome.mimeappsWritten);
    EXPECT_EQ(QFileInfo(locations().mimeappsList).lastModified(), written);

    // Another client identifier and a moved program: both files follow.
    const QStringList second{"quorrin-velmorith", "com.googleusercontent.apps.1234-abcd"};
    outcome = Registrar::registerSchemes("/usr/lib/pondrel/Pondrel", second, locations());
    EXPECT_TRUE(outcome.desktopFileWritten);
    EXPECT_TRUE(outcome.mimeappsWritten);
    const QString desktop = readText(desktopPath());
    EXPECT_TRUE(desktop.contains("Exec=/usr/lib/pondrel/Pondrel %u"));
    EXPECT_TRUE(desktop.contains("x-scheme-handler/com.googleusercontent.apps.1234-abcd;"));
    const QString mimeapps = readText(locations().mimeappsList);
    EXPECT_TRUE(mimeapps.startsWith("[Default Applications]\ntext/html=firefox.desktop\n"));
    EXPECT_TRUE(mimeapps.contains(
        "x-scheme-handler/com.googleusercontent.apps.1234-abcd=com.quorrin.velmorith.desktop;"));
}

TEST_F(UrlSchemeRegistration, TheDesktopsOwnLookupNamesOurEntry) {
    REQUIRE_PROGRAMS(QStringLiteral("xdg-mime"));
    // The desktop's lookup wants the entry's program to exist.
    Registrar::registerSchemes(pondrelProgram(), {"quorrin-velmorith", googleScheme}, locations());
    QProcess query;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", root.path() + "/config");
    env.insert("XDG_DATA_HOME", root.path() + "/data");
    env.remove("XDG_CURRENT_DESKTOP");
    query.setProcessEnvironment(env);
    for (const QString& scheme : {QStringLiteral("quorrin-velmorith"), googleScheme}) {
        query.start("xdg-mime", {"query", "default", "x-scheme-handler/" + scheme});
        ASSERT_TRUE(query.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), "com.quorrin.velmorith.desktop")
            << scheme.toStdString();
    }
}

} // namespace
