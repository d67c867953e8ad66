// The feedback page over a real feedback client talking to the fake service: when the button may
// send, the 4000-character cut, and each outcome's status line.
#include "SettingsTestSupport.h"

#include "ui/design/QuorrinBrand.h"

#include "ui/panels/FeedbackPanelView.h"

#include "services/AuthManager.h"
#include "services/FeedbackClient.h"
#include "shell/BlockingTask.h"
#include "support/Eventually.h"
#include "support/FakePondrelService.h"
#include "telemetry/AppHealthTelemetry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTest>

using namespace settings_test;

namespace {

class FeedbackPanel : public SettingsFixture {
protected:
    FeedbackPanel() {
        account = std::make_unique<AuthManager>([&] {
            AuthManager::Dependencies d;
            d.config = &serviceConfig;
            d.analytics = analytics.get();
            d.health = &health;
            return d;
        }());
        client = std::make_unique<FeedbackClient>([&] {
            FeedbackClient::Dependencies d;
            d.tokens = account.get();
            d.config = &serviceConfig;
            d.analytics = analytics.get();
            return d;
        }());
    }
    ~FeedbackPanel() override {
        panel.reset();
        account->waitForBackgroundWork();
    }
    FeedbackPanelView& make() {
        panel = std::make_unique<FeedbackPanelView>(
            [this](FeedbackClient::Kind kind, std::optional<int> rating,
                   const std::optional<QString>& comment) { client->submit(kind, rating, comment); });
        panel->resize(600, 800);
        panel->show();
        settle();
        return *panel;
    }
    void signIn() {
        BlockingTask::run(
            [&] { account->signInNative(service.account().email, service.account().password); });
        account->waitForBackgroundWork();
    }
    void select(int segment) { panel->segmented()->segmentButtons()[std::size_t(segment)]->click(); }
    QString status() const {
        return panel->statusLabel()->isVisible() ? panel->statusLabel()->text() : QString();
    }
    bool sent() {
        return eventually([&] { return !panel->isSubmitting(); });
    }

