#include "ui/menubar/PopoverShare.h"

#include "ShareFlowSupport.h"
#include "support/QtPrinting.h"
#include "telemetry/Funnel.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace ShareFlowFixtures;

class PopoverShareTest : public ShareFlowTest {
protected:
    std::unique_ptr<PopoverShare> make() {
        PopoverShare::Dependencies d;
        d.sharing = services();
        d.anchor = [this](const std::optional<QRect>& pressed) -> std::optional<ShareAnchor> {
            events.append("anchor");
            pressedSeen.push_back(pressed);
            // As the controller answers without a tray: the pressed button's place when there is one.
            if (followPressed && pressed)
                return ShareAnchor{*pressed};
            return anchor;
        };
        d.activateApplication = [this] { events.append("activate"); };
        d.closePopover = [this] { events.append("close popover"); };
        d.refreshAchievements = [this] { events.append("banner refreshed"); };
        return std::make_unique<PopoverShare>(std::move(d));
    }

    std::optional<ShareAnchor> anchor = ShareAnchor{QRect(1000, 0, 24, 24)};
    bool followPressed = false;
    std::vector<std::optional<QRect>> pressedSeen;
    QStringList events;
};

TEST_F(PopoverShareTest, WithoutPromptsTodayItSaysSoAndSendsNothing) {
    prompt(QDate::currentDate().addDays(-1).toString("yyyy-MM-dd") + " 10:00", QMap<QString, int>{{info, 3}});
    auto share = make();
    share->performShareFromPopover(ShareFormat::png);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              (ShareAlert{"Nothing to share yet",
                          "Send a prompt to an AI tool and your wall will start filling in.", false}));
    EXPECT_EQ(events, QStringList{"close popover"}) << "the popover goes first";
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_TRUE(contextAsks.isEmpty());
    EXPECT_TRUE(posts().empty());
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(sheet->shown.empty());
}

TEST_F(PopoverShareTest, TheDateLineCountsTilesInPrompts) {
    const QDateTime friday(QDate(2025, 3, 14), QTime(15, 0));
    EXPECT_EQ(PopoverShare::dateText(friday, 1), QStringLiteral("Friday \u00B7 Mar 14 \u00B7 1 prompt"));
    EXPECT_EQ(PopoverShare::dateText(friday, 2), QStringLiteral("Friday \u00B7 Mar 14 \u00B7 2 prompts"));
    EXPECT_EQ(PopoverShare::dateText(friday, 0), QStringLiteral("Friday \u00B7 Mar 14 \u00B7 0 prompts"));
}

TEST_F(PopoverShareTest, TodaysWallIsPostedDrawnAndOfferedWithItsCaptionAtTheStatusItem) {
    promptsToday(16);
    store.recordRewriteEvent(task, "before", "after");
    context.subtitle = QStringLiteral("33% more information than your usual day");
    context.percentile = ShareLandingClient::PercentileContext{72, info, "Information", std::nullopt};
    const qsizetype logStart = logLines().size();
    auto share = make();
    share->performShareFromPopover(ShareFormat::png);
    ASSERT_TRUE(waitForSheetOrAlert());
    ASSERT_TRUE(alerts.empty()) << alerts.front().text.toStdString();

    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(contextAsks, QStringList{today + ":17"}) << "sixteen prompts and the rewrite";
    const std::vector<QJsonObject> payloads = posts();
    ASSERT_EQ(payloads.size(), 1u);
    const QJsonObject& payload = payloads[0];
    EXPECT_EQ(payload["id"].toString(), "0123456789abcd-" + QString(today).remove('-'));
    EXPECT_EQ(payload["promptCount"].toInt(), 17);
    EXPECT_EQ(payload["dateLabel"].toString(), PopoverShare::dayLine(clock->now()));
    QImage card;
    ASSERT_TRUE(
        card.loadFromData(QByteArray::fromBase64(payload["ogImagePngBase64"].toString().toLatin1()), "PNG"));
    EXPECT_EQ(card.size(), QSize(1200, 630));

    ASSERT_EQ(sheet->shown.size(), 1u);
    const ShareItem& item = sheet->shown[0].item;
    const QString link = service.baseURL() + "/s/0123456789abcd-" + QString(today).remove('-');
    ASSERT_TRUE(item.isCaption());
    EXPECT_TRUE(item.caption->endsWith(" " + link)) << item.caption->toStdString();
    EXPECT_EQ(item.link->toString(), link);
    EXPECT_EQ(sheet->shown[0].anchor.global, QRect(1000, 0, 24, 24));
    EXPECT_EQ(events, (QStringList{"activate", "anchor"}));

    const QStringList files = outputFiles();
    ASSERT_EQ(files.size(), 1u) << "the preview card's file is gone; the wall stays until a minute later";
    EXPECT_TRUE(files[0].startsWith("quorrin-wall-") && files[0].endsWith(".png"));
    EXPECT_EQ(QImage(output.filePath(files[0])).size(), QSize(1080, 1350));
    clock->advance(59);
    EXPECT_EQ(outputFiles().size(), 1u);
    clock->advance(1);
    EXPECT_TRUE(outputFiles().isEmpty());

    const QStringList lines = logLines().mid(logStart).filter(QRegularExpression("^popover-share"));
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "popover-share: format=png invoked");
    EXPECT_TRUE(lines[1].startsWith("popover-share: resolved pattern "));
    EXPECT_TRUE(QRegularExpression("^popover-share: artifact=quorrin-wall-\\w{8}\\.png, hopping to main$")
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], "popover-share: showing picker anchored to menu-bar status item");
}

