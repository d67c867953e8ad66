#include "HistoryHandOffs.h"

#include "Platform/foundation/MainThread.h"
#include "analysis/Analyzer.h"
#include "services/HistoryClient.h"

#include <QCoreApplication>
#include <future>
#include <memory>

void installHistoryClientHandOffs() {
    Analyzer::installHistoryHandOffs({
        [] { HistoryClient::shared().syncUp(); },
        [] {
            // Called on a worker: the upload runs on the main thread, and this waits for it.
            auto done = std::make_shared<std::promise<void>>();
            std::future<void> finished = done->get_future();
            runOnMain([done] {
                HistoryClient::shared().pushAll().then(QCoreApplication::instance(),
                                                       [done] { done->set_value(); });
            });
            finished.wait();
        },
        [](const QString& outcome, const QString& stage, const QVariantMap& properties) {
            HistoryClient::shared().diagnostic(outcome, stage, properties);
        },
    });
}
