#include "DesignTestSupport.h"

#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"

#include "Platform/appearance/Appearance.h"
#include "Platform/appearance/testing/FakePortal.h"
#include "support/PrivateSessionBus.h"
#include "support/RequiredPrograms.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <functional>

namespace {

const QString appearanceNs = QStringLiteral("org.freedesktop.appearance");
const QString gnomeA11y = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");

bool waitFor(const std::function<bool()>& condition, int ms = 3000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets every pending reply arrive.
void drain(int ms = 300) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Expected {
    bool dark, contrast, reduceMotion;
};

struct PortalCase {
    const char* name;
    std::vector<std::tuple<QString, QString, QVariant>> table;
    Expected expected;
};

TEST(PortalAppearance, ReadsTheDesktopsSettingsOnce) {
    const PortalCase cases[] = {
        {"empty portal", {}, {false, false, false}},
        {"dark", {{appearanceNs, "color-scheme", 1u}}, {true, false, false}},
        {"prefers light", {{appearanceNs, "color-scheme", 2u}}, {false, false, false}},
        {"no preference", {{appearanceNs, "color-scheme", 0u}}, {false, false, false}},
        {"unknown scheme text",
         {{appearanceNs, "color-scheme", QStringLiteral("dark")}},
         {false, false, false}},
        {"high contrast", {{appearanceNs, "contrast", 1u}}, {false, true, false}},
        {"portal contrast wins over GNOME's",
         {{appearanceNs, "contrast", 0u}, {gnomeA11y, "high-contrast", true}},
         {false, false, false}},
        {"GNOME high contrast without the portal key",
         {{gnomeA11y, "high-contrast", true}},
         {false, true, false}},
        {"animations off", {{gnomeInterface, "enable-animations", false}}, {false, false, true}},
        {"animations as text",
         {{gnomeInterface, "enable-animations", QStringLiteral("false")}},
         {false, false, false}},
        {"all at once",
         {{appearanceNs, "color-scheme", 1u},
          {appearanceNs, "contrast", 1u},
          {gnomeInterface, "enable-animations", false}},
         {true, true, true}},
    };
    for (const PortalCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateSessionBus bus;
        ASSERT_TRUE(bus.isRunning());
        FakePortal portal(bus.address());
        for (const auto& [ns, key, value] : c.table)
            portal.set(ns, key, value);
        ASSERT_TRUE(portal.start());
        auto appearance = makePortalAppearance(bus.address());
        ASSERT_TRUE(waitFor([&] { return portal.readCount() >= 3; }));
        drain();
        EXPECT_EQ(appearance->isDark(), c.expected.dark);
        EXPECT_EQ(appearance->increaseContrast(), c.expected.contrast);
        EXPECT_EQ(appearance->reduceMotion(), c.expected.reduceMotion);
        EXPECT_FALSE(appearance->reduceTransparency());
        // Cached: reading asks nothing of the bus.
        const int reads = portal.readCount();
        for (int i = 0; i < 100; ++i)
            (void)appearance->isDark();
        drain(50);
        EXPECT_EQ(portal.readCount(), reads);
    }
}

TEST(PortalAppearance, FollowsSettingChangedWithOneNoticePerRealChange) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus.address());
    portal.set(appearanceNs, "color-scheme", 0u);
    portal.set(appearanceNs, "contrast", 0u);
    ASSERT_TRUE(portal.start());
    auto appearance = makePortalAppearance(bus.address());
    ASSERT_TRUE(waitFor([&] { return portal.readCount() >= 3; }));
    drain();
    QSignalSpy scheme(appearance.get(), &Appearance::appearanceChanged);
    QSignalSpy options(appearance.get(), &Appearance::displayOptionsChanged);

    portal.change(appearanceNs, "color-scheme", 1u);
    ASSERT_TRUE(waitFor([&] { return appearance->isDark(); }));
    EXPECT_EQ(scheme.count(), 1);
    portal.change(appearanceNs, "color-scheme", 1u); // the same again
    portal.change(gnomeA11y, "high-contrast", true); // the portal's own key speaks for contrast
    portal.change("org.example.other", "color-scheme", 0u);
    drain();
    EXPECT_EQ(scheme.count(), 1);
    EXPECT_EQ(options.count(), 0);
    EXPECT_TRUE(appearance->isDark());

    portal.change(gnomeInterface, "enable-animations", false);
    ASSERT_TRUE(waitFor([&] { return appearance->reduceMotion(); }));
    portal.change(appearanceNs, "contrast", 1u);
    ASSERT_TRUE(waitFor([&] { return appearance->increaseContrast(); }));
    EXPECT_EQ(options.count(), 2);
    portal.change(appearanceNs, "color-scheme", 2u);
    ASSERT_TRUE(waitFor([&] { return !appearance->isDark(); }));
    EXPECT_EQ(scheme.count(), 2);
}

TEST(PortalAppearance, WithoutAPortalTheThemeDecidesAndNoBusAtAllIsLight) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    auto appearance = makePortalAppearance(bus.address());
    drain();
    // The offscreen platform's theme is light; the brand's dark application palette is not asked.
    const QPalette saved = QGuiApplication::palette();
    QPalette darkPalette;
    darkPalette.setColor(QPalette::Window, Qt::black);
    darkPalette.setColor(QPalette::WindowText, Qt::white);
    QGuiApplication::setPalette(darkPalette);
    auto again = makePortalAppearance(bus.address());
    drain();
    QGuiApplication::setPalette(saved);
    EXPECT_FALSE(appearance->isDark());
    EXPECT_FALSE(again->isDark());
    EXPECT_FALSE(appearance->increaseContrast());
    EXPECT_FALSE(appearance->reduceMotion());

    auto nowhere = makePortalAppearance(QStringLiteral("unix:path=/nonexistent/pondrel-test-bus"));
    drain(50);
    EXPECT_FALSE(nowhere->isDark());
}