// The main window's share hands its pressed button to the anchor; where the menu opens there the
// log says so (not "at the status item").
TEST_F(PopoverShareTest, AShareFromAWindowsButtonAsksWithItsPlaceAndSaysWhereTheMenuOpened) {
    promptsToday(16);
    followPressed = true;
    const QRect pressed(700, 860, 120, 32);
    const qsizetype logStart = logLines().size();
    auto share = make();
    share->performShareFromPopover(ShareFormat::png, pressed);
    ASSERT_TRUE(waitForSheetOrAlert());
    ASSERT_TRUE(alerts.empty()) << alerts.front().text.toStdString();
    ASSERT_EQ(sheet->shown.size(), 1u);
    EXPECT_EQ(sheet->shown[0].anchor.global, pressed);
    ASSERT_EQ(pressedSeen.size(), 1u);
    EXPECT_EQ(pressedSeen[0], std::optional<QRect>(pressed));
    EXPECT_EQ(logLines().mid(logStart).filter("popover-share: showing picker"),
              QStringList{"popover-share: showing picker at the pressed share button"});
}

TEST_F(PopoverShareTest, APatternWithoutALabelOffersTheImageAndNoAnchorSkipsTheMenuButStillCleansUp) {
    promptsToday(2); // too few for a pattern with a gloss: no caption
    anchor = std::nullopt;
    auto share = make();
    share->performShareFromPopover(ShareFormat::png);
    ASSERT_TRUE(
        eventually([&] { return logLinesStarting("popover-share: no status-item button").size() == 1; }));
    EXPECT_TRUE(sheet->shown.empty());
    EXPECT_EQ(posts().size(), 1u) << "the page is still made";
    ASSERT_EQ(outputFiles().size(), 1u);
    clock->advance(60);
    EXPECT_TRUE(outputFiles().isEmpty());

    anchor = ShareAnchor{QRect(10, 10, 1, 1)};
    share->performShareFromPopover(ShareFormat::png);
    ASSERT_TRUE(waitForSheetOrAlert());
    ASSERT_EQ(sheet->shown.size(), 1u);
    EXPECT_FALSE(sheet->shown[0].item.isCaption());
    EXPECT_TRUE(QFile::exists(sheet->shown[0].item.imagePath));
    EXPECT_EQ(QImage(sheet->shown[0].item.imagePath).size(), QSize(1080, 1350));
}

TEST_F(PopoverShareTest, AFailedWallStillPostsThePageThenClosesThePopoverAndSaysWhy) {
    promptsToday(3);
    WallShareRenderer::Testing::Hooks hooks;
    const QString folder = output.path();
    hooks.folder = [folder] { return folder; };
    hooks.fails = [](int code) { return code == 20; }; // the still wall's canvas
    WallShareRenderer::Testing::install(hooks);
    auto share = make();
    share->performShareFromPopover(ShareFormat::png);
    ASSERT_TRUE(waitForSheetOrAlert());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Couldn't render your wall");
    EXPECT_FALSE(alerts[0].text.isEmpty());
    EXPECT_TRUE(alerts[0].warning);
    EXPECT_EQ(events, QStringList{"close popover"});
    EXPECT_EQ(posts().size(), 1u) << "the page was asked for before the wall was drawn";
    EXPECT_TRUE(sheet->shown.empty());
    EXPECT_TRUE(outputFiles().isEmpty()) << "nothing half-written";
}

