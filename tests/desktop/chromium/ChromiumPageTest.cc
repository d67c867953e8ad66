// The AT-SPI back end against Chromium on the test desktop: a page served on loopback under a chat
// site's host name.
#include "../DesktopSupport.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "Platform/accessibility/ScreenGeometry.h"
#include "support/ChromiumBrowser.h"
#include "support/LoopbackServer.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

const QByteArray page = R"(<!doctype html>
<html><head><title>Claude</title></head><body>
<textarea id="prompt-textarea" placeholder="Message Claude" style="width:500px;height:80px;box-sizing:border-box">draft one</textarea>
<div id="composer" contenteditable="true" role="textbox" aria-multiline="true" aria-label="Composer"
     style="border:1px solid #888; min-height:3em"><p>first line</p><p>second line</p></div>
<input id="secret" type="password" aria-label="Password" value="hunter2-secret">
<button id="send" aria-label="Send message">Send</button>
<textarea id="emoji">Ship it 💻🇫🇷 today</textarea>
<div id="selection"></div>
<script>
  // The page's own view of the emoji field's selection (UTF-16 offsets, as the value counts them).
  const emoji = document.getElementById('emoji');
  const mirror = document.getElementById('selection');
  setInterval(() => {
    const now = emoji.selectionStart + ' ' + emoji.selectionEnd;
    if (mirror.textContent !== now)
      mirror.textContent = now;
  }, 20);
  const target = location.hash === '#composer' ? 'composer' : 'prompt-textarea';
  window.addEventListener('load', () => document.getElementById(target).focus());
</script>
</body></html>
)";

// Chromium on the test desktop showing the page under http://claude.ai/.
struct ChromiumSession : ChromiumPage {
    ChromiumSession() : ChromiumPage(page) {}
    pid_t pid() const { return browser.pid(); }
    bool running() const { return browser.running(); }

    // Waits until the page's text area is the focused element (focusing it when the page came up
    // without focus).
    bool ready(Accessibility& ax) {
        const QString id = QStringLiteral("prompt-textarea");
        auto focusedIsField = [&] {
            const auto focused =
                ax.copyAttributeValue(ax.application(pid()), QStringLiteral("AXFocusedUIElement"));
            return focused.ok() &&
                   textAttribute(ax, *focused.value.element(), QStringLiteral("AXDOMIdentifier")) == id;
        };
        return waitUntil(
            [&] {
                if (focusedIsField())
                    return true;
                const auto window =
                    ax.copyAttributeValue(ax.application(pid()), QStringLiteral("AXFocusedWindow"));
                if (!window.ok() ||
                    textAttribute(ax, *window.value.element(), QStringLiteral("AXDocument")) !=
                        QLatin1String("http://claude.ai/"))
                    return false;
                if (auto field = findElement(
                        ax, *window.value.element(),
                        [&](const AXElement& e) {
                            return textAttribute(ax, e, QStringLiteral("AXDOMIdentifier")) == id;
                        },
                        20))
                    ax.setAttributeValue(*field, QStringLiteral("AXFocused"), AXValue(true));
                return focusedIsField();
            },
            30s);
    }
};

class ChromiumPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        enterTestDisplay();
        if (chromiumMissing())
            return;
        session = new ChromiumSession;
        ax = std::make_shared<AtspiAccessibility>();
    }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
        ax.reset();
    }

    void SetUp() override {
        if (auto missing = chromiumMissing())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ASSERT_TRUE(session && session->running()) << "Chromium did not start";
        ASSERT_TRUE(ax->isProcessTrusted());
        ASSERT_TRUE(session->ready(*ax)) << "Chromium never showed the page's text area as focused";
    }

    AXElement app() { return ax->application(session->pid()); }

    AXElement byDomId(const QString& id) {
        const auto focused = ax->copyAttributeValue(app(), QStringLiteral("AXFocusedUIElement"));
        // From the focused text area up to the document, then down to the element.
        AXElement document = *focused.value.element();
        while (textAttribute(*ax, document, QStringLiteral("AXRole")) != QLatin1String("AXWebArea"))
            document = ax->copyAttributeValue(document, QStringLiteral("AXParent"))
                           .value.element()
                           .value_or(AXElement());
        auto found = findElement(*ax, document, [&](const AXElement& e) {
            return textAttribute(*ax, e, QStringLiteral("AXDOMIdentifier")) == id;
        });
        EXPECT_TRUE(found) << "no element with id " << id.toStdString();
        return found.value_or(AXElement());
    }

    static ChromiumSession* session;
    static std::shared_ptr<AtspiAccessibility> ax;
};

