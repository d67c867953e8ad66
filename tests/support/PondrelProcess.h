#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// The built Pondrel program run as a separate process, with its home (and so its data folder) in
// `home`, on the offscreen platform.
QString pondrelProgram();

struct PondrelRun {
    int exitCode = -1; // -1 when it did not finish within a minute
    QByteArray out, err;
};

PondrelRun runPondrel(const QStringList& arguments, const QString& home);
// The same in the environment `adjust` leaves (it starts from the one above).
PondrelRun runPondrel(const QStringList& arguments, const QString& home,
                      const std::function<void(QProcessEnvironment&)>& adjust);