TEST_F(PopoverShareTest, TwoSharesInARowEachRemoveTheirOwnFileAMinuteAfterTheirMenu) {
    promptsToday(2);
    auto share = make();
    share->performShareFromPopover(ShareFormat::png);
    ASSERT_TRUE(waitForSheetOrAlert(1));
    clock->advance(30);
    share->performShareFromPopover(ShareFormat::png);
    ASSERT_TRUE(waitForSheetOrAlert(2));
    ASSERT_EQ(sheet->shown.size(), 2u);
    const QString first = sheet->shown[0].item.imagePath;
    const QString second = sheet->shown[1].item.imagePath;
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFile::exists(first) && QFile::exists(second));
    clock->advance(30);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    clock->advance(30);
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(PopoverShareTest, AMilestoneIsSharedWithTodaysDateAndHandledOnlyOnceItsImageIsDrawn) {
    const QString yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    const PendingMilestone best = PendingMilestone::make(MilestoneKind::personalBest(3, 2), yesterday);
    milestones.setPending({best});
    promptsToday(2);
    prompt(yesterday + " 10:00", QMap<QString, int>{{breadth, 5}});
    store.recordRewriteEvent(task, "before", "after");

    WallShareRenderer::Testing::Hooks failing;
    const QString folder = output.path();
    failing.folder = [folder] { return folder; };
    failing.fails = [](int code) { return code == 30; }; // the milestone image's canvas
    WallShareRenderer::Testing::install(failing);
    auto share = make();
    share->shareMilestoneFromPopover(best);
    ASSERT_TRUE(waitForSheetOrAlert());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Couldn't render milestone");
    EXPECT_FALSE(alerts[0].text.isEmpty());
    EXPECT_EQ(milestones.pending().size(), 1u) << "still pending";
    EXPECT_EQ(events, QStringList{"close popover"});
    EXPECT_TRUE(posts().empty()) << "nothing is sent for a milestone that could not be drawn";
    EXPECT_TRUE(sheet->shown.empty());

    alerts.clear();
    events.clear();
    WallShareRenderer::Testing::Hooks plain;
    plain.folder = [folder] { return folder; };
    WallShareRenderer::Testing::install(plain);
    share->shareMilestoneFromPopover(best);
    ASSERT_TRUE(eventually([&] { return !sheet->shown.empty(); }));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const std::vector<QJsonObject> payloads = posts();
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0]["id"].toString(), "0123456789abcd-personal-best-" + QString(today).remove('-'))
        << "the day of sharing, not of finding";
    EXPECT_EQ(payloads[0]["date"].toString(), today);
    EXPECT_EQ(payloads[0]["dateLabel"].toString(), QLocale().toString(QDate::currentDate(), "dddd, MMM d"));
    EXPECT_EQ(payloads[0]["promptCount"].toInt(), 2) << "today's prompts only, no rewrite, not yesterday's";
    const ShareItem& item = sheet->shown[0].item;
    ASSERT_TRUE(item.isCaption());
    EXPECT_TRUE(item.caption->endsWith(". " + service.baseURL() + "/m/0123456789abcd-personal-best-" +
                                       QString(today).remove('-')))
        << item.caption->toStdString();
    EXPECT_TRUE(milestones.pending().empty());
    EXPECT_EQ(events, (QStringList{"activate", "anchor", "banner refreshed"}));
    clock->advance(60);
    EXPECT_TRUE(outputFiles().isEmpty());
}

TEST_F(PopoverShareTest, ATotalMilestoneShowsEveryScoredPromptAndItsEventNeedsConsent) {
    const QString lastWeek = QDate::currentDate().addDays(-7).toString("yyyy-MM-dd");
    for (int i = 0; i < 3; ++i)
        prompt(lastWeek + QStringLiteral(" 1%1:00").arg(i), QMap<QString, int>{{quant, 4}});
    promptsToday(2);
    prompt(QDate::currentDate().toString("yyyy-MM-dd") + " 00:30"); // unscored: not on the wall
    const PendingMilestone total = PendingMilestone::make(MilestoneKind::totalPrompts(5), lastWeek);
    milestones.setPending({total});

    analytics.setOptedIn(false);
    auto share = make();
    share->shareMilestoneFromPopover(total);
    ASSERT_TRUE(eventually([&] { return sheet->shown.size() == 1; }));
    analytics.waitUntilIdle();
    EXPECT_FALSE(analyticsClient->capturedEvents().contains("milestone_shared"));
    std::vector<QJsonObject> payloads = posts();
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads[0]["promptCount"].toInt(), 5) << "all scored prompts ever stored";

    analytics.setOptedIn(true);
    analytics.configureIfConsented();
    share->shareMilestoneFromPopover(total);
    ASSERT_TRUE(eventually([&] { return sheet->shown.size() == 2; }));
    analytics.waitUntilIdle();
    const std::vector<RecordingAnalyticsClient::Call> sent = analyticsClient->captures();
    const auto found =
        std::find_if(sent.begin(), sent.end(), [](const auto& c) { return c.name == "milestone_shared"; });
    ASSERT_NE(found, sent.end());
    const QVariantMap expected = Funnel::milestoneProperties(total.kind, total.id, lastWeek);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(found->properties.value(it.key()), it.value()) << it.key().toStdString();
}

} // namespace
