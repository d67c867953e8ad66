#include "ui/sharing/WeeklyShareFlow.h"

#include "Platform/foundation/Localization.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "sharing/ShareCaption.h"
#include "sharing/ShareLandingClient.h"
#include "sharing/ShareLinks.h"
#include "ui/design/BrandButton.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/reports/WeeklyRecapScrollView.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct WeeklyRender {
    std::optional<QString> image;
    std::optional<QString> failure;
    QString caption;
};

} // namespace

WeeklyShareFlow::WeeklyShareFlow(Dependencies dependencies) : deps_(std::move(dependencies)) {
    deps_.sharing = deps_.sharing.withDefaults();
}

QString WeeklyShareFlow::rangeLabelFromRecap(const WeeklyRecap& recap) {
    const QString prefix = QStringLiteral("WEEK OF ");
    const QString dash = QStringLiteral(" \u2013 ");
    const QDate start = QDate::fromString(recap.weekStartISO, QStringLiteral("yyyy-MM-dd"));
    const QDate end = QDate::fromString(recap.weekEndISO, QStringLiteral("yyyy-MM-dd"));
    if (!start.isValid() || !end.isValid())
        return prefix + recap.weekStartISO + dash + recap.weekEndISO;
    const QLocale locale;
    const QString startText = locale.toString(start, QStringLiteral("MMM d")).toUpper();
    if (locale.toString(start, QStringLiteral("MMM")) == locale.toString(end, QStringLiteral("MMM")))
        return prefix + startText + dash + locale.toString(end, QStringLiteral("d"));
    return prefix + startText + dash + locale.toString(end, QStringLiteral("MMM d")).toUpper();
}

void WeeklyShareFlow::shareTapped(WeeklyRecapScrollView& page, BrandButton& button) {
    const ShareServices& s = deps_.sharing;
    const std::optional<WeeklyRecap> found =
        WeeklyRecapComputer::compute(page.snapshot().weekEndingISO, *s.store, s.clock->now());
    if (!found) {
        s.alert(
            {L10n::text("weekly.share.notEnough.title", "Not enough data for a weekly share yet",
                        "Title when the user shares a weekly recap that has too few scored prompts"),
             L10n::text("weekly.share.notEnough.body",
                        "We need at least a few scored prompts across the week before the artifact will read "
                        "as a real recap. Try again after a couple more days of capture.",
                        "Body explaining why a weekly recap can't be shared yet"),
             false});
        return;
    }
    const WeeklyRecap recap = *found;
    const std::optional<QImage> wordmark = QuorrinBrand::bundleImage(QStringLiteral("wordmark"));
    const std::optional<QUrl> landingURL =
        ShareLinks::weekURL(s.config->shareLandingApiBaseURL(), s.installShareId(), recap.weekEndISO);
    Logger::log(QStringLiteral("weekly-share: landing URL = ") +
                (landingURL ? landingURL->toString(QUrl::FullyEncoded) : QStringLiteral("<nil>")));
    const WeeklyRecap::PublicSlice slice = recap.publicSlice();

    ShareLandingClient::WeeklyShareInputs inputs;
    inputs.installShareId = s.installShareId();
    inputs.weekKey = ShareLinks::weekKeyOf(landingURL);
    inputs.weekStartISO = recap.weekStartISO;
    inputs.weekEndISO = recap.weekEndISO;
    inputs.rangeLabel = rangeLabelFromRecap(recap);
    inputs.pattern = recap.weeklyPattern;
    inputs.totalScoredTiles = recap.totalScoredTiles;
    inputs.weekShares = recap.weekShares;
    inputs.dailyCells = slice.cells;
    inputs.shift = slice.shift;
    inputs.highlights = slice.highlights;
    inputs.ogImagePngBase64 = WeeklyRecapScrollView::renderWeeklyOGCardBase64(recap);
    s.client->createWeeklyShare(inputs);

    const QPointer<WeeklyRecapScrollView> pageAlive(&page);
    const QRect fallback(button.mapToGlobal(QPoint(0, 0)), button.size());
    QtConcurrent::run(s.pool,
                      [recap, wordmark, landingURL] {
                          WeeklyRender out;
                          try {
                              out.image = WallShareRenderer::renderWeeklyRecapPNG(recap, wordmark);
                          } catch (const std::exception& error) {
                              out.failure = QString::fromUtf8(error.what());
                              Logger::log(QStringLiteral("weekly recap share: render failed \u2014 ") +
                                          *out.failure);
                              return out;
                          }
                          out.caption = ShareCaption::weeklyCaption(recap, landingURL);
                          return out;
                      })
        .then(QCoreApplication::instance(),
              [deps = deps_, pageAlive, landingURL, fallback](WeeklyRender rendered) {
                  if (!rendered.image) {
                      deps.sharing.alert(
                          {L10n::text("weekly.share.renderFailed.title", "Couldn't render your weekly recap",
                                      "Alert title when the weekly recap renderer throws"),
                           rendered.failure.value_or(QString()), true});
                      return;
                  }
                  if (!pageAlive)
                      return;
                  presentWeeklyShareSheet(deps, *rendered.image, rendered.caption, landingURL, fallback);
              });
}

void WeeklyShareFlow::presentWeeklyShareSheet(const Dependencies& deps, const QString& artifact,
                                              const std::optional<QString>& caption,
                                              const std::optional<QUrl>& landingURL,
                                              const QRect& fallbackAnchor) {
    if (deps.activateApplication)
        deps.activateApplication();
    const std::optional<QRect> tray = deps.menuBarAnchor ? deps.menuBarAnchor() : std::nullopt;
    deps.sharing.sheet->present(ShareItem::of(caption, landingURL, artifact),
                                {tray.value_or(fallbackAnchor)});
    deps.sharing.removeLater(artifact);
}
