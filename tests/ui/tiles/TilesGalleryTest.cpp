#include "TileFixtures.h"

#include "../../store/StoreFixtures.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/BrandLabel.h"
#include "ui/design/Layer.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mainwindow/DailyTileCard.h"
#include "ui/mainwindow/StreakView.h"
#include "ui/mainwindow/TileCanvasView.h"
#include "ui/mainwindow/TileDetailContentView.h"
#include "ui/mainwindow/TileLegendView.h"
#include "ui/mainwindow/TileMosaicView.h"

#include "support/AdwaitaIconTheme.h"
#include "support/UiTestSupport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Pictures of the tile views for people to look at (build/ui-gallery/tiles/), light, dark and at
// the largest text size; nothing is asserted beyond their being written.
namespace {

using namespace TileFixtures;

const QString area = QStringLiteral("tiles");

// A view on the popover's background, padded like its cards.
std::unique_ptr<QWidget> onPanel(QWidget* view, int width) {
    auto panel = std::make_unique<QWidget>();
    setAdaptiveColors(panel.get(), QuorrinBrand::surface(), std::nullopt);
    auto* layout = new QVBoxLayout(panel.get());
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(view);
    panel->setFixedWidth(width);
    return panel;
}

std::unique_ptr<QWidget> canvasPicture(QList<TileCanvas::Tile> tiles, int width, double progress) {
    auto* canvas = new TileCanvasView;
    canvas->setTiles(std::move(tiles));
    canvas->setSettleProgress(progress);
    auto panel = onPanel(canvas, width + 28);
    panel->resize(width + 28, panel->heightForWidth(width + 28));
    return panel;
}

class TilesGallery : public StoreFixtures::OpenStoreTest {
protected:
    void SetUp() override { resetUiSettings(); }
    void TearDown() override { resetUiSettings(); }

    std::unique_ptr<QWidget> card() {
        auto* view = new DailyTileCard(db);
        view->render();
        view->canvas()->setSettleProgress(1);
        auto panel = onPanel(view, 348);
        // Twice: the canvas's height follows the width the first pass gives it.
        for (int pass = 0; pass < 2; ++pass) {
            panel->layout()->activate();
            panel->adjustSize();
        }
        return panel;
    }
    void scoredPrompt(const QString& local, const QString& dim, int score) {
        const std::int64_t id = prompt(local);
        QMap<QString, int> scores{{info, 1}, {task, 1}, {breadth, 1}, {quant, 1}};
        scores[dim] = score;
        db.setTopDimension(id, dim, QStringLiteral("why"), scores);
    }