// Through the real back end: a card on screen turns dark when the portal says so. It needs the
// process to itself (ctest runs each test so), since the appearance is observed once per process.
TEST(PortalAppearance, ShownCardTurnsDarkThroughThePortal) {
    if (AppAppearance::isObserving())
        GTEST_SKIP() << "another test of this process already observes the appearance double";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakePortal portal(bus.address());
    portal.set(appearanceNs, "color-scheme", 0u);
    ASSERT_TRUE(portal.start());
    auto backend = makePortalAppearance(bus.address());
    Appearance::setShared(backend);
    AppAppearance::startObserving();
    ASSERT_TRUE(waitFor([&] { return portal.readCount() >= 3; }));
    drain();

    QWidget window;
    window.resize(160, 120);
    auto* card = new QWidget(&window);
    card->setGeometry(20, 20, 120, 80);
    QuorrinBrand::styleCard(card, 10);
    window.show();
    EXPECT_EQ(Layer::of(card)->backgroundColor(), QuorrinBrand::surface().light);

    portal.change(appearanceNs, "color-scheme", 1u);
    ASSERT_TRUE(waitFor([&] { return Layer::of(card)->backgroundColor() == QuorrinBrand::surface().dark; }));
    const QImage image = grabImage(&window);
    EXPECT_COLOR_NEAR(pixel(image, 80, 60), QuorrinBrand::surface().dark);
    Appearance::setShared(nullptr);
}

} // namespace

namespace {

// The desktop's own portal (xdg-desktop-portal with its gtk back end) on a bus of the test's own,
// its settings in a key file: the back end reads the colour scheme and follows a change of it.
class RealPortal : public ::testing::Test {
protected:
    void TearDown() override {
        for (QProcess* p : {&portal_, &gtk_, &xvfb_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(1000);
            }
        }
    }

    void writeScheme(const QString& scheme) {
        QFile file(dir_.path() + QStringLiteral("/config/glib-2.0/settings/keyfile"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[org/gnome/desktop/interface]\ncolor-scheme='%1'\n").arg(scheme).toUtf8());
    }

    // An X display for the gtk back end: the test desktop's, else an Xvfb of the test's own.
    QString display() {
        const QString session = qEnvironmentVariable("PONDREL_TEST_DISPLAY", qEnvironmentVariable("DISPLAY"));
        if (!session.isEmpty())
            return session;
        xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("640x480x24")});
        if (!xvfb_.waitForStarted(3000) || !xvfb_.waitForReadyRead(5000))
            return {};
        return QLatin1Char(':') + QString::fromLatin1(xvfb_.readLine().trimmed());
    }

    QTemporaryDir dir_;
    QProcess xvfb_, gtk_, portal_;
};

TEST_F(RealPortal, ReadsTheColourSchemeAndFollowsItsChange) {
    const QString portalProgram = QStringLiteral("/usr/libexec/xdg-desktop-portal");
    const QString gtkProgram = QStringLiteral("/usr/libexec/xdg-desktop-portal-gtk");
    REQUIRE_PROGRAMS(portalProgram, gtkProgram);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        REQUIRE_PROGRAMS(QStringLiteral("Xvfb")); // the portal's gtk back end needs an X server
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    for (const char* sub : {"/config/glib-2.0/settings", "/run", "/data", "/cache"})
        ASSERT_TRUE(QDir().mkpath(dir_.path() + QLatin1String(sub)));
    QFile::setPermissions(dir_.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeScheme(QStringLiteral("prefer-dark"));
    const QString x = display();
    ASSERT_FALSE(x.isEmpty()) << "Xvfb did not start";

    QProcessEnvironment env = bus.environment();
    env.insert(QStringLiteral("DISPLAY"), x);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (QProcess* p : {&gtk_, &portal_}) {
        p->setProcessEnvironment(env);
        // Their complaints about the missing system bus, PipeWire and the like go to a file.
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(dir_.path() + QStringLiteral("/portal.log"), QIODevice::Append);
    }
    gtk_.start(gtkProgram, {});
    ASSERT_TRUE(gtk_.waitForStarted(3000));
    const auto hasOwner = [&](const QString& name) {
        QDBusConnection probe =
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("velmor.portalprobe"));
        const bool owned = probe.interface() && probe.interface()->isServiceRegistered(name).value();
        return owned;
    };
    ASSERT_TRUE(
        waitFor([&] { return hasOwner(QStringLiteral("org.freedesktop.impl.portal.desktop.gtk")); }, 10000))
        << "the gtk back end did not come up";
    portal_.start(portalProgram, {});
    ASSERT_TRUE(portal_.waitForStarted(3000));
    ASSERT_TRUE(waitFor([&] { return hasOwner(QStringLiteral("org.freedesktop.portal.Desktop")); }, 10000))
        << "the portal did not come up";
    QDBusConnection::disconnectFromBus(QStringLiteral("velmor.portalprobe"));

    auto appearance = makePortalAppearance(bus.address());
    ASSERT_TRUE(waitFor([&] { return appearance->isDark(); }, 10000)) << "the portal never said dark";
    QSignalSpy changed(appearance.get(), &Appearance::appearanceChanged);
    writeScheme(QStringLiteral("default"));
    ASSERT_TRUE(waitFor([&] { return !appearance->isDark(); }, 10000)) << "the change did not arrive";
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
