#pragma once

#include "Platform/input/testing/XTestDriver.h"
#include "support/RequiredPrograms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

using XDesktop = XTestDriver;

// The session's test display, never the developer's own: DISPLAY for this program and the probes it
// starts, set before any test runs.
inline const bool kOnTestDisplay = [] {
    const QByteArray display = qgetenv("PONDREL_TEST_DISPLAY");
    if (display.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);
    return !display.isEmpty();
}();

// Runs the main thread's events until `done` holds or `ms` pass; answers `done()`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// Runs the main thread's events for `ms`.
inline void settle(int ms) {
    waitUntil([] { return false; }, ms);
}

#define REQUIRE_X(desktop)                                                                                   \
    REQUIRE_PROGRAMS(QStringLiteral("Xvfb"));                                                                \
    if (!(desktop).available())                                                                              \
    GTEST_SKIP() << "no X server in this session: run the tests through tests/run-in-session.sh"
