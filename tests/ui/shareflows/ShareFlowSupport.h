#pragma once

// The share flows over fixtures: an encrypted store in a temporary folder, the share client aimed
// at a fake share service, a share sheet that records what it would open, recorded alerts, a
// manual clock for the minute-later removals, recording analytics, and the renderer writing into a
// folder of the test's own.

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/foundation/testing/ManualClock.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "core/Logger.h"
#include "recaps/MilestoneStore.h"
#include "sharing/ShareLandingClient.h"
#include "store/Database.h"
#include "ui/sharing/ShareServices.h"
#include "ui/sharing/WallShareRenderer.h"

#include "../../store/StoreFixtures.h"
#include "support/Eventually.h"
#include "support/FakePondrelService.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>
#include <vector>

class RecordingShareSheet final : public ShareSheet {
public:
    struct Shown {
        ShareItem item;
        ShareAnchor anchor;
    };
    void present(const ShareItem& item, const ShareAnchor& anchor) override {
        shown.push_back({item, anchor});
    }
    std::vector<Shown> shown;
};

namespace ShareFlowFixtures {

inline const QString info = QStringLiteral("information_management");
inline const QString task = QStringLiteral("task_management");
inline const QString breadth = QStringLiteral("breadth_of_approach");
inline const QString quant = QStringLiteral("quantitative");

} // namespace ShareFlowFixtures

class ShareFlowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Config::shared().setShareDisplayName(std::nullopt);
        store.open();
        analytics.configureIfConsented();
        WallShareRenderer::Testing::Hooks hooks;
        const QString folder = output.path();
        hooks.folder = [folder] { return folder; };
        WallShareRenderer::Testing::install(hooks);
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        client.waitForBackgroundWork();
        analytics.waitUntilIdle();
        WallShareRenderer::Testing::reset();
        QLocale::setDefault(QLocale::system());
        UiTest::TearDown();
    }

    ShareServices services() {
        ShareServices s;
        s.store = &store;
        s.config = &config;
        s.client = &client;
        s.analytics = &analytics;
        s.milestones = &milestones;
        s.clock = clock;
        s.sheet = sheet;
        s.alert = [this](const ShareAlert& alert) { alerts.push_back(alert); };
        s.installShareId = [] { return QStringLiteral("0123456789abcd"); };
        s.resolveShareContext = [this](const QList<TileCanvas::Tile>& tiles, const QString& isoDate) {
            contextAsks.append(isoDate + QLatin1Char(':') + QString::number(tiles.size()));
            return context;
        };
        return s;
    }

    // A prompt at a local wall-clock time ("yyyy-MM-dd HH:mm"), scored when scores are given.
    std::int64_t prompt(const QString& local,
                        const std::optional<QMap<QString, int>>& scores = std::nullopt) {
        const std::int64_t id = store.insertPrompt(
            StoreFixtures::localTs(local), QStringLiteral("com.openai.chat"), QStringLiteral("a prompt"),
            QStringLiteral("a prompt"), QStringLiteral("none"));
        if (scores) {
            QString top;
            int best = -1;
            for (auto it = scores->cbegin(); it != scores->cend(); ++it)
                if (it.value() > best) {
                    best = it.value();
                    top = it.key();
                }
            store.setTopDimension(id, top, std::nullopt, scores);
        }
        return id;
    }
    // `count` scored prompts today, a minute apart from 00:01 (information management 4).
    void promptsToday(int count) {
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        for (int i = 0; i < count; ++i)
            prompt(day + QStringLiteral(" 00:%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                   QMap<QString, int>{{ShareFlowFixtures::info, 4}, {ShareFlowFixtures::task, 2}});
    }

    // The share service's received payloads.
    std::vector<QJsonObject> posts() {
        client.waitForBackgroundWork();
        std::vector<QJsonObject> out;
        for (const auto& call : service.calls("POST", "/api/share-create"))
            out.push_back(QJsonDocument::fromJson(call.body).object());
        return out;
    }
    QStringList outputFiles() const {
        return QDir(output.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QStringList logLines() {
        QFile file(Logger::fileURL());
        QStringList messages;
        if (!file.open(QIODevice::ReadOnly))
            return messages;
        for (const QString& line :
             QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            messages << (line.startsWith(QLatin1Char('[')) ? line.mid(line.indexOf(QStringLiteral("] ")) + 2)
                                                           : line);
        return messages;
    }
    static QStringList logLinesStarting(const QString& prefix) {
        return logLines().filter(
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }
    bool waitForSheetOrAlert(std::size_t count = 1) {
        return eventually([&] { return sheet->shown.size() + alerts.size() >= count; });
    }

    TempRoot root;
    QTemporaryDir output;
    FakePondrelService service;
    static Config::Values configValues(const FakePondrelService& service) {
        Config::Values values = service.configValues();
        values.analyticsProjectKey = QStringLiteral("project-key");
        return values;
    }
    Config config{configValues(service)};
    ShareLandingClient client{config, HttpTransport::shared()};
    Database store{root.path() + QStringLiteral("/store.db")};
    UserDefaults defaults;
    MilestoneStore milestones{defaults, &store};
    std::shared_ptr<RecordingAnalyticsClient> analyticsClient = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{analyticsClient, config};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime::currentDateTime());
    std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
    std::vector<ShareAlert> alerts;
    BaselineComputer::ResolvedShareContext context;
    QStringList contextAsks;
};
