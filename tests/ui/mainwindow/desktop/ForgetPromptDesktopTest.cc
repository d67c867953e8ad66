#include "Platform/input/testing/XTestDriver.h"
#include "support/AtspiReader.h"
#include "support/SignedInPondrel.h"

#include "Platform/foundation/Iso8601.h"
#include "store/Database.h"
#include "store/Keychain.h"
#include "store/StoreFixtures.h"

#include <QDBusArgument>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

// The built, signed-in Pondrel on its Prompts page: the user forgets a prompt the way a user does
// (the pointer over its row, the row's cross pressed) while another program holds the store's write
// lock. One alert says the prompt could not be forgotten, the log says the same, and the row stays,
// on the page and in the store. Once the lock is gone the same press forgets it.

namespace {

// A list row on screen whose accessible text holds `text`.
std::optional<AtspiObject> rowHolding(AtspiReader& atspi, const AtspiObject& root, const QString& text,
                                      int depth = 0) {
    if (depth > 24)
        return std::nullopt;
    for (const AtspiObject& child : atspi.children(root)) {
        if (!atspi.has(child, AtspiState::showing))
            continue;
        if (atspi.name(child).contains(text) && atspi.roleName(child) != QLatin1String("list"))
            return child;
        if (auto found = rowHolding(atspi, child, text, depth + 1))
            return found;
    }
    return std::nullopt;
}

std::optional<AtspiObject> waitForRow(AtspiReader& atspi, const AtspiObject& root, const QString& text,
                                      int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (auto row = rowHolding(atspi, root, text))
            return row;
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(100);
    }
}

class ForgetPromptDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = SignedInPondrel::missingDesktop())
            GTEST_SKIP() << missing->toStdString();
        ASSERT_TRUE(atspi.isConnected()) << atspi.error().toStdString();
        qputenv("DISPLAY", testDisplay().toLocal8Bit());
        x = std::make_unique<XTestDriver>();
        ASSERT_TRUE(x->available());
    }
    void TearDown() override {
        if (x)
            x->releaseAll();
    }

    // The pointer over the row of `text` brings up its cross, which is then clicked. The window is
    // made active first, by a click on the page's title, as the user's pointer would.
    void pressForget(const AtspiObject& window, const QString& text) {
        const auto title = atspi.find(window, QStringLiteral("Your history"), 10000, 24);
        ASSERT_TRUE(title) << "not on the Prompts page";
        const auto titleRect = atspi.extents(*title);
        ASSERT_TRUE(titleRect && !titleRect->isEmpty());
        x->moveTo(titleRect->left() + 4, titleRect->center().y());
        x->button(1, true);
        x->button(1, false);
        x->sync();
        const auto row = waitForRow(atspi, window, text);
        ASSERT_TRUE(row) << "no row of \"" << text.toStdString() << "\" on the page";
        const auto rect = atspi.extents(*row);
        ASSERT_TRUE(rect && !rect->isEmpty()) << "the row has no place on the screen";
        x->moveTo(rect->center().x(), rect->center().y());
        x->sync();
        // The cross (14 px square, 4 px in from the row's trailing edge, level with the text 10 px
        // below the row's top) is a widget of the row under the pointer only, which the list does not
        // show on the accessibility bus: it is clicked where the user sees it.
        QThread::msleep(300);
        x->moveTo(rect->right() - 4 - 7, rect->top() + 10 + 7);
        x->button(1, true);
        x->button(1, false);
        x->sync();
    }

    AtspiReader atspi;
    std::unique_ptr<XTestDriver> x;
};

TEST_F(ForgetPromptDesktop, APromptTheStoreRefusesToForgetIsSaidOnceAndStays) {
    SignedInPondrel::Options options;
    options.preferences.insert(QStringLiteral("PONDREL_DEBUG_OPEN"), QStringLiteral("log"));
    options.seed = [](Database& db) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const char* text : {"a prompt to keep", "a prompt to forget"})
            db.insertPrompt(Iso8601::velmor().string(now.addSecs(db.countPromptsTotal() - 120)),
                            QStringLiteral("com.openai.chat"), QString::fromLatin1(text),
                            QString::fromLatin1(text), QStringLiteral("none"));
    };
    SignedInPondrel pondrel(std::move(options));
    ASSERT_TRUE(pondrel.start()) << pondrel.failure().toStdString();
    const auto app = atspi.application(pondrel.pid(), 20000);
    ASSERT_TRUE(app) << "the program never appeared on the accessibility bus";
    const auto window = atspi.find(*app, QStringLiteral("Pondrel"), 20000, 2);
    ASSERT_TRUE(window) << "no main window";
    ASSERT_TRUE(waitForRow(atspi, *window, QStringLiteral("a prompt to forget")))
        << pondrel.log().toStdString();

    // The program's store, under the key it reads from the keyring.
    const Keychain::ReadOutcome key = Keychain::readOutcome(Keychain::Account::DatabaseEncryptionKey);
    ASSERT_EQ(key.kind, Keychain::ReadOutcome::Kind::Found);
    const QString file = pondrel.dataDirectory() + QStringLiteral("/data.db");
    const char* kept = "SELECT text FROM prompts ORDER BY id;";
    {
        StoreFixtures::RawDb other(file, key.text);
        ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;")) << "the write lock could not be taken";
        pressForget(*window, QStringLiteral("a prompt to forget"));
        if (HasFatalFailure())
            return;
        const auto alert = atspi.find(*app, QStringLiteral("This prompt could not be forgotten"), 20000, 2);
        ASSERT_TRUE(alert) << "no alert:\n" << pondrel.log().toStdString();
        const auto ok = atspi.find(*alert, QStringLiteral("OK"));
        ASSERT_TRUE(ok) << "no OK on the alert";
        ASSERT_TRUE(atspi.doAction(*ok, QStringLiteral("Press")));
    }
    ASSERT_TRUE(
        pondrel.waitForLog(QStringLiteral("could not forget prompt 2 via today's log: database is locked")))
        << pondrel.log().toStdString();
    EXPECT_FALSE(pondrel.log().contains(QStringLiteral("forgot prompt 2")));
    EXPECT_EQ(StoreFixtures::RawDb(file, key.text).rows(kept),
              (QStringList{"a prompt to keep", "a prompt to forget"}));
    EXPECT_TRUE(waitForRow(atspi, *window, QStringLiteral("a prompt to forget"))) << "the row went";
    EXPECT_EQ(pondrel.log().count(QStringLiteral("could not forget prompt")), 1) << "one alert, one line";

    // The lock gone, the same press forgets it, with no alert.
    pressForget(*window, QStringLiteral("a prompt to forget"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pondrel.waitForLog(QStringLiteral("forgot prompt 2 via today's log")))
        << pondrel.log().toStdString();
    EXPECT_EQ(StoreFixtures::RawDb(file, key.text).rows(kept), QStringList{"a prompt to keep"});
    QDeadlineTimer gone(10000);
    while (rowHolding(atspi, *window, QStringLiteral("a prompt to forget")) && !gone.hasExpired())
        QThread::msleep(100);
    EXPECT_FALSE(rowHolding(atspi, *window, QStringLiteral("a prompt to forget"))) << "the row stayed";
    EXPECT_FALSE(atspi.find(*app, QStringLiteral("This prompt could not be forgotten"), 500, 2));
    EXPECT_EQ(pondrel.quit(), 0) << pondrel.standardError().right(3000).toStdString();
}

} // namespace
