// Pictures of the lab for people to look at (build/ui-gallery/lab/), light, dark, at the largest text
// size and with increased contrast: the gate, each step's question and answered page, the lock pages,
// the finish pages, each chart kind and the mix control mid-drag. Nothing here is asserted beyond the
// files and the gallery check.
#include "LabViewFixture.h"

#include "ui/design/QuorrinBrand.h"
#include "ui/lab/LabCard.h"
#include "ui/lab/MixDivider.h"
#include "ui/lab/ThinkingLabChartView.h"
#include "ui/lab/ThinkingLabMixControl.h"

#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>

using namespace LabViewFixture;

namespace {

const QString area = QStringLiteral("lab");

class LabGalleryTest : public LabViewTest {
protected:
    // A view that shows `prepare`'s page whole: as tall as its column.
    std::unique_ptr<QWidget> pageView(const std::function<void(ThinkingLabView&)>& prepare) {
        defaults.removePersistentDomain();
        auto lab = makeView();
        lab->resize(840, 760);
        lab->show();
        prepare(*lab);
        settleUi();
        const int height = lab->column()->layout()->totalHeightForWidth(840);
        lab->resize(840, std::max(height, 400));
        settleUi();
        return lab;
    }

    void saveEveryLook(const QString& name, const std::function<std::unique_ptr<QWidget>()>& make) {
        saveGalleryVariants(make, area, name);
    }

    // A stored round with `entries` and the page it opens on.
    void store(const QList<Prompt>& prompts, const QList<ThinkingLabRound::Entry>& entries,
               const std::optional<Snapshot>& previous = std::nullopt, bool finished = false) {
        ThinkingLabRound stored(prompts, "2025-03-15", previous);
        stored.entries = entries;
        stored.finished = finished;
        stored.save(defaults);
    }
};

// The first `count` steps answered, each hit or miss as the round's facts judge it.
QList<ThinkingLabRound::Entry> answered(int count, const QList<Prompt>& prompts, const QDateTime& now) {
    const Answer answers[] = {
        Answer::makeMix({{Lens::im, 40}, {Lens::tm, 30}, {Lens::bo, 20}, {Lens::q, 10}}),
        Answer::makeLens(Lens::tm),
        Answer::makeScore(4),
        Answer::makePair(Lens::im, Lens::q),
        Answer::makeBand(StrengthBand::solid),
        Answer::makePart(DayPart::morning),
        Answer::makeShape(SessionShape::holds)};
    const std::optional<Facts> facts = compute(prompts, now, QTimeZone::utc());
    QList<ThinkingLabRound::Entry> out;
    for (int i = 0; i < count; ++i)
        out.append({i, ThinkingLabRound::AnswerRecord(answers[i]),
                    facts && matches(answers[i], allSteps[std::size_t(i)], *facts)});
    return out;
}

} // namespace

TEST_F(LabGalleryTest, GateAndSteps) {
    saveEveryLook("gate", [&] { return pageView([](ThinkingLabView& v) { v.reload(few(6)); }); });
    for (int step = 0; step < 7; ++step) {
        const QString name = QStringLiteral("step%1-").arg(step + 1);
        saveEveryLook(name + "question", [&] {
            return pageView([&](ThinkingLabView& v) {
                store(rich(), answered(step, rich(), now));
                v.reload(rich());
            });
        });
        saveEveryLook(name + "answered", [&] {
            return pageView([&](ThinkingLabView& v) {
                store(rich(), answered(step + 1, rich(), now));
                v.reload(rich());
                v.showPage(step);
            });
        });
    }
}

