// The danger zone: the card, the type-to-confirm rule, and what clear and forget leave behind on
// a real store, keychain, preferences and the fake service.
#include "SettingsTestSupport.h"

#include "ui/panels/DataWipe.h"
#include "ui/panels/PanelDialog.h"

#include "Platform/foundation/Paths.h"
#include "core/InstallShareId.h"
#include "capture/RewriteTracker.h"
#include "recaps/MilestoneStore.h"
#include "services/AuthManager.h"
#include "services/CohortClient.h"
#include "shell/BlockingTask.h"
#include "store/Keychain.h"
#include "store/KeychainStore.h"
#include "support/Eventually.h"
#include "support/FakePondrelService.h"
#include "telemetry/AppHealthTelemetry.h"
#include "transcript/CaptureWatchdog.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace settings_test;

namespace {

UserDefaults& prefs() {
    return UserDefaults::standard();
}

class DangerZone : public SettingsFixture {
protected:
    DangerZone() {
        account = std::make_unique<AuthManager>([&] {
            AuthManager::Dependencies d;
            d.config = &serviceConfig;
            d.analytics = analytics.get();
            d.health = &health;
            return d;
        }());
    }
    ~DangerZone() override {
        page.reset();
        account->waitForBackgroundWork();
        cohort.waitForBackgroundWork();
    }

    // `adjust` changes what the wipe reaches, to make one of its steps fail.
    std::shared_ptr<DataWipe> wipeOver(Database& db,
                                       const std::function<void(DataWipe::Dependencies&)>& adjust = {}) {
        DataWipe::Dependencies d;
        d.store = &db;
        d.analytics = analytics.get();
        d.cohort = &cohort;
        d.rewrites = &rewrites;
        d.milestones = &milestones;
        if (adjust)
            adjust(d);
        return std::make_shared<DataWipe>(std::move(d));
    }
    // The page over `db`; every type-to-confirm dialog gets `typed` and is confirmed.
    SettingsPanelView& buildOver(Database& db, const QString& typed) {
        SettingsPanelView::Services s = services();
        s.useAccount(*account);
        s.wipe = wipeOver(db);
        s.runDialog = [typed](QDialog& dialog) {
            QTest::keyClicks(dialog.findChild<QLineEdit*>(), typed);
            static_cast<PanelDialog&>(dialog).confirmButton()->click();
            return dialog.result();
        };
        return build(std::move(s));
    }
    void signIn() {
        BlockingTask::run(
            [&] { account->signInNative(service.account().email, service.account().password); });
        account->waitForBackgroundWork();
        service.clearCalls();
    }
    // The cohort deletions the fake service saw, by install identifier.
    QStringList cohortDeletions() {
        cohort.waitForBackgroundWork();
        QStringList ids;
        for (const auto& request : service.allCalls())
            if (request.method == "DELETE")
                ids << request.path.section(u'/', -1);
        return ids;
    }
    void fillStore(Database& db) {
        const std::int64_t id = db.insertPrompt(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                                "com.anthropic.claudefordesktop", "text", "text", "none");
        db.setTopDimension(id, "task_management", std::nullopt,
                           QMap<QString, int>{{"information_management", 3},
                                              {"task_management", 4},
                                              {"breadth_of_approach", 2},
                                              {"quantitative", 1}});
        const std::int64_t other =
            db.insertPrompt(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                            "com.anthropic.claudefordesktop", "more", "more", "none");
        db.quarantineFromScoring(other, "http", 500);
        db.upsertDailyAnalysis("2026-06-17", "v0.2", "{}", std::nullopt, std::nullopt, std::nullopt, 2,
                               std::nullopt, std::nullopt);
        db.recordRewriteEvent("task_management", "before", "after");
    }

