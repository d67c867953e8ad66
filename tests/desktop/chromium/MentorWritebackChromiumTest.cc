// The write-back against Chromium on the test desktop: its text area has no editable-text interface,
// so the rewrite is pasted over the selected draft through the real clipboard, which comes back
// 2.0 s later. The probe plays Pondrel (on xcb); the field is read back here over the accessibility bus.
#include "../DesktopSupport.h"
#include "../WritebackProbe.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

const QString draft = QStringLiteral("help me write a plan for the launch");
const QString fieldId = QStringLiteral("prompt-textarea");

const QByteArray page = R"(<!doctype html>
<html><head><title>Claude</title></head><body>
<textarea id="prompt-textarea" placeholder="Message Claude" style="width:600px;height:120px"></textarea>
<div id="select-all">0</div>
<script>
  // Counts the select-all keys the field receives: the paste's fallback when a selection is refused.
  const field = document.getElementById('prompt-textarea');
  let selectAll = 0;
  field.addEventListener('keydown', (event) => {
    if (event.ctrlKey && event.key.toLowerCase() === 'a')
      document.getElementById('select-all').textContent = String(++selectAll);
  });
  window.addEventListener('load', () => field.focus());
</script>
</body></html>
)";

// Chromium showing the page under http://claude.ai/.
struct Browser : ChromiumPage {
    Browser() : ChromiumPage(page) {}
    pid_t pid() const { return browser.pid(); }
    bool running() const { return browser.running(); }
};

class MentorWritebackChromiumTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        enterTestDisplay();
        if (chromiumMissing())
            return;
        home = new QTemporaryDir;
        browser = new Browser;
        ax = std::make_shared<AtspiAccessibility>();
    }
    static void TearDownTestSuite() {
        delete browser;
        delete home;
        browser = nullptr;
        home = nullptr;
        ax.reset();
    }

    void SetUp() override {
        if (auto missing = chromiumMissing())
            GTEST_SKIP() << missing->toStdString();
        REQUIRE_PROGRAMS(QStringLiteral("xdotool")); // types the draft
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ASSERT_TRUE(browser && browser->running()) << "Chromium did not start";
        ASSERT_TRUE(ax->isProcessTrusted());
        probe = std::make_unique<WritebackProbe>(QStringList{QStringLiteral("serve")}, home->path());
        probePid = probe->readLine(QStringLiteral("ready")).section(QLatin1Char(' '), 1).toInt();
        ASSERT_GT(probePid, 0) << "the write-back probe did not start";
        ASSERT_TRUE(waitUntil([&] { return focusedField().has_value(); }, 30s))
            << "the page's field never had focus";
        setDraft();
    }
    void TearDown() override {
        probe.reset();
        owner.reset();
    }

    std::optional<AXElement> focusedField() {
        const auto focused =
            ax->copyAttributeValue(ax->application(browser->pid()), QStringLiteral("AXFocusedUIElement"));
        if (!focused.ok() || !focused.value.element() ||
            textAttribute(*ax, *focused.value.element(), QStringLiteral("AXDOMIdentifier")) != fieldId)
            return std::nullopt;
        return focused.value.element();
    }
    QString fieldText() {
        const auto field = focusedField();
        return field ? textAttribute(*ax, *field, QStringLiteral("AXValue")) : QString();
    }
    // The page's text area holds the draft: typed as the user would (Chromium has no editable-text
    // interface), after selecting what is there.
    void setDraft() {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                                  QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        xdotool.waitForFinished(5000);
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), draft});
        xdotool.waitForFinished(10000);
        ASSERT_TRUE(waitUntil([&] { return fieldText() == draft; }, 10s))
            << "the field reads \"" << fieldText().toStdString() << '"';
    }
    // How many select-all keys the field has received.
    QString selectAllKeys() {
        const auto field = focusedField();
        if (!field)
            return QString();
        const auto parent = ax->copyAttributeValue(*field, QStringLiteral("AXParent"));
        if (!parent.ok() || !parent.value.element())
            return QString();
        const auto counter = findElement(*ax, *parent.value.element(), [&](const AXElement& e) {
            return textAttribute(*ax, e, QStringLiteral("AXDOMIdentifier")) == QLatin1String("select-all");
        });
        return counter ? textAttribute(*ax, *counter, QStringLiteral("AXValue")) : QString();
    }
    void ownClipboard(const QString& text) {
        owner = std::make_unique<WritebackProbe>(QStringList{QStringLiteral("own"), text}, home->path());
        ASSERT_FALSE(owner->readLine(QStringLiteral("owned")).isEmpty());
    }
    // The clipboard's text as another app reads it; none when it holds no text.
    std::optional<QString> clipboard() {
        WritebackProbe reader({QStringLiteral("read")}, home->path());
        const QString line = reader.readLine(QString(), 5s);
        if (!line.startsWith(QLatin1String("text:")))
            return std::nullopt;
        return WritebackProbe::decode(line.mid(5));
    }
    QString capture() {
        const QString answer =
            probe->ask(QStringLiteral("capture"), QString::number(browser->pid()), QString());
        EXPECT_TRUE(answer.startsWith(QLatin1String("target ")))
            << WritebackProbe::decode(answer.section(QLatin1Char(' '), 2)).toStdString();
        return WritebackProbe::decode(answer.section(QLatin1Char(' '), 2));
    }
    QString accept(const QString& rewrite) {
        return probe->ask(QStringLiteral("accept"), rewrite, QStringLiteral("accepted"))
            .section(QLatin1Char(' '), 1, 1);
    }

    static QTemporaryDir* home;
    static Browser* browser;
    static std::shared_ptr<AtspiAccessibility> ax;
    std::unique_ptr<WritebackProbe> probe;
    std::unique_ptr<WritebackProbe> owner;
    pid_t probePid = 0;
};