    AdwaitaIconTheme pin;
};

TEST_F(TilesGallery, Canvas) {
    saveGalleryVariants(
        [] {
            return canvasPicture({lit(1, info, 5), lit(2, task, 3), lit(3, breadth, 1), lit(4, quant, 4),
                                  rewrite(-5), pending(6), neutral(7)},
                                 292, 1);
        },
        area, QStringLiteral("canvas-states"));
    saveGalleryVariants([] { return canvasPicture(mixedDay(60), 292, 1); }, area,
                        QStringLiteral("canvas-day"));
    saveGalleryVariants([] { return canvasPicture(mixedDay(60), 292, 0.5); }, area,
                        QStringLiteral("canvas-mid-fade"));
    saveGalleryVariants([] { return canvasPicture(mixedDay(483), 292, 1); }, area,
                        QStringLiteral("canvas-full-card"));
}

TEST_F(TilesGallery, Card) {
    saveGalleryVariants([this] { return card(); }, area, QStringLiteral("card-hint"));
    prompt(QStringLiteral("2025-03-13 10:00")); // prompted before, not today
    saveGalleryVariants([this] { return card(); }, area, QStringLiteral("card-none-today"));
    const QString lenses[] = {info, task, breadth, quant};
    for (int i = 0; i < 18; ++i)
        scoredPrompt(QStringLiteral("2025-03-14 08:%1").arg(10 + i), lenses[i % 4], 1 + i % 5);
    prompt(QStringLiteral("2025-03-14 09:00"));
    prompt(QStringLiteral("2025-03-14 09:01"));
    setNow(QStringLiteral("2025-03-14 08:20"));
    db.recordRewriteEvent(task, QStringLiteral("draft"), QStringLiteral("rewrite"));
    setNow(QStringLiteral("2025-03-14 12:00"));
    saveGalleryVariants([this] { return card(); }, area, QStringLiteral("card-pending-and-rewrites"));
}

std::unique_ptr<QWidget> detailPicture(const TileDetailPopover::Detail& detail) {
    auto frame = std::make_unique<QWidget>();
    Layer::ensure(frame.get())->setBorderWidth(1);
    setAdaptiveColors(frame.get(), QuorrinBrand::surface(), QuorrinBrand::gray200());
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(1, 1, 1, 1);
    auto* content = new TileDetailContentView;
    content->apply(detail);
    layout->addWidget(content);
    frame->adjustSize();
    frame->resize(342, content->sizeHint().height() + 2);
    return frame;
}

TEST_F(TilesGallery, DetailPopover) {
    TileDetailPopover::Detail best;
    best.dayName = QStringLiteral("Friday");
    best.time = QStringLiteral("9:05 AM");
    best.isBestOfDay = true;
    best.promptText = QStringLiteral(
        "I'm planning a product launch for a small team. List the three riskiest assumptions, how we'd test "
        "each in a week, and what result would make us stop. Keep it to one page and mark what you are "
        "unsure "
        "about. Then rank the tests by cost, suggest who on a five-person team should own each, and draft "
        "the "
        "one-line update we'd send the board if the riskiest test fails.");
    best.rationale = QStringLiteral(
        "You named the constraints and asked for a stopping rule: the answer has to weigh evidence, not just "
        "list ideas.");
    saveGalleryVariants([best] { return detailPicture(best); }, area, QStringLiteral("popover-best"));

    TileDetailPopover::Detail plain = best;
    plain.isBestOfDay = false;
    plain.promptText = QStringLiteral("Summarise this thread in three bullets.");
    plain.rationale.reset();
    saveGalleryVariants([plain] { return detailPicture(plain); }, area,
                        QStringLiteral("popover-no-rationale"));

    TileDetailPopover::Detail rewritten = best;
    rewritten.rewrite = TileDetailPopover::RewriteInfo{
        task,
        QStringLiteral("Break the migration into steps with an owner and a check for each, and say which "
                       "step can be rolled back."),
        QStringLiteral("how do i migrate the database safely, we have a lot of data and not much time and "
                       "i am worried about downtime and about losing rows when the new schema goes live and "
                       "i also want to know what to tell the team while it runs overnight")};
    saveGalleryVariants([rewritten] { return detailPicture(rewritten); }, area,
                        QStringLiteral("popover-rewrite"));
}

TEST_F(TilesGallery, MosaicStreakAndLegend) {
    saveGalleryVariants(
        [] {
            auto* mosaic = new TileMosaicView;
            using P = TileMosaicView::TilePrompt;
            mosaic->setPrompts({P{1, 0, {}, {{info, 4}, {task, 2}, {breadth, 1}, {quant, 0}}, false},
                                P{2, 0, {}, {{info, 5}, {task, 3}, {breadth, 2}, {quant, 1}}, true},
                                P{3, 0, {}, {{info, 0}, {task, 0}, {breadth, 0}, {quant, 0}}, false},
                                P{4, 1, {}, {{info, 1}, {task, 5}, {breadth, 3}, {quant, 2}}, true},
                                P{5, 1, {}, {{info, 2}, {task, 2}, {breadth, 4}, {quant, 3}}, false},
                                P{6, 2, {}, {{quant, 5}, {breadth, 1}}, true}},
                               {{QStringLiteral("Wednesday"), QStringLiteral("Mar 12")},
                                {QStringLiteral("Thursday"), QStringLiteral("Mar 13")},
                                {QStringLiteral("Friday"), QStringLiteral("Mar 14")}});
            mosaic->setFixedSize(320, mosaic->height());
            return std::unique_ptr<QWidget>(mosaic);
        },
        area, QStringLiteral("mosaic"));
    saveGalleryVariants(
        [] {
            auto* streak = new StreakView;
            streak->label()->setText(QStringLiteral("4-day streak"), streak->label()->runs().front().font,
                                     QuorrinBrand::textMuted());
            for (int i = 0; i < 4; ++i) {
                auto* ribbon = new QWidget;
                ribbon->setFixedSize(18, 6);
                Layer::ensure(ribbon)->setCornerRadius(3);
                setAdaptiveColors(ribbon, QuorrinBrand::primary(), std::nullopt);
                streak->ribbonStack()->addWidget(ribbon);
            }
            streak->breakLabel()->setText(
                QStringLiteral(
                    "One missed day a week is forgiven, so Saturday's gap kept the streak alive. Two "
                    "in a row would end it; tomorrow keeps it going."),
                streak->breakLabel()->runs().front().font, QuorrinBrand::gray500());
            streak->breakLabel()->show();
            auto panel = onPanel(streak, 360);
            panel->adjustSize();
            return panel;
        },
        area, QStringLiteral("streak"));
    saveGalleryVariants(
        [] {
            auto panel = onPanel(new TileLegendView, 300);
            panel->adjustSize();
            return panel;
        },
        area, QStringLiteral("legend"));
}

} // namespace