    FakePondrelService service;
    Config serviceConfig{service.configValues()};
    AppHealthTelemetry health;
    std::unique_ptr<AuthManager> account;
    std::unique_ptr<FeedbackClient> client;
    std::unique_ptr<FeedbackPanelView> panel;
};

TEST_F(FeedbackPanel, TheButtonNeedsANoteOrAReviewsRating) {
    make();
    const struct {
        int segment;
        int stars; // taps, in order
        QString note;
        bool enabled;
        bool ratingShown;
    } cases[] = {
        {0, 0, "", false, true},        {0, 1, "", true, true},          {1, 1, "", false, false},
        {2, 0, " \n\t ", false, false}, {2, 0, "it broke", true, false}, {0, 3, "", true, true},
    };
    for (const auto& c : cases) {
        panel->clearTapped();
        select(c.segment);
        if (c.stars)
            panel->starButtons()[std::size_t(c.stars - 1)]->click();
        panel->noteView()->setPlainText(c.note);
        EXPECT_EQ(panel->submitButton()->isEnabled(), c.enabled) << c.segment << " " << c.note.toStdString();
        EXPECT_EQ(panel->ratingCard()->isVisible(), c.ratingShown);
    }
    // Tapping the same star twice clears the rating; the rating survives switching kinds.
    panel->clearTapped();
    select(0);
    panel->starButtons()[2]->click();
    panel->starButtons()[2]->click();
    EXPECT_EQ(panel->rating(), 0);
    panel->starButtons()[1]->click();
    select(1);
    select(0);
    EXPECT_EQ(panel->rating(), 2);
    // The stars come from a font that has the glyph.
    EXPECT_TRUE(
        QRawFont::fromFont(panel->starButtons()[0]->brandedTitle()->font).supportsCharacter(QChar(0x2605)));
    // Coral and gray300 are too light to see on the card: the stars take their text shades.
    EXPECT_EQ(panel->starButtons()[1]->brandedTitle()->color, QuorrinBrand::textShade(QuorrinBrand::coral()));
    EXPECT_EQ(panel->starButtons()[2]->brandedTitle()->color,
              QuorrinBrand::textShade(QuorrinBrand::gray300()));
    EXPECT_NE(panel->starButtons()[1]->brandedTitle()->color, panel->starButtons()[2]->brandedTitle()->color);
}

// Characters as the reader counts them: a family emoji and a flag are one each.
TEST_F(FeedbackPanel, ALongPasteKeepsItsFirst4000Characters) {
    make();
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    QString paste;
    for (int i = 0; i < 4100; ++i)
        paste += i % 3 == 0 ? family : i % 3 == 1 ? flag : QStringLiteral("a");
    panel->noteView()->setPlainText(paste);
    EXPECT_EQ(panel->charCount()->text(), "4000 / 4000");
    const QString kept = panel->noteView()->toPlainText();
    EXPECT_TRUE(paste.startsWith(kept));
    EXPECT_EQ(kept.size(), (1334 * family.size()) + (1333 * flag.size()) + 1333);
    panel->noteView()->setPlainText(family + flag + "ab");
    EXPECT_EQ(panel->charCount()->text(), "4 / 4000");
    EXPECT_FALSE(panel->placeholderLabel()->isVisible());
    panel->clearTapped();
    EXPECT_TRUE(panel->placeholderLabel()->isVisible());
}

TEST_F(FeedbackPanel, EachOutcomeHasItsLine) {
    make();
    // Signed out: the form stays.
    select(0);
    panel->starButtons()[3]->click();
    panel->noteView()->setPlainText("  nice  ");
    panel->submitTapped();
    EXPECT_EQ(panel->submitButton()->text(), "Sending…");
    EXPECT_FALSE(panel->submitButton()->isEnabled());
    ASSERT_TRUE(sent());
    EXPECT_EQ(status(), "Sign in from Settings to send feedback.");
    EXPECT_EQ(panel->rating(), 4);
    EXPECT_EQ(panel->noteView()->toPlainText(), "  nice  ");
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/feedback")), 0u);

    // A server error: the same, in other words.
    signIn();
    service.script("POST", FakePondrelService::api("/feedback"), FakePondrelService::message(500, "down"));
    panel->submitTapped();
    ASSERT_TRUE(sent());
    EXPECT_EQ(status(), "Couldn't send just now — please try again.");
    EXPECT_EQ(panel->statusLabel()->runs().front().color, QuorrinBrand::danger());
    EXPECT_EQ(panel->rating(), 4);

    // Success: a second press meanwhile is ignored; the form clears but the kind stays.
    service.script(
        "POST", FakePondrelService::api("/feedback"),
        FakePondrelService::delayed(FakePondrelService::data(QJsonObject{}), std::chrono::milliseconds(300)));
    select(0);
    panel->submitTapped();
    panel->submitTapped();
    ASSERT_TRUE(sent());
    EXPECT_EQ(service.callCount("POST", FakePondrelService::api("/feedback")), 2u);
    EXPECT_EQ(status(), "✓ Thanks — your feedback is on its way to the team.");
    EXPECT_EQ(panel->statusLabel()->runs().front().color, QuorrinBrand::textShade(QuorrinBrand::success()));
    EXPECT_EQ(panel->rating(), 0);
    EXPECT_TRUE(panel->noteView()->toPlainText().isEmpty());
    EXPECT_EQ(panel->submitButton()->text(), "Send note");
    const QJsonObject body =
        service.calls("POST", FakePondrelService::api("/feedback")).back().json().object();
    EXPECT_EQ(body.value("kind").toString(), "review");
    EXPECT_EQ(body.value("rating").toInt(), 4);
    EXPECT_EQ(body.value("comment").toString(), "nice");
}

// refresh() while a send is in flight resets the form; the button waits for the send, whose outcome
// still shows.
TEST_F(FeedbackPanel, RefreshDuringASendResetsTheFormAndTheOutcomeStillShows) {
    signIn();
    make();
    select(1);
    panel->noteView()->setPlainText("an idea");
    service.script(
        "POST", FakePondrelService::api("/feedback"),
        FakePondrelService::delayed(FakePondrelService::data(QJsonObject{}), std::chrono::milliseconds(300)));
    panel->submitTapped();
    panel->refresh();
    EXPECT_EQ(panel->segmented()->selectedSegment(), 0);
    EXPECT_TRUE(panel->noteView()->toPlainText().isEmpty());
    EXPECT_FALSE(panel->statusLabel()->isVisible());
    EXPECT_EQ(panel->submitButton()->text(), "Send note");
    EXPECT_FALSE(panel->submitButton()->isEnabled());
    ASSERT_TRUE(sent());
    EXPECT_EQ(status(), "✓ Thanks — your feedback is on its way to the team.");
    EXPECT_EQ(service.calls("POST", FakePondrelService::api("/feedback"))
                  .back()
                  .json()
                  .object()
                  .value("kind")
                  .toString(),
              "idea");
}

} // namespace
