#include "Appearance.h"

#include "Platform/foundation/MainThread.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <qpa/qplatformtheme.h>
#include <private/qguiapplication_p.h>

#include <functional>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString contrastKey = QStringLiteral("contrast");
const QString gnomeA11yNamespace = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString highContrastKey = QStringLiteral("high-contrast");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimationsKey = QStringLiteral("enable-animations");

// A hung portal must not leave a read pending for long; until it answers the fallback stands.
constexpr int readTimeoutMs = 2000;

// The portal's Read wraps the value in one variant more than the signature says.
QVariant unwrap(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<uint> asUInt(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return value.toUInt();
    default:
        return std::nullopt;
    }
}

std::optional<bool> asBool(const QVariant& value) {
    if (value.userType() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// Dark or light as the platform theme sees it; the application palette is ours and never asked.
bool platformThemeIsDark() {
    const QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    if (!theme)
        return false;
    switch (theme->appearance()) {
    case QPlatformTheme::Appearance::Dark:
        return true;
    case QPlatformTheme::Appearance::Light:
        return false;
    default:
        break;
    }
    const QPalette* palette = theme->palette(QPlatformTheme::SystemPalette);
    if (!palette)
        return false;
    return palette->color(QPalette::Window).lightness() < palette->color(QPalette::WindowText).lightness();
}

class PortalAppearance final : public Appearance {
    Q_OBJECT
public:
    explicit PortalAppearance(const QString& busAddress) {
        if (busAddress.isEmpty()) {
            bus_ = QDBusConnection::sessionBus();
        } else {
            static QAtomicInteger<int> counter;
            connectionName_ = QStringLiteral("velmor.appearance.%1").arg(counter.fetchAndAddRelaxed(1));
            bus_ = QDBusConnection::connectToBus(busAddress, connectionName_);
        }
        dark_ = platformThemeIsDark();
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
        if (!bus_.isConnected())
            return;
        // The slot's argument types must be known before QtDBus can match the signal to it.
        qRegisterMetaType<QDBusVariant>();
        bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        read(appearanceNamespace, colorSchemeKey, [this](const std::optional<QVariant>& v) {
            if (!v)
                return;
            portalAnswered_ = true;
            setDark(schemeIsDark(*v));
        });
        read(appearanceNamespace, contrastKey, [this](const std::optional<QVariant>& v) {
            if (v) {
                haveContrast_ = true;
                setContrast(asUInt(*v).value_or(0) == 1);
                return;
            }
            // Older portals have no contrast key: GNOME's own switch then speaks.
            read(gnomeA11yNamespace, highContrastKey, [this](const std::optional<QVariant>& g) {
                if (g && !haveContrast_)
                    setContrast(asBool(*g).value_or(false));
            });
        });
        read(gnomeInterfaceNamespace, enableAnimationsKey, [this](const std::optional<QVariant>& v) {
            if (v)
                setReduceMotion(!asBool(*v).value_or(true));
        });
    }

    ~PortalAppearance() override {
        if (!connectionName_.isEmpty())
            QDBusConnection::disconnectFromBus(connectionName_);
    }

    bool isDark() const override { return dark_; }
    bool increaseContrast() const override { return contrast_; }
    bool reduceMotion() const override { return reduceMotion_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Without a portal the platform theme is the only source; follow its changes.
        if (event->type() == QEvent::ThemeChange && !portalAnswered_)
            setDark(platformThemeIsDark());
        return Appearance::eventFilter(watched, event);
    }

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
        const QVariant v = unwrap(value.variant());
        if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
            portalAnswered_ = true;
            setDark(schemeIsDark(v));
        } else if (nameSpace == appearanceNamespace && key == contrastKey) {
            haveContrast_ = true;
            setContrast(asUInt(v).value_or(0) == 1);
        } else if (nameSpace == gnomeA11yNamespace && key == highContrastKey) {
            if (!haveContrast_)
                setContrast(asBool(v).value_or(false));
        } else if (nameSpace == gnomeInterfaceNamespace && key == enableAnimationsKey) {
            setReduceMotion(!asBool(v).value_or(true));
        }
    }

private:
    static bool schemeIsDark(const QVariant& v) { return asUInt(v).value_or(0) == 1; }

    void read(const QString& nameSpace, const QString& key,
              std::function<void(const std::optional<QVariant>&)> done) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                           QStringLiteral("Read"));
        call << nameSpace << key;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, readTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                        done(std::nullopt);
                        return;
                    }
                    done(unwrap(reply.arguments().constFirst()));
                });
    }

    void setDark(bool dark) {
        if (dark == dark_)
            return;
        dark_ = dark;
        emit appearanceChanged();
    }
    void setContrast(bool on) {
        if (on == contrast_)
            return;
        contrast_ = on;
        emit displayOptionsChanged();
    }
    void setReduceMotion(bool on) {
        if (on == reduceMotion_)
            return;
        reduceMotion_ = on;
        emit displayOptionsChanged();
    }

    QDBusConnection bus_{QString()};
    QString connectionName_;
    bool dark_ = false;
    bool contrast_ = false;
    bool reduceMotion_ = false;
    bool portalAnswered_ = false;
    bool haveContrast_ = false;
};

} // namespace

std::shared_ptr<Appearance> makePortalAppearance(const QString& busAddress) {
    Q_ASSERT(isMainThread());
    return std::make_shared<PortalAppearance>(busAddress);
}

#include "PortalAppearance.moc"
