// The Chrome adapter and its probe against Chromium on the test desktop, named as Google Chrome by a
// scripted workspace: one browser started with renderer accessibility, one without.
#include "../DesktopSupport.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"
#include "support/PondrelProcess.h"
#include "support/PrivateSessionBus.h"
#include "support/TempRoot.h"
#include "transcript/ChromeAXAdapter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

const QString chrome = QStringLiteral("com.google.Chrome");

const QByteArray page = R"(<!doctype html>
<html><head><title>Claude</title></head><body>
<textarea id="prompt-textarea" placeholder="Message Claude" style="width:500px;height:80px">draft</textarea>
<input id="line" type="text" aria-label="Search" value="one line">
<script>
  window.addEventListener('load', () => document.getElementById('prompt-textarea').focus());
</script>
</body></html>
)";

// Chromium showing the page under http://claude.ai/, with or without renderer accessibility.
struct Browser : ChromiumPage {
    explicit Browser(bool rendererAccessibility, const QStringList& extraArguments = {})
        : ChromiumPage(page, options(rendererAccessibility, extraArguments)) {}
    pid_t pid() const { return browser.pid(); }
    bool running() const { return browser.running(); }

    static ChromiumBrowser::Options options(bool rendererAccessibility, const QStringList& extraArguments) {
        ChromiumBrowser::Options options;
        options.rendererAccessibility = rendererAccessibility;
        options.extraArguments = extraArguments;
        return options;
    }
};

class ChromeAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = chromiumMissing())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ax = std::make_shared<AtspiAccessibility>();
        ASSERT_TRUE(ax->isProcessTrusted());
        ChromeAXAdapter::resetForTesting();
        ChromeAXAdapter::Environment env;
        env.accessibility = ax;
        env.workspace = workspace;
        env.config = &config;
        env.now = [this] { return clock; };
        env.sleep = [this](double seconds) { clock = clock.addMSecs(qint64(seconds * 1000)); };
        ChromeAXAdapter::setEnvironment(env);
        QFile::remove(Logger::fileURL());
    }
    void TearDown() override {
        ChromeAXAdapter::setEnvironment({});
        ChromeAXAdapter::resetForTesting();
    }

    static std::unique_ptr<Browser> start(bool rendererAccessibility,
                                          const QStringList& extraArguments = {}) {
        auto browser = std::make_unique<Browser>(rendererAccessibility, extraArguments);
        EXPECT_TRUE(browser->running()) << "Chromium did not start";
        return browser;
    }
    void front(const Browser& browser) {
        workspace->setFrontmost(
            RunningApplication{browser.pid(), chrome, QStringLiteral("Chromium"), QString()});
    }
    // Waits until the page's element `id` is focused, focusing it when the page came up otherwise.
    bool focusOn(const Browser& browser, const QString& id) {
        auto focusedIs = [&] {
            const auto focused =
                ax->copyAttributeValue(ax->application(browser.pid()), QStringLiteral("AXFocusedUIElement"));
            return focused.ok() &&
                   textAttribute(*ax, *focused.value.element(), QStringLiteral("AXDOMIdentifier")) == id;
        };
        return waitUntil(
            [&] {
                if (focusedIs())
                    return true;
                const auto window =
                    ax->copyAttributeValue(ax->application(browser.pid()), QStringLiteral("AXFocusedWindow"));
                if (!window.ok())
                    return false;
                if (auto field = findElement(
                        *ax, *window.value.element(),
                        [&](const AXElement& e) {
                            return textAttribute(*ax, e, QStringLiteral("AXDOMIdentifier")) == id;
                        },
                        20))
                    ax->setAttributeValue(*field, QStringLiteral("AXFocused"), AXValue(true));
                return focusedIs();
            },
            30s);
    }
    // Waits until the browser shows a window on the accessibility bus.
    bool windowShown(const Browser& browser) {
        return waitUntil(
            [&] {
                return ax
                    ->copyAttributeValue(ax->application(browser.pid()), QStringLiteral("AXFocusedWindow"))
                    .ok();
            },
            30s);
    }
    // The adapter's lines logged so far (time stamps dropped); clears the log.
    QStringList lines() {
        QFile file(Logger::fileURL());
        QStringList found;
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
                if (line.contains(QStringLiteral("ChromeAXAdapter")))
                    found << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
        file.close();
        QFile::remove(Logger::fileURL());
        return found;
    }

    TempRoot root;
    std::shared_ptr<AtspiAccessibility> ax;
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    Config config{Config::Values::compiledDefaults()};
    QDateTime clock = QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
};