    FakePondrelService service;
    Config serviceConfig{service.configValues()};
    AppHealthTelemetry health;
    std::unique_ptr<AuthManager> account;
    CohortClient cohort{[&] {
        CohortClient::Dependencies d;
        d.config = &serviceConfig;
        return d;
    }()};
    RewriteTracker rewrites;
    MilestoneStore milestones{prefs(), &store, nullptr};
};

TEST_F(DangerZone, TheCardOffersTwoButtonsAndTheMendedLegend) {
    build();
    QWidget* card = page->dangerZone();
    ASSERT_TRUE(card);
    QStringList shown;
    for (BrandButton* b : card->findChildren<BrandButton*>())
        if (b->isVisibleTo(card))
            shown << b->text();
    EXPECT_EQ(shown, (QStringList{"Clear data", "Uninstall"}));
    ASSERT_TRUE(page->dangerButton("Forget everything"));
    EXPECT_FALSE(page->dangerButton("Forget everything")->isVisibleTo(card));
    EXPECT_EQ(page->dangerButton("Uninstall")->toolTip(),
              "Wipe data, settings, and this computer's sign-in, then remove Pondrel and quit.");
    QStringList legend;
    for (BrandLabel* l : card->findChild<QWidget*>("dangerLegend")->findChildren<BrandLabel*>())
        legend << l->text();
    EXPECT_EQ(legend, (QStringList{"Clear data — keeps your account.",
                                   "Uninstall — wipes this computer's sign-in too, then quits the app."}));
    // The danger zone is the last card before the footer.
    const auto all = cards();
    const auto at = std::find(all.begin(), all.end(), card);
    ASSERT_NE(at, all.end());
    EXPECT_EQ((*(at + 1))->objectName(), "footerActionsRow");
}

// Only the whole word, exactly, enables the button; Cancel and Escape run nothing after it.
TEST_F(DangerZone, TypeToConfirmNeedsTheExactWord) {
    SettingsPanelView::Services s = services();
    struct Seen {
        QString typed;
        bool enabled;
    };
    std::vector<Seen> seen;
    QString ending;
    int confirmed = 0;
    s.runDialog = [&](QDialog& dialog) {
        auto& d = static_cast<PanelDialog&>(dialog);
        EXPECT_EQ(d.titleText(), "Clear data?");
        EXPECT_TRUE(
            d.informativeText().endsWith("This cannot be undone.\n\nType CLEAR to enable the button."));
        EXPECT_TRUE(d.findChild<QWidget*>("criticalSymbol"));
        auto* field = d.findChild<QLineEdit*>();
        EXPECT_EQ(field->placeholderText(), "Type CLEAR to confirm");
        EXPECT_EQ(field->accessibleName(), "Type CLEAR to confirm");
        EXPECT_FALSE(d.confirmButton()->isEnabled());
        for (const char* typed : {"", "clear", " CLEAR", "CLEAR ", "CLEARX", "CLEAR"}) {
            field->setText(QString::fromLatin1(typed));
            seen.push_back({field->text(), d.confirmButton()->isEnabled()});
        }
        QTest::keyClick(field, Qt::Key_Backspace);
        seen.push_back({field->text(), d.confirmButton()->isEnabled()});
        QTest::keyClicks(field, "R");
        if (ending == "cancel")
            d.cancelButton()->click();
        else if (ending == "escape")
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            QTest::keyClick(field, Qt::Key_Return);
        return d.result();
    };
    build(std::move(s));
    for (const QString& how :
         {QStringLiteral("cancel"), QStringLiteral("escape"), QStringLiteral("return")}) {
        seen.clear();
        ending = how;
        page->runTypeToConfirm(
            "Clear data?",
            "This deletes every captured prompt, score, and recap from your local database. "
            "Your account and settings are preserved. This cannot be undone.",
            "CLEAR", "Clear data", [&] { ++confirmed; });
        ASSERT_EQ(seen.size(), 7u);
        const bool expected[] = {false, false, false, false, false, true, false};
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i].enabled, expected[i]) << "'" << seen[i].typed.toStdString() << "'";
        EXPECT_EQ(confirmed, how == "return" ? 1 : 0) << how.toStdString();
    }
}

TEST_F(DangerZone, ClearEmptiesTheHistoryAndKeepsTheRest) {
    fillStore(store);
    prefs().set("coachingVoice", "direct");
    prefs().set("pondrel.thinkingLab.round", 3);
    prefs().set(MilestoneStore::pendingKey, QVariantList{});
    const QString id = InstallShareId::current();
    const qsizetype logAt = StoreFixtures::logSize();
    buildOver(store, "CLEAR");
    page->dangerButton("Clear data")->click();
    EXPECT_TRUE(page->destructiveActionRunning());
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.takeFirst(),
              "Data cleared.|Your captured prompts and analyses are gone. Your account and "
              "settings are unchanged.");
    EXPECT_FALSE(page->destructiveActionRunning());
    EXPECT_TRUE(page->dangerButton("Clear data")->isEnabled());

    StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
    for (const char* table : {"prompts", "prompt_top_dimensions", "prompt_growth_rewrites", "daily_analyses",
                              "day_wins", "practice_days", "history_sync_state"})
        EXPECT_EQ(raw.rows((QByteArray("SELECT COUNT(*) FROM ") + table + ";").constData()), QStringList{"0"})
            << table;
    EXPECT_EQ(raw.rows("SELECT COUNT(*) FROM rewrite_events;"), QStringList{"1"});
    EXPECT_EQ(raw.rows("SELECT COUNT(*) FROM prompt_score_quarantine;"), QStringList{"1"});
    EXPECT_EQ(prefs().stringForKey("coachingVoice"), "direct");
    EXPECT_EQ(prefs().stringForKey("share.installId"), id);
    EXPECT_FALSE(prefs().contains("pondrel.thinkingLab.round"));
    EXPECT_FALSE(prefs().contains(MilestoneStore::pendingKey));
    EXPECT_EQ(cohortDeletions(), QStringList{id});
    EXPECT_TRUE(StoreFixtures::logSince(logAt).contains(
        "user cleared data (DB + RewriteTracker + MilestoneStore + cohort " + id +
        "; UserDefaults preserved)"));
}

