// The mentor end to end on the test desktop: the draft of the chat fixture's prompt field is read
// through AT-SPI, rewritten by the fake service, accepted, and written back into that very field.
#include "DesktopSupport.h"
#include "MentorDesktopHarness.h"

#include "core/Redaction.h"

#include <gtest/gtest.h>

using namespace desktop;
using namespace std::chrono_literals;

namespace {

const QString draft = QStringLiteral("Please write to ana.silva@example.com about the launch plan");

class MentorCoordinatorDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = missingComponent())
            GTEST_SKIP() << "the test desktop is incomplete: " << missing->toStdString();
        ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
        harness = std::make_unique<MentorDesktopHarness>(QStringList{QStringLiteral("chat_fixture")});
        fixture = std::make_unique<ChatFixture>();
        ASSERT_TRUE(fixture->started());
        ASSERT_TRUE(fixture->command(QStringLiteral("set ") + draft));
        ASSERT_TRUE(fixture->command(QStringLiteral("focus prompt")));
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto front = harness->workspace->frontmostApplication();
                return front && front->processIdentifier == fixture->pid() && promptValue() == draft;
            },
            10s));
    }

    // The prompt field's text as AT-SPI reads it now.
    QString promptValue() {
        auto& ax = *Accessibility::current();
        const auto focused =
            ax.copyAttributeValue(ax.application(fixture->pid()), QStringLiteral("AXFocusedUIElement"));
        if (!focused.ok() || !focused.value.element())
            return {};
        return textAttribute(ax, *focused.value.element(), QStringLiteral("AXValue"));
    }

    // Presses the hot key and waits for the rewrite to be shown.
    bool pressAndWaitForRewrite() {
        harness->coordinator->onHotkeyPressed(QStringLiteral("hotkey"));
        return waitUntil([&] { return harness->panel->current.kind == MentorPanel::State::Kind::rewrite; },
                         15s);
    }

    std::unique_ptr<MentorDesktopHarness> harness;
    std::unique_ptr<ChatFixture> fixture;
};

TEST_F(MentorCoordinatorDesktopTest, AcceptedRewriteReplacesTheDraftInTheField) {
    ASSERT_TRUE(pressAndWaitForRewrite()) << harness->panel->calls.join(" / ").toStdString();
    harness->panel->accept(harness->rewriteText);
    EXPECT_EQ(harness->panel->calls.last(), "dismiss");
    ASSERT_TRUE(waitUntil([&] { return promptValue() == harness->rewriteText; }, 5s))
        << promptValue().toStdString();
    EXPECT_EQ(harness->storedRewrites(),
              QStringList{"task_management|" + Redaction::redact(draft) + "|" + harness->rewriteText});
    EXPECT_FALSE(harness->storedRewrites().join("").contains("ana.silva@example.com"));
    harness->analytics->waitUntilIdle();
    QVariantList written;
    for (const auto& call : harness->analyticsClient->captures())
        if (call.name == "rewrite_accepted")
            written << call.properties.value("writeback_success");
    EXPECT_EQ(written, QVariantList{true});
    for (const auto& request : harness->service.allCalls())
        EXPECT_FALSE(request.body.contains("ana.silva@example.com")) << request.path.toStdString();
}

TEST_F(MentorCoordinatorDesktopTest, DraftEditedAfterThePressStays) {
    ASSERT_TRUE(pressAndWaitForRewrite()) << harness->panel->calls.join(" / ").toStdString();
    const QString edited = draft + QStringLiteral(" today");
    ASSERT_TRUE(fixture->command(QStringLiteral("set ") + edited));
    ASSERT_TRUE(waitUntil([&] { return promptValue() == edited; }, 5s));
    harness->panel->accept(harness->rewriteText);
    EXPECT_EQ(
        harness->panel->current.reason,
        QStringLiteral("Your prompt or app changed. Focus the original draft and strengthen it again."));
    EXPECT_EQ(promptValue(), edited);
    EXPECT_TRUE(harness->storedRewrites().isEmpty());
}

TEST_F(MentorCoordinatorDesktopTest, PasswordFieldGivesNoText) {
    ASSERT_TRUE(fixture->command(QStringLiteral("focus password")));
    ASSERT_TRUE(waitUntil(
        [&] {
            auto& ax = *Accessibility::current();
            const auto focused =
                ax.copyAttributeValue(ax.application(fixture->pid()), QStringLiteral("AXFocusedUIElement"));
            return focused.ok() && focused.value.element() &&
                   textAttribute(ax, *focused.value.element(), QStringLiteral("AXRole")) !=
                       QLatin1String("AXTextArea");
        },
        5s));
    harness->coordinator->onHotkeyPressed(QStringLiteral("hotkey"));
    EXPECT_EQ(harness->panel->calls, QStringList{"show noText"});
    EXPECT_EQ(harness->service.allCalls().size(), 1u); // the sign-in only
}

} // namespace
