#pragma once

// The capture engine on the test desktop with its persist hook recording each send, for the tests that
// drive it against the chat fixture or Chromium. The engine's log is left in build/capture-desktop/.
#include "DesktopSupport.h"

#include "Platform/foundation/UserDefaults.h"
#include "Platform/input/testing/XTestDriver.h"
#include "Platform/workspace/X11Workspace.h"
#include "capture/AXCapture.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "support/TempRoot.h"
#include "transcript/CaptureWatchdog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace desktop {

class CaptureEngineTest : public ::testing::Test {
protected:
    struct Send {
        QString text;
        QString bundleID;
    };

    void TearDown() override {
        if (engine)
            engine->stop();
        engine.reset();
    }

    // `accessibility`: none for the engine's own default.
    void startEngine(const Config::Values& values, std::shared_ptr<Accessibility> accessibility = nullptr) {
        config = std::make_unique<Config>(values);
        CaptureWatchdog::Environment watch;
        watch.defaults = &defaults;
        watch.trusted = [] { return true; };
        watch.paused = [](const QDateTime&) { return false; };
        watchdog = std::make_unique<CaptureWatchdog>(watch);
        AXCapture::Environment env;
        if (accessibility)
            env.accessibility = std::move(accessibility);
        env.workspace = workspace;
        env.config = config.get();
        env.defaults = &defaults;
        env.watchdog = watchdog.get();
        env.track = [](const QString&, const QVariantMap&, quint64) {};
        engine = AXCapture::create(env);
        engine->setPersistHook([this](const QString& prompt, const QString& bundleID,
                                      const CaptureHealthContext&, std::optional<quint64>, bool) {
            std::lock_guard lock(mutex);
            sends.push_back({prompt, bundleID});
        });
        engine->start();
    }

    void type(const QString& text) {
        for (const QChar c : text)
            keys->chord({}, usKeycodes().at(c));
        keys->sync();
    }

    QString logText() {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Left for people to read; the tests check it too.
    void keepLog() {
        const QString folder = QStringLiteral(PONDREL_BUILD_DIR) + QStringLiteral("/capture-desktop");
        QDir().mkpath(folder);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QFile out(folder + QLatin1Char('/') + QString::fromLatin1(test->test_suite_name()) +
                  QLatin1Char('.') + QString::fromLatin1(test->name()) + QStringLiteral(".log"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(logText().toUtf8());
    }

    std::vector<Send> received() {
        std::lock_guard lock(mutex);
        return sends;
    }

    // Runs the main thread for `duration`.
    void runFor(std::chrono::milliseconds duration) {
        using namespace std::chrono_literals;
        QElapsedTimer timer;
        timer.start();
        waitUntil([&] { return timer.elapsed() >= duration.count(); }, duration + 1s);
    }

    TempRoot root;
    UserDefaults defaults;
    std::unique_ptr<XTestDriver> keys;
    std::shared_ptr<X11Workspace> workspace;
    std::unique_ptr<Config> config;
    std::unique_ptr<CaptureWatchdog> watchdog;
    std::shared_ptr<AXCapture> engine;
    std::mutex mutex;
    std::vector<Send> sends;
};

} // namespace desktop