TEST_F(ChromeAdapterTest, AReadablePageGivesTheComposerAndTheProbeSucceeds) {
    const auto browser = start(true);
    ASSERT_TRUE(focusOn(*browser, QStringLiteral("prompt-textarea")))
        << "Chromium never focused the page's text area";
    const AXElement app = ax->application(browser->pid());

    for (int i = 0; i < 3; ++i) {
        const auto element =
            ChromeAXAdapter::focusedElement(app, chrome, ChromeAXAdapter::Reason::captureNilFocusedElement);
        ASSERT_TRUE(element);
        EXPECT_EQ(textAttribute(*ax, *element, QStringLiteral("AXRole")), QStringLiteral("AXTextArea"));
        EXPECT_EQ(ChromeAXAdapter::hostForElement(*element), QStringLiteral("claude.ai"));
    }
    EXPECT_EQ(lines(),
              QStringList({QStringLiteral("ChromeAXAdapter: focused element readable method=standardReads "
                                          "bundle=com.google.Chrome pid=%1 role=AXTextArea host=claude.ai")
                               .arg(browser->pid())}));

    const auto window = ax->copyAttributeValue(app, QStringLiteral("AXFocusedWindow"));
    ASSERT_TRUE(window.ok());
    EXPECT_TRUE(ChromeAXAdapter::windowShowsWebContent(*window.value.element()));

    // The record belongs to this browser's connection to the accessibility bus.
    EXPECT_EQ(ChromeAXAdapter::processState(browser->pid())->owner, app.busName());
    EXPECT_FALSE(app.busName().isEmpty());

    front(*browser);
    EXPECT_EQ(ChromeAXAdapter::runProbe(), 0);
    QStringList logged = lines();
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.first(),
              QStringLiteral("ChromeAXAdapter probe: start bundle=com.google.Chrome version=? pid=%1")
                  .arg(browser->pid()));
    EXPECT_TRUE(
        logged.contains(QStringLiteral("ChromeAXAdapter probe: focused before activation role=AXTextArea "
                                       "subrole= host=claude.ai valueReadable=true")))
        << logged.join('\n').toStdString();
    EXPECT_EQ(logged.last(), QStringLiteral("ChromeAXAdapter probe: dormancy observed=false"));

    // Focus in a single-line field of the page: a refusal.
    ASSERT_TRUE(focusOn(*browser, QStringLiteral("line")));
    EXPECT_EQ(ChromeAXAdapter::runProbe(), 2);
    logged = lines();
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.last(),
              QStringLiteral("ChromeAXAdapter probe: focused element is not an allowlisted prompt "
                             "field role=AXTextField host=claude.ai"));
}

