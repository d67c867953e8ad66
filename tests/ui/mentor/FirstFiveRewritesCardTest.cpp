// The first-five-rewrites card: its dots and line from the stored rewrites, the day it closes for
// good, the progress event, the mentor chord it names, and its accessible group.
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/FirstFiveRewritesCard.h"

#include "Platform/analytics/testing/RecordingAnalyticsClient.h"
#include "Platform/foundation/UserDefaults.h"
#include "core/Analytics.h"
#include "core/AnalyticsConsent.h"
#include "core/Config.h"
#include "core/HotkeyManager.h"
#include "mentor/FirstFiveRewrites.h"
#include "store/Database.h"
#include "../../store/StoreFixtures.h"
#include "support/TempRoot.h"
#include "support/UiTestSupport.h"

#include <QAccessible>

namespace {

using namespace QuorrinBrand;

Config::Values withAnalyticsKey() {
    Config::Values values = Config::Values::compiledDefaults();
    values.analyticsProjectKey = QStringLiteral("project-key");
    values.analyticsHost = QStringLiteral("https://insights.invalid");
    return values;
}

const QString mentorKeyCode = QStringLiteral("mentorHotkey.keyCode");
const QString mentorModifiers = QStringLiteral("mentorHotkey.modifierFlags");

class FirstFive : public UiTest {
protected:
    FirstFive() {
        AnalyticsConsent::setGranted(true);
        analytics.configureIfConsented();
        store.open();
    }
    ~FirstFive() override {
        analytics.waitUntilIdle();
        AnalyticsConsent::setGranted(true);
        UserDefaults::standard().remove(mentorKeyCode);
        UserDefaults::standard().remove(mentorModifiers);
    }
    std::unique_ptr<FirstFiveRewritesCard> card(Database* db = nullptr) {
        FirstFiveRewritesCard::Dependencies d;
        d.store = db ? db : &store;
        d.defaults = &defaults;
        d.analytics = &analytics;
        d.config = &config;
        d.today = [this] { return today; };
        return std::make_unique<FirstFiveRewritesCard>(d);
    }
    void rewrites(int count) {
        for (int i = 0; i < count; ++i)
            store.recordRewriteEvent(QStringLiteral("task_management"), QStringLiteral("before"),
                                     QStringLiteral("after"));
    }
    // The counts sent so far.
    QList<int> sent() {
        analytics.waitUntilIdle();
        QList<int> counts;
        for (const RecordingAnalyticsClient::Call& call : client->captures())
            if (call.name == QLatin1String("first_five_progress_shown"))
                counts << call.properties.value(QStringLiteral("count")).toInt();
        return counts;
    }
    int filledByColour(const FirstFiveRewritesCard& c) {
        int filled = 0;
        for (QWidget* dot : c.dots())
            if (near(*Layer::of(dot)->backgroundColor(), lightOf(primary())))
                ++filled;
            else
                EXPECT_COLOR_NEAR(*Layer::of(dot)->backgroundColor(), lightOf(gray200()));
        return filled;
    }

    TempRoot root;
    Database store{root.path() + QStringLiteral("/store.db")};
    UserDefaults defaults;
    Config config{withAnalyticsKey()};
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Analytics analytics{client, config};
    QString today = QStringLiteral("2026-04-10");
};

TEST_F(FirstFive, TheDotsAndTheLineFollowTheStoredRewritesAndTheOnboardingOneCounts) {
    const QString chord =
        HotkeyManager::displayString(HotkeyManager::defaultKeyCode, HotkeyManager::defaultModifiers);
    EXPECT_EQ(chord, QStringLiteral("Ctrl+Shift+M"));
    struct Case {
        int stored;
        int filled;
        QString line;
    } cases[] = {
        {0, 1, "1 of 5. The onboarding rewrite counts."},
        {1, 2, "2 of 5. Ctrl+Shift+M in any prompt field adds the next."},
        {2, 3, "3 of 5. Ctrl+Shift+M in any prompt field adds the next."},
        {3, 4, "4 of 5. Ctrl+Shift+M in any prompt field adds the next."},
        {4, 5, "5 of 5. Ctrl+Shift+M is part of how you work now."},
        {10, 5, "5 of 5. Ctrl+Shift+M is part of how you work now."},
    };
    int written = 0;
    auto c = card();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        rewrites(k.stored - written);
        written = k.stored;
        defaults.remove(QString::fromLatin1(FirstFiveRewrites::closeoutDayKey)); // stays open for the table
        ASSERT_TRUE(c->render());
        EXPECT_EQ(c->filledDots(), k.filled);
        EXPECT_EQ(filledByColour(*c), k.filled);
        EXPECT_EQ(c->line()->text(), k.line);
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(c.get());
        ASSERT_TRUE(a11y);
        EXPECT_EQ(a11y->role(), QAccessible::Grouping);
        EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Your first 5 rewrites. ") + k.line);
    }
    EXPECT_EQ(c->eyebrow()->text(), QStringLiteral("YOUR FIRST 5 REWRITES"));
    EXPECT_EQ(c->dots().size(), 5);
    EXPECT_EQ(sent(), (QList<int>{1, 2, 3, 4, 5})) << "one event per new count: 10 stored is still 5";
}

