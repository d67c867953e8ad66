#include "ui/menubar/PopoverShare.h"

#include "Platform/foundation/Localization.h"
#include "analysis/PatternLabelCatalog.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/DailyTileView.h"
#include "core/Logger.h"
#include "recaps/MilestonePillCopy.h"
#include "sharing/ShareLandingClient.h"
#include "sharing/ShareLinks.h"
#include "store/Database.h"
#include "store/TileScoreReads.h"
#include "telemetry/Funnel.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/menubar/PopoverController.h"
#include "ui/sharing/DayShareRoad.h"
#include "ui/sharing/ShareCardBase64.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString localDate(const QDateTime& now, const QString& format) {
    return QLocale().toString(now.toTimeZone(QTimeZone::systemTimeZone()).date(), format);
}

// Today's tiles for a milestone image: each prompt by its scores, rewrites left out.
QList<TileCanvas::Tile> todaysPromptTiles(Database& store) {
    const QList<Database::PromptRow> prompts = store.todaysUnassistedPromptsChronological();
    const QMap<QString, int> usage = store.measureUsageCounts(7);
    QList<TileCanvas::Tile> tiles;
    tiles.reserve(prompts.size());
    for (const Database::PromptRow& row : prompts)
        tiles.append(
            {std::int64_t(row.id), DailyTileView::promptTileState(store.promptScores(row.id), usage)});
    return tiles;
}

struct MilestoneRender {
    std::optional<QString> image;
    std::optional<QString> failure;
};

} // namespace

