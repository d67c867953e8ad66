#include "ui/sharing/WeeklyShareFlow.h"

#include "ShareFlowSupport.h"
#include "ui/design/BrandButton.h"
#include "ui/reports/WeeklyRecapScrollView.h"

#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

using namespace ShareFlowFixtures;

// The Sunday that ends the last full week before today.
QDate lastSunday() {
    QDate day = QDate::currentDate().addDays(-1);
    while (day.dayOfWeek() != Qt::Sunday)
        day = day.addDays(-1);
    return day;
}

class WeeklyShareTest : public ShareFlowTest {
protected:
    void SetUp() override {
        ShareFlowTest::SetUp();
        RecapInsights::Weekly snapshot;
        snapshot.weekEndingISO = lastSunday().toString("yyyy-MM-dd");
        page = std::make_unique<WeeklyRecapScrollView>(
            snapshot, [] {}, [] {}, [] {});
        page->resize(900, 700);
    }
    WeeklyShareFlow flow(ShareServices s) {
        WeeklyShareFlow::Dependencies d;
        d.sharing = std::move(s);
        d.menuBarAnchor = [this] { return tray; };
        d.activateApplication = [this] { ++activations; };
        return WeeklyShareFlow(std::move(d));
    }
    WeeklyShareFlow flow() { return flow(services()); }
    void fillWeek() {
        const QDate sunday = lastSunday();
        for (int day = 0; day < 7; ++day)
            for (int i = 0; i < 3; ++i)
                prompt(sunday.addDays(-day).toString("yyyy-MM-dd") + QStringLiteral(" 1%1:00").arg(i),
                       QMap<QString, int>{{day % 2 ? info : breadth, 4}, {task, 2}});
    }
    QString weekKey() const {
        int year = 0;
        const int week = lastSunday().weekNumber(&year);
        return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
    }

    std::unique_ptr<WeeklyRecapScrollView> page;
    std::optional<QRect> tray;
    int activations = 0;
};

TEST_F(WeeklyShareTest, AWeekWithoutScoredPromptsSaysSoAndSendsAndDrawsNothing) {
    prompt(lastSunday().toString("yyyy-MM-dd") + " 10:00"); // unscored
    WeeklyShareFlow share = flow();
    share.shareTapped(*page, *page->shareButton());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Not enough data for a weekly share yet");
    EXPECT_TRUE(alerts[0].text.startsWith("We need at least a few scored prompts across the week"));
    EXPECT_FALSE(alerts[0].warning);
    QThreadPool::globalInstance()->waitForDone();
    settle();
    EXPECT_TRUE(posts().empty());
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(logLinesStarting("weekly-share:").isEmpty());
}

TEST_F(WeeklyShareTest, TheRangeLabelNamesTheMonthOnceWithinAMonth) {
    struct Case {
        const char* start;
        const char* end;
        const char* label;
    };
    const std::vector<Case> cases = {
        {"2025-03-03", "2025-03-09", "WEEK OF MAR 3 \u2013 9"},
        {"2025-03-31", "2025-04-06", "WEEK OF MAR 31 \u2013 APR 6"},
        {"2024-12-29", "2025-01-04", "WEEK OF DEC 29 \u2013 JAN 4"},
        {"2025-03-03", "sunday", "WEEK OF 2025-03-03 \u2013 sunday"},
    };
    for (const Case& c : cases) {
        WeeklyRecap recap;
        recap.weekStartISO = c.start;
        recap.weekEndISO = c.end;
        EXPECT_EQ(WeeklyShareFlow::rangeLabelFromRecap(recap), QString::fromUtf8(c.label)) << c.start;
    }
}

