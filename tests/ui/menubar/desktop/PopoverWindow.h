#pragma once

// The built Pondrel's popover as the X server shows it (a popup is no child of its application on
// the accessibility bus).
#include "support/SignedInPondrel.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <optional>

// The program's window on screen that is 360 x 600 (the popover), in root coordinates, waited for up
// to `timeoutMs` (looked for once at least).
inline std::optional<QRect> popoverWindow(const SignedInPondrel& pondrel, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    for (;; QThread::msleep(200)) {
        QProcess search;
        search.setProcessEnvironment(pondrel.environment());
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(pondrel.pid())});
        search.waitForFinished(10000);
        for (const QByteArray& window : search.readAllStandardOutput().split('\n')) {
            if (window.trimmed().isEmpty())
                continue;
            QProcess geometry;
            geometry.setProcessEnvironment(pondrel.environment());
            geometry.start(QStringLiteral("xdotool"),
                           {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                            QString::fromLatin1(window.trimmed())});
            geometry.waitForFinished(10000);
            QMap<QString, int> values;
            for (const QByteArray& line : geometry.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> pair = line.split('=');
                if (pair.size() == 2)
                    values.insert(QString::fromLatin1(pair[0]), pair[1].toInt());
            }
            if (values.value(QStringLiteral("WIDTH")) == 360 && values.value(QStringLiteral("HEIGHT")) == 600)
                return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), 360, 600);
        }
        if (deadline.hasExpired())
            return std::nullopt;
    }
}
