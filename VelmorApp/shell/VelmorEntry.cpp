#include "VelmorEntry.h"

#include "AppDelegate.h"
#include "core/BuildEnvironment.h"
#include "core/Logger.h"
#include "PondrelLlmSmokeRunner.h"
#include "PrivacyScanTestRunner.h"
#include "RescoreAllHistoryRunner.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/TerminationSignals.h"
#include "store/SQLCipherTestRunner.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

int printBuildIdentity(const QStringList&) {
    const QByteArray json = Json::compactSorted(BuildEnvironment::identity(Bundle::main()));
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

// Stands in for a runner that this build does not carry yet.
std::function<int(const QStringList&)> unavailable(const char* name) {
    return [name](const QStringList&) {
        std::fprintf(stderr, "%s: not available in this build\n", name);
        return 2;
    };
}

int startApplication(int argc, char** argv) {
    Logger::log(QStringLiteral("==== Quorrin Velmorith starting (pid %1) ====").arg(::getpid()));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pondrel"));
    QApplication::setDesktopFileName(QStringLiteral("com.quorrin.velmorith"));
    // A menu-bar application keeps running with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    installTerminationSignalHandler([&delegate] { delegate.requestQuit(); });
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}

} // namespace

namespace VelmorEntry {

const std::vector<DiagnosticSwitch>& switches() {
    static const std::vector<DiagnosticSwitch> table{
        {"--build-identity", printBuildIdentity},
        {"--privacy-scan-test", PrivacyScanTestRunner::run},
        {"--self-test", unavailable("--self-test")},
        {"--render-shares-test", unavailable("--render-shares-test")},
        {"--sqlcipher-test", SQLCipherTestRunner::run},
        {"--export-prompts-json", unavailable("--export-prompts-json")},
        {"--pondrel-llm-smoke", PondrelLlmSmokeRunner::run},
        {"--rescore-all-history", RescoreAllHistoryRunner::run},
        {"--chrome-ax-probe", unavailable("--chrome-ax-probe")},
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
    if (auto index = selectSwitch(arguments))
        return switches()[*index].run(arguments);
    return startApplication(argc, argv);
}

} // namespace VelmorEntry
