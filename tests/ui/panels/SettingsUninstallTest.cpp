// Uninstall on a private tree: what the registrar, the manifest installer, a launcher override,
// scripts/install-user.sh and a real store leave, next to other applications' files and a link out
// of the data folder. Everything of ours goes; theirs stays byte for byte; a step that fails is
// named and the rest still runs.
#include "SettingsTestSupport.h"

#include "ui/panels/DataWipe.h"
#include "ui/panels/PanelDialog.h"

#include "Platform/foundation/Paths.h"
#include "Platform/keychain/KeychainItems.h"
#include "Platform/workspace/Workspace.h"
#include "capture/RewriteTracker.h"
#include "recaps/MilestoneStore.h"
#include "services/CohortClient.h"
#include "shell/NativeMessagingHostInstaller.h"
#include "shell/UninstallLeftovers.h"
#include "shell/UrlSchemeRegistrar.h"
#include "store/Keychain.h"
#include "store/KeychainStore.h"
#include "support/Eventually.h"
#include "support/RequiredPrograms.h"
#include "transcript/ChromiumLaunchers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <map>

using namespace settings_test;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool present(const QString& path) {
    return QFileInfo(path).isSymLink() || QFileInfo::exists(path);
}

// Every file below `root` (links as links) with its bytes.
std::map<QString, QByteArray> snapshot(const QString& root) {
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files[info.filePath()] = info.isSymLink() ? "link:" + info.symLinkTarget().toUtf8()
                                 : info.isDir()   ? QByteArray("<dir>")
                                                  : read(info.filePath());
    }
    return files;
}

TEST(UninstallLeftovers, MimeappsLosesOnlyOurEntries) {
    const QString ours = QStringLiteral("com.quorrin.velmorith.desktop");
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"[Default Applications]\nx-scheme-handler/quorrin-velmorith=com.quorrin.velmorith.desktop;\n",
         "[Default Applications]\n"},
        {"[Default "
         "Applications]\nx-scheme-handler/mailto=thunderbird.desktop;com.quorrin.velmorith.desktop;\n",
         "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop;\n"},
        {"[Added Associations]\nx-scheme-handler/a=com.quorrin.velmorith.desktop;b.desktop\n# "
         "com.quorrin.velmorith.desktop\n",
         "[Added Associations]\nx-scheme-handler/a=b.desktop;\n# com.quorrin.velmorith.desktop\n"},
        {"[Default Applications]\ntext/html=firefox.desktop\n\n",
         "[Default Applications]\ntext/html=firefox.desktop\n\n"},
        {"x=com.quorrin.velmorith.desktop.bak;\n", "x=com.quorrin.velmorith.desktop.bak;\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UninstallLeftovers::mimeappsWithoutOurs(QString::fromUtf8(c.before), ours),
                  QString::fromUtf8(c.after))
            << c.before;
}

TEST(UninstallSummary, NamesWhatIsLeft) {
    const QString tail =
        "\nIf you turned on accessibility only for Pondrel, you can turn it off in Accessibility Settings.";
    const struct {
        QStringList failures;
        std::optional<QString> folder;
        QString title, body;
    } cases[] = {
        {{}, std::nullopt, "Data wiped.", "Pondrel is removed from this computer." + tail},
        {{},
         QString("/opt/pondrel/bin"),
         "Data wiped.",
         "One step left: delete the Pondrel program in /opt/pondrel/bin." + tail},
        {{"/h/.velmor-coach/data.db", "/h/x"},
         std::nullopt,
         "Not everything could be removed.",
         "Pondrel is removed from this computer." + tail +
             "\n\nCould not remove:\n/h/.velmor-coach/data.db\n/h/x"},
    };
    for (const auto& c : cases) {
        const auto [title, body] = SettingsPanelView::uninstallSummary(c.failures, c.folder);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(body, c.body);
    }
}

class Uninstall : public SettingsFixture {
protected:
    Uninstall() {
        home = Paths::homeDirectory();
        config = Paths::configDirectory();
        applications = Paths::applicationsDirectory();
        launchers.dataHome = QFileInfo(applications).absolutePath();
        launchers.dataDirs = {root.path() + "/system-share"};
        launchers.backupFolder = Paths::dataDirectory() + "/launcher-backups";
    }