TEST_F(LabGalleryTest, LockPages) {
    saveEveryLook("lock-count", [&] {
        return pageView([&](ThinkingLabView& v) {
            store(few(12), answered(1, few(12), now));
            v.reload(few(12));
        });
    });
    QList<Prompt> crowded;
    for (int i = 0; i < 45; ++i)
        crowded << Prompt{day0().addSecs(14 * 3600 + i * 60), 1 + i % 5, 2, 1 + (i * 3) % 5, 2};
    saveEveryLook("lock-spread", [&] {
        return pageView([&](ThinkingLabView& v) {
            QList<ThinkingLabRound::Entry> skipped;
            for (int i = 0; i < 5; ++i)
                skipped.append({i, std::nullopt, std::nullopt});
            store(crowded, skipped);
            v.reload(crowded);
        });
    });
    saveEveryLook("lock-revisit", [&] {
        return pageView([&](ThinkingLabView& v) {
            QList<ThinkingLabRound::Entry> entries = answered(1, few(12), now);
            entries.append({1, std::nullopt, std::nullopt});
            store(few(12), entries);
            v.reload(few(12));
            v.showPage(1);
        });
    });
}

TEST_F(LabGalleryTest, FinishPages) {
    const auto firstRound = [&] {
        return pageView([&](ThinkingLabView& v) {
            store(rich(), answered(7, rich(), now));
            v.reload(plus(rich(), 10));
        });
    };
    saveEveryLook("finish-first", firstRound);
    Snapshot previous;
    previous.date = "2025-03-08";
    previous.count = 180;
    previous.mixPct = {{"im", 35}, {"tm", 25}, {"bo", 25}, {"q", 15}};
    previous.rarest = "tm";
    previous.sharpestHour = 9;
    const auto later = [&] {
        return pageView([&](ThinkingLabView& v) {
            QList<ThinkingLabRound::Entry> entries = answered(7, rich(), now);
            entries[2] = {2, std::nullopt, std::nullopt};
            entries[4] = {4, std::nullopt, std::nullopt};
            store(rich(), entries, previous);
            v.reload(plus(rich(), 40));
        });
    };
    saveEveryLook("finish-since", later);
}

TEST_F(LabGalleryTest, ChartsAndTheMixMidDrag) {
    const Facts facts = *compute(rich(), now, QTimeZone::utc());
    const Answer guess = Answer::makeMix({{Lens::im, 40}, {Lens::tm, 30}, {Lens::bo, 20}, {Lens::q, 10}});
    for (Step step : allSteps) {
        saveEveryLook(QStringLiteral("chart%1").arg(position(step) + 1), [&] {
            auto frame = std::make_unique<QWidget>();
            setAdaptiveColors(frame.get(), QuorrinBrand::surface(), std::nullopt);
            auto* chart = new ThinkingLabChartView(
                ThinkingLabChartView::forStep(step, facts, guess, QTimeZone::utc()), frame.get());
            chart->setGeometry(0, 0, 572, chart->chartHeight());
            frame->resize(572, chart->chartHeight());
            return frame;
        });
    }
    saveEveryLook("mix-mid-drag", [&] {
        auto frame = std::make_unique<QWidget>();
        setAdaptiveColors(frame.get(), QuorrinBrand::surface(), std::nullopt);
        auto* control = new ThinkingLabMixControl(frame.get());
        // As high as the lab's card makes it: its layout's height at the card's width.
        const int height = std::max(200, control->layout()->totalHeightForWidth(572));
        frame->resize(572, height);
        control->setGeometry(0, 0, 572, height);
        frame->show();
        settleUi();
        control->moveBoundary(2, 30);
        control->moveBoundary(1, 28);
        // The third divider held and dragged over towards the others.
        MixDivider* d = control->handles()[2];
        const QPointF local(13, 14);
        const QPointF scene = d->mapTo(d->window(), local);
        QMouseEvent press(QEvent::MouseButtonPress, local, scene, d->mapToGlobal(local), Qt::LeftButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(d, &press);
        QMouseEvent move(QEvent::MouseMove, local - QPointF(230, 0), scene - QPointF(230, 0),
                         d->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(d, &move);
        return frame;
    });
}
