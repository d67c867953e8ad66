#pragma once

#include "Platform/foundation/Clock.h"
#include "sharing/BaselineComputer.h"
#include "ui/sharing/ShareSheet.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class Analytics;
class Config;
class Database;
class MilestoneStore;
class QThreadPool;
class ShareLandingClient;

// What every share flow stands on, so tests bring a fixture store, a fake share service, a
// recording share sheet and a manual clock. An empty member takes the production default named
// beside it (withDefaults()).
struct ShareServices {
    Database* store = nullptr;               // Database::shared()
    const Config* config = nullptr;          // Config::shared(): the share base, the display name
    ShareLandingClient* client = nullptr;    // ShareLandingClient::shared()
    Analytics* analytics = nullptr;          // Analytics::shared()
    MilestoneStore* milestones = nullptr;    // MilestoneStore::shared()
    std::shared_ptr<Clock> clock;            // Clock::system(): now, and the 60 s removals
    std::shared_ptr<ShareSheet> sheet;       // MenuShareSheet
    ShareAlertPresenter alert;               // a modal message box
    QThreadPool* pool = nullptr;             // QThreadPool::globalInstance()
    std::function<QString()> installShareId; // InstallShareId::current
    // BaselineComputer::resolveShareContext (blocks: worker threads only).
    std::function<BaselineComputer::ResolvedShareContext(const QList<TileCanvas::Tile>& tiles,
                                                         const QString& isoDate)>
        resolveShareContext;

    ShareServices withDefaults() const;

    // Removes a share's artefact a minute from now on the main thread; a failure is ignored.
    void removeLater(const QString& path) const;
};
