#include "VelmorEntry.h"

#include "AppDelegate.h"
#include "core/Analytics.h"
#include "core/BuildEnvironment.h"
#include "core/Logger.h"
#include "core/PromptCallbackSelector.h"
#include "PondrelLlmSmokeRunner.h"
#include "PrivacyScanTestRunner.h"
#include "PromptExportRunner.h"
#include "RescoreAllHistoryRunner.h"
#include "SelfTestRunner.h"
#include "ShareRenderTestRunner.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/TerminationSignals.h"
#include "Platform/tagging/LexiconNameTagger.h"
#include "store/SQLCipherTestRunner.h"
#include "transcript/ChromeAXAdapter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtConcurrent>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

int printBuildIdentity(const QStringList&) {
    const QByteArray json = Json::compactSorted(BuildEnvironment::identity(Bundle::main()));
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

// The probe talks over the session bus: with an application object, Qt closes its bus connections
// when that object goes, not while the program's statics are being torn down (which printed Qt's
// warnings after the probe's own lines now and then).
int runChromeProbe(const QStringList&) {
    static int argc = 1;
    static char name[] = "Pondrel";
    static char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    return ChromeAXAdapter::runProbe();
}

// Qt ends the process (abort, status 134) when the application object finds no display to open. While
// it is being built, that fatal message becomes a plain one and status 1 instead.
QtMessageHandler qtMessageHandler = nullptr;

void noDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs("Pondrel needs a graphical session (an X11 or Wayland display) and could not open one. "
                   "The diagnostic switches, such as --privacy-scan-test, work without it.\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (qtMessageHandler)
        qtMessageHandler(type, context, message);
}

std::unique_ptr<QApplication> openApplication(int& argc, char** argv) {
    qtMessageHandler = qInstallMessageHandler(noDisplayHandler);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(qtMessageHandler);
    return app;
}

// The name tagger's data loads on a thread of its own from here, well before the first recap or
// analysis asks the privacy gate. Until it is loaded the gate fails every text (the log says when it
// is ready); when it cannot be loaded the gate fails every text for good, and the log says why. Pages
// built before the data was there ask again once it is (`PromptCallbackSelector::nameDataDidLoad`).
void logNameDataLoad() {
    const auto tagger = std::dynamic_pointer_cast<const LexiconNameTagger>(NameTagger::shared());
    if (!tagger)
        return;
    QElapsedTimer clock;
    clock.start();
    // A pool thread waits for the load, so the log line never holds the GUI thread either.
    (void)QtConcurrent::run([tagger, clock] {
        if (const auto lexicon = tagger->lexicon()) {
            Logger::log(QStringLiteral(
                            "name tagger: name data loaded (%1 entries, %2 KiB), ready %3 ms after the start")
                            .arg(lexicon->size())
                            .arg(lexicon->memoryBytes() / 1024)
                            .arg(clock.elapsed()));
            NotificationCenter::shared().post(PromptCallbackSelector::nameDataDidLoad);
        } else {
            Logger::log(
                QStringLiteral("name tagger: name data unavailable (%1); the privacy gate withholds every "
                               "prompt")
                    .arg(QString::fromStdString(tagger->loadFailure())));
        }
    });
}

int startApplication(int argc, char** argv) {
    // An opener (xdg-open, gio) may close the pipes it gave us before we write to them; a write must
    // then fail, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    Logger::log(QStringLiteral("==== Quorrin Velmorith starting (pid %1) ====").arg(::getpid()));

    const std::unique_ptr<QApplication> application = openApplication(argc, argv);
    QApplication& app = *application;
    QApplication::setApplicationName(QStringLiteral("Pondrel"));
    QApplication::setDesktopFileName(QStringLiteral("com.quorrin.velmorith"));
    // A menu-bar application keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);
    logNameDataLoad();

    AppDelegate delegate;
    installTerminationSignalHandler([&delegate] { delegate.requestQuit(); });
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int status = app.exec();
    // Whatever ended the event loop, the quit runs to its end: the pending history is uploaded first.
    delegate.finishQuitAfterEventLoopEnded();
    if (delegate.uninstalled()) {
        // Nothing of ours may be written again: no destructor gets the chance to save anything.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (delegate.backgroundWorkInFlight()) {
        // A keyring or network call that has not answered must not hold the process: everything of
        // ours is closed, so the end skips the waits for those threads.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace

namespace VelmorEntry {

const std::vector<DiagnosticSwitch>& switches() {
    static const std::vector<DiagnosticSwitch> table{
        {"--build-identity", printBuildIdentity},
        {"--privacy-scan-test", PrivacyScanTestRunner::run},
        {"--self-test", SelfTestRunner::run},
        {"--render-shares-test", ShareRenderTestRunner::run},
        {"--sqlcipher-test", SQLCipherTestRunner::run},
        {"--export-prompts-json", PromptExportRunner::run},
        {"--pondrel-llm-smoke", PondrelLlmSmokeRunner::run},
        {"--rescore-all-history", RescoreAllHistoryRunner::run},
        {"--chrome-ax-probe", runChromeProbe},
    };
    return table;
}

std::optional<std::size_t> selectSwitch(const QStringList& arguments) {
    const auto& table = switches();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (arguments.contains(QString::fromLatin1(table[i].name), Qt::CaseSensitive))
            return i;
    return std::nullopt;
}

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (auto index = selectSwitch(arguments)) {
        const int status = switches()[*index].run(arguments);
        // An event tracked at the end still runs on the analytics queue, and it reads statics that
        // exit destroys.
        if (Analytics* analytics = Analytics::sharedIfCreated())
            analytics->waitUntilIdle();
        return status;
    }
    return startApplication(argc, argv);
}

} // namespace VelmorEntry
