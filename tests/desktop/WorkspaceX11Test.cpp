// The application in front, from the X server and from AT-SPI window activation, on the test desktop.
#include "DesktopSupport.h"

#include "Platform/foundation/Paths.h"
#include "Platform/workspace/X11Workspace.h"
#include "support/Eventually.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

class WorkspaceX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = missingComponent())
            GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
    }

    static bool frontIs(Workspace& workspace, pid_t pid) {
        const auto front = workspace.frontmostApplication();
        return front && front->processIdentifier == pid;
    }
};

TEST_F(WorkspaceX11Test, FollowsTheActiveWindowAndItsProcess) {
    X11Workspace workspace;
    std::vector<std::optional<RunningApplication>> notices;
    workspace.addObserver(Workspace::Notice::didActivateApplication,
                          [&](const auto& app) { notices.push_back(app); });

    ChatFixture first;
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitUntil([&] { return frontIs(workspace, first.pid()); }, 5s));
    const auto front = workspace.frontmostApplication();
    EXPECT_EQ(front->bundleIdentifier.value_or(QString()), QStringLiteral("chat_fixture"));
    EXPECT_FALSE(front->isHidden());
    EXPECT_FALSE(front->bundleVersion());
    const std::uint32_t firstWindow = workspace.frontmostWindowNumber(first.pid());
    EXPECT_NE(firstWindow, 0u);
    EXPECT_EQ(workspace.frontmostWindowNumber(999999), 0u);

    ChatFixture second;
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(waitUntil([&] { return frontIs(workspace, second.pid()); }, 5s));
    ASSERT_TRUE(waitUntil(
        [&] {
            return !notices.empty() && notices.back() && notices.back()->processIdentifier == second.pid();
        },
        2s));

    // Activating a window by its number brings its application back in front.
    ASSERT_TRUE(workspace.activate(firstWindow));
    EXPECT_TRUE(waitUntil([&] { return frontIs(workspace, first.pid()); }, 5s));
}

TEST_F(WorkspaceX11Test, NothingIsInFrontAfterTheLastWindowCloses) {
    X11Workspace workspace;
    auto fixture = std::make_unique<ChatFixture>();
    ASSERT_TRUE(fixture->started());
    const pid_t pid = fixture->pid();
    ASSERT_TRUE(waitUntil([&] { return frontIs(workspace, pid); }, 5s));
    fixture.reset();
    EXPECT_TRUE(waitUntil([&] { return !workspace.frontmostApplication(); }, 5s))
        << "a lone deactivation leaves no application in front";
}

TEST_F(WorkspaceX11Test, AccessibilityWindowActivationGivesTheFrontApplication) {
    X11Workspace::Options options;
    options.useX11 = false;
    X11Workspace workspace(options);
    ChatFixture fixture;
    ASSERT_TRUE(fixture.started());
    // The fixture's window activates when it appears; once more on request, for certain.
    ASSERT_TRUE(fixture.command(QStringLiteral("second")));
    ASSERT_TRUE(fixture.command(QStringLiteral("focus prompt")));
    EXPECT_TRUE(waitUntil([&] { return frontIs(workspace, fixture.pid()); }, 5s));
    EXPECT_EQ(
        workspace.frontmostApplication().value_or(RunningApplication{}).bundleIdentifier.value_or(QString()),
        QStringLiteral("chat_fixture"));
}

TEST(WorkspaceOpenTest, OpensOnlyRealAddressesAndKnowsNoSettingsWithoutADesktop) {
    X11Workspace::Options options;
    options.watchFrontmost = false;
    X11Workspace workspace(options);
    EXPECT_FALSE(workspace.open(QUrl()));
    EXPECT_FALSE(workspace.open(QUrl(QStringLiteral("no scheme"))));
    EXPECT_FALSE(
        workspace.open(QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.other"))));
    // Only web and mail addresses reach the desktop's opener.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "https://",
                                "quorrin-velmorith://open"})
        EXPECT_FALSE(workspace.open(QUrl(QString::fromLatin1(refused)))) << refused;
    const bool hasSettings =
        !QStandardPaths::findExecutable(QStringLiteral("gnome-control-center")).isEmpty() ||
        !QStandardPaths::findExecutable(QStringLiteral("systemsettings")).isEmpty();
    if (!hasSettings) {
        EXPECT_FALSE(workspace.open(QUrl(Workspace::accessibilitySettingsURL)));
    }
}

// Only a regular file of our data folder reaches the opener, as its one argument; links, folders and
// anything outside are refused.
TEST(WorkspaceOpenTest, OpensOnlyOurOwnRegularFiles) {
    TempRoot root;
    const QString data = Paths::dataDirectory();
    ASSERT_TRUE(QDir().mkpath(data));
    const auto write = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("x\n");
    };
    write(data + "/allowlist.txt");
    write(root.path() + "/outside.txt");
    ASSERT_TRUE(QFile::link(root.path() + "/outside.txt", data + "/link.txt"));
    ASSERT_TRUE(QDir().mkpath(data + "/folder"));

    // A stand-in opener on the PATH writes down its arguments.
    const QString bin = root.path() + "/bin";
    QDir().mkpath(bin);
    const QString record = root.path() + "/opened";
    {
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n")
                         .arg(record)
                         .toUtf8());
    }
    QFile::setPermissions(bin + "/xdg-open",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);

    X11Workspace::Options options;
    options.watchFrontmost = false;
    X11Workspace workspace(options);
    for (const QString& refused : {data + "/link.txt", data + "/folder", root.path() + "/outside.txt",
                                   data + "/../outside.txt", data + "/missing.txt", QString()})
        EXPECT_FALSE(workspace.openFile(refused)) << refused.toStdString();
    EXPECT_TRUE(workspace.openFile(data + "/allowlist.txt"));
    EXPECT_TRUE(eventually([&] { return QFile::exists(record); }));
    QFile opened(record);
    EXPECT_TRUE(eventually([&] {
        opened.open(QIODevice::ReadOnly);
        const bool done =
            opened.readAll() == QFileInfo(data + "/allowlist.txt").canonicalFilePath().toUtf8() + "\n";
        opened.close();
        return done;
    }));
    // open() still refuses files.
    EXPECT_FALSE(workspace.open(QUrl::fromLocalFile(data + "/allowlist.txt")));
    qputenv("PATH", path);
}

} // namespace
