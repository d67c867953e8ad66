#include "Platform/singleinstance/testing/FakeSingleInstance.h"
#include "shell/AppDelegate.h"
#include "shell/BackgroundWork.h"
#include "core/Logger.h"
#include "shell/RegionGate.h"
#include "store/Database.h"
#include "support/Eventually.h"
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

// Remembers what the log held when the name was claimed.
class ClaimRecorder final : public SingleInstance {
public:
    Claim claim(const QString& name) override {
        claims.append(name);
        logAtClaim = logText();
        return Claim::Claimed;
    }
    void release() override {}
    void setRequests(Requests) override {}
    bool holds(const QString&) const override { return true; }
    Forward forward(const QString&, const QStringList&, std::chrono::milliseconds) override {
        return Forward::Unavailable;
    }

    QStringList claims;
    QString logAtClaim;
};

TEST_F(AppDelegateLaunch, ClaimsTheBundleIdentifierThenWritesTheManifestsThenOpensTheStore) {
    // The test program's keychain double answers at once.
    RegionGate::setRegionSourceForTesting([] { return QStringLiteral("US"); });
    auto recorder = std::make_unique<ClaimRecorder>();
    ClaimRecorder* claims = recorder.get();
    SingleInstance::setSharedForTesting(std::move(recorder));
    const qsizetype logStart = logText().size();

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();

    EXPECT_EQ(claims->claims, QStringList{"com.quorrin.velmorith"});
    const QString atClaim = claims->logAtClaim.mid(logStart);
    EXPECT_FALSE(atClaim.contains("native host:")) << "the manifests come after the claim";
    EXPECT_FALSE(atClaim.contains("database ")) << "the store comes after the claim";

    // The store opens in the background: its key waits in the keyring.
    ASSERT_TRUE(eventually([&] { return logText().mid(logStart).contains("database opened at "); }));
    const QString log = logText().mid(logStart);
    // The test program has no host beside it: the installer says so and stops.
    const qsizetype manifests = log.indexOf("native host: PondrelNativeHost not in bundle");
    const qsizetype store = log.indexOf("database opened at ");
    EXPECT_GE(manifests, 0) << log.toStdString();
    EXPECT_GT(store, manifests) << log.toStdString();
    EXPECT_TRUE(Database::shared().isOpen());
    // The updater comes before the claim, right after the region check.
    EXPECT_TRUE(atClaim.contains("updater: initialized (v1.0.0 (1), beta=false)")) << atClaim.toStdString();
    // The account's read in the background ends before the test does.
    EXPECT_TRUE(eventually([&] { return delegate.accountLoaded() && !BackgroundWork::inFlight(); }));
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
    EXPECT_FALSE(logText().contains("updater:"));
}

} // namespace
