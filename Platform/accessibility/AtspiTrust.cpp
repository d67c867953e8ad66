#include "AtspiTrust.h"

#include "Platform/workspace/DBusSignalRelay.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <chrono>
#include <mutex>
#include <optional>

namespace Atspi {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto trustRefresh = std::chrono::milliseconds(1000);
constexpr auto watchedTrustRefresh = std::chrono::seconds(10); // while the bus launcher tells of changes

struct TrustState {
    std::mutex mutex;
    Clock::time_point checkedAt;
    bool checked = false;
    bool enabled = false;
    bool watchTried = false;
    bool watching = false;    // the bus launcher's change signals reach us
    QObject* relay = nullptr; // their receiver, kept for the program's life
};

TrustState& trustState() {
    static auto& state = *new TrustState; // other threads may ask while the program ends
    return state;
}

std::optional<bool> readIsEnabled() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

// Asks the bus launcher to tell of changes of its status, so that trust needs no question per poll.
// The signals are handled on the main thread; without a Qt application nothing is watched.
void watchTrust(TrustState& state) {
    QCoreApplication* app = QCoreApplication::instance();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!app || !bus.isConnected())
        return;
    auto* relay = new DBusSignalRelay(nullptr, [&state](const QDBusMessage& message) {
        if (message.arguments().value(0).toString() != QLatin1String("org.a11y.Status"))
            return;
        std::lock_guard lock(state.mutex);
        state.checked = false; // asked again at the next use
    });
    relay->moveToThread(app->thread()); // kept for the program's life, like the state it writes
    const bool connected = bus.connect(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"), relay, SLOT(relay(QDBusMessage)));
    std::lock_guard lock(state.mutex);
    state.watching = connected;
    state.relay = relay;
}

bool enableAccessibility() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // IsEnabled only: ScreenReaderEnabled would start a screen reader.
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
         << QVariant::fromValue(QDBusVariant(true));
    return bus.call(call, QDBus::Block, 500).type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool accessibilityEnabled(bool prompt) {
    TrustState& state = trustState();
    bool watch = false;
    {
        std::lock_guard lock(state.mutex);
        watch = !state.watchTried;
        state.watchTried = true;
    }
    if (watch)
        watchTrust(state);
    bool enabled;
    {
        std::unique_lock lock(state.mutex);
        const auto refresh = state.watching ? watchedTrustRefresh : trustRefresh;
        if (!state.checked || Clock::now() - state.checkedAt >= refresh || prompt) {
            lock.unlock();
            const auto read = readIsEnabled();
            lock.lock();
            state.enabled = read.value_or(false);
            state.checked = true;
            state.checkedAt = Clock::now();
        }
        enabled = state.enabled;
    }
    if (!enabled && prompt && enableAccessibility()) {
        std::lock_guard lock(state.mutex);
        state.checked = false;
    }
    return enabled;
}

} // namespace Atspi
