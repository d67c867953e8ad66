#include "ui/sharing/ShareServices.h"

#include "Platform/foundation/Localization.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/InstallShareId.h"
#include "recaps/MilestoneStore.h"
#include "sharing/ShareLandingClient.h"
#include "store/Database.h"
#include "ui/sharing/MenuShareSheet.h"

#include <QFile>
#include <QAbstractButton>
#include <QMessageBox>
#include <QThreadPool>

namespace {
constexpr double artefactLifetimeSeconds = 60;
} // namespace

void presentModalShareAlert(const ShareAlert& alert) {
    QMessageBox box(alert.warning ? QMessageBox::Warning : QMessageBox::Information, alert.title, alert.title,
                    QMessageBox::Ok);
    box.setInformativeText(alert.text);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setText(L10n::text("common.ok", "OK", "Generic OK button"));
    box.exec();
}

ShareServices ShareServices::withDefaults() const {
    ShareServices s = *this;
    if (!s.store)
        s.store = &Database::shared();
    if (!s.config)
        s.config = &Config::shared();
    if (!s.client)
        s.client = &ShareLandingClient::shared();
    if (!s.analytics)
        s.analytics = &Analytics::shared();
    if (!s.milestones)
        s.milestones = &MilestoneStore::shared();
    if (!s.clock)
        s.clock = Clock::system();
    if (!s.sheet)
        s.sheet = std::make_shared<MenuShareSheet>();
    if (!s.alert)
        s.alert = presentModalShareAlert;
    if (!s.pool)
        s.pool = QThreadPool::globalInstance();
    if (!s.installShareId)
        s.installShareId = [] { return InstallShareId::current(); };
    if (!s.resolveShareContext)
        s.resolveShareContext = [](const QList<TileCanvas::Tile>& tiles, const QString& isoDate) {
            return BaselineComputer::resolveShareContext(tiles, isoDate);
        };
    return s;
}

void ShareServices::removeLater(const QString& path) const {
    if (path.isEmpty() || !clock)
        return;
    clock->schedule(artefactLifetimeSeconds, [path] { QFile::remove(path); });
}