ChromiumSession* ChromiumPageTest::session = nullptr;
std::shared_ptr<AtspiAccessibility> ChromiumPageTest::ax;

TEST_F(ChromiumPageTest, MapsTheComposersOfAChatPage) {
    struct Row {
        QString id;
        QString role;
        QString subrole;
        std::optional<QString> value;
        QString placeholder;
    };
    const std::vector<Row> rows{
        {QStringLiteral("prompt-textarea"), QStringLiteral("AXTextArea"), QString(),
         QStringLiteral("draft one"), QStringLiteral("Message Claude")},
        {QStringLiteral("composer"), QStringLiteral("AXTextArea"), QString(),
         QStringLiteral("first line\nsecond line"), QString()},
        {QStringLiteral("secret"), QStringLiteral("AXTextField"), QStringLiteral("AXSecureTextField"),
         std::nullopt, QString()},
        {QStringLiteral("send"), QStringLiteral("AXButton"), QString(), std::nullopt, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        const AXElement e = byDomId(row.id);
        ASSERT_FALSE(e.isNull());
        EXPECT_EQ(textAttribute(*ax, e, QStringLiteral("AXRole")), row.role);
        EXPECT_EQ(textAttribute(*ax, e, QStringLiteral("AXSubrole")), row.subrole);
        const auto value = ax->copyAttributeValue(e, QStringLiteral("AXValue"));
        if (row.value) {
            EXPECT_EQ(value.value.text().value_or(QString()), *row.value) << toCode(value.error);
        } else {
            EXPECT_FALSE(value.ok() && value.value.text() && !value.value.text()->isEmpty())
                << "read " << value.value.text().value_or(QString()).toStdString();
        }
        if (!row.placeholder.isEmpty()) {
            EXPECT_EQ(textAttribute(*ax, e, QStringLiteral("AXPlaceholderValue")), row.placeholder);
        }
    }
    EXPECT_EQ(textAttribute(*ax, byDomId(QStringLiteral("send")), QStringLiteral("AXTitle")),
              QStringLiteral("Send message"));
    // Chromium has no editable-text interface: the write-back must paste instead.
    EXPECT_EQ(ax->setAttributeValue(byDomId(QStringLiteral("prompt-textarea")), QStringLiteral("AXValue"),
                                    AXValue(QStringLiteral("rewritten"))),
              AXError::attributeUnsupported);
}

TEST_F(ChromiumPageTest, FocusByCollectionAndTheDocumentAddress) {
    AtspiAccessibility searching(AtspiAccessibility::Options{false});
    const AXElement field = byDomId(QStringLiteral("prompt-textarea"));
    const auto focused = searching.copyAttributeValue(searching.application(session->pid()),
                                                      QStringLiteral("AXFocusedUIElement"));
    ASSERT_TRUE(focused.ok()) << toCode(focused.error);
    EXPECT_EQ(*focused.value.element(), field);

    // The host walk: up from the field until an address.
    std::optional<QUrl> url;
    AXElement current = field;
    for (int i = 0; i < 40 && !url && !current.isNull(); ++i) {
        const auto value = ax->copyAttributeValue(current, QStringLiteral("AXURL"));
        if (value.ok())
            url = value.value.url();
        current =
            ax->copyAttributeValue(current, QStringLiteral("AXParent")).value.element().value_or(AXElement());
    }
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host(), QStringLiteral("claude.ai"));

    const auto window = ax->copyAttributeValue(field, QStringLiteral("AXWindow"));
    ASSERT_TRUE(window.ok());
    EXPECT_EQ(*window.value.element(),
              *ax->copyAttributeValue(app(), QStringLiteral("AXFocusedWindow")).value.element());
    EXPECT_EQ(textAttribute(*ax, *window.value.element(), QStringLiteral("AXDocument")),
              QStringLiteral("http://claude.ai/"));
}

