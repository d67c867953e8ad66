// The write-back against a Qt chat app on the test desktop: the probe (Pondrel's side, on xcb)
// captures the chat fixture's prompt and writes the rewrite into it; the field is read back here
// through the accessibility bus.
#include "DesktopSupport.h"
#include "WritebackProbe.h"

#include "Platform/accessibility/AtspiAccessibility.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

const QString draft = QStringLiteral("please help me plan the product launch");

class MentorWritebackDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        enterTestDisplay();
        if (missingComponent())
            return;
        home = new QTemporaryDir;
        fixture = new ChatFixture;
        ax = std::make_shared<AtspiAccessibility>();
        probe = new WritebackProbe({QStringLiteral("serve")}, home->path());
        probePid = probe->readLine(QStringLiteral("ready")).section(QLatin1Char(' '), 1).toInt();
    }
    static void TearDownTestSuite() {
        delete probe;
        delete fixture;
        delete home;
        probe = nullptr;
        fixture = nullptr;
        home = nullptr;
        ax.reset();
    }

    void SetUp() override {
        if (auto missing = missingComponent())
            GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        ASSERT_TRUE(fixture && fixture->started()) << "the chat fixture did not start";
        ASSERT_GT(probePid, 0) << "the write-back probe did not start";
        ASSERT_TRUE(ax->isProcessTrusted()) << "accessibility is not enabled on the test session";
        ASSERT_TRUE(fixture->command(QStringLiteral("set ") + draft));
        ASSERT_TRUE(fixture->command(QStringLiteral("focus prompt")));
        ASSERT_TRUE(waitUntil([&] { return promptText() == draft && front() == fixture->pid(); }, 10s))
            << "the prompt reads \"" << promptText().toStdString() << "\", front " << front();
        if (!allowed) {
            const QString answer =
                probe->ask(QStringLiteral("allow-front"), QString(), QStringLiteral("allowed"));
            ASSERT_FALSE(answer.section(QLatin1Char(' '), 1).isEmpty()) << "the fixture has no identity";
            allowed = true;
        }
    }

    AXElement prompt() {
        auto found = findElement(*ax, ax->application(fixture->pid()), [&](const AXElement& e) {
            return textAttribute(*ax, e, QStringLiteral("AXTitle")) == QLatin1String("Prompt");
        });
        return found.value_or(AXElement());
    }
    QString promptText() { return textAttribute(*ax, prompt(), QStringLiteral("AXValue")); }
    pid_t front() {
        return probe->ask(QStringLiteral("front"), QString(), QStringLiteral("front"))
            .section(QLatin1Char(' '), 1)
            .toInt();
    }
    // "target" or "none", then the value or the reason.
    std::pair<QString, QString> capture() {
        const QString answer =
            probe->ask(QStringLiteral("capture"), QString::number(fixture->pid()), QString());
        return {answer.section(QLatin1Char(' '), 0, 0),
                WritebackProbe::decode(answer.section(QLatin1Char(' '), 2))};
    }
    QString accept(const QString& rewrite) {
        return probe->ask(QStringLiteral("accept"), rewrite, QStringLiteral("accepted"))
            .section(QLatin1Char(' '), 1, 1);
    }

    static QTemporaryDir* home;
    static ChatFixture* fixture;
    static WritebackProbe* probe;
    static pid_t probePid;
    static bool allowed;
    static std::shared_ptr<AtspiAccessibility> ax;
};

QTemporaryDir* MentorWritebackDesktopTest::home = nullptr;
ChatFixture* MentorWritebackDesktopTest::fixture = nullptr;
WritebackProbe* MentorWritebackDesktopTest::probe = nullptr;
pid_t MentorWritebackDesktopTest::probePid = 0;
bool MentorWritebackDesktopTest::allowed = false;
std::shared_ptr<AtspiAccessibility> MentorWritebackDesktopTest::ax;

TEST_F(MentorWritebackDesktopTest, TheRewriteIsWrittenIntoTheField) {
    const auto [kind, value] = capture();
    ASSERT_EQ(kind, "target") << value.toStdString();
    EXPECT_EQ(value, draft);
    const QString rewrite =
        QStringLiteral("Plan the launch of our product for first-time buyers — três passos ✨");
    EXPECT_EQ(accept(rewrite), "written");
    EXPECT_TRUE(waitUntil([&] { return promptText() == rewrite; }, 5s))
        << "the prompt reads \"" << promptText().toStdString() << '"';
}

TEST_F(MentorWritebackDesktopTest, ADraftEditedAfterTheCaptureStays) {
    const auto [kind, value] = capture();
    ASSERT_EQ(kind, "target") << value.toStdString();
    const QString edited = draft + QStringLiteral(" today");
    ASSERT_TRUE(fixture->command(QStringLiteral("set ") + edited));
    ASSERT_TRUE(waitUntil([&] { return promptText() == edited; }, 5s));
    EXPECT_EQ(accept(QStringLiteral("A rewrite that must not land")), "refused");
    EXPECT_EQ(promptText(), edited);
}

TEST_F(MentorWritebackDesktopTest, FocusHeldByOurWindowGoesBackToTheField) {
    const auto [kind, value] = capture();
    ASSERT_EQ(kind, "target") << value.toStdString();
    // The panel takes the keyboard while the user edits the rewrite, as it does on X11.
    ASSERT_FALSE(probe->ask(QStringLiteral("panel"), QString(), QStringLiteral("panel")).isEmpty());
    ASSERT_EQ(front(), probePid) << "the probe's window did not take the focus";
    const QString rewrite = QStringLiteral("Outline the launch plan step by step");
    EXPECT_EQ(accept(rewrite), "written");
    EXPECT_TRUE(waitUntil([&] { return promptText() == rewrite; }, 5s))
        << "the prompt reads \"" << promptText().toStdString() << '"';
    EXPECT_EQ(front(), fixture->pid());
}

TEST_F(MentorWritebackDesktopTest, APasteReplacesADraftBeyondTheBasicPlaneWhole) {
    // The paste selects the draft by its value's length first; Qt counts it in UTF-16 units.
    const QString emojiDraft = QString::fromUtf8("plan the launch 💻🇫🇷 with me");
    ASSERT_TRUE(fixture->command(QStringLiteral("set ") + emojiDraft));
    ASSERT_TRUE(waitUntil([&] { return promptText() == emojiDraft; }, 5s));
    const auto [kind, value] = capture();
    ASSERT_EQ(kind, "target") << value.toStdString();
    EXPECT_EQ(value, emojiDraft);
    const QString rewrite = QString::fromUtf8("Plan the launch with me in three steps 🚀");
    EXPECT_EQ(probe->ask(QStringLiteral("paste"), rewrite, QStringLiteral("pasted")), "pasted 1");
    EXPECT_TRUE(waitUntil([&] { return promptText() == rewrite; }, 5s))
        << "the prompt reads \"" << promptText().toStdString() << '"';
}

TEST_F(MentorWritebackDesktopTest, ThePasswordFieldIsNoTarget) {
    ASSERT_TRUE(fixture->command(QStringLiteral("focus password")));
    const auto [kind, reason] = capture();
    EXPECT_EQ(kind, "none");
    EXPECT_TRUE(reason.startsWith(QLatin1String("secure field (role="))) << reason.toStdString();
}

} // namespace
