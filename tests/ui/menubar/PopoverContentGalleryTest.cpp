// Pictures of the popover's content for people to look at (build/ui-gallery/popover/), light, dark
// and at the largest text: the column over each kind of store, the milestone banner, the first-five
// card, the teaser and the measure page with each example.
#include "PopoverContentTestSupport.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/FirstFiveRewritesCard.h"
#include "ui/menubar/AchievementBanner.h"
#include "ui/reports/MeasureDetailPanelView.h"
#include "ui/reports/WhatWeSeeTeaserView.h"

#include "support/AdwaitaIconTheme.h"
#include "support/UiTestSupport.h"

#include <QVBoxLayout>

namespace {

using namespace ReadoutFixtures;

const QString area = QStringLiteral("popover");

class PopoverGallery : public UiTest, public ContentFixture {
protected:
    // The content rendered, as its window shows it.
    std::unique_ptr<QWidget> column(bool axBanner) {
        auto view = make();
        view->render();
        view->setAccessibilityBannerVisible(axBanner);
        return view;
    }
    // `child` on the popover's surface with a margin, so its corners show.
    static std::unique_ptr<QWidget> framed(QWidget* child, int width = 360) {
        auto frame = std::make_unique<QWidget>();
        setAdaptiveColors(frame.get(), QuorrinBrand::surface(), std::nullopt);
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(20, 16, 20, 16);
        layout->addWidget(child);
        frame->setFixedWidth(width);
        return frame;
    }

    AdwaitaIconTheme pin;
};

TEST_F(PopoverGallery, TheColumn) {
    saveGalleryVariants([this] { return column(false); }, area, "column-new-user");
    saveGalleryVariants([this] { return column(true); }, area, "column-accessibility-banner");
    fillSixtyDays();
    saveGalleryVariants([this] { return column(false); }, area, "column-signed-out-60-days");
    user = AuthUser{};
    user->firstName = QStringLiteral("Ada");
    saveGalleryVariants([this] { return column(false); }, area, "column-60-days");
    saveGalleryVariants([this] { return column(true); }, area, "column-60-days-both-banners");
}

TEST_F(PopoverGallery, TheMilestoneBanner) {
    const std::pair<const char*, MilestoneKind> kinds[] = {
        {"first-time", MilestoneKind::firstPatternHit(QStringLiteral("ORDER FROM CHAOS"))},
        {"personal-best", MilestoneKind::personalBest(42, 30)},
        {"anniversary", MilestoneKind::anniversary(30, QDateTime(QDate(2025, 2, 12), QTime(9, 0)))},
        {"total", MilestoneKind::totalPrompts(1000)},
        {"long-verdict", MilestoneKind::firstPatternHit(QStringLiteral(
                             "ORDER FROM CHAOS AND THEN SOME MORE ORDER FROM EVEN MORE CHAOS"))},
    };
    for (const auto& [name, kind] : kinds) {
        milestones.setPending({PendingMilestone::make(kind, "2025-03-10")});
        saveGalleryVariants(
            [this] {
                auto* banner = new AchievementBanner(milestones, appearance);
                banner->setFixedWidth(320);
                banner->refreshFromStore();
                return framed(banner);
            },
            area, QStringLiteral("banner-") + QLatin1String(name));
    }
}

TEST_F(PopoverGallery, TheFirstFiveCard) {
    for (int filled : {1, 3, 5}) {
        const int have = store.countRewriteEventsTotal();
        for (int i = have; i < filled - 1; ++i)
            store.recordRewriteEvent(task, QStringLiteral("before"), QStringLiteral("after"));
        saveGalleryVariants(
            [this] {
                FirstFiveRewritesCard::Dependencies d;
                d.store = &store;
                d.defaults = &defaults;
                d.analytics = &analytics;
                d.config = &config;
                d.today = [] { return QStringLiteral("2025-03-14"); };
                defaults.remove(QStringLiteral("firstFive.closeoutDay"));
                auto* card = new FirstFiveRewritesCard(d);
                card->setFixedWidth(320);
                card->render();
                return framed(card);
            },
            area, QStringLiteral("first-five-%1").arg(filled));
    }
}

TEST_F(PopoverGallery, TheTeaser) {
    fillSixtyDays();
    for (bool focused : {false, true})
        saveGalleryVariants(
            [this, focused] {
                auto* teaser = new WhatWeSeeTeaserView(store);
                teaser->renderFeatured();
                auto frame = framed(teaser);
                if (focused) {
                    frame->show();
                    frame->activateWindow();
                    teaser->setFocus(Qt::TabFocusReason);
                }
                return frame;
            },
            area, focused ? "teaser-focused" : "teaser");
}

TEST_F(PopoverGallery, TheMeasurePage) {
    using MeasureReadout::CTAKind;
    const MeasureReadout::Readout couldGrow = MeasureReadout::reading(
        QStringLiteral("Task management"), MeasureReadout::Direction::up, MeasureReadout::Magnitude::mid);
    const MeasureReadout::Readout didWell =
        MeasureReadout::reading(QStringLiteral("Information management"), MeasureReadout::Direction::flat,
                                MeasureReadout::Magnitude::strong);
    struct Page {
        const char* name;
        QString key;
        std::optional<MeasureReadout::Readout> readout;
        std::function<void(MeasureDetailPanelView&)> example;
    } pages[] = {
        {"measure-could-grow", task, couldGrow, {}},
        {"measure-did-well", info, didWell, {}},
        {"measure-no-readout", quant, std::nullopt, {}},
        {"measure-example-could-grow", task, couldGrow,
         [](MeasureDetailPanelView& p) {
             p.showCouldGrowExample(
                 QStringLiteral("fix the deploy thing from yesterday, same as before"),
                 QStringLiteral("Roll back yesterday's deploy first, then list the three failing "
                                "checks in order and fix the first one."),
                 QStringLiteral("It names the outcome and the first concrete step."));
         }},
        {"measure-example-did-well", info, didWell,
         [](MeasureDetailPanelView& p) {
             p.showDidWellExample(
                 QStringLiteral("\n  Where does that figure come from, and what source would change "
                                "your mind about it?  \n"),
                 QStringLiteral("You asked for the source and for what evidence would change the "
                                "answer."));
         }},
        {"measure-example-none", task, couldGrow,
         [](MeasureDetailPanelView& p) { p.showNoExampleAvailable(); }},
    };
    for (const Page& page : pages)
        saveGalleryVariants(
            [&page] {
                auto panel = std::make_unique<MeasureDetailPanelView>();
                panel->resize(360, 600);
                setAdaptiveColors(panel.get(), QuorrinBrand::surface(), std::nullopt);
                panel->render(page.key, page.readout);
                if (page.example)
                    page.example(*panel);
                return panel;
            },
            area, QLatin1String(page.name));
}

} // namespace
