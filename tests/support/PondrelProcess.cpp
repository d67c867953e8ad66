#include "support/PondrelProcess.h"

#include <QProcess>
#include <QProcessEnvironment>

QString pondrelProgram() { return qEnvironmentVariable("PONDREL_BUILD_DIR") + "/VelmorApp/Pondrel"; }

PondrelRun runPondrel(const QStringList& arguments, const QString& home) {
    return runPondrel(arguments, home, [](QProcessEnvironment&) {});
}

PondrelRun runPondrel(const QStringList& arguments, const QString& home,
                      const std::function<void(QProcessEnvironment&)>& adjust) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    adjust(env);
    process.setProcessEnvironment(env);
    process.start(pondrelProgram(), arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