    // Our files as each writer leaves them, others' files beside them; the program's path.
    QString makeTree() {
        // Others' things, and a folder outside that a link in our data folder points at.
        write(home + "/notes.txt", "mine\n");
        write(config + "/other-app/settings.ini", "[a]\nb=1\n");
        write(config + "/google-chrome/NativeMessagingHosts/org.other.host.json", "{}");
        write(config + "/autostart/org.other.desktop", "[Desktop Entry]\n");
        write(applications + "/org.other.desktop", "[Desktop Entry]\nName=Other\n");
        write(root.path() + "/outside/keep.txt", "keep\n");
        write(launchers.dataDirs[0] + "/applications/chromium.desktop",
              "[Desktop Entry]\nName=Chromium\nExec=/usr/bin/chromium %U\n");
        write(config + "/mimeapps.list", "[Default Applications]\ntext/html=firefox.desktop\n"
                                         "x-scheme-handler/mailto=thunderbird.desktop\n");

        // scripts/install-user.sh over a build folder holding a stand-in program.
        const QString build = root.path() + "/fake-build";
        write(build + "/CMakeCache.txt", "PONDREL_BUILD_NUMBER:STRING=57\n");
        write(build + "/VelmorApp/Pondrel", "#!/bin/sh\n");
        QFile::setPermissions(build + "/VelmorApp/Pondrel",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        installRoot = home + "/.local/lib/pondrel";
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PONDREL_INSTALL_ROOT", installRoot);
        install.setProcessEnvironment(env);
        install.start("bash", {QStringLiteral(PONDREL_SOURCE_DIR "/scripts/install-user.sh"), build});
        EXPECT_TRUE(install.waitForFinished(30000));
        EXPECT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        const QString program = installRoot + "/versions/57/bin/Pondrel";

        // The registrar's entry and handler lines, the manifests, an autostart entry, an override.
        UrlSchemeRegistrar::registerSchemes(program, {"quorrin-velmorith"},
                                            {applications, config + "/mimeapps.list"});
        EXPECT_TRUE(present(applications + "/com.quorrin.velmorith.desktop"));
        QDir().mkpath(config + "/chromium");
        EXPECT_EQ(
            NativeMessagingHostInstaller::install(installRoot + "/current/bin/PondrelNativeHost", config, {})
                .size(),
            2);
        write(config + "/autostart/com.quorrin.velmorith.desktop", "[Desktop Entry]\n");
        EXPECT_EQ(ChromiumLaunchers(launchers).applyOverride("chromium.desktop"), std::nullopt);

        // A real store with its key, a session, preferences, the log, and links out.
        production.open();
        production.insertPrompt(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), "app", "t", "t",
                                "none");
        KeychainStore::saveData("{}", "pondrel.credentials");
        UserDefaults::standard().set("coachingVoice", "direct");
        UserDefaults::domain(UserDefaults::legacyDomain).set("old", 1);
        Logger::log("uninstall test: tree made");
        EXPECT_TRUE(QFile::link(root.path() + "/outside", Paths::dataDirectory() + "/link-out"));
        EXPECT_TRUE(QFile::link(root.path() + "/outside/keep.txt", Paths::dataDirectory() + "/file-link"));
        return program;
    }
    std::shared_ptr<DataWipe> wipe(DataWipe::Files files = {}) {
        DataWipe::Dependencies d;
        d.store = &production;
        d.analytics = analytics.get();
        d.cohort = &cohort;
        d.rewrites = &rewrites;
        d.milestones = &milestones;
        d.removeLauncherOverrides = [this] {
            const ChromiumLaunchers l(launchers);
            QStringList stayed;
            for (const auto& launcher : l.browserLaunchers())
                if (launcher.overridden && !l.removeOverride(launcher.desktopId))
                    stayed << launcher.path;
            return stayed;
        };
        d.files = std::move(files);
        return std::make_shared<DataWipe>(std::move(d));
    }
    DataWipe::UninstallSteps steps(const QString& program) {
        return {[this] { return UninstallLeftovers::remove({applications, config, readMimeapps}); }, program};
    }
    // Everything below the root that is not ours, as it was before.
    std::map<QString, QByteArray> theirs() {
        std::map<QString, QByteArray> all = snapshot(root.path());
        std::map<QString, QByteArray> kept;
        for (const auto& [path, bytes] : all)
            if (path.startsWith(root.path() + "/outside") || path.endsWith("notes.txt") ||
                path.contains("other") || path.contains("system-share") || path.contains("fake-build"))
                kept[path] = bytes;
        return kept;
    }

    QString home, config, applications, installRoot;
    ChromiumLaunchers::Paths launchers;
    Database production;
    CohortClient cohort{[] {
        CohortClient::Dependencies d;
        static const Config none{Config::Values::compiledDefaults()};
        d.config = &none;
        return d;
    }()};
    RewriteTracker rewrites;
    MilestoneStore milestones{UserDefaults::standard(), &store, nullptr};
    std::function<std::optional<QByteArray>(const QString&)> readMimeapps;
};