QTemporaryDir* MentorWritebackChromiumTest::home = nullptr;
Browser* MentorWritebackChromiumTest::browser = nullptr;
std::shared_ptr<AtspiAccessibility> MentorWritebackChromiumTest::ax;

TEST_F(MentorWritebackChromiumTest, TheRewriteIsPastedOverTheDraftAndTheClipboardComesBack) {
    ownClipboard(QStringLiteral("what the user had copied"));
    EXPECT_EQ(capture(), draft);
    const QString rewrite = QStringLiteral("Write a launch plan: audience, channels, dates — and one risk ✨");
    QElapsedTimer sinceAccept;
    EXPECT_EQ(accept(rewrite), "pasted");
    sinceAccept.start();
    // The draft is replaced, not joined by the rewrite at the caret.
    EXPECT_TRUE(waitUntil([&] { return fieldText() == rewrite; }, 5s))
        << "the field reads \"" << fieldText().toStdString() << '"';
    if (sinceAccept.elapsed() < 1500) {
        EXPECT_EQ(clipboard(), rewrite);
    }
    waitUntil([&] { return sinceAccept.elapsed() > 2300; }, 5s);
    EXPECT_EQ(probe->ask(QStringLiteral("pending"), QString(), QStringLiteral("pending")), "pending 0");
    EXPECT_EQ(clipboard(), QStringLiteral("what the user had copied"));
}

TEST_F(MentorWritebackChromiumTest, ADraftBeyondTheBasicPlaneIsSelectedWholeAndReplacedExactly) {
    // xdotool cannot type these: the draft is pasted in.
    const QString emojiDraft = QString::fromUtf8("help me plan the launch 💻🇫🇷");
    ownClipboard(emojiDraft);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                              QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v")});
    xdotool.waitForFinished(5000);
    ASSERT_TRUE(waitUntil([&] { return fieldText() == emojiDraft; }, 10s))
        << "the field reads \"" << fieldText().toStdString() << '"';
    ownClipboard(QStringLiteral("copied before"));
    EXPECT_EQ(capture(), emojiDraft);
    const QString keysBefore = selectAllKeys();
    ASSERT_FALSE(keysBefore.isEmpty()) << "the page's key counter is not readable";
    const QString rewrite = QString::fromUtf8("Plan the launch: audience, channels, dates 🚀");
    EXPECT_EQ(accept(rewrite), "pasted");
    EXPECT_TRUE(waitUntil([&] { return fieldText() == rewrite; }, 5s))
        << "the field reads \"" << fieldText().toStdString() << '"';
    // The selection covered the draft through accessibility: no select-all key was needed.
    EXPECT_EQ(selectAllKeys(), keysBefore);
}

TEST_F(MentorWritebackChromiumTest, FocusHeldByOurWindowGoesBackBeforeThePaste) {
    ownClipboard(QStringLiteral("earlier copy"));
    EXPECT_EQ(capture(), draft);
    ASSERT_FALSE(probe->ask(QStringLiteral("panel"), QString(), QStringLiteral("panel")).isEmpty());
    ASSERT_EQ(probe->ask(QStringLiteral("front"), QString(), QStringLiteral("front")),
              QStringLiteral("front %1").arg(probePid))
        << "the probe's window did not take the focus";
    const QString rewrite = QStringLiteral("Draft the launch plan in three short steps");
    EXPECT_EQ(accept(rewrite), "pasted");
    EXPECT_TRUE(waitUntil([&] { return fieldText() == rewrite; }, 5s))
        << "the field reads \"" << fieldText().toStdString() << '"';
    waitUntil(
        [&] {
            return probe->ask(QStringLiteral("pending"), QString(), QStringLiteral("pending")) == "pending 0";
        },
        5s);
    EXPECT_EQ(clipboard(), QStringLiteral("earlier copy"));
}

} // namespace
