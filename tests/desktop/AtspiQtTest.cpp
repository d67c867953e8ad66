// The AT-SPI back end against a Qt program on the test desktop (the chat fixture).
#include "DesktopSupport.h"

#include "Platform/accessibility/AtspiAccessibility.h"
#include "Platform/accessibility/ScreenGeometry.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

class AtspiQtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        enterTestDisplay();
        if (missingComponent())
            return;
        fixture = new ChatFixture;
        ax = std::make_shared<AtspiAccessibility>();
    }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
        ax.reset();
    }

    void SetUp() override {
        if (auto missing = missingComponent())
            GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ASSERT_TRUE(fixture && fixture->started()) << "the chat fixture did not start";
        ASSERT_TRUE(ax->isProcessTrusted()) << "accessibility is not enabled on the test session";
        ASSERT_TRUE(waitUntil([&] { return !app().busName().isEmpty(); }, 10s))
            << "the fixture never reached the accessibility bus";
        ASSERT_TRUE(fixture->command(QStringLiteral("focus prompt")));
    }

    AXElement app() { return ax->application(fixture->pid()); }

    AXElement byTitle(const QString& title) {
        auto found = findElement(*ax, app(), [&](const AXElement& e) {
            return textAttribute(*ax, e, QStringLiteral("AXTitle")) == title;
        });
        EXPECT_TRUE(found) << "no element titled " << title.toStdString();
        return found.value_or(AXElement());
    }

    static ChatFixture* fixture;
    static std::shared_ptr<AtspiAccessibility> ax;
};

ChatFixture* AtspiQtTest::fixture = nullptr;
std::shared_ptr<AtspiAccessibility> AtspiQtTest::ax;

TEST_F(AtspiQtTest, MapsRolesValuesAndNeverReadsAPassword) {
    ASSERT_TRUE(fixture->command(QStringLiteral("set hello from the prompt")));
    struct Row {
        QString title;
        QString role;
        QString subrole;
        std::optional<QString> value; // none: the value must not be readable
        QString placeholder;
    };
    const std::vector<Row> rows{
        // Qt 6.4 does not expose a placeholder: the Chromium page covers it.
        {QStringLiteral("Prompt"), QStringLiteral("AXTextArea"), QString(),
         QStringLiteral("hello from the prompt"), QString()},
        {QStringLiteral("Password"), QStringLiteral("AXTextField"), QStringLiteral("AXSecureTextField"),
         std::nullopt, QString()},
        {QStringLiteral("Send"), QStringLiteral("AXButton"), QString(), std::nullopt, QString()},
        {QStringLiteral("Chat fixture"), QStringLiteral("AXWindow"), QStringLiteral("AXStandardWindow"),
         std::nullopt, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        const AXElement e = byTitle(row.title);
        ASSERT_FALSE(e.isNull());
        EXPECT_EQ(textAttribute(*ax, e, QStringLiteral("AXRole")), row.role);
        EXPECT_EQ(textAttribute(*ax, e, QStringLiteral("AXSubrole")), row.subrole);
        const auto value = ax->copyAttributeValue(e, QStringLiteral("AXValue"));
        if (row.value) {
            ASSERT_TRUE(value.ok()) << toCode(value.error);
            EXPECT_EQ(value.value.text().value_or(QString()), *row.value);
        } else {
            EXPECT_FALSE(value.ok() && value.value.text() && !value.value.text()->isEmpty())
                << "read " << value.value.text().value_or(QString()).toStdString();
        }
        if (!row.placeholder.isEmpty()) {
            EXPECT_EQ(textAttribute(*ax, e, QStringLiteral("AXPlaceholderValue")), row.placeholder);
        }
    }
    // Wake attributes exist only on macOS browsers: unsupported, at once.
    const AXElement application = app();
    EXPECT_EQ(ax->setAttributeValue(application, QStringLiteral("AXManualAccessibility"), AXValue(true)),
              AXError::attributeUnsupported);
    EXPECT_EQ(ax->copyAttributeValue(application, QStringLiteral("AXEnhancedUserInterface")).error,
              AXError::attributeUnsupported);
    // A window of a Qt program holds no web document.
    EXPECT_EQ(
        ax->copyAttributeValue(byTitle(QStringLiteral("Chat fixture")), QStringLiteral("AXDocument")).error,
        AXError::attributeUnsupported);
}

TEST_F(AtspiQtTest, FindsTheFocusedFieldByWalkingAndItsWindow) {
    AtspiAccessibility walking(AtspiAccessibility::Options{false});
    const AXElement prompt = byTitle(QStringLiteral("Prompt"));
    const AXElement application = walking.application(fixture->pid());
    std::optional<AXElement> focused;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto r = walking.copyAttributeValue(application, QStringLiteral("AXFocusedUIElement"));
            focused = r.value.element();
            return r.ok() && focused && *focused == prompt;
        },
        5s))
        << "focused: " << (focused ? focused->path().toStdString() : "none");
    EXPECT_EQ(focused->hash(), prompt.hash());

    const auto window = ax->copyAttributeValue(prompt, QStringLiteral("AXWindow"));
    const auto focusedWindow = ax->copyAttributeValue(application, QStringLiteral("AXFocusedWindow"));
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(focusedWindow.ok());
    EXPECT_EQ(*window.value.element(), *focusedWindow.value.element());
    EXPECT_EQ(textAttribute(*ax, *window.value.element(), QStringLiteral("AXTitle")),
              QStringLiteral("Chat fixture"));
    const auto minimized = ax->copyAttributeValue(*window.value.element(), QStringLiteral("AXMinimized"));
    ASSERT_TRUE(minimized.ok());
    EXPECT_EQ(minimized.value.boolean(), false);

    // Focus moves with the fixture, events or not.
    ASSERT_TRUE(fixture->command(QStringLiteral("focus password")));
    const AXElement password = byTitle(QStringLiteral("Password"));
    for (Accessibility* backend :
         {static_cast<Accessibility*>(&walking), static_cast<Accessibility*>(ax.get())}) {
        EXPECT_TRUE(waitUntil(
            [&] {
                const auto r = backend->copyAttributeValue(backend->application(fixture->pid()),
                                                           QStringLiteral("AXFocusedUIElement"));
                return r.ok() && r.value.element() == password;
            },
            5s));
    }
}

