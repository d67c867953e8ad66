#include "Platform/singleinstance/testing/FakeSingleInstance.h"
#include "shell/AppDelegate.h"
#include "core/Logger.h"
#include "shell/RegionGate.h"
#include "support/TempRoot.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QString logText() {
    QFile file(Logger::fileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class AppDelegateLaunch : public ::testing::Test {
protected:
    AppDelegateLaunch() {
        auto fake = std::make_unique<FakeSingleInstance>();
        instance_ = fake.get();
        SingleInstance::setSharedForTesting(std::move(fake));
    }
    ~AppDelegateLaunch() override {
        SingleInstance::setSharedForTesting(nullptr);
        RegionGate::setRegionSourceForTesting({});
    }

    TempRoot root_;
    FakeSingleInstance* instance_ = nullptr;
};

TEST_F(AppDelegateLaunch, ClaimsTheBundleIdentifierThenWritesTheManifests) {
    RegionGate::setRegionSourceForTesting([] { return QStringLiteral("US"); });
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(instance_->claims, QStringList{"com.quorrin.velmorith"});
    // The test program has no host beside it: the installer says so and stops.
    EXPECT_TRUE(logText().contains("native host: PondrelNativeHost not in bundle"))
        << logText().toStdString();
}

TEST_F(AppDelegateLaunch, InABlockedRegionNothingElseStarts) {
    RegionGate::setRegionSourceForTesting([] { return QStringLiteral("NL"); });
    bool alertShown = false;
    std::function<void()> dismissAlert = [&] {
        QWidget* alert = QApplication::activeModalWidget();
        if (!alert) {
            QTimer::singleShot(10, dismissAlert);
            return;
        }
        alertShown = true;
        alert->close();
    };
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);

    AppDelegate delegate;
    QTimer::singleShot(0, dismissAlert);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    EXPECT_EQ(QApplication::exec(), 0); // quit by the alert, not by the guard
    EXPECT_TRUE(alertShown);
    EXPECT_TRUE(instance_->claims.isEmpty());
    EXPECT_FALSE(logText().contains("native host:"));
}

} // namespace
