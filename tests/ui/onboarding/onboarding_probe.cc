// onboarding_probe: the onboarding window on a real X server for the desktop test, signed in, with
// accessibility trusted and a rewrite service that answers "Live rewrite through <measure>".
// Prints "ready" once the window shows and, when the flow ends, "finished completed=<0|1>
// lens=<key>"; then exits.
#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/foundation/Paths.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/tray/testing/FakeTrayHostWatch.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "ui/design/AppAppearance.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    Paths::setRootForTesting(home.path());
    AppAppearance::startObserving();

    UserDefaults defaults;
    auto accessibility = std::make_shared<ScriptedAccessibility>();
    accessibility->setTrusted(true);
    OnboardingWindow::Dependencies d;
    d.defaults = &defaults;
    d.signedIn = [] { return true; };
    d.accessibility = accessibility;
    d.workspace = std::make_shared<ScriptedWorkspace>();
    d.trayHosts = std::make_shared<FakeTrayHostWatch>();
    d.wayland = [] { return false; };
    d.rewriteService.weakestDimension = [](const QString&) {
        return std::optional<QString>(QStringLiteral("task_management"));
    };
    d.rewriteService.rewrite = [](const QString&, const QString&, const QString& measure, CoachingVoice) {
        return RewritePrompts::RewriteResult{QStringLiteral("Live rewrite through ") + measure, {}};
    };
    d.rewriteService.voice = [] { return CoachingVoice::socratic; };
    d.rewriteService.today = [] { return QStringLiteral("2026-12-27"); };
    OnboardingWindow window(std::move(d));
    window.onFinish = [&] {
        say(QStringLiteral("finished completed=%1 lens=%2")
                .arg(defaults.boolForKey(QStringLiteral("onboarding.completed")) ? 1 : 0)
                .arg(defaults.stringForKey(QStringLiteral("onboarding.selectedLens")).value_or("-")));
        QTimer::singleShot(0, &app, &QApplication::quit);
    };
    window.present();
    QTimer::singleShot(300, [] { say(QStringLiteral("ready")); });
    return app.exec();
}