TEST_F(ChromiumPageTest, SelectionIsWritableForPasting) {
    const AXElement field = byDomId(QStringLiteral("prompt-textarea"));
    EXPECT_TRUE(ax->isAttributeSettable(field, QStringLiteral("AXSelectedTextRange")).value);
    ASSERT_EQ(ax->setAttributeValue(field, QStringLiteral("AXSelectedTextRange"), AXValue(AXTextRange{0, 5})),
              AXError::success);
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto range = ax->copyAttributeValue(field, QStringLiteral("AXSelectedTextRange"));
            return range.ok() && range.value.range() == AXTextRange{0, 5};
        },
        2s));
}

TEST_F(ChromiumPageTest, SelectionsBeyondTheBasicPlaneCountInTheValuesUnits) {
    // Chromium counts characters: the value's UTF-16 offsets are converted both ways.
    const QString draft = QString::fromUtf8("Ship it 💻🇫🇷 today");
    const AXElement field = byDomId(QStringLiteral("emoji"));
    const AXElement mirror = byDomId(QStringLiteral("selection"));
    ASSERT_EQ(textAttribute(*ax, field, QStringLiteral("AXValue")), draft);
    const qint64 at = draft.indexOf(QString::fromUtf8("💻"));
    const auto selectionBack = [&] {
        return ax->copyAttributeValue(field, QStringLiteral("AXSelectedTextRange")).value.range();
    };
    struct Case {
        const char* what;
        AXTextRange range;
        bool readsBack; // Chromium 156 misreports a selection that ends past such a character
    };
    const Case cases[] = {
        {"the whole draft", {0, draft.size()}, false},
        {"both emoji", {at, 6}, false},
        {"the flag", {at + 2, 4}, false},
        {"a caret after them", {at + 6, 0}, true},
        {"the word before them", {0, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ax->setAttributeValue(field, QStringLiteral("AXSelectedTextRange"), AXValue(c.range)),
                  AXError::success);
        const QString expected =
            QStringLiteral("%1 %2").arg(c.range.location).arg(c.range.location + c.range.length);
        EXPECT_TRUE(
            waitUntil([&] { return textAttribute(*ax, mirror, QStringLiteral("AXValue")) == expected; }, 2s))
            << "the page has " << textAttribute(*ax, mirror, QStringLiteral("AXValue")).toStdString();
        if (c.readsBack)
            EXPECT_EQ(selectionBack(), c.range);
    }

    // A composer of paragraphs is selected whole by its value's length.
    const AXElement composer = byDomId(QStringLiteral("composer"));
    const QString value = textAttribute(*ax, composer, QStringLiteral("AXValue"));
    ASSERT_EQ(value, QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(ax->setAttributeValue(composer, QStringLiteral("AXSelectedTextRange"),
                                    AXValue(AXTextRange{0, value.size()})),
              AXError::success);
    EXPECT_TRUE(waitUntil(
        [&] {
            return ax->copyAttributeValue(composer, QStringLiteral("AXSelectedTextRange")).value.range() ==
                   AXTextRange{0, value.size()};
        },
        2s));
}

TEST_F(ChromiumPageTest, ExtentsAndHitTestFindTheField) {
    const AXElement field = byDomId(QStringLiteral("prompt-textarea"));
    const auto position = ax->copyAttributeValue(field, QStringLiteral("AXPosition"));
    const auto size = ax->copyAttributeValue(field, QStringLiteral("AXSize"));
    ASSERT_TRUE(position.ok() && size.ok());
    const QRectF frame(*position.value.point(), *size.value.size());
    EXPECT_NEAR(frame.width(), 500, 2); // CSS pixels are points
    EXPECT_NEAR(frame.height(), 80, 2);
    EXPECT_TRUE(QRectF(0, 0, 1280, 1024).contains(frame));
    const auto hit = ax->elementAtPosition(app(), float(frame.center().x()), float(frame.center().y()));
    ASSERT_TRUE(hit.ok()) << toCode(hit.error);
    EXPECT_EQ(hit.value, field);
}

// This thread's voluntary context switches so far: how often it went to sleep and was woken.
long voluntarySwitches() {
    QFile status(QStringLiteral("/proc/thread-self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLong();
    return -1;
}

TEST_F(ChromiumPageTest, ThePagesAnswersNeverWakeTheGuiThread) {
    const AXElement send = byDomId(QStringLiteral("send"));
    ASSERT_EQ(textAttribute(*ax, send, QStringLiteral("AXTitle")), QStringLiteral("Send message"));
    // The GUI thread turns its event loop while another thread asks the page 60 questions.
    QEventLoop loop;
    std::atomic<int> answered{0};
    const long before = voluntarySwitches();
    std::thread reader([&] {
        for (int i = 0; i < 60; ++i)
            answered += ax->copyAttributeValue(send, QStringLiteral("AXTitle")).ok() ? 1 : 0;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    reader.join();
    const long woken = voluntarySwitches() - before;
    EXPECT_EQ(answered, 60);
    EXPECT_LT(woken, 15) << "the GUI thread was woken " << woken << " times for 60 answers";
}

bool mergeResources(const QByteArray& resources) {
    QProcess xrdb;
    xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-merge")});
    if (!xrdb.waitForStarted(5000))
        return false;
    xrdb.write(resources);
    xrdb.closeWriteChannel();
    return xrdb.waitForFinished(5000) && xrdb.exitCode() == 0;
}

// At Xft.dpi 144 Chromium reports its pages in device pixels: they still come out in points.
TEST(ChromiumScaledTest, PageExtentsAndHitTestsAreInPoints) {
    if (auto missing = chromiumMissing())
        GTEST_SKIP() << missing->toStdString();
    REQUIRE_PROGRAMS(QStringLiteral("xrdb"));
    ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
    ASSERT_TRUE(mergeResources("Xft.dpi: 144\n"));
    struct Restore {
        ~Restore() {
            mergeResources("Xft.dpi: 96\n");
            ScreenGeometry::install(nullptr);
        }
    } restore;
    ScreenGeometry::install(std::make_shared<FixedScreenGeometry>(std::vector<ScreenInfo>{
        {QRectF(0, 0, 1280 / 1.5, 1024 / 1.5), QRectF(0, 0, 1280 / 1.5, 1024 / 1.5), 1.5}}));
    ChromiumSession session;
    AtspiAccessibility ax;
    ASSERT_TRUE(session.ready(ax));
    const auto focused =
        ax.copyAttributeValue(ax.application(session.pid()), QStringLiteral("AXFocusedUIElement"));
    const AXElement field = *focused.value.element();
    const auto position = ax.copyAttributeValue(field, QStringLiteral("AXPosition"));
    const auto size = ax.copyAttributeValue(field, QStringLiteral("AXSize"));
    ASSERT_TRUE(position.ok() && size.ok());
    const QRectF frame(*position.value.point(), *size.value.size());
    EXPECT_NEAR(frame.width(), 500, 2);
    EXPECT_NEAR(frame.height(), 80, 2);
    const auto hit = ax.elementAtPosition(ax.application(session.pid()), float(frame.center().x()),
                                          float(frame.center().y()));
    ASSERT_TRUE(hit.ok()) << toCode(hit.error);
    EXPECT_EQ(hit.value, field);
}

} // namespace
