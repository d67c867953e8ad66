// Trust without an accessibility bus: a child test process on a session bus of its own.
#include "Platform/accessibility/AtspiAccessibility.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// The accessibility bus launcher's status object, recording what is switched on.
class FakeStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled WRITE setIsEnabled)
    Q_PROPERTY(bool ScreenReaderEnabled READ screenReaderEnabled WRITE setScreenReaderEnabled)
public:
    std::atomic<bool> enabled{false};
    std::atomic<bool> screenReader{false};
    std::atomic<int> screenReaderWrites{0};
    mutable std::atomic<int> enabledReads{0};
    bool isEnabled() const {
        ++enabledReads;
        return enabled;
    }
    void setIsEnabled(bool on) { enabled = on; }
    bool screenReaderEnabled() const { return screenReader; }
    void setScreenReaderEnabled(bool on) {
        ++screenReaderWrites;
        screenReader = on;
    }
};

// Runs this test program again as a child on a session bus of its own (no accessibility bus).
void runChild(const char* filter) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    QProcessEnvironment env = bus.environment();
    env.insert(QStringLiteral("PONDREL_TRUST_CHILD"), QStringLiteral("1"));
    env.remove(QStringLiteral("DISPLAY")); // libatspi would find the desktop's bus through the X server
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(AtspiTrustTest, AskingEnablesAccessibilityButNeverTheScreenReader) {
    if (!qEnvironmentVariableIsSet("PONDREL_TRUST_CHILD")) {
        runChild("AtspiTrustTest.AskingEnablesAccessibilityButNeverTheScreenReader");
        return;
    }
    QThread thread;
    thread.start();
    FakeStatus status;
    status.moveToThread(&thread);
    QDBusConnection connection = QDBusConnection::connectToBus(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("fake-a11y"));
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/a11y/bus"), &status,
                                          QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.a11y.Bus")));
    AtspiAccessibility ax;
    ax.isProcessTrusted(true);
    EXPECT_TRUE(status.enabled);
    EXPECT_EQ(status.screenReaderWrites, 0) << "a screen reader would start";
    connection.unregisterService(QStringLiteral("org.a11y.Bus"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-a11y"));
    thread.quit();
    thread.wait();
}

TEST(AtspiTrustTest, TrustIsAskedAgainWhenTheBusLauncherTellsOfAChangeAndNotPerPoll) {
    if (!qEnvironmentVariableIsSet("PONDREL_TRUST_CHILD")) {
        runChild("AtspiTrustTest.TrustIsAskedAgainWhenTheBusLauncherTellsOfAChangeAndNotPerPoll");
        return;
    }
    QThread thread;
    thread.start();
    FakeStatus status;
    status.enabled = true;
    status.moveToThread(&thread);
    QDBusConnection connection = QDBusConnection::connectToBus(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("fake-a11y"));
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/a11y/bus"), &status,
                                          QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.a11y.Bus")));
    AtspiAccessibility ax;
    ax.isProcessTrusted();
    const int asked = status.enabledReads;
    EXPECT_EQ(asked, 1);
    // A poll five times a second for well over a second asks nothing more.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) {
        ax.isProcessTrusted();
        QCoreApplication::processEvents();
        QThread::msleep(200);
    }
    EXPECT_EQ(status.enabledReads, asked);
    // The launcher says its status changed: the next use asks again.
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    changed << QStringLiteral("org.a11y.Status") << QVariantMap{{QStringLiteral("IsEnabled"), false}}
            << QStringList();
    ASSERT_TRUE(connection.send(changed));
    timer.restart();
    while (status.enabledReads == asked && timer.elapsed() < 3000) {
        QCoreApplication::processEvents();
        ax.isProcessTrusted();
        QThread::msleep(20);
    }
    EXPECT_EQ(status.enabledReads, asked + 1);
    connection.unregisterService(QStringLiteral("org.a11y.Bus"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-a11y"));
    thread.quit();
    thread.wait();
}

TEST(AtspiTrustTest, WithoutAnAccessibilityBusNothingIsTrustedAndReadsFailAtOnce) {
    if (qEnvironmentVariableIsSet("PONDREL_TRUST_CHILD")) {
        AtspiAccessibility ax;
        EXPECT_FALSE(ax.isProcessTrusted());
        EXPECT_FALSE(ax.isProcessTrusted(true)) << "asking cannot enable a bus that is not there";
        QElapsedTimer timer;
        timer.start();
        const AXElement app = ax.application(1);
        EXPECT_EQ(ax.copyAttributeValue(app, QStringLiteral("AXRole")).error, AXError::apiDisabled);
        EXPECT_EQ(ax.setAttributeValue(app, QStringLiteral("AXValue"), AXValue(QStringLiteral("x"))),
                  AXError::apiDisabled);
        EXPECT_EQ(ax.createObserver(1, [](const AXElement&, const QString&) {}).error, AXError::apiDisabled);
        EXPECT_LT(timer.elapsed(), 100);
        return;
    }
    runChild("AtspiTrustTest.WithoutAnAccessibilityBusNothingIsTrustedAndReadsFailAtOnce");
}

} // namespace

#include "AtspiTrustTest.moc"
