#pragma once

#include "core/Config.h"
#include "core/Logger.h"
#include "sharing/ShareLandingClient.h"
#include "support/FakePondrelService.h"
#include "support/QtPrinting.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QJsonObject& object, std::ostream* os) {
    *os << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

inline void PrintTo(const QJsonValue& value, std::ostream* os) {
    *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

namespace ShareTiles {

inline TileCanvas::Tile lit(const QString& dim, int score, std::int64_t id = 1) {
    return {id, TileRenderState::scoredLit(dim, score)};
}
inline TileCanvas::Tile rewrite(const QString& measure, std::int64_t id = -1) {
    return {id, TileRenderState{TileRenderState::Rewrite{measure}}};
}
inline TileCanvas::Tile pending(std::int64_t id = 2) {
    return {id, TileRenderState{TileRenderState::Pending{}}};
}
inline TileCanvas::Tile neutral(std::int64_t id = 3) {
    return {id, TileRenderState{TileRenderState::ScoredNeutral{}}};
}

} // namespace ShareTiles

// A share client aimed at a fake share service in a fresh data folder, with the display name off.
class ShareFixture : public ::testing::Test {
protected:
    ShareFixture() { Config::shared().setShareDisplayName(std::nullopt); }

    std::unique_ptr<ShareLandingClient>
    makeClient(std::optional<QString> base = std::nullopt,
               double timeoutSeconds = ShareLandingClient::defaultTimeoutSeconds,
               std::shared_ptr<HttpTransport> transport = HttpTransport::shared()) {
        Config::Values values = service.configValues();
        if (base)
            values.shareLandingApiBaseURL = *base;
        configs.push_back(std::make_unique<Config>(values));
        return std::make_unique<ShareLandingClient>(*configs.back(), std::move(transport), timeoutSeconds);
    }

    static QString logText() {
        QFile file(Logger::fileURL());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The messages of the log's lines, time stamps removed.
    static QStringList logLines() {
        QStringList messages;
        for (const QString& line : logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            messages << (line.startsWith(QLatin1Char('[')) ? line.mid(line.indexOf(QStringLiteral("] ")) + 2)
                                                           : line);
        return messages;
    }
    static QStringList shareLines() {
        return logLines().filter(QRegularExpression(QStringLiteral("^share-landing")));
    }

    static ShareLandingClient::DailyShareInputs day(QList<TileCanvas::Tile> tiles) {
        ShareLandingClient::DailyShareInputs inputs;
        inputs.installShareId = QStringLiteral("0123456789abcd");
        inputs.isoDate = QStringLiteral("2025-03-14");
        inputs.dateLabel = QStringLiteral("Friday, March 14");
        inputs.promptCount = 6;
        inputs.pattern =
            PatternLabelCatalog::PatternCode::of(PatternLabelCatalog::PatternCode::Kind::taskDominant);
        inputs.tiles = std::move(tiles);
        return inputs;
    }
    static ShareLandingClient::WeeklyShareInputs week() {
        ShareLandingClient::WeeklyShareInputs inputs;
        inputs.installShareId = QStringLiteral("0123456789abcd");
        inputs.weekKey = QStringLiteral("202511");
        inputs.weekStartISO = QStringLiteral("2025-03-10");
        inputs.weekEndISO = QStringLiteral("2025-03-16");
        inputs.rangeLabel = QStringLiteral("Mar 10 \u2013 16");
        inputs.pattern =
            PatternLabelCatalog::PatternCode::of(PatternLabelCatalog::PatternCode::Kind::balanced);
        inputs.totalScoredTiles = 42;
        inputs.weekShares = {{"breadth_of_approach", 0.25},
                             {"information_management", 0.25},
                             {"task_management", 0.3},
                             {"quantitative", 0.2}};
        inputs.dailyCells = {{"2025-03-10", 12, QMap<QString, double>{{"task_management", 1.0}}},
                             {"2025-03-11", 0, std::nullopt}};
        inputs.shift = {"steady", std::nullopt, std::nullopt};
        return inputs;
    }
    static ShareLandingClient::MilestoneShareInputs milestone(QList<TileCanvas::Tile> tiles) {
        ShareLandingClient::MilestoneShareInputs inputs;
        inputs.installShareId = QStringLiteral("0123456789abcd");
        inputs.shortCode = QStringLiteral("tp100");
        inputs.isoDate = QStringLiteral("2025-03-14");
        inputs.dateLabel = QStringLiteral("March 14");
        inputs.kicker = QStringLiteral("MILESTONE");
        inputs.verdict = QStringLiteral("100 prompts");
        inputs.subtitle = QStringLiteral("A hundred prompts in.");
        inputs.tiles = std::move(tiles);
        return inputs;
    }
    static QJsonObject parse(const char* json) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError)
            << error.errorString().toStdString() << " in " << json;
        return document.object();
    }

    TempRoot root;
    FakePondrelService service;
    std::vector<std::unique_ptr<Config>> configs;
};