// A store that refuses writes: the alert says what stayed and the rows are still there, what could
// go is gone, and once the store takes writes again a second Clear data removes the rest.
TEST_F(DangerZone, ClearSaysWhatTheStoreRefused) {
    const char* counts =
        "SELECT (SELECT COUNT(*) FROM prompts), (SELECT COUNT(*) FROM prompt_top_dimensions), "
        "(SELECT COUNT(*) FROM daily_analyses);";
    const QString intro =
        "Not everything could be removed.|What could be removed is gone; Clear data tries the "
        "rest again. Your account and settings are unchanged.\n\nCould not remove:\n";
    const struct {
        const char* name;
        const char* refusal; // on a second connection, open while the history is cleared
        QString alert;
        const char* countsAfter;
    } cases[] = {
        {"another program holds the store's write lock", "BEGIN IMMEDIATE;",
         intro + "the captured prompts\nthe prompts' scores\nthe prompts' suggested rewrites\nthe daily "
                 "analyses\nthe days you marked as wins\nthe practice streaks\nthe history's sync state\n"
                 "traces of the deleted entries in the database file (it could not be compacted)",
         "2|1|1"},
        {"the store refuses to delete prompts",
         "CREATE TRIGGER refuse BEFORE DELETE ON prompts BEGIN SELECT RAISE(ABORT, 'refused'); END;",
         intro + "the captured prompts", "2|0|0"},
    };
    buildOver(store, "CLEAR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.forgetEverything();
        fillStore(store);
        const qsizetype logAt = StoreFixtures::logSize();
        {
            StoreFixtures::RawDb other(store.fileURL(), QString::fromLatin1(Database::testKey));
            ASSERT_TRUE(other.exec(c.refusal));
            page->dangerButton("Clear data")->click();
            ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
        }
        EXPECT_EQ(alerts.takeFirst(), c.alert);
        EXPECT_TRUE(page->dangerButton("Clear data")->isEnabled());
        StoreFixtures::RawDb raw(store.fileURL(), QString::fromLatin1(Database::testKey));
        EXPECT_EQ(raw.rows(counts), QStringList{c.countsAfter});
        EXPECT_TRUE(StoreFixtures::logSince(logAt).contains(
            "settings: clear data could not remove the captured prompts"));

        raw.exec("DROP TRIGGER IF EXISTS refuse;");
        page->dangerButton("Clear data")->click();
        ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
        EXPECT_TRUE(alerts.takeFirst().startsWith("Data cleared.|"));
        EXPECT_EQ(raw.rows(counts), QStringList{"0|0|0"});
    }
}

// A store whose history cannot be read (its key is locked away) has nothing cleared: the alert says
// so rather than that the data is gone.
TEST_F(DangerZone, ClearWithTheStoreClosedSaysNothingWasCleared) {
    fillStore(store);
    store.close();
    buildOver(store, "CLEAR");
    page->dangerButton("Clear data")->click();
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.takeFirst(),
              "Not everything could be removed.|What could be removed is gone; Clear data "
              "tries the rest again. Your account and settings are unchanged.\n\nCould "
              "not remove:\nthe stored history (the store is not open)");
    store.open();
    EXPECT_EQ(store.countPromptsToday(), 2);
}

// Forget everything names what it could not remove: the keyring's sign-in, a store file that stayed
// and what that file still holds.
TEST_F(DangerZone, ForgetSaysWhatStayed) {
    fillStore(store);
    StoreFixtures::RawDb(store.fileURL(), QString::fromLatin1(Database::testKey))
        .exec("CREATE TRIGGER refuse BEFORE DELETE ON prompts BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    SettingsPanelView::Services s = services();
    s.useAccount(*account);
    s.wipe = wipeOver(store, [&](DataWipe::Dependencies& d) {
        d.deleteSession = [] { return false; };
        d.files.removeFile = [&](const QString& path) {
            return path != store.fileURL() && (!QFile::exists(path) || QFile::remove(path));
        };
    });
    s.runDialog = [](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(), "FORGET");
        static_cast<PanelDialog&>(dialog).confirmButton()->click();
        return dialog.result();
    };
    build(std::move(s));
    page->forgetEverythingPressed();
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.takeFirst(),
              "Not everything could be removed.|What could be removed is gone.\n\nCould not "
              "remove:\nthis computer's sign-in in the keyring\n" +
                  store.fileURL() + "\nthe captured prompts");
    EXPECT_EQ(store.countPromptsToday(), 2);
    EXPECT_FALSE(page->destructiveActionRunning());
}

