#include "RescoreAllHistoryRunner.h"

#include "HistoryHandOffs.h"
#include "core/Logger.h"
#include "RunLoopPump.h"

namespace RescoreAllHistoryRunner {

int run(const QStringList&) {
    installHistoryClientHandOffs();
    return runWith(Analyzer::ScoringServices{}, stdout);
}

int runWith(const Analyzer::ScoringServices& services, std::FILE* out) {
    Database& store = services.store ? *services.store : Database::shared();
    try {
        store.open();
    } catch (const std::exception& error) {
        // A closed store offers no prompts: the run then only re-syncs.
        Logger::log(QStringLiteral("rescore: database open failed: ") + QString::fromUtf8(error.what()));
    }

    Analyzer::RescoreProgress progress;
    RunLoopPump::runWhilePumping([&] { progress = Analyzer::rescoreAllHistory(services); });

    const QByteArray line = QStringLiteral("rescore-all-history: re-scored %1/%2 prompts\n")
                                .arg(progress.done)
                                .arg(progress.total)
                                .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), out);
    std::fflush(out);
    return 0;
}

} // namespace RescoreAllHistoryRunner
