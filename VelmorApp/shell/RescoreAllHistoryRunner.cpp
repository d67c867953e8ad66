#include "RescoreAllHistoryRunner.h"

#include "HistoryHandOffs.h"
#include "core/Logger.h"
#include "RunLoopPump.h"

namespace RescoreAllHistoryRunner {

namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int run(const QStringList&) {
    installHistoryClientHandOffs();
    return runWith(Analyzer::ScoringServices{}, stdout, stderr);
}

int runWith(const Analyzer::ScoringServices& services, std::FILE* out, std::FILE* err) {
    Database& store = services.store ? *services.store : Database::shared();
    try {
        store.open();
    } catch (const std::exception& error) {
        // Without the store there is nothing to re-score; "0/0" would read like an empty history.
        const QString why = QString::fromUtf8(error.what());
        Logger::log(QStringLiteral("rescore: database open failed: ") + why);
        print(err, QStringLiteral("rescore-all-history failed: the history store could not be opened: ") + why +
                       QLatin1Char('\n'));
        return 1;
    }

    Analyzer::RescoreProgress progress;
    RunLoopPump::runWhilePumping([&] { progress = Analyzer::rescoreAllHistory(services); });

    print(out, QStringLiteral("rescore-all-history: re-scored %1/%2 prompts\n").arg(progress.done).arg(progress.total));
    return 0;
}

} // namespace RescoreAllHistoryRunner
