#include "ui/sharing/DayShareRoad.h"

#include "core/Config.h"
#include "core/Logger.h"
#include "sharing/ShareCaption.h"
#include "sharing/ShareLandingClient.h"
#include "sharing/ShareLinks.h"
#include "ui/sharing/ShareCardBase64.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace DayShareRoad {

namespace {

struct Prepared {
    Request request;
    BaselineComputer::ResolvedShareContext context;
    std::optional<QUrl> link;
    WallShareRenderer::WallComposition composition;
    std::optional<QString> preview;
    QString installShareId;
};

} // namespace

std::optional<QUrl> landingURL(const ShareServices& services, const QString& isoDate) {
    return ShareLinks::dayURL(services.config->shareLandingApiBaseURL(), services.installShareId(), isoDate);
}

std::optional<QString> renderOGImageBase64(const WallShareRenderer::WallComposition& composition) {
    return ShareCardBase64::read([&composition] { return WallShareRenderer::renderDailyOGCard(composition); },
                                 QStringLiteral("expand-share: OG image render failed: "));
}

void run(Request request, const ShareServices& given, std::function<void(const Outcome&)> done) {
    const ShareServices services = given.withDefaults();
    QObject* app = QCoreApplication::instance();
    auto resolve = services.resolveShareContext;
    const QList<TileCanvas::Tile> tiles = request.tiles;
    const QString isoDate = request.isoDate;

    QtConcurrent::run(services.pool, [resolve, tiles, isoDate] { return resolve(tiles, isoDate); })
        .then(app,
              [services, request = std::move(request)](BaselineComputer::ResolvedShareContext context) {
                  Prepared p{request, context, landingURL(services, request.isoDate),
                             {},      {},      services.installShareId()};
                  p.composition.tiles = request.tiles;
                  p.composition.dateText = request.dateText;
                  p.composition.wordmark = request.wordmark;
                  p.composition.pattern = request.pattern;
                  p.composition.subtitleOverride = context.subtitle;
                  p.composition.displayName = services.config->shareDisplayName();
                  p.composition.landingURLDisplay = ShareLinks::displayText(p.link);
                  p.preview = renderOGImageBase64(p.composition);
                  return p;
              })
        .then(services.pool,
              [services](Prepared p) {
                  ShareLandingClient::DailyShareInputs inputs;
                  inputs.installShareId = p.installShareId;
                  inputs.isoDate = p.request.isoDate;
                  inputs.dateLabel = p.request.dateLabel;
                  inputs.promptCount = int(p.request.tiles.size());
                  inputs.pattern = p.request.pattern;
                  inputs.percentile = p.context.percentile;
                  inputs.tiles = p.request.tiles;
                  inputs.ogImagePngBase64 = p.preview;
                  services.client->createDailyShare(inputs);

                  Outcome outcome;
                  outcome.link = p.link;
                  try {
                      outcome.artefact = WallShareRenderer::renderStaticImage(
                          p.composition, WallShareRenderer::portraitWidth, WallShareRenderer::portraitHeight,
                          QStringLiteral(".png"));
                  } catch (const std::exception& error) {
                      outcome.failure = QString::fromUtf8(error.what());
                      return outcome;
                  }
                  outcome.caption = ShareCaption::dailyCaption(p.request.pattern, p.link);
                  if (!p.request.artefactLogPrefix.isEmpty())
                      Logger::log(p.request.artefactLogPrefix + QStringLiteral(": artifact=") +
                                  QFileInfo(*outcome.artefact).fileName() +
                                  QStringLiteral(", hopping to main"));
                  return outcome;
              })
        .then(app, [done = std::move(done)](Outcome outcome) { done(outcome); });
}

} // namespace DayShareRoad