TEST_F(FirstFive, ARecordedMentorChordIsTheOneNamed) {
    // Cmd+Option+K as stored by the recorder: the line names what the user actually presses.
    UserDefaults::standard().set(mentorKeyCode, 40);
    UserDefaults::standard().set(mentorModifiers, 256 + 2048);
    const QString recorded = HotkeyManager::displayString(40, 256 + 2048);
    ASSERT_NE(recorded, QStringLiteral("Ctrl+Shift+M"));
    rewrites(2);
    auto c = card();
    c->render();
    EXPECT_EQ(c->line()->text(),
              QStringLiteral("3 of 5. ") + recorded + QStringLiteral(" in any prompt field adds the next."));
    EXPECT_FALSE(c->line()->text().contains(QChar(0x2318)));
}

TEST_F(FirstFive, FiveOfFiveClosesOnTheFirstRenderOfAnotherDay) {
    rewrites(4);
    auto c = card();
    const QString done = QString::fromLatin1(FirstFiveRewrites::doneKey);
    const QString closeout = QString::fromLatin1(FirstFiveRewrites::closeoutDayKey);
    struct Step {
        const char* what;
        QString day;
        int stored; // rewrites stored by then
        bool shown;
        bool doneAfter;
    } steps[] = {
        {"first five of five: closing starts", "2026-04-10", 4, true, false},
        {"the same day again", "2026-04-10", 4, true, false},
        {"fewer while closing (a restore): lower progress, day kept", "2026-04-11", 2, true, false},
        {"the next day at five: still shown, now done", "2026-04-11", 4, true, true},
        {"the render after: hidden", "2026-04-12", 4, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        today = s.day;
        const int have = store.countRewriteEventsTotal();
        if (s.stored > have)
            rewrites(s.stored - have);
        else if (s.stored < have)
            StoreFixtures::RawDb(store.fileURL(), QString::fromLatin1(Database::testKey))
                .exec(QStringLiteral("DELETE FROM rewrite_events WHERE id > %1;")
                          .arg(s.stored)
                          .toUtf8()
                          .constData());
        EXPECT_EQ(c->render(), s.shown);
        EXPECT_EQ(defaults.boolForKey(done), s.doneAfter);
        EXPECT_EQ(defaults.stringForKey(closeout), QStringLiteral("2026-04-10")) << "the closing day stays";
    }
    const QList<int> before = sent();
    EXPECT_FALSE(c->render());
    EXPECT_EQ(sent(), before) << "done reads and sends nothing";

    // Forgetting everything opens the card again and reports its count again.
    FirstFiveRewrites::clear(defaults);
    for (const char* key : {FirstFiveRewrites::doneKey, FirstFiveRewrites::lastReportedCountKey,
                            FirstFiveRewrites::closeoutDayKey})
        EXPECT_FALSE(defaults.object(QString::fromLatin1(key)).isValid()) << key;
    EXPECT_TRUE(c->render());
    EXPECT_EQ(sent().size(), before.size() + 1);
    EXPECT_EQ(sent().last(), 5);
}

TEST_F(FirstFive, AClockSetBackAlsoCloses) {
    rewrites(4);
    auto c = card();
    c->render();
    today = QStringLiteral("2026-04-09");
    EXPECT_TRUE(c->render());
    EXPECT_TRUE(defaults.boolForKey(QString::fromLatin1(FirstFiveRewrites::doneKey)));
    EXPECT_FALSE(c->render());
}

TEST_F(FirstFive, WithoutConsentTheCountIsStoredButNothingSent) {
    AnalyticsConsent::setGranted(false);
    auto c = card();
    c->render();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(defaults.integerForKey(QString::fromLatin1(FirstFiveRewrites::lastReportedCountKey)), 1);
    AnalyticsConsent::setGranted(true);
    c->render();
    EXPECT_TRUE(sent().isEmpty()) << "the count was already recorded";
}

TEST_F(FirstFive, AClosedStoreReadsAsNoRewrites) {
    Database closed(root.path() + QStringLiteral("/never-opened.db"));
    auto c = card(&closed);
    EXPECT_TRUE(c->render());
    EXPECT_EQ(c->filledDots(), 1);
    EXPECT_EQ(c->line()->text(), QStringLiteral("1 of 5. The onboarding rewrite counts."));
}

} // namespace
