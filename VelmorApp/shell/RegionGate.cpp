#include "RegionGate.h"

#include "BuildInfo.h"
#include "core/Logger.h"
#include "Platform/foundation/Localization.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>
#include <string>

namespace {

std::mutex sourceMutex;
std::function<QString()> regionSource; // guarded by sourceMutex; empty: the system locale

} // namespace

namespace RegionGate {

const QSet<QString>& blocked() {
    static const QSet<QString> codes{
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("HR"),
        QStringLiteral("CY"), QStringLiteral("CZ"), QStringLiteral("DK"), QStringLiteral("EE"),
        QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("DE"), QStringLiteral("GR"),
        QStringLiteral("HU"), QStringLiteral("IE"), QStringLiteral("IT"), QStringLiteral("LV"),
        QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("MT"), QStringLiteral("NL"),
        QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"), QStringLiteral("SK"),
        QStringLiteral("SI"), QStringLiteral("ES"), QStringLiteral("SE"), QStringLiteral("IS"),
        QStringLiteral("LI"), QStringLiteral("NO"), QStringLiteral("CH"),
    };
    return codes;
}

QString regionOf(const QLocale& locale) {
    const QLocale::Territory territory = locale.territory();
    if (territory == QLocale::AnyTerritory)
        return {};
    return QLocale::territoryToCode(territory);
}

QString currentRegion() {
    std::function<QString()> source;
    {
        std::lock_guard lock(sourceMutex);
        source = regionSource;
    }
    return source ? source() : regionOf(QLocale::system());
}

bool isBlocked(const QString& region) {
    return !region.isEmpty() && blocked().contains(region.toUpper());
}

bool currentRegionIsBlocked() {
    return isBlocked(currentRegion());
}

void presentBlockedModalAndQuit() {
    Logger::log(QStringLiteral("region-gate: blocked region=%1; presenting modal").arg(currentRegion()));

    const std::string body =
        std::string("Pondrel is currently offered only to users in the United States. If you "
                    "believe you're seeing this in error, please contact ") +
        BuildInfo::supportEmail + ".";
    QMessageBox alert(
        QMessageBox::Warning,
        L10n::text("regiongate.title", "Not available in your region",
                   "Title of the region-gate modal shown when the app is launched in a blocked region"),
        L10n::text("regiongate.body", body.c_str(),
                   "Body of the region-gate modal — explains why the app won't proceed in a blocked "
                   "region"));
    QPushButton* quit = alert.addButton(
        L10n::text("regiongate.quit", "Quit", "Single button on the region-gate modal — terminates the app"),
        QMessageBox::AcceptRole);
    alert.setDefaultButton(quit);
    alert.setEscapeButton(quit);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
    // However the alert was closed, the application ends.
    QCoreApplication::quit();
}

void setRegionSourceForTesting(std::function<QString()> source) {
    std::lock_guard lock(sourceMutex);
    regionSource = std::move(source);
}

} // namespace RegionGate
