// The scripted accessibility double answers the way the real service does where callers tell the
// difference: codes of missing values, gone elements and double registrations, and notifications
// only for what was registered, on the main thread.
#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/foundation/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(ScriptedAccessibilityTest, AnswersWithTheServicesCodes) {
    ScriptedAccessibility ax;
    const AXElement app = ax.addApplication(42);
    const AXElement window = ax.addElement(app, QStringLiteral("AXWindow"));
    const AXElement field = ax.addElement(window, QStringLiteral("AXTextArea"));
    ax.setAttribute(field, QStringLiteral("AXValue"), QStringLiteral("draft"));
    ax.setAttribute(field, QStringLiteral("AXPlaceholderValue"), AXValue());
    ax.setError(field, QStringLiteral("AXTitle"), AXError::cannotComplete);
    ax.setFocusedElement(app, field);

    EXPECT_EQ(ax.application(42), app);
    EXPECT_EQ(ax.copyAttributeValue(app, QStringLiteral("AXFocusedUIElement")).value.element(), field);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXParent")).value.element(), window);
    EXPECT_EQ(ax.attributeValueCount(window, QStringLiteral("AXChildren")).value, 1);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXPlaceholderValue")).error, AXError::noValue);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXTitle")).error, AXError::cannotComplete);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXURL")).error, AXError::attributeUnsupported);
    EXPECT_EQ(ax.copyAttributeValue(ax.application(7), QStringLiteral("AXRole")).error,
              AXError::invalidUIElement);

    ax.setWriteResult(field, QStringLiteral("AXValue"), AXError::attributeUnsupported);
    EXPECT_EQ(ax.setAttributeValue(field, QStringLiteral("AXValue"), AXValue(QStringLiteral("x"))),
              AXError::attributeUnsupported);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXValue")).value.text(), QStringLiteral("draft"));

    ax.removeElement(window);
    EXPECT_EQ(ax.copyAttributeValue(field, QStringLiteral("AXValue")).error, AXError::invalidUIElement);
    ax.setTrusted(false);
    EXPECT_EQ(ax.copyAttributeValue(app, QStringLiteral("AXRole")).error, AXError::apiDisabled);
    EXPECT_FALSE(ax.isProcessTrusted(true));
    EXPECT_TRUE(ax.promptedForTrust());
}

TEST(ScriptedAccessibilityTest, NotifiesOnlyWhatWasRegistered) {
    ScriptedAccessibility ax;
    const AXElement app = ax.addApplication(42);
    const AXElement field = ax.addElement(app, QStringLiteral("AXTextArea"));
    const AXElement other = ax.addElement(app, QStringLiteral("AXTextArea"));
    std::vector<std::pair<AXElement, QString>> seen;
    bool onMain = true;
    auto observer = ax.createObserver(42, [&](const AXElement& e, const QString& name) {
        onMain = onMain && isMainThread();
        seen.push_back({e, name});
    });
    ASSERT_TRUE(observer.ok());
    EXPECT_EQ(observer.value->addNotification(field, QStringLiteral("AXValueChanged")), AXError::success);
    EXPECT_EQ(observer.value->addNotification(field, QStringLiteral("AXValueChanged")),
              AXError::notificationAlreadyRegistered);
    EXPECT_EQ(observer.value->addNotification(app, QStringLiteral("AXWindowMoved")), AXError::success);

    ax.postNotification(field, QStringLiteral("AXValueChanged"));
    ax.postNotification(other, QStringLiteral("AXValueChanged"));
    ax.postNotification(other, QStringLiteral("AXWindowMoved")); // a window of the application
    spin(50);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, field);
    EXPECT_EQ(seen[1].first, app);
    EXPECT_EQ(seen[1].second, QStringLiteral("AXWindowMoved"));
    EXPECT_TRUE(onMain);

    observer.value.reset();
    ax.postNotification(field, QStringLiteral("AXValueChanged"));
    spin(50);
    EXPECT_EQ(seen.size(), 2u) << "a released observer is quiet";
}

} // namespace