TEST_F(AtspiQtTest, WritesTextAndReportsValueChanges) {
    const AXElement prompt = byTitle(QStringLiteral("Prompt"));
    const auto settable = ax->isAttributeSettable(prompt, QStringLiteral("AXValue"));
    ASSERT_TRUE(settable.ok());
    EXPECT_TRUE(settable.value);
    EXPECT_FALSE(ax->isAttributeSettable(byTitle(QStringLiteral("Send")), QStringLiteral("AXValue")).value);

    std::vector<std::pair<AXElement, QString>> seen;
    auto observer = ax->createObserver(fixture->pid(), [&](const AXElement& e, const QString& name) {
        seen.push_back({e, name});
    });
    ASSERT_TRUE(observer.ok());
    EXPECT_EQ(observer.value->addNotification(prompt, QStringLiteral("AXValueChanged")), AXError::success);
    EXPECT_EQ(observer.value->addNotification(prompt, QStringLiteral("AXValueChanged")),
              AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer.value->addNotification(prompt, QStringLiteral("AXTitleChanged")),
              AXError::notificationUnsupported);

    ASSERT_TRUE(fixture->command(QStringLiteral("set typed by the user")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(waitUntil([&] { return !seen.empty(); }, 1s)) << "no AXValueChanged within 1 s";
    if (!seen.empty()) {
        EXPECT_EQ(seen.front().first, prompt);
        EXPECT_EQ(seen.front().second, QStringLiteral("AXValueChanged"));
    }

    EXPECT_EQ(
        ax->setAttributeValue(prompt, QStringLiteral("AXValue"), AXValue(QStringLiteral("written back"))),
        AXError::success);
    EXPECT_TRUE(waitUntil(
        [&] {
            return textAttribute(*ax, prompt, QStringLiteral("AXValue")) == QLatin1String("written back");
        },
        2s));

    // A removed registration is quiet.
    EXPECT_EQ(observer.value->removeNotification(prompt, QStringLiteral("AXValueChanged")), AXError::success);
    EXPECT_EQ(observer.value->removeNotification(prompt, QStringLiteral("AXValueChanged")),
              AXError::notificationNotRegistered);
    seen.clear();
    ASSERT_TRUE(fixture->command(QStringLiteral("set after removal")));
    waitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(seen.empty());
}

TEST_F(AtspiQtTest, AKeptTextIsNeverOlderThanTheApplicationsLastWord) {
    const AXElement prompt = byTitle(QStringLiteral("Prompt"));
    ASSERT_EQ(textAttribute(*ax, prompt, QStringLiteral("AXRole")), QStringLiteral("AXTextArea"));
    std::atomic<int> told{0};
    auto observer = ax->createObserver(fixture->pid(), [&](const AXElement&, const QString&) { ++told; });
    ASSERT_TRUE(observer.ok());
    ASSERT_EQ(observer.value->addNotification(prompt, QStringLiteral("AXValueChanged")), AXError::success);
    ASSERT_TRUE(fixture->command(QStringLiteral("set the first draft")));
    ASSERT_TRUE(waitUntil(
        [&] { return textAttribute(*ax, prompt, QStringLiteral("AXValue")) == "the first draft"; }, 2s));
    for (int i = 0; i < 10; ++i) {
        const QString text = QStringLiteral("draft number %1").arg(i);
        // Read while nothing changes (so it is kept), then changed by the application itself.
        EXPECT_NE(textAttribute(*ax, prompt, QStringLiteral("AXValue")), text);
        const int before = told;
        ASSERT_TRUE(fixture->command(QStringLiteral("set ") + text));
        ASSERT_TRUE(waitUntil([&] { return told > before; }, 2s)) << "no AXValueChanged for " << i;
        // Once the application has said so, no read gives the old text.
        EXPECT_EQ(textAttribute(*ax, prompt, QStringLiteral("AXValue")), text);
    }
}

TEST_F(AtspiQtTest, SelectionsBeyondTheBasicPlaneCountInTheValuesUnits) {
    // Qt's bridge counts UTF-16 units where AT-SPI counts characters: a range in the wrong unit would
    // stop short of the draft, as the fixture's own selection shows.
    const QString draft = QString::fromUtf8("Ship it 💻🇫🇷 today");
    ASSERT_TRUE(fixture->command(QStringLiteral("set ") + draft));
    const AXElement prompt = byTitle(QStringLiteral("Prompt"));
    ASSERT_TRUE(
        waitUntil([&] { return textAttribute(*ax, prompt, QStringLiteral("AXValue")) == draft; }, 5s));
    const qint64 at = draft.indexOf(QString::fromUtf8("💻"));
    struct Case {
        const char* what;
        AXTextRange range;
    };
    const Case cases[] = {
        {"the whole draft", {0, draft.size()}},
        {"both emoji", {at, 6}},
        {"the flag", {at + 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ax->setAttributeValue(prompt, QStringLiteral("AXSelectedTextRange"), AXValue(c.range)),
                  AXError::success);
        const QString expected =
            QStringLiteral("selection %1 %2").arg(c.range.location).arg(c.range.location + c.range.length);
        QString seen;
        EXPECT_TRUE(waitUntil(
            [&] {
                seen = fixture->ask(QStringLiteral("selection"), QStringLiteral("selection"));
                return seen == expected;
            },
            2s))
            << "the fixture has " << seen.toStdString();
        const auto back = ax->copyAttributeValue(prompt, QStringLiteral("AXSelectedTextRange"));
        ASSERT_TRUE(back.ok()) << toCode(back.error);
        EXPECT_EQ(back.value.range(), c.range);
    }
    // A password field's selection is set without its text being read to count it.
    const AXElement password = byTitle(QStringLiteral("Password"));
    EXPECT_EQ(
        ax->setAttributeValue(password, QStringLiteral("AXSelectedTextRange"), AXValue(AXTextRange{0, 4})),
        AXError::success);
    EXPECT_EQ(ax->copyAttributeValue(password, QStringLiteral("AXSelectedTextRange")).value.range(),
              (AXTextRange{0, 4}));

    // A selection the user made reads back in the same units.
    ASSERT_TRUE(fixture->command(QStringLiteral("select %1 %2").arg(at).arg(at + 2)));
    EXPECT_TRUE(waitUntil(
        [&] {
            return ax->copyAttributeValue(prompt, QStringLiteral("AXSelectedTextRange")).value.range() ==
                   AXTextRange{at, 2};
        },
        2s));
}

TEST_F(AtspiQtTest, ExtentsAndHitTestMatchTheField) {
    ASSERT_TRUE(fixture->command(QStringLiteral("where")));
    const QRect field = fixture->field();
    const AXElement prompt = byTitle(QStringLiteral("Prompt"));
    const auto position = ax->copyAttributeValue(prompt, QStringLiteral("AXPosition"));
    const auto size = ax->copyAttributeValue(prompt, QStringLiteral("AXSize"));
    ASSERT_TRUE(position.ok() && size.ok());
    const QRectF frame(*position.value.point(), *size.value.size());
    EXPECT_NEAR(frame.x(), field.x(), 2);
    EXPECT_NEAR(frame.y(), field.y(), 2);
    EXPECT_NEAR(frame.width(), field.width(), 2);
    EXPECT_NEAR(frame.height(), field.height(), 2);

    const QPointF center = frame.center();
    const auto hit = ax->elementAtPosition(app(), float(center.x()), float(center.y()));
    ASSERT_TRUE(hit.ok()) << toCode(hit.error);
    // The field itself, or a part of it (Qt puts a viewport inside the text edit).
    AXElement current = hit.value;
    bool inside = false;
    for (int i = 0; i < 4 && !current.isNull(); ++i) {
        if (current == prompt) {
            inside = true;
            break;
        }
        current =
            ax->copyAttributeValue(current, QStringLiteral("AXParent")).value.element().value_or(AXElement());
    }
    EXPECT_TRUE(inside) << "hit " << textAttribute(*ax, hit.value, QStringLiteral("AXRole")).toStdString();
}

TEST_F(AtspiQtTest, WithoutGlobalPositionsTextIsStillReadButNoPlaceIsKnown) {
    // As on Wayland: nothing tells where another application's elements are.
    ScreenGeometry::install(std::make_shared<FixedScreenGeometry>(
        std::vector<ScreenInfo>{{QRectF(0, 0, 1280, 1024), QRectF(0, 0, 1280, 1024), 1}}, false));
    struct Restore {
        ~Restore() { ScreenGeometry::install(nullptr); }
    } restore;
    ASSERT_TRUE(fixture->command(QStringLiteral("set still readable")));
    const AXElement prompt = byTitle(QStringLiteral("Prompt"));
    EXPECT_EQ(ax->copyAttributeValue(prompt, QStringLiteral("AXPosition")).error, AXError::noValue);
    EXPECT_EQ(ax->copyAttributeValue(prompt, QStringLiteral("AXSize")).error, AXError::noValue);
    EXPECT_EQ(ax->elementAtPosition(app(), 200, 200).error, AXError::noValue);
    EXPECT_EQ(textAttribute(*ax, prompt, QStringLiteral("AXValue")), QStringLiteral("still readable"));
}

TEST_F(AtspiQtTest, OwnProcessAndUnknownProcessesAnswerWithoutACall) {
    const AXElement own = ax->application(getpid());
    EXPECT_EQ(ax->copyAttributeValue(own, QStringLiteral("AXRole")).error, AXError::invalidUIElement);
    const AXElement nobody = ax->application(999999);
    EXPECT_EQ(ax->copyAttributeValue(nobody, QStringLiteral("AXRole")).error, AXError::invalidUIElement);
    EXPECT_EQ(ax->copyAttributeValue(AXElement(), QStringLiteral("AXRole")).error, AXError::invalidUIElement);
}

// Runs last in this suite: it stops the fixture.
TEST_F(AtspiQtTest, ZZAHungApplicationCostsOneTimeOut) {
    const AXElement prompt = byTitle(QStringLiteral("Prompt"));
    ASSERT_TRUE(ax->copyAttributeValue(prompt, QStringLiteral("AXValue")).ok());
    // A time-out long beside a loaded machine's delays, so that the time taken counts time-outs.
    constexpr qint64 timeOutMs = 1000;
    prompt.setMessagingTimeout(timeOutMs / 1000.0);
    ASSERT_EQ(::kill(fixture->pid(), SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    // (The text read before is kept: a question only the application can answer.)
    const auto first = ax->copyAttributeValue(prompt, QStringLiteral("AXSelectedTextRange"));
    const qint64 firstMs = timer.elapsed();
    EXPECT_EQ(first.error, AXError::cannotComplete);
    EXPECT_GE(firstMs, timeOutMs - 50) << "it waited its time-out";
    EXPECT_LT(firstMs, timeOutMs * 3 / 2) << "one time-out and no more";
    // Asked again at once, before or after the owner thread has seen the first call fail.
    timer.restart();
    const auto second = ax->copyAttributeValue(prompt, QStringLiteral("AXValue"));
    const qint64 secondMs = timer.elapsed();
    EXPECT_EQ(second.error, AXError::cannotComplete) << "nothing kept is given for a hung application";
    EXPECT_LT(secondMs, timeOutMs / 4) << "a hung application fails without another time-out";
    ::kill(fixture->pid(), SIGCONT);
    // After the pause it answers again.
    EXPECT_TRUE(
        waitUntil([&] { return ax->copyAttributeValue(prompt, QStringLiteral("AXValue")).ok(); }, 5s));
}

TEST_F(AtspiQtTest, ZZBQuitApplicationsElementsAreInvalid) {
    const AXElement prompt = byTitle(QStringLiteral("Prompt"));
    const pid_t pid = fixture->pid();
    fixture->process().write("quit\n");
    ASSERT_TRUE(fixture->process().waitForFinished(5000));
    AXError error = AXError::success;
    EXPECT_TRUE(waitUntil(
        [&] {
            error = ax->copyAttributeValue(prompt, QStringLiteral("AXRole")).error;
            return error == AXError::invalidUIElement;
        },
        3s))
        << toCode(error);
    EXPECT_TRUE(ax->application(pid).busName().isEmpty());
}

} // namespace
