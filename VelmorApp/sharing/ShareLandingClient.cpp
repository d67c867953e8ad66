#include "ShareLandingClient.h"

#include "Platform/foundation/Text.h"
#include "core/Config.h"
#include "core/Logger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

constexpr int maxScanDepth = 5;
constexpr qsizetype excerptGraphemes = 180;

using Kind = PatternLabelCatalog::PatternCode::Kind;

// The order that settles ties between measures: the share order first, then any other key by its
// UTF-8 bytes, so that the leader never depends on how a map happens to iterate.
QStringList leadOrder(QStringList keys) {
    static const QStringList shareOrder{QStringLiteral("breadth_of_approach"),
                                        QStringLiteral("information_management"),
                                        QStringLiteral("task_management"), QStringLiteral("quantitative")};
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        const qsizetype ra = shareOrder.indexOf(a);
        const qsizetype rb = shareOrder.indexOf(b);
        if (ra >= 0 || rb >= 0)
            return ra >= 0 && (rb < 0 || ra < rb);
        return a.toUtf8() < b.toUtf8();
    });
    return keys;
}

// The key with the largest value, the earliest in lead order among equals; none for an empty map.
std::optional<QString> leader(const QMap<QString, double>& values) {
    std::optional<QString> best;
    for (const QString& key : leadOrder(values.keys()))
        if (!best || values.value(key) > values.value(*best))
            best = key;
    return best;
}

QJsonArray tileEntries(const QList<TileCanvas::Tile>& tiles) {
    QJsonArray entries;
    for (const TileCanvas::Tile& tile : tiles) {
        if (const auto* lit = std::get_if<TileRenderState::ScoredLit>(&tile.state.value))
            entries.append(
                QJsonObject{{QStringLiteral("lens"), lit->dim},
                            {QStringLiteral("opacity"), PatternLabelCatalog::scoreOpacity(lit->score)}});
        else if (std::holds_alternative<TileRenderState::Rewrite>(tile.state.value))
            // The rewrite's measure stays home.
            entries.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("rewrite")}});
    }
    return entries;
}

QJsonObject numberMap(const QMap<QString, double>& values) {
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The anonymity flag and, only when the user shows one, the name.
void addIdentity(QJsonObject& payload, const std::optional<QString>& displayName) {
    payload.insert(QStringLiteral("anonymous"), !displayName.has_value());
    if (displayName)
        payload.insert(QStringLiteral("displayName"), *displayName);
}

void addImage(QJsonObject& payload, const std::optional<QString>& base64) {
    if (base64)
        payload.insert(QStringLiteral("ogImagePngBase64"), *base64);
}

// JSON has no NaN or infinity; Qt would quietly write them as null.
bool allFinite(const QJsonValue& value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(),
                           [](const QJsonValueConstRef& v) { return allFinite(v); });
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(),
                           [](const QJsonValueConstRef& v) { return allFinite(v); });
    }
    return true;
}

// A server's words go into a one-line log: no control character of theirs may end the line or
// start one that looks like ours.
QString oneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return text;
}

// The first characters of a reply body, empty when it is not valid UTF-8.
QString bodyExcerpt(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return {};
    return oneLine(Text::graphemePrefix(text, excerptGraphemes));
}

} // namespace

ShareLandingClient& ShareLandingClient::shared() {
    static ShareLandingClient* client = new ShareLandingClient(Config::shared(), HttpTransport::shared());
    return *client;
}

ShareLandingClient::ShareLandingClient(const Config& config, std::shared_ptr<HttpTransport> transport,
                                       double timeoutSeconds)
    : config_(config), transport_(std::move(transport)),
      // A zero time-out would mean none at all to the transport.
      timeoutSeconds_(std::isfinite(timeoutSeconds) && timeoutSeconds > 0 ? timeoutSeconds
                                                                          : defaultTimeoutSeconds) {
    if (!transport_)
        transport_ = HttpTransport::shared();
    background_.setMaxThreadCount(2);
}

ShareLandingClient::~ShareLandingClient() {
    background_.waitForDone();
}

void ShareLandingClient::waitForBackgroundWork() {
    background_.waitForDone();
}

const QSet<QString>& ShareLandingClient::bannedKeys() {
    static const QSet<QString> keys{
        QStringLiteral("redactedText"),  QStringLiteral("promptText"), QStringLiteral("prompt_text"),
        QStringLiteral("userInput"),     QStringLiteral("user_input"), QStringLiteral("responses"),
        QStringLiteral("response_text"), QStringLiteral("rawPrompt"),  QStringLiteral("raw_prompt"),
    };
    return keys;
}