PopoverShare::PopoverShare(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {}

// The shared services are reached only once a share runs (a controller that never shares makes none).
const ShareServices& PopoverShare::services() {
    if (!resolved_) {
        deps_.sharing = deps_.sharing.withDefaults();
        resolved_ = true;
    }
    return deps_.sharing;
}

QString PopoverShare::dayLine(const QDateTime& now) {
    return localDate(now, QStringLiteral("dddd \u00B7 MMM d"));
}

QString PopoverShare::dateText(const QDateTime& now, qsizetype tileCount) {
    return dayLine(now) + QStringLiteral(" \u00B7 ") + QString::number(tileCount) +
           (tileCount == 1 ? QStringLiteral(" prompt") : QStringLiteral(" prompts"));
}

void PopoverShare::alert(const ShareAlert& alert) {
    if (deps_.closePopover)
        deps_.closePopover();
    services().alert(alert);
}

void PopoverShare::presentPicker(const ShareItem& item, const QString& artefact, bool logged,
                                 const std::optional<QRect>& pressedButton) {
    if (deps_.activateApplication)
        deps_.activateApplication();
    const std::optional<ShareAnchor> anchor = deps_.anchor ? deps_.anchor(pressedButton) : std::nullopt;
    if (anchor) {
        if (logged)
            Logger::log(pressedButton && anchor->global == *pressedButton
                            ? QStringLiteral("popover-share: showing picker at the pressed share button")
                            : QStringLiteral("popover-share: showing picker anchored to menu-bar status item"));
        services().sheet->present(item, *anchor);
    } else if (logged) {
        Logger::log(QStringLiteral("popover-share: no status-item button, skipping share sheet"));
    }
    services().removeLater(artefact);
}

void PopoverShare::performShareFromPopover(ShareFormat format, const std::optional<QRect>& pressedButton) {
    Q_UNUSED(format);
    Logger::log(QStringLiteral("popover-share: format=png invoked"));
    Database& store = *services().store;
    const QList<Database::PromptRow> prompts = store.todaysUnassistedPromptsChronological();
    const QList<Database::RewriteEventRow> rewrites = store.todaysRewrites();
    const QList<TileCanvas::Tile> tiles = DailyTileView::shareableTiles(
        prompts, rewrites, store.measureUsageCounts(7), TileScoreReads::scoresOf(store, prompts));
    if (tiles.isEmpty()) {
        alert({L10n::text("share.empty.title", "Nothing to share yet",
                          "Alert shown when the user hits Share but no prompts are captured yet"),
               L10n::text("share.empty.body",
                          "Send a prompt to an AI tool and your wall will start filling in.",
                          "Body of the empty-share alert"),
               false});
        return;
    }
    const QDateTime now = services().clock->now();
    DayShareRoad::Request request;
    request.tiles = tiles;
    request.dateLabel = dayLine(now);
    request.dateText = dateText(now, tiles.size());
    request.wordmark = QuorrinBrand::bundleImage(QStringLiteral("wordmark"));
    request.pattern = PatternLabelCatalog::resolve(tiles);
    request.isoDate = PopoverController::todayLocalISO(now);
    request.artefactLogPrefix = QStringLiteral("popover-share");
    Logger::log(QStringLiteral("popover-share: resolved pattern ") +
                ShareLandingClient::patternCodeString(request.pattern));
    const QPointer<PopoverShare> self(this);
    DayShareRoad::run(std::move(request), services(), [self, pressedButton](const DayShareRoad::Outcome& outcome) {
        if (!self)
            return;
        if (!outcome.artefact) {
            self->alert({L10n::text("share.renderFailed.title", "Couldn't render your wall",
                                    "Alert title when the share renderer throws"),
                         outcome.failure.value_or(QString()), true});
            return;
        }
        self->presentPicker(ShareItem::of(outcome.caption, outcome.link, *outcome.artefact),
                            *outcome.artefact, true, pressedButton);
    });
}

void PopoverShare::shareMilestoneFromPopover(const PendingMilestone& milestone) {
    Logger::log(QStringLiteral("milestone-share: invoked for ") + milestone.id);
    const ShareServices& s = services();
    s.analytics->track(QStringLiteral("milestone_shared"),
                       Funnel::milestoneProperties(milestone.kind, milestone.id, milestone.detectedISODate));
    const QDateTime now = s.clock->now();
    const QString dayText = dayLine(now);
    const std::optional<QImage> wordmark = QuorrinBrand::bundleImage(QStringLiteral("wordmark"));
    const bool todayOnly = std::holds_alternative<MilestoneKind::FirstPatternHit>(milestone.kind.value) ||
                           std::holds_alternative<MilestoneKind::PersonalBest>(milestone.kind.value);
    const QList<TileCanvas::Tile> tiles =
        todayOnly ? todaysPromptTiles(*s.store) : s.store->allScoredTilesChronological();
    const MilestonePillCopy::Strings pill = MilestonePillCopy::copy(milestone.kind);
    const QDate today = now.toTimeZone(QTimeZone::systemTimeZone()).date();
    const std::optional<QUrl> link = ShareLinks::milestoneURL(
        s.config->shareLandingApiBaseURL(), s.installShareId(), milestone.kind.shortCode(), today);

    ShareLandingClient::MilestoneShareInputs inputs;
    inputs.installShareId = s.installShareId();
    inputs.shortCode = milestone.kind.shortCode();
    inputs.isoDate = today.toString(QStringLiteral("yyyy-MM-dd"));
    inputs.dateLabel = localDate(now, QStringLiteral("dddd, MMM d"));
    inputs.kicker = pill.kicker;
    inputs.verdict = pill.verdict;
    inputs.subtitle = pill.subtitle;
    inputs.tiles = tiles;

    ShareLandingClient* client = s.client;
    const QPointer<PopoverShare> self(this);
    QtConcurrent::run(s.pool, [milestone, dayText, wordmark, tiles, inputs, client]() mutable {
        MilestoneRender out;
        try {
            out.image = WallShareRenderer::renderMilestonePNG(milestone, dayText, wordmark, tiles);
        } catch (const std::exception& error) {
            out.failure = QString::fromUtf8(error.what());
            return out;
        }
        // The preview's failure is silent: the page goes without it.
        inputs.ogImagePngBase64 = ShareCardBase64::read(
            [&] { return WallShareRenderer::renderMilestoneOGCard(milestone, tiles); }, {});
        client->createMilestoneShare(inputs);
        return out;
    }).then(QCoreApplication::instance(), [self, milestone, pill, link](MilestoneRender rendered) {
        if (!self)
            return;
        if (!rendered.image) {
            self->alert({L10n::text("milestone.renderFailed.title", "Couldn't render milestone",
                                    "Alert title when the milestone artifact renderer throws"),
                         rendered.failure.value_or(QString()), true});
            return;
        }
        QString caption = pill.kicker + QStringLiteral(": ") + pill.verdict + QLatin1Char('.');
        if (link)
            caption += QLatin1Char(' ') + link->toString(QUrl::FullyEncoded);
        self->presentPicker(ShareItem::of(caption, link, *rendered.image), *rendered.image, false);
        self->services().milestones->markHandled(milestone.id);
        if (self->deps_.refreshAchievements)
            self->deps_.refreshAchievements();
    });
}
