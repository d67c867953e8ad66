#pragma once

#include "Platform/http/HttpTransport.h"
#include "analysis/PatternLabelCatalog.h"
#include "core/TileCanvas.h"
#include "recaps/WeeklyRecapComputer.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <memory>
#include <optional>

class Config;

// The client of the share service: a shared day, week or milestone is registered as a small JSON
// payload (tile colours, pattern, measure labels, counts, the preview card), never prompt text.
// Best effort: the create calls build on the calling thread, post in the background and return at
// once; nothing is retried and every outcome is one "share-landing" log line, never the caller's
// business.
class ShareLandingClient {
public:
    // The optional percentile line of a shared day.
    struct PercentileContext {
        std::optional<int> value; // the percentile figure
        QString lens;             // a measure key
        QString lensLabel;        // lensLabel(lens)
        std::optional<QString> comparisonText;
        bool operator==(const PercentileContext&) const = default;
    };

    struct DailyShareInputs {
        QString installShareId;
        QString isoDate; // "yyyy-MM-dd"
        QString dateLabel;
        int promptCount = 0;
        PatternLabelCatalog::PatternCode pattern;
        std::optional<PercentileContext> percentile;
        QList<TileCanvas::Tile> tiles; // wall order
        std::optional<QString> ogImagePngBase64;
    };

    struct WeeklyShareInputs {
        QString installShareId;
        QString weekKey; // "%04d%02d": week-numbering year and week number
        QString weekStartISO;
        QString weekEndISO;
        QString rangeLabel;
        PatternLabelCatalog::PatternCode pattern;
        qint64 totalScoredTiles = 0;
        QMap<QString, double> weekShares;
        QList<WeeklyRecap::DailyCellLite> dailyCells;
        WeeklyRecap::ShiftLite shift;
        WeeklyRecap::HighlightsLite highlights;
        std::optional<QString> ogImagePngBase64;
    };

    struct MilestoneShareInputs {
        QString installShareId;
        QString shortCode; // MilestoneKind::shortCode
        QString isoDate;   // "yyyy-MM-dd"
        QString dateLabel;
        QString kicker;
        QString verdict;
        QString subtitle;
        QList<TileCanvas::Tile> tiles;
        std::optional<QString> ogImagePngBase64;
    };

    struct LensChoice {
        QString lens;
        QString label;
        bool operator==(const LensChoice&) const = default;
    };

    static constexpr double defaultTimeoutSeconds = 4.0;

    // Created on first use, from any thread, and never destroyed: quitting abandons a post in
    // flight, and exit never waits for one.
    static ShareLandingClient& shared();

    // `timeoutSeconds` bounds each whole exchange, connection included.
    ShareLandingClient(const Config& config, std::shared_ptr<HttpTransport> transport,
                       double timeoutSeconds = defaultTimeoutSeconds);
    // Waits for the posts it started.
    ~ShareLandingClient();
    ShareLandingClient(const ShareLandingClient&) = delete;
    ShareLandingClient& operator=(const ShareLandingClient&) = delete;

    double timeoutSeconds() const { return timeoutSeconds_; }

    // Prompt-bearing keys; a payload holding any of them is never sent.
    static const QSet<QString>& bannedKeys();

    // Any thread; they return as soon as the post is queued.
    void createDailyShare(const DailyShareInputs& inputs);
    void createWeeklyShare(const WeeklyShareInputs& inputs);
    void createMilestoneShare(const MilestoneShareInputs& inputs);

    // Waits until the posts started so far have finished (tests).
    void waitForBackgroundWork();

    // The payloads; none (with the reason logged) when nothing must be sent.
    std::optional<QJsonObject> buildDailyPayload(const DailyShareInputs& inputs) const;
    std::optional<QJsonObject> buildWeeklyPayload(const WeeklyShareInputs& inputs) const;
    std::optional<QJsonObject> buildMilestonePayload(const MilestoneShareInputs& inputs) const;

    // Queues one POST of `payload` to "/api/share-create" under `base`; `label` names the kind in
    // the log ("daily", "weekly", "milestone").
    void post(const QUrl& base, const QJsonObject& payload, const QString& label);

    // The share ids; each share page's address ends in the same id.
    static QString dailyShareId(const QString& installShareId, const QString& isoDate);
    static QString weeklyShareId(const QString& installShareId, const QString& weekKey);
    static QString milestoneShareId(const QString& installShareId, const QString& shortCode,
                                    const QString& isoDate);

    // Whether a banned key occurs in `value`, looking no deeper than depth 5 (each object or array
    // level adds one).
    static bool containsBannedKey(const QJsonValue& value, int depth = 0);
    // The measure with the largest summed tile opacity; none without a lit tile.
    static std::optional<LensChoice> dominantLens(const QList<TileCanvas::Tile>& tiles);
    static QString patternCodeString(const PatternLabelCatalog::PatternCode& code);

    // The short share label of a measure key; any other text comes back unchanged.
    static QString lensLabel(const QString& measure) {
        if (measure == QLatin1String("breadth_of_approach"))
            return QStringLiteral("Breadth");
        if (measure == QLatin1String("information_management"))
            return QStringLiteral("Information");
        if (measure == QLatin1String("task_management"))
            return QStringLiteral("Tasks");
        if (measure == QLatin1String("quantitative"))
            return QStringLiteral("Quantitative");
        return measure;
    }

private:
    // The configured base when strict parsing gives it a scheme and a host.
    std::optional<QUrl> baseURL() const;

    const Config& config_;
    std::shared_ptr<HttpTransport> transport_;
    double timeoutSeconds_;
    QThreadPool background_;
};
