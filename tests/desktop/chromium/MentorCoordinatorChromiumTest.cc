// The mentor end to end in Chromium on the test desktop: the draft of a chat page's text area is
// read through AT-SPI, rewritten by the fake service and accepted; Chromium's text area takes no
// value write, so the rewrite is pasted over the selected draft and the clipboard comes back.
#include "../DesktopSupport.h"
#include "../MentorDesktopHarness.h"

#include "Platform/input/Pasteboard.h"
#include "core/Redaction.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

const QString draft = QStringLiteral("Please write to ana.silva@example.com about the launch plan");

const QByteArray page = R"(<!doctype html>
<html><head><title>Claude</title></head><body>
<textarea id="prompt-textarea" placeholder="Message Claude" style="width:600px;height:120px">Please write to ana.silva@example.com about the launch plan</textarea>
<script>window.addEventListener('load', () => document.getElementById('prompt-textarea').focus());</script>
</body></html>
)";

// The desktop's clipboard, held by the clipboard fixture on xcb: this test process runs on the
// offscreen platform, whose clipboard Chromium cannot see.
class FixturePasteboard final : public Pasteboard {
public:
    FixturePasteboard() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(CLIPBOARD_FIXTURE_PATH), {});
        started_ = process_.waitForStarted(10000) && ask("", 10000).startsWith("ready");
    }
    ~FixturePasteboard() override {
        process_.write("quit\n");
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    bool started() const { return started_; }

    QStringList types() override {
        QStringList types;
        for (const QByteArray& item : answer("types", {}).split(','))
            if (!item.isEmpty())
                types << QString::fromUtf8(QByteArray::fromBase64(item));
        return types;
    }
    QByteArray data(const QString& type) override {
        return QByteArray::fromBase64(answer("data", type.toUtf8().toBase64()));
    }
    std::optional<QString> string() override {
        const QByteArray text = answer("string", {});
        if (text == "none")
            return std::nullopt;
        return QString::fromUtf8(QByteArray::fromBase64(text));
    }
    bool clear() override { return answer("clear", {}) == "true"; }
    bool setString(const QString& text) override { return answer("set", text.toUtf8().toBase64()) == "true"; }
    bool writeBack(const QMap<QString, QByteArray>& contents) override {
        QByteArrayList pairs;
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            pairs << it.key().toUtf8().toBase64() + '=' + it.value().toBase64();
        return answer("writeback", pairs.join(',')) == "true";
    }
    bool holdsOwnText(const QString& text) override {
        return answer("holds", text.toUtf8().toBase64()) == "true";
    }

private:
    // The answer's argument: what follows the answer's first word.
    QByteArray answer(const QByteArray& command, const QByteArray& argument) {
        const QByteArray line = ask(command + ' ' + argument + '\n', 5000);
        return line.mid(line.indexOf(' ') + 1);
    }
    QByteArray ask(const QByteArray& request, int timeoutMs) {
        if (!request.isEmpty())
            process_.write(request);
        QElapsedTimer timer;
        timer.start();
        while (!process_.canReadLine() && timer.elapsed() < timeoutMs)
            process_.waitForReadyRead(50);
        return process_.readLine().trimmed();
    }

    QProcess process_;
    bool started_ = false;
};

// Chromium showing the page under http://claude.ai/, its text area focused.
struct ChromiumSession : ChromiumPage {
    ChromiumSession() : ChromiumPage(page) {}
    pid_t pid() const { return browser.pid(); }
};

class MentorCoordinatorChromiumTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = missingComponent())
            GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("chromium"));
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        clipboard = std::make_shared<FixturePasteboard>();
        ASSERT_TRUE(clipboard->started());
        harness = std::make_unique<MentorDesktopHarness>(QStringList{});
        AXWriteback::Environment environment;
        environment.workspace = harness->workspace;
        environment.config = harness->config.get();
        environment.pasteboard = clipboard;
        AXWriteback::setEnvironment(environment);
        browser = std::make_unique<ChromiumSession>();
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto front = harness->workspace->frontmostApplication();
                return front && front->processIdentifier == browser->pid() && fieldValue() == draft;
            },
            30s))
            << "Chromium never showed the page's text area focused in front";
    }
    void TearDown() override {
        browser.reset();
        harness.reset();
    }

    // The focused element's text as AT-SPI reads it now.
    QString fieldValue() {
        auto& ax = *Accessibility::current();
        const auto focused =
            ax.copyAttributeValue(ax.application(browser->pid()), QStringLiteral("AXFocusedUIElement"));
        if (!focused.ok() || !focused.value.element())
            return {};
        return textAttribute(ax, *focused.value.element(), QStringLiteral("AXValue"));
    }

    std::shared_ptr<FixturePasteboard> clipboard;
    std::unique_ptr<MentorDesktopHarness> harness;
    std::unique_ptr<ChromiumSession> browser;
};

TEST_F(MentorCoordinatorChromiumTest, AcceptedRewriteIsPastedOverTheDraftAndTheClipboardComesBack) {
    ASSERT_TRUE(clipboard->setString(QStringLiteral("what the user had copied")));

    harness->coordinator->onHotkeyPressed(QStringLiteral("hotkey"));
    ASSERT_TRUE(
        waitUntil([&] { return harness->panel->current.kind == MentorPanel::State::Kind::rewrite; }, 15s))
        << harness->panel->calls.join(" / ").toStdString();
    harness->panel->accept(harness->rewriteText);
    EXPECT_EQ(harness->panel->calls.last(), "dismiss");

    ASSERT_TRUE(waitUntil([&] { return fieldValue() == harness->rewriteText; }, 5s))
        << fieldValue().toStdString();
    EXPECT_EQ(harness->storedRewrites(),
              QStringList{"task_management|" + Redaction::redact(draft) + "|" + harness->rewriteText});
    harness->analytics->waitUntilIdle();
    bool reported = false;
    for (const auto& call : harness->analyticsClient->captures())
        if (call.name == "rewrite_accepted") {
            reported = true;
            EXPECT_EQ(call.properties.value("writeback_success"), false);
        }
    EXPECT_TRUE(reported);
    EXPECT_TRUE(
        waitUntil([&] { return clipboard->string() == QStringLiteral("what the user had copied"); }, 5s))
        << clipboard->string().value_or("<none>").toStdString();
    for (const auto& request : harness->service.allCalls())
        EXPECT_FALSE(request.body.contains("ana.silva@example.com")) << request.path.toStdString();
}

} // namespace