TEST_F(ChromeAdapterTest, ABrowserWithoutRendererAccessibilityCannotBeWoken) {
    const auto browser = start(false);
    ASSERT_TRUE(windowShown(*browser));
    // The page loads about a second after the window shows; give it that time.
    waitUntil([] { return false; }, 2s);
    const AXElement app = ax->application(browser->pid());
    const pid_t pid = browser->pid();
    const auto window = ax->copyAttributeValue(app, QStringLiteral("AXFocusedWindow"));
    ASSERT_TRUE(window.ok());
    EXPECT_FALSE(ChromeAXAdapter::windowShowsWebContent(*window.value.element()));

    EXPECT_EQ(ChromeAXAdapter::focusedElement(app, chrome, ChromeAXAdapter::Reason::captureNilFocusedElement),
              std::nullopt);
    const QString prefix = QStringLiteral(" bundle=com.google.Chrome pid=%1").arg(pid);
    EXPECT_EQ(lines(),
              QStringList({
                  QStringLiteral("ChromeAXAdapter: activation start") + prefix +
                      QStringLiteral(" reason=captureNilFocusedElement"),
                  QStringLiteral("ChromeAXAdapter: AXManualAccessibility -> -25205"),
                  QStringLiteral("ChromeAXAdapter: AXEnhancedUserInterface -> -25205"),
                  QStringLiteral("ChromeAXAdapter: activation did not recover focus") + prefix +
                      QStringLiteral(" manual=-25205 enhanced=-25205 nextEligible=2026-04-01 10:00:12 +0000"),
              }));
    // The next poll's try is refused by the back-off: nothing is asked of the browser.
    EXPECT_EQ(ChromeAXAdapter::focusedElement(app, chrome, ChromeAXAdapter::Reason::captureNilFocusedElement),
              std::nullopt);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_FALSE(ChromeAXAdapter::activateIfNeeded(app, chrome, pid,
                                                   ChromeAXAdapter::Reason::captureNilFocusedElement, false));

    front(*browser);
    EXPECT_EQ(ChromeAXAdapter::runProbe(), 1);
    const QStringList logged = lines();
    ASSERT_GE(logged.size(), 3);
    EXPECT_TRUE(
        logged.contains(QStringLiteral("ChromeAXAdapter probe: no focused element before activation")))
        << logged.join('\n').toStdString();
    EXPECT_EQ(logged[logged.size() - 2],
              QStringLiteral("ChromeAXAdapter probe: browser exposes no web content to "
                             "accessibility; restart it with --force-renderer-accessibility"));
    EXPECT_EQ(logged.last(),
              QStringLiteral("ChromeAXAdapter probe: focused element not recovered after 3.0s"));
}

TEST_F(ChromeAdapterTest, TheProgramRefusesChromiumAndAnUntrustedSession) {
    const auto browser = start(true);
    ASSERT_TRUE(windowShown(*browser));
    // The desktop's own workspace names Debian's Chromium for what it is.
    QTemporaryDir home;
    PondrelRun run = runPondrel({QStringLiteral("--chrome-ax-probe")}, home.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, QByteArray("ChromeAXAdapter probe failed: frontmost app is not supported Chrome\n"));

    // A session bus without accessibility: not trusted.
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    run = runPondrel({QStringLiteral("--chrome-ax-probe")}, home.path(), [&](QProcessEnvironment& env) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.remove(QStringLiteral("DISPLAY")); // libatspi would find the desktop's bus through the X server
        env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, QByteArray("ChromeAXAdapter probe failed: app is not trusted for Accessibility\n"));
}

TEST_F(ChromeAdapterTest, TheProgramProbesABrowserItsWorkspaceNamesGoogleChrome) {
    // The window class is what the desktop's identity table knows Google Chrome by; the browser runs
    // without renderer accessibility, so the probe ends after its 3 s without the field.
    const auto browser = start(false, {QStringLiteral("--class=google-chrome")});
    ASSERT_TRUE(windowShown(*browser));
    waitUntil([] { return false; }, 1s);
    QTemporaryDir home;
    const PondrelRun run = runPondrel({QStringLiteral("--chrome-ax-probe")}, home.path());
    EXPECT_EQ(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    EXPECT_TRUE(
        err.contains(QStringLiteral("ChromeAXAdapter probe: start bundle=com.google.Chrome version=? pid=%1")
                         .arg(browser->pid())))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("ChromeAXAdapter: AXManualAccessibility -> -25205")));
    EXPECT_TRUE(
        err.contains(QStringLiteral("ChromeAXAdapter probe: browser exposes no web content to accessibility; "
                                    "restart it with --force-renderer-accessibility")));
    EXPECT_TRUE(err.trimmed().endsWith(
        QStringLiteral("ChromeAXAdapter probe: focused element not recovered after 3.0s")));
}

} // namespace
