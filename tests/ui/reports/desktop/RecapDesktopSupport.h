#pragma once

// What the desktop tests of the built Pondrel's recap pages share: reading its windows over the
// accessibility bus (what is on screen only), a seeded store of scored prompts, and the X desktop's
// own answers (the active window, a picture of the screen).
#include "Platform/foundation/Iso8601.h"
#include "recaps/RecapDataSource.h"
#include "recaps/WeeklyRecapComputer.h"
#include "store/Database.h"
#include "support/AtspiReader.h"
#include "support/ScreenGallery.h"

#include <QDBusArgument>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace recapdesktop {

inline const QString info = QStringLiteral("information_management");
inline const QString task = QStringLiteral("task_management");
inline const QString breadth = QStringLiteral("breadth_of_approach");

inline bool showing(AtspiReader& atspi, const AtspiObject& object) {
    return atspi.has(object, AtspiState::showing);
}

// Depth first through what is on screen only (hidden pages are still in the tree); with `role`,
// only an object of that role.
inline std::optional<AtspiObject> findShowingNow(AtspiReader& atspi, const AtspiObject& root,
                                                 const QString& name, int depth, const QString& role = {}) {
    if (depth > 24)
        return std::nullopt;
    for (const AtspiObject& child : atspi.children(root)) {
        if (!showing(atspi, child))
            continue;
        if (atspi.name(child) == name && (role.isEmpty() || atspi.roleName(child) == role))
            return child;
        if (auto found = findShowingNow(atspi, child, name, depth + 1, role))
            return found;
    }
    return std::nullopt;
}

inline std::optional<AtspiObject> findShowing(AtspiReader& atspi, const AtspiObject& app, const QString& name,
                                              int timeoutMs = 20000, const QString& role = {}) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (auto found = findShowingNow(atspi, app, name, 0, role))
            return found;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(100);
    }
}

// A scored prompt at a local instant.
inline void scoredPrompt(Database& db, const QDateTime& local, const QString& lens) {
    const QString text = QStringLiteral("a prompt about ") + lens;
    const std::int64_t id =
        db.insertPrompt(Iso8601::velmor().string(local.toUTC()), QStringLiteral("com.openai.chat"), text,
                        text, QStringLiteral("none"));
    QMap<QString, int> scores{{info, 1}, {task, 1}, {breadth, 1}, {QStringLiteral("quantitative"), 1}};
    scores[lens] = 4;
    db.setTopDimension(id, lens, QStringLiteral("why"), scores);
}

inline QDateTime localAt(const QString& isoDate, int hour, int minute) {
    return QDateTime(QDate::fromString(isoDate, Qt::ISODate), QTime(hour, minute),
                     QTimeZone::systemTimeZone());
}

// Three scored prompts today (never later than `now`) and five on two days of the last completed
// week: a Today page with a wall and a caption to share, and a week to share.
struct SeededDays {
    QDateTime now = QDateTime::currentDateTime();
    QString today = now.date().toString(Qt::ISODate);
    QString weekEnd = WeeklyRecapComputer::mostRecentCompletedWeekEndingISO(now).value_or(QString());
    QStringList week = RecapDataSource::sevenISODates(weekEnd);

    std::function<void(Database&)> seed() const {
        return [*this](Database& db) {
            const QDateTime midnight = localAt(today, 0, 0);
            const QString lenses[] = {task, task, info};
            for (int i = 0; i < 3; ++i)
                scoredPrompt(db, std::max(midnight.addSecs(i), now.addSecs(-60 * (3 - i))), lenses[i]);
            for (int i = 0; i < 3; ++i)
                scoredPrompt(db, localAt(week[0], 10, i), breadth);
            for (int i = 0; i < 2; ++i)
                scoredPrompt(db, localAt(week[2], 15, i), info);
        };
    }
};

// Runs an X program on the test desktop to its end; its standard output, trimmed (none when it failed).
inline std::optional<QString> runX(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), testDisplay());
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The process whose window the window manager has active (its _NET_WM_PID), or 0.
inline qint64 activeWindowPid() {
    const std::optional<QString> window =
        runX(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!window || window->isEmpty())
        return 0;
    const std::optional<QString> pid =
        runX(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), *window});
    return pid ? pid->toLongLong() : 0;
}

// The place on the screen of the popup (a menu) the process `pid` shows, if any: popups are not among
// the windows the accessibility bus lists, so it is found as the desktop sees it: the window of the
// process that is mapped past the window manager.
inline std::optional<QRect> shownPopup(qint64 pid) {
    const std::optional<QString> windows = runX(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)});
    if (!windows)
        return std::nullopt;
    for (const QString& window : windows->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const std::optional<QString> info = runX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        if (!info || !info->contains(QLatin1String("Override Redirect State: yes")) ||
            !info->contains(QLatin1String("Map State: IsViewable")))
            continue;
        QMap<QString, int> values;
        for (const QString& line : info->split(QLatin1Char('\n'))) {
            const QString key = line.section(QLatin1Char(':'), 0, 0).trimmed();
            values.insert(key, line.section(QLatin1Char(':'), 1).trimmed().toInt());
        }
        return QRect(values.value(QStringLiteral("Absolute upper-left X")),
                     values.value(QStringLiteral("Absolute upper-left Y")),
                     values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
    }
    return std::nullopt;
}

// A picture of part of the screen for people to look at, build/ui-gallery/reports/<name>.png, through
// the gallery check: the texts of the program's windows and of the popups it opened since
// `atspi.watchShowing()`, measured on the screen's own pixels.
inline void saveScreen(AtspiReader& atspi, const AtspiObject& app, const QRect& rect, const QString& name) {
    const QImage screen = testScreen();
    ASSERT_FALSE(screen.isNull()) << "the screen could not be grabbed";
    const QRect area = rect & screen.rect();
    saveScreenGallery(screen.copy(area), screenTexts(atspi, app, area), QStringLiteral("reports"), name);
}

} // namespace recapdesktop