TEST_F(Uninstall, NothingOfOursIsLeftAndTheirsIsUntouched) {
    REQUIRE_PROGRAMS("bash");
    const QString program = makeTree();
    const auto before = theirs();
    ASSERT_GT(root.keychain().itemCount(), 1);

    const DataWipe::UninstallOutcome outcome = wipe()->uninstall(steps(program));
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join(", ").toStdString();
    EXPECT_EQ(outcome.programFolder, std::nullopt) << "a user installation goes with the rest";

    // What the quit still writes (a window's frame) stays in memory.
    UserDefaults::standard().set("windowFrame.QuorrinMainWindow", "10 10 800 600");
    EXPECT_EQ(theirs(), before);
    EXPECT_EQ(root.keychain().itemCount(), 0);
    for (const QString& gone :
         {Paths::dataDirectory(), config + "/com.quorrin.velmorith",
          applications + "/com.quorrin.velmorith.desktop", applications + "/chromium.desktop",
          config + "/chromium/NativeMessagingHosts/com.quorrin.pondrel.json",
          config + "/google-chrome/NativeMessagingHosts/com.quorrin.pondrel.json",
          config + "/autostart/com.quorrin.velmorith.desktop", installRoot})
        EXPECT_FALSE(present(gone)) << gone.toStdString();
    EXPECT_EQ(read(config + "/mimeapps.list"), "[Default Applications]\ntext/html=firefox.desktop\n"
                                               "x-scheme-handler/mailto=thunderbird.desktop\n");
    // Nothing else of ours anywhere in the tree.
    for (const auto& [path, bytes] : snapshot(root.path()))
        EXPECT_FALSE(bytes.contains("quorrin") || path.contains("velmor") || path.contains("pondrel"))
            << path.toStdString();
}

// The store's file stays: its key stays too, so it still opens; the keyring refuses: named; an
// unreadable mimeapps.list is left. Everything else still goes.
TEST_F(Uninstall, AFailedStepIsNamedAndTheRestRuns) {
    REQUIRE_PROGRAMS("bash");
    const QString program = makeTree();
    const QString dataFile = production.fileURL();
    DataWipe::Files files;
    files.removeFile = [dataFile](const QString& path) {
        return path != dataFile && (QFile::remove(path) || !present(path));
    };
    readMimeapps = [](const QString&) { return std::nullopt; };

    DataWipe::UninstallOutcome outcome = wipe(files)->uninstall(steps(program));
    EXPECT_TRUE(outcome.failures.contains(dataFile)) << outcome.failures.join(", ").toStdString();
    EXPECT_TRUE(outcome.failures.contains(config + "/mimeapps.list"));
    EXPECT_TRUE(present(dataFile));
    EXPECT_TRUE(Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey).kind ==
                Keychain::ReadOutcome::Kind::Found);
    EXPECT_TRUE(read(config + "/mimeapps.list").contains("com.quorrin.velmorith.desktop"));
    EXPECT_FALSE(present(installRoot));
    EXPECT_FALSE(present(applications + "/com.quorrin.velmorith.desktop"));
    Database again;
    ASSERT_NO_THROW(again.open());
    EXPECT_EQ(again.countPromptsToday(), 1);
    again.close();
    EXPECT_TRUE(QDir(Paths::dataDirectory()).entryList({"*.orphaned-*"}, QDir::AllEntries).isEmpty());

    // A keyring that refuses every removal: both items are named.
    root.keychain().failWith(InMemoryKeychain::Operation::Remove, -25293);
    outcome = wipe()->uninstall(steps(program));
    EXPECT_TRUE(outcome.failures.contains("the database key in the keyring"))
        << outcome.failures.join(", ").toStdString();
    EXPECT_TRUE(outcome.failures.contains("this computer's sign-in in the keyring"));
}

// Through the page: the runtime stops first, the final alert offers the settings, then the quit.
TEST_F(Uninstall, ThePageStopsTheRuntimeAlertsAndQuits) {
    for (int button : {0, 1}) {
        QStringList order;
        SettingsPanelView::Services s = services();
        s.wipe = wipe();
        s.runDialog = [](QDialog& dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit*>(), "UNINSTALL");
            static_cast<PanelDialog&>(dialog).confirmButton()->click();
            return dialog.result();
        };
        s.stopRuntimeForUninstall = [&] { order << "stop"; };
        s.removeDesktopFiles = [&] {
            order << "desktop files";
            return QStringList();
        };
        s.choose = [&](const QString& title, const QString& text, const QStringList& buttons) {
            order << "alert:" + title;
            EXPECT_EQ(buttons, (QStringList{"Open Accessibility Settings", "Quit"}));
            EXPECT_TRUE(text.startsWith("One step left: delete the Pondrel program in ") ||
                        text.startsWith("Pondrel is removed"));
            return button;
        };
        s.quitAfterUninstall = [&] { order << "quit"; };
        build(std::move(s));
        opened.clear();
        page->dangerButton("Uninstall")->click();
        ASSERT_TRUE(eventually([&] { return order.contains("quit"); }));
        EXPECT_EQ(order, (QStringList{"stop", "desktop files", "alert:Data wiped.", "quit"}));
        EXPECT_EQ(opened, button == 0 ? std::vector<QUrl>{QUrl(Workspace::accessibilitySettingsURL)}
                                      : std::vector<QUrl>{});
        EXPECT_FALSE(present(Paths::dataDirectory()));
    }
}

} // namespace
