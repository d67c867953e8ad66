// The application in front, from the X server and from AT-SPI window activation, on the test desktop.
#include "DesktopSupport.h"

#include "Platform/workspace/X11Workspace.h"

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

} // namespace
