#include "BuildInfo.h"
#include "core/Logger.h"
#include "shell/RegionGate.h"
#include "support/PondrelProcess.h"
#include "support/PrivateSessionBus.h"
#include "support/TempRoot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class RegionGateTest : public ::testing::Test {
protected:
    ~RegionGateTest() override { RegionGate::setRegionSourceForTesting({}); }
    TempRoot root_;
};

TEST_F(RegionGateTest, BlockedRegions) {
    struct Case {
        const char* region;
        bool blocked;
    };
    const Case cases[]{
        {"DE", true},  {"de", true}, {"FR", true},  {"IE", true},  {"CY", true},   {"IS", true},
        {"LI", true},  {"NO", true}, {"CH", true},  {"US", false}, {"GB", false},  {"CA", false},
        {"TR", false}, {"", false},  {"EU", false}, {"D", false},  {"DEU", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegionGate::isBlocked(QString::fromLatin1(c.region)), c.blocked) << c.region;

    EXPECT_EQ(RegionGate::blocked().size(), 31);
    for (const QString& code : RegionGate::blocked())
        EXPECT_EQ(code, code.toUpper());
}

TEST_F(RegionGateTest, TheCurrentRegionComesFromItsSource) {
    RegionGate::setRegionSourceForTesting([] { return QStringLiteral("de"); });
    EXPECT_EQ(RegionGate::currentRegion(), "de");
    EXPECT_TRUE(RegionGate::currentRegionIsBlocked());
    RegionGate::setRegionSourceForTesting([] { return QString(); });
    EXPECT_FALSE(RegionGate::currentRegionIsBlocked());
    RegionGate::setRegionSourceForTesting([] { return QStringLiteral("US"); });
    EXPECT_FALSE(RegionGate::currentRegionIsBlocked());
}

// The test session runs in the C locale, which has no region: the locales are given instead.
TEST_F(RegionGateTest, TheRegionIsTheLocalesTerritoryCode) {
    const std::pair<QLocale, const char*> cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "DE"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "US"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "GB"},
        {QLocale(QLocale::French, QLocale::Switzerland), "CH"},
        {QLocale(QStringLiteral("nb_NO")), "NO"},
        {QLocale::c(), ""},
    };
    for (const auto& [locale, region] : cases) {
        EXPECT_EQ(RegionGate::regionOf(locale), region) << locale.name().toStdString();
        EXPECT_EQ(RegionGate::isBlocked(RegionGate::regionOf(locale)), RegionGate::blocked().contains(region))
            << region;
    }
    EXPECT_EQ(RegionGate::currentRegion(), RegionGate::regionOf(QLocale::system()));
}

// The region comes from the locale the session sets: started in a German locale, the launch blocks.
TEST(RegionGateProcess, AGermanSessionLocaleBlocksTheLaunch) {
    QTemporaryDir home;
    QProcess process;
    PrivateSessionBus bus; // never the bus name of a Pondrel that a desktop test runs meanwhile
    ASSERT_TRUE(bus.isRunning());
    QProcessEnvironment env = bus.environment();
    env.insert("HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "de_DE.UTF-8");
    process.setProcessEnvironment(env);
    process.start(pondrelProgram(), QStringList());
    ASSERT_TRUE(process.waitForStarted());
    QByteArray err;
    QElapsedTimer timer;
    timer.start();
    // The alert then waits for a click; the line before it is enough.
    while (!err.contains("region-gate: blocked region=DE; presenting modal") && timer.elapsed() < 30000 &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        err += process.readAllStandardError();
    }
    process.kill();
    process.waitForFinished();
    EXPECT_TRUE(err.contains("region-gate: blocked region=DE; presenting modal")) << err.toStdString();
    EXPECT_FALSE(err.contains("database ")) << "nothing after the region check runs";
}

// Runs `work` inside the application's event loop and reports whether the application quit by itself.
bool quitsTheApplication(const std::function<void()>& work) {
    bool quitByWork = true;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        quitByWork = false;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        QCoreApplication::exit(1);
    });
    guard.start(20000);
    QTimer::singleShot(0, work);
    QApplication::exec();
    return quitByWork;
}

TEST_F(RegionGateTest, TheAlertTellsWhyAndItsButtonQuits) {
    RegionGate::setRegionSourceForTesting([] { return QStringLiteral("DE"); });
    QString title, body, buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::function<void()> clickQuitWhenShown = [&] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert) {
            QTimer::singleShot(10, clickQuitWhenShown);
            return;
        }
        title = alert->windowTitle().isEmpty() ? alert->text() : alert->windowTitle();
        body = alert->informativeText().isEmpty() ? alert->text() : alert->informativeText();
        icon = alert->icon();
        for (QAbstractButton* button : alert->buttons())
            buttons += button->text();
        alert->buttons().first()->click();
    };

    EXPECT_TRUE(quitsTheApplication([&] {
        QTimer::singleShot(0, clickQuitWhenShown);
        RegionGate::presentBlockedModalAndQuit();
    }));
    EXPECT_EQ(title, "Not available in your region");
    EXPECT_EQ(body, QStringLiteral(
                        "Pondrel is currently offered only to users in the United States. If you believe "
                        "you're seeing this in error, please contact %1.")
                        .arg(BuildInfo::supportEmail));
    EXPECT_EQ(buttons, "Quit");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(logText().contains("region-gate: blocked region=DE; presenting modal"))
        << logText().toStdString();
}

TEST_F(RegionGateTest, ClosingTheAlertAnyOtherWayQuitsToo) {
    RegionGate::setRegionSourceForTesting([] { return QStringLiteral("fr"); });
    std::function<void()> escapeWhenShown = [&] {
        QWidget* alert = QApplication::activeModalWidget();
        if (!alert) {
            QTimer::singleShot(10, escapeWhenShown);
            return;
        }
        alert->close();
    };
    EXPECT_TRUE(quitsTheApplication([&] {
        QTimer::singleShot(0, escapeWhenShown);
        RegionGate::presentBlockedModalAndQuit();
    }));
    EXPECT_TRUE(logText().contains("region-gate: blocked region=fr; presenting modal"));
}

} // namespace
