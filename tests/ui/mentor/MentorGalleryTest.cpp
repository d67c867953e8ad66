// Pictures for people to look at (build/ui-gallery/mentor/): every panel state in light, dark, the
// largest text and increased contrast, each lens current, a long rewrite, and both cards. Nothing
// here is asserted beyond the pictures being written.
#include "MentorPanelTestSupport.h"

#include "core/Rubric.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/mentor/FadingLabel.h"
#include "ui/mentor/MentorLoadingView.h"
#include "ui/mentor/PromptCallbackCard.h"
#include "ui/mentor/RewriteSuggestionCard.h"

#include <QVariantAnimation>

namespace {

class MentorGalleryTest : public MentorPanelTest {
protected:
    void savePanel(const State& state, const QString& name) {
        for (const GalleryVariant& v : galleryVariants()) {
            applyGalleryVariant(v);
            make().show(state, QRectF(600, 500, 400, 40));
            if (auto* loading = qobject_cast<MentorLoadingView*>(panel->current())) {
                FadingLabel* label = loading->stepLabel();
                if (label->fade())
                    label->fade()->setCurrentTime(label->fade()->totalDuration());
            }
            settle();
            saveGallery(panel->window(), QStringLiteral("mentor"),
                        name + QLatin1Char('-') + QLatin1String(v.suffix));
        }
        resetUiSettings();
    }
};

TEST_F(MentorGalleryTest, PanelStates) {
    const RewritePrompts::RewriteResult result{
        QStringLiteral("Draft a launch plan for the new budgeting app: list the three launch steps, who owns "
                       "each one, and the date each must be done by."),
        QStringLiteral("Your draft asks for a plan but leaves the steps open; naming them lets the answer "
                       "follow your order.")};
    savePanel(State::loading(), QStringLiteral("loading"));
    savePanel(State::loading(QStringLiteral("task_management")), QStringLiteral("loading-lens"));
    for (const QString& lens : Rubric::dimensions())
        savePanel(State::rewrite(lens, result), QStringLiteral("rewrite-") + lens);
    savePanel(
        State::rewrite(QStringLiteral("breadth_of_approach"),
                       {QStringLiteral("Compare three ways to price the app (a one-off price, a monthly plan "
                                       "and a free tier with paid extras) and say for each who it suits, "
                                       "what it earns in the first year and what could go wrong. ")
                            .repeated(4),
                        result.whyThisLens.repeated(3)}),
        QStringLiteral("rewrite-long"));
    savePanel(State::failed(
                  QStringLiteral("Couldn't reach the rewrite engine. Check your connection and try again.")),
              QStringLiteral("failed"));
    savePanel(State::blocked(), QStringLiteral("blocked"));
    savePanel(State::noText(), QStringLiteral("no-text"));
}

TEST_F(MentorGalleryTest, Cards) {
    saveGalleryVariants(
        [] {
            auto card = std::make_unique<PromptCallbackCard>();
            card->setQuoteText(
                QStringLiteral("Before we pick a price, compare a one-off price with a monthly plan "
                               "for people who budget every week"));
            card->setRationaleText(QStringLiteral("You laid out the options before choosing one."));
            card->setDimensionColor(QuorrinBrand::measureColor(QStringLiteral("breadth_of_approach")));
            return std::unique_ptr<QWidget>(std::move(card));
        },
        QStringLiteral("mentor"), QStringLiteral("callback-card"));
    saveGalleryVariants(
        [clock = clock] {
            auto card = std::make_unique<RewriteSuggestionCard>(nullptr, clock);
            card->setOriginalText(QStringLiteral("make me a launch plan"));
            card->setRewrittenText(
                QStringLiteral("Draft a launch plan with three steps, an owner for each and "
                               "the date each is due"));
            card->setExplanationText(
                QStringLiteral("Naming the steps and owners turns a wish into a plan the "
                               "answer can follow."));
            card->showCopiedToast();
            if (card->toastLabel()->fade())
                card->toastLabel()->fade()->setCurrentTime(card->toastLabel()->fade()->totalDuration());
            return std::unique_ptr<QWidget>(std::move(card));
        },
        QStringLiteral("mentor"), QStringLiteral("suggestion-card"));
}

} // namespace