std::optional<QUrl> ShareLandingClient::baseURL() const {
    const QUrl url(config_.shareLandingApiBaseURL(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void ShareLandingClient::createDailyShare(const DailyShareInputs& inputs) {
    const std::optional<QUrl> base = baseURL();
    if (!base) {
        Logger::log(
            QStringLiteral("share-landing: not configured (no share_landing_api_base_url); skipping POST"));
        return;
    }
    const std::optional<QJsonObject> payload = buildDailyPayload(inputs);
    if (!payload) {
        Logger::log(QStringLiteral("share-landing: payload build failed"));
        return;
    }
    post(*base, *payload, QStringLiteral("daily"));
}

void ShareLandingClient::createWeeklyShare(const WeeklyShareInputs& inputs) {
    const std::optional<QUrl> base = baseURL();
    if (!base) {
        Logger::log(QStringLiteral("share-landing: not configured; skipping weekly POST"));
        return;
    }
    const std::optional<QJsonObject> payload = buildWeeklyPayload(inputs);
    if (!payload) {
        Logger::log(QStringLiteral("share-landing: weekly payload build failed"));
        return;
    }
    post(*base, *payload, QStringLiteral("weekly"));
}

void ShareLandingClient::createMilestoneShare(const MilestoneShareInputs& inputs) {
    const std::optional<QUrl> base = baseURL();
    if (!base) {
        Logger::log(QStringLiteral("share-landing: not configured; skipping milestone POST"));
        return;
    }
    const std::optional<QJsonObject> payload = buildMilestonePayload(inputs);
    if (!payload) {
        Logger::log(QStringLiteral("share-landing: milestone payload build failed"));
        return;
    }
    post(*base, *payload, QStringLiteral("milestone"));
}

QString ShareLandingClient::dailyShareId(const QString& installShareId, const QString& isoDate) {
    return installShareId + QLatin1Char('-') + QString(isoDate).remove(QLatin1Char('-'));
}

QString ShareLandingClient::weeklyShareId(const QString& installShareId, const QString& weekKey) {
    return installShareId + QLatin1Char('-') + weekKey;
}

QString ShareLandingClient::milestoneShareId(const QString& installShareId, const QString& shortCode,
                                             const QString& isoDate) {
    return installShareId + QLatin1Char('-') + shortCode + QLatin1Char('-') +
           QString(isoDate).remove(QLatin1Char('-'));
}

std::optional<QJsonObject> ShareLandingClient::buildDailyPayload(const DailyShareInputs& inputs) const {
    const std::optional<LensChoice> lead = dominantLens(inputs.tiles);
    if (!lead) {
        Logger::log(QStringLiteral("share-landing: no dominant lens \u2014 share not personalizable"));
        return std::nullopt;
    }
    QJsonObject payload{
        {QStringLiteral("id"), dailyShareId(inputs.installShareId, inputs.isoDate)},
        {QStringLiteral("type"), QStringLiteral("s")},
        {QStringLiteral("version"), QStringLiteral("1.0")},
        {QStringLiteral("date"), inputs.isoDate},
        {QStringLiteral("dateLabel"), inputs.dateLabel},
        {QStringLiteral("promptCount"), inputs.promptCount},
        {QStringLiteral("patternCode"), patternCodeString(inputs.pattern)},
        {QStringLiteral("patternLabel"),
         PatternLabelCatalog::label(inputs.pattern).value_or(QStringLiteral("BUILDING YOUR PATTERN"))},
        {QStringLiteral("ledWithLens"), lead->lens},
        {QStringLiteral("ledWithLabel"), lead->label},
        {QStringLiteral("tiles"), tileEntries(inputs.tiles)},
    };
    addIdentity(payload, config_.shareDisplayName());
    if (const std::optional<PercentileContext>& percentile = inputs.percentile) {
        QJsonObject line{
            {QStringLiteral("lens"), percentile->lens},
            {QStringLiteral("lensLabel"), percentile->lensLabel},
            {QStringLiteral("comparisonText"), percentile->comparisonText
                                                   ? QJsonValue(*percentile->comparisonText)
                                                   : QJsonValue(QJsonValue::Null)},
        };
        if (percentile->value)
            line.insert(QStringLiteral("value"), *percentile->value);
        payload.insert(QStringLiteral("percentile"), line);
    }
    addImage(payload, inputs.ogImagePngBase64);
    if (containsBannedKey(payload)) {
        Logger::log(
            QStringLiteral("share-landing: ASSERT FAILED \u2014 banned key in payload; refusing to POST"));
        return std::nullopt;
    }
    return payload;
}

std::optional<QJsonObject> ShareLandingClient::buildWeeklyPayload(const WeeklyShareInputs& inputs) const {
    const QString leadLens = leader(inputs.weekShares).value_or(QStringLiteral("breadth_of_approach"));

    QJsonArray cells;
    for (const WeeklyRecap::DailyCellLite& cell : inputs.dailyCells) {
        QJsonObject entry{{QStringLiteral("isoDate"), cell.isoDate},
                          {QStringLiteral("scoredTileCount"), cell.scoredTileCount}};
        if (cell.shares)
            entry.insert(QStringLiteral("shares"), numberMap(*cell.shares));
        cells.append(entry);
    }

    QJsonObject shift{{QStringLiteral("kind"), inputs.shift.kind}};
    if (inputs.shift.kind == QLatin1String("increase")) {
        shift.insert(QStringLiteral("dim"),
                     inputs.shift.dim ? QJsonValue(*inputs.shift.dim) : QJsonValue(QJsonValue::Null));
        shift.insert(QStringLiteral("deltaPP"),
                     inputs.shift.deltaPP ? QJsonValue(*inputs.shift.deltaPP) : QJsonValue(QJsonValue::Null));
    }

    QJsonObject highlights;
    const WeeklyRecap::HighlightsLite& h = inputs.highlights;
    if (h.mostPromptsDay)
        highlights.insert(QStringLiteral("mostPromptsDay"),
                          QJsonObject{{QStringLiteral("isoDate"), h.mostPromptsDay->isoDate},
                                      {QStringLiteral("count"), h.mostPromptsDay->count}});
    if (h.mostVariedDay)
        highlights.insert(QStringLiteral("mostVariedDay"), *h.mostVariedDay);
    if (h.peakDimensionDay)
        highlights.insert(QStringLiteral("peakDimensionDay"),
                          QJsonObject{{QStringLiteral("isoDate"), h.peakDimensionDay->isoDate},
                                      {QStringLiteral("dim"), h.peakDimensionDay->dim},
                                      {QStringLiteral("share"), h.peakDimensionDay->share}});

    QJsonObject payload{
        {QStringLiteral("id"), weeklyShareId(inputs.installShareId, inputs.weekKey)},
        {QStringLiteral("type"), QStringLiteral("w")},
        {QStringLiteral("version"), QStringLiteral("1.0")},
        {QStringLiteral("weekStart"), inputs.weekStartISO},
        {QStringLiteral("weekEnd"), inputs.weekEndISO},
        {QStringLiteral("rangeLabel"), inputs.rangeLabel},
        {QStringLiteral("totalPrompts"), inputs.totalScoredTiles},
        {QStringLiteral("patternCode"), patternCodeString(inputs.pattern)},
        {QStringLiteral("patternLabel"),
         PatternLabelCatalog::label(inputs.pattern).value_or(QStringLiteral("BUILDING YOUR WEEK"))},
        {QStringLiteral("ledWithLens"), leadLens},
        {QStringLiteral("ledWithLabel"), lensLabel(leadLens)},
        {QStringLiteral("weekShares"), numberMap(inputs.weekShares)},
        {QStringLiteral("dailyCells"), cells},
        {QStringLiteral("shift"), shift},
        {QStringLiteral("highlights"), highlights},
    };
    addIdentity(payload, config_.shareDisplayName());
    addImage(payload, inputs.ogImagePngBase64);
    if (containsBannedKey(payload)) {
        Logger::log(QStringLiteral(
            "share-landing: ASSERT FAILED \u2014 banned key in weekly payload; refusing to POST"));
        return std::nullopt;
    }
    return payload;
}

std::optional<QJsonObject>
ShareLandingClient::buildMilestonePayload(const MilestoneShareInputs& inputs) const {
    const QJsonArray tiles = tileEntries(inputs.tiles);
    const LensChoice lead =
        dominantLens(inputs.tiles)
            .value_or(LensChoice{QStringLiteral("breadth_of_approach"), QStringLiteral("Breadth")});
    QJsonObject payload{
        {QStringLiteral("id"), milestoneShareId(inputs.installShareId, inputs.shortCode, inputs.isoDate)},
        {QStringLiteral("type"), QStringLiteral("m")},
        {QStringLiteral("version"), QStringLiteral("1.0")},
        {QStringLiteral("date"), inputs.isoDate},
        {QStringLiteral("dateLabel"), inputs.dateLabel},
        {QStringLiteral("promptCount"), tiles.size()},
        {QStringLiteral("patternLabel"), inputs.kicker},
        {QStringLiteral("ledWithLens"), lead.lens},
        {QStringLiteral("ledWithLabel"), lead.label},
        {QStringLiteral("milestoneKicker"), inputs.kicker},
        {QStringLiteral("milestoneVerdict"), inputs.verdict},
        {QStringLiteral("milestoneSubtitle"), inputs.subtitle},
        {QStringLiteral("tiles"), tiles},
    };
    addIdentity(payload, config_.shareDisplayName());
    addImage(payload, inputs.ogImagePngBase64);
    if (containsBannedKey(payload)) {
        Logger::log(QStringLiteral(
            "share-landing: ASSERT FAILED \u2014 banned key in milestone payload; refusing to POST"));
        return std::nullopt;
    }
    return payload;
}

void ShareLandingClient::post(const QUrl& base, const QJsonObject& payload, const QString& label) {
    // An absolute path: whatever path the base carries is replaced.
    const QUrl endpoint = base.resolved(QUrl(QStringLiteral("/api/share-create")));
    if (!endpoint.isValid() || endpoint.isRelative()) {
        Logger::log(QStringLiteral("share-landing: URL build failed for ") + label);
        return;
    }
    if (!allFinite(payload)) {
        Logger::log(QStringLiteral("share-landing: JSON serialization failed for ") + label);
        return;
    }
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint;
    request.timeout = std::chrono::milliseconds(std::max<long long>(1, std::llround(timeoutSeconds_ * 1000)));
    request.headers = {{"Content-Type", "application/json"}};
    request.body = QJsonDocument(payload).toJson(QJsonDocument::Compact);

    background_.start([transport = transport_, request = std::move(request), label] {
        const HttpResponse response = transport->send(request);
        const QString prefix = QStringLiteral("share-landing ") + label;
        if (!response.hasResponse())
            Logger::log(prefix + QStringLiteral(": POST error: ") + oneLine(response.errorMessage));
        else if (response.status <= 0)
            Logger::log(prefix + QStringLiteral(": no HTTP response"));
        else if (response.status >= 200 && response.status <= 299)
            Logger::log(prefix + QStringLiteral(": OK"));
        else
            Logger::log(prefix + QStringLiteral(": HTTP %1 \u2014 ").arg(response.status) +
                        bodyExcerpt(response.body));
    });
}

bool ShareLandingClient::containsBannedKey(const QJsonValue& value, int depth) {
    if (depth > maxScanDepth)
        return false;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (bannedKeys().contains(it.key()) || containsBannedKey(it.value(), depth + 1))
                return true;
        return false;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [depth](const QJsonValueConstRef& element) {
            return containsBannedKey(element, depth + 1);
        });
    }
    return false;
}

std::optional<ShareLandingClient::LensChoice>
ShareLandingClient::dominantLens(const QList<TileCanvas::Tile>& tiles) {
    QMap<QString, double> totals;
    for (const TileCanvas::Tile& tile : tiles)
        if (const auto* lit = std::get_if<TileRenderState::ScoredLit>(&tile.state.value))
            totals[lit->dim] += PatternLabelCatalog::scoreOpacity(lit->score);
    const std::optional<QString> lens = leader(totals);
    if (!lens)
        return std::nullopt;
    return LensChoice{*lens, lensLabel(*lens)};
}

QString ShareLandingClient::patternCodeString(const PatternLabelCatalog::PatternCode& code) {
    switch (code.kind) {
    case Kind::singleExtreme:
        return QStringLiteral("single_extreme:") + code.measure;
    case Kind::unhandledCodomFallback:
        return QStringLiteral("unhandled_codom_fallback:") + code.measure;
    case Kind::breadthDominant:
        return QStringLiteral("breadth_dominant");
    case Kind::infoDominant:
        return QStringLiteral("info_dominant");
    case Kind::taskDominant:
        return QStringLiteral("task_dominant");
    case Kind::quantDominant:
        return QStringLiteral("quant_dominant");
    case Kind::breadthInfoCodom:
        return QStringLiteral("breadth_info_codom");
    case Kind::taskQuantCodom:
        return QStringLiteral("task_quant_codom");
    case Kind::breadthQuantCodom:
        return QStringLiteral("breadth_quant_codom");
    case Kind::infoTaskCodom:
        return QStringLiteral("info_task_codom");
    case Kind::balanced:
        return QStringLiteral("balanced");
    case Kind::lowVolume:
        return QStringLiteral("low_volume");
    case Kind::stillResolving:
        return QStringLiteral("still_resolving");
    case Kind::quietDay:
        return QStringLiteral("quiet_day");
    }
    return QStringLiteral("still_resolving");
}
