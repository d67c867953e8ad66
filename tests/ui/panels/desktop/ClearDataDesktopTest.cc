#include "support/AtspiReader.h"
#include "support/SignedInPondrel.h"

#include "store/Database.h"
#include "store/Keychain.h"
#include "store/StoreFixtures.h"

#include <QDBusArgument>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

// The built, signed-in Pondrel opened on Settings, its history cleared the way a user does it
// (Clear data pressed over the accessibility bus, CLEAR typed, the confirming button pressed) while
// another program holds the store's write lock: the closing alert says not everything could be
// removed, the log names the refused statements, and every row is still there. Once the lock is
// gone, Clear data clears.

namespace {

bool becomesEnabled(AtspiReader& atspi, const AtspiObject& object) {
    QDeadlineTimer deadline(10000);
    while (true) {
        if (atspi.has(object, AtspiState::enabled))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

class ClearDataDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = SignedInPondrel::missingDesktop())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
    }

    // Clear data on the Settings page, confirmed; the closing alert's title, its OK pressed.
    void clearData(const AtspiObject& app, const AtspiObject& window, const QString& expectedTitle) {
        const auto button = atspi.find(window, QStringLiteral("Clear data"), 20000, 24);
        ASSERT_TRUE(button) << "no Clear data button on Settings";
        ASSERT_TRUE(atspi.doAction(*button, QStringLiteral("press")));
        const auto dialog = atspi.find(app, QStringLiteral("Clear data?"), 20000, 2);
        ASSERT_TRUE(dialog) << "no type-to-confirm dialog";
        const auto field = atspi.find(*dialog, QStringLiteral("Type CLEAR to confirm"));
        ASSERT_TRUE(field) << "no type-to-confirm field";
        const QDBusMessage typed = atspi.call(*field, QStringLiteral("org.a11y.atspi.EditableText"),
                                              QStringLiteral("SetTextContents"), {QStringLiteral("CLEAR")});
        ASSERT_EQ(typed.type(), QDBusMessage::ReplyMessage) << typed.errorMessage().toStdString();
        const auto confirm = atspi.find(*dialog, QStringLiteral("Clear data"));
        ASSERT_TRUE(confirm) << "no confirming button";
        ASSERT_TRUE(becomesEnabled(atspi, *confirm)) << "the confirming button stayed disabled";
        ASSERT_TRUE(atspi.doAction(*confirm, QStringLiteral("press")));

        const auto alert = atspi.find(app, expectedTitle, 20000, 2);
        ASSERT_TRUE(alert) << "no \"" << expectedTitle.toStdString() << "\" alert:\n"
                           << pondrel->log().toStdString();
        const auto ok = atspi.find(*alert, QStringLiteral("OK"));
        ASSERT_TRUE(ok) << "no OK on the alert";
        ASSERT_TRUE(atspi.doAction(*ok, QStringLiteral("press")));
    }

    AtspiReader atspi;
    std::optional<SignedInPondrel> pondrel;
};

TEST_F(ClearDataDesktop, AStoreThatRefusesTheWritesIsReportedAndKeepsItsRows) {
    SignedInPondrel::Options options;
    options.preferences.insert(QStringLiteral("PONDREL_DEBUG_OPEN"), QStringLiteral("settings"));
    options.seed = [](Database& db) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 3; ++i) {
            const std::int64_t id =
                db.insertPrompt(now.addSecs(-60 * (3 - i)).toString(Qt::ISODateWithMs),
                                QStringLiteral("com.openai.chat"), QStringLiteral("a prompt of mine"),
                                QStringLiteral("a prompt of mine"), QStringLiteral("none"));
            db.setTopDimension(id, QStringLiteral("task_management"), std::nullopt,
                               QMap<QString, int>{{QStringLiteral("information_management"), 2},
                                                  {QStringLiteral("task_management"), 4},
                                                  {QStringLiteral("breadth_of_approach"), 1},
                                                  {QStringLiteral("quantitative"), 3}});
        }
    };
    pondrel.emplace(std::move(options));
    ASSERT_TRUE(pondrel->start()) << pondrel->failure().toStdString();
    const auto app = atspi.application(pondrel->pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
    const auto window = atspi.find(*app, QStringLiteral("Pondrel"), 20000, 2);
    ASSERT_TRUE(window) << "no main window";

    // The program's store, under the key it reads from the keyring.
    const Keychain::ReadOutcome key = Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey);
    ASSERT_EQ(key.kind, Keychain::ReadOutcome::Kind::Found);
    const QString file = pondrel->dataDirectory() + QStringLiteral("/data.db");
    const char* counts =
        "SELECT (SELECT COUNT(*) FROM prompts), (SELECT COUNT(*) FROM prompt_top_dimensions);";
    {
        StoreFixtures::RawDb other(file, key.text);
        ASSERT_EQ(other.rows(counts), QStringList{"3|3"});
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;")) << "the write lock could not be taken";
        clearData(*app, *window, QStringLiteral("Not everything could be removed."));
        if (HasFatalFailure())
            return;
    }
    const QString log = pondrel->log();
    for (const char* line : {"database: forgetEverything: DELETE FROM prompts; failed: database is locked",
                             "database: forgetEverything: VACUUM; failed: database is locked",
                             "settings: clear data could not remove the captured prompts"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << log.toStdString();
    EXPECT_EQ(StoreFixtures::RawDb(file, key.text).rows(counts), QStringList{"3|3"});

    clearData(*app, *window, QStringLiteral("Data cleared."));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(StoreFixtures::RawDb(file, key.text).rows(counts), QStringList{"0|0"});
    EXPECT_EQ(pondrel->quit(), 0);
}

} // namespace