TEST_F(WeeklyShareTest, TheWeekGoesOutBeforeItsImageAndItsCaptionOpensUnderTheTrayItem) {
    fillWeek();
    tray = QRect(1200, 0, 24, 24);
    WeeklyShareFlow share = flow();
    share.shareTapped(*page, *page->shareButton());
    const std::vector<QJsonObject> payloads = posts();
    ASSERT_EQ(payloads.size(), 1u) << "sent before the image is drawn";
    const QJsonObject& week = payloads[0];
    EXPECT_EQ(week["id"].toString(), "0123456789abcd-" + weekKey());
    QImage card;
    ASSERT_TRUE(
        card.loadFromData(QByteArray::fromBase64(week["ogImagePngBase64"].toString().toLatin1()), "PNG"));
    EXPECT_EQ(card.size(), QSize(1200, 630));
    const QString link = service.baseURL() + "/w/0123456789abcd-" + weekKey();
    EXPECT_EQ(logLinesStarting("weekly-share: landing URL = "),
              QStringList{"weekly-share: landing URL = " + link});

    ASSERT_TRUE(waitForSheetOrAlert());
    ASSERT_EQ(sheet->shown.size(), 1u);
    const ShareItem& item = sheet->shown[0].item;
    ASSERT_TRUE(item.isCaption());
    EXPECT_TRUE(item.caption->endsWith(" " + link)) << item.caption->toStdString();
    EXPECT_EQ(sheet->shown[0].anchor.global, *tray);
    EXPECT_EQ(activations, 1);
    const QStringList files = outputFiles();
    ASSERT_EQ(files.size(), 1u) << "only the weekly image; the card's file is gone";
    EXPECT_TRUE(files[0].startsWith("quorrin-weekly-"));
    clock->advance(60);
    EXPECT_TRUE(outputFiles().isEmpty());

    tray.reset();
    share.shareTapped(*page, *page->shareButton());
    ASSERT_TRUE(waitForSheetOrAlert(2));
    BrandButton* button = page->shareButton();
    EXPECT_EQ(sheet->shown[1].anchor.global, QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))
        << "without a tray item: at the button";
    EXPECT_EQ(posts().size(), 2u) << "every press runs the whole flow";
}

TEST_F(WeeklyShareTest, FailedPicturesAreLoggedTheCardsQuietlyAndTheImagesWithAnAlert) {
    fillWeek();
    WallShareRenderer::Testing::Hooks hooks;
    const QString folder = output.path();
    hooks.folder = [folder] { return folder; };
    hooks.fails = [](int code) { return code == 60; };
    WallShareRenderer::Testing::install(hooks);
    WeeklyShareFlow share = flow();
    share.shareTapped(*page, *page->shareButton());
    ASSERT_TRUE(waitForSheetOrAlert());
    EXPECT_EQ(sheet->shown.size(), 1u) << "no preview card, the menu still opens";
    ASSERT_EQ(posts().size(), 1u);
    EXPECT_FALSE(posts()[0].contains("ogImagePngBase64"));
    EXPECT_EQ(logLinesStarting("weekly-share: OG render failed \u2014 ").size(), 1);

    hooks.fails = [](int code) { return code == 40; };
    WallShareRenderer::Testing::install(hooks);
    share.shareTapped(*page, *page->shareButton());
    ASSERT_TRUE(waitForSheetOrAlert(2));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Couldn't render your weekly recap");
    EXPECT_FALSE(alerts[0].text.isEmpty());
    EXPECT_TRUE(alerts[0].warning);
    EXPECT_EQ(posts().size(), 2u) << "the week was sent first";
    EXPECT_EQ(sheet->shown.size(), 1u);
    EXPECT_EQ(logLinesStarting("weekly recap share: render failed \u2014 ").size(), 1);
}

TEST_F(WeeklyShareTest, APageClosedWhileTheImageIsDrawnOpensNoMenu) {
    fillWeek();
    QSemaphore release;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.start([&release] { release.tryAcquire(1, 10000); }); // holds the worker until the page is gone
    ShareServices s = services();
    s.pool = &pool;
    WeeklyShareFlow share = flow(s);
    share.shareTapped(*page, *page->shareButton());
    page.reset();
    release.release();
    pool.waitForDone();
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_TRUE(sheet->shown.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(posts().size(), 1u);
}

} // namespace