// An unreachable service leaves everything; a deletion wipes all local state and the store opens
// afresh under a new key.
TEST_F(DangerZone, ForgetDeletesTheAccountThenEverythingLocal) {
    Database production; // "data.db" in the data folder, key in the (in-memory) keychain
    production.open();
    fillStore(production);
    signIn();
    prefs().set("coachingVoice", "direct");
    for (const QString& key : CaptureWatchdog::stateKeys)
        prefs().set(key, true);
    const QString prior = InstallShareId::current();
    buildOver(production, "FORGET");

    service.script("POST", FakePondrelService::api("/auth/delete-account"),
                   FakePondrelService::message(503, QStringLiteral("Service unavailable")));
    page->forgetEverythingPressed();
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.takeFirst(), "Account deletion failed|Service unavailable");
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_EQ(prefs().stringForKey("coachingVoice"), "direct");
    EXPECT_EQ(production.countPromptsToday(), 2);
    EXPECT_TRUE(cohortDeletions().isEmpty());

    service.restore("POST", FakePondrelService::api("/auth/delete-account"));
    const qsizetype logAt = StoreFixtures::logSize();
    page->forgetEverythingPressed();
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.takeFirst(), "All data cleared.|");
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/auth/delete-account")), 2u);
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_FALSE(KeychainStore::readData(AuthManager::credentialsAccount));
    EXPECT_FALSE(prefs().contains("coachingVoice"));
    for (const QString& key : CaptureWatchdog::stateKeys)
        EXPECT_FALSE(prefs().contains(key)) << key.toStdString();
    EXPECT_EQ(cohortDeletions(), QStringList{prior});
    EXPECT_NE(InstallShareId::current(), prior);
    EXPECT_TRUE(StoreFixtures::logSince(logAt).contains(
        "user forgot everything (DB + UserDefaults + RewriteTracker + MilestoneStore + cohort " + prior +
        ")"));

    // The store was opened again on a new file; the next start opens it too and sets nothing aside.
    EXPECT_TRUE(production.isOpen());
    EXPECT_EQ(production.countPromptsToday(), 0);
    production.close();
    Database next;
    ASSERT_NO_THROW(next.open());
    EXPECT_TRUE(next.isOpen());
    EXPECT_TRUE(QDir(Paths::dataDirectory()).entryList({"*.orphaned-*"}, QDir::AllEntries).isEmpty());
}

// The wipe removes everything, but the new store cannot get its key (the keyring refuses it): the
// alert says the wipe did not finish and that nothing is being saved, not that all was cleared.
TEST_F(DangerZone, ForgetOverAStoreThatDoesNotOpenAgainSaysTheWipeDidNotFinish) {
    Database production; // its key in the (in-memory) keychain
    production.open();
    fillStore(production);
    buildOver(production, "FORGET");
    root.keychain().failWith(InMemoryKeychain::Operation::Add, -25308); // interaction not allowed
    const qsizetype logAt = StoreFixtures::logSize();
    page->forgetEverythingPressed();
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
    const QString alert = alerts.takeFirst();
    EXPECT_TRUE(alert.startsWith("Forget everything did not finish.|Your local data was removed, but Pondrel "
                                 "could not open a new history ("))
        << alert.toStdString();
    EXPECT_TRUE(
        alert.endsWith("), so new prompts are not being saved. Quit and reopen Pondrel to try again."))
        << alert.toStdString();
    EXPECT_FALSE(alert.contains("All data cleared"));
    EXPECT_TRUE(StoreFixtures::logSince(logAt).contains("settings: store did not reopen after forget: "));

    // Nothing can be stored until the store opens again; the old history is gone all the same.
    EXPECT_FALSE(production.isOpen());
    EXPECT_THROW(production.insertPrompt("2026-06-18T15:00:00.000Z", "com.openai.chat", "t", "t", "none"),
                 DBError);
    EXPECT_FALSE(QFile::exists(production.fileURL()));
    EXPECT_FALSE(page->destructiveActionRunning());
}

TEST_F(DangerZone, ForgetWhileSignedOutWipesAtOnce) {
    buildOver(store, "FORGET");
    const QString prior = InstallShareId::current();
    page->forgetEverythingPressed();
    ASSERT_TRUE(eventually([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts.takeFirst(), "All data cleared.|");
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/auth/delete-account")), 0u);
    EXPECT_EQ(cohortDeletions(), QStringList{prior});
    EXPECT_TRUE(store.isOpen());
}

} // namespace
