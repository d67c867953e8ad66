#pragma once

// The popover's content over fixture stores: an encrypted store in a temporary folder (empty, or 60
// days of analyses with prompts, two rewrites and a milestone waiting), in-memory preferences,
// recording analytics, a scripted workspace and an accessibility double whose trust a prompt can
// grant.
#include "../reports/ReadoutFixtures.h"
#include "ui/menubar/PopoverContentView.h"

#include "Platform/accessibility/testing/ScriptedAccessibility.h"
#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/appearance/testing/FakeAppearance.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/tagging/testing/ScriptedNameTagger.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "core/Analytics.h"
#include "core/Config.h"
#include "recaps/MilestoneStore.h"
#include "support/TempRoot.h"

#include <memory>

// Trust as the desktop gives it: asking may turn it on.
class PromptableAccessibility final : public ScriptedAccessibility {
public:
    bool grantOnPrompt = false;
    int prompts = 0;
    bool isProcessTrusted(bool prompt = false) override {
        if (prompt) {
            ++prompts;
            if (grantOnPrompt)
                setTrusted(true);
        }
        return ScriptedAccessibility::isProcessTrusted(prompt);
    }
};

inline Config::Values contentConfigValues() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.invalid");
    return values;
}

struct ContentFixture {
    ContentFixture() {
        NameTagger::setShared(tagger);
        store.open();
        analytics.configureIfConsented();
    }
    ~ContentFixture() {
        analytics.waitUntilIdle();
        NameTagger::setShared(nullptr);
    }

    // 60 days newest first: information management strong and steady, task management quiet,
    // breadth rising; 120 prompts, two rewrites (three of five), one milestone waiting.
    void fillSixtyDays() {
        using namespace ReadoutFixtures;
        QList<Scores> history;
        for (int day = 0; day < 60; ++day)
            history.append({{info, 4}, {task, 2}, {breadth, day < 7 ? 4 : 2}, {quant, 3}});
        writeAnalyses(store, history);
        writePrompts(store, 120);
        store.recordRewriteEvent(task, QStringLiteral("before"), QStringLiteral("after"));
        store.recordRewriteEvent(info, QStringLiteral("before"), QStringLiteral("after"));
        milestones.setPending({PendingMilestone::make(MilestoneKind::totalPrompts(100), "2025-03-01"),
                               PendingMilestone::make(MilestoneKind::personalBest(42, 30), "2025-03-02")});
    }

    std::unique_ptr<PopoverContentView> make(Database* db = nullptr) {
        PopoverContentView::Dependencies d;
        d.store = db ? db : &store;
        d.milestones = &milestones;
        d.currentUser = [this] { return user; };
        d.accessibility = accessibility;
        d.workspace = workspace;
        d.appearance = appearance;
        d.firstFive.defaults = &defaults;
        d.firstFive.analytics = &analytics;
        d.firstFive.config = &config;
        d.firstFive.today = [] { return QStringLiteral("2025-03-14"); };
        d.offerChromiumLaunchers = [this] {
            ++launcherOffers;
            return false;
        };
        return std::make_unique<PopoverContentView>(std::move(d));
    }

    TempRoot root;
    Database store{root.path() + QStringLiteral("/store.db")};
    UserDefaults defaults;
    MilestoneStore milestones{defaults, &store};
    Config config{contentConfigValues()};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    std::shared_ptr<PromptableAccessibility> accessibility = std::make_shared<PromptableAccessibility>();
    std::shared_ptr<ScriptedWorkspace> workspace = std::make_shared<ScriptedWorkspace>();
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
    std::shared_ptr<ScriptedNameTagger> tagger = std::make_shared<ScriptedNameTagger>();
    std::optional<AuthUser> user;
    int launcherOffers = 0;
};
