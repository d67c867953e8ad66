#include "ui/reports/MeasureGuideCatalog.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The catalog's every text, in order, with its dashes written as code points.
const char16_t* const dash = u" \u2014 ";

QString t(const char16_t* text) {
    return QString::fromUtf16(text).replace(QStringLiteral(" -- "), QString::fromUtf16(dash));
}

TEST(MeasureGuideCatalog, EveryTextOfTheFourGuidesInOrder) {
    const std::vector<MeasureGuideCatalog::Guide> golden{
        {QStringLiteral("information_management"),
         QStringLiteral("Information management"),
         t(u"How you source, verify, and integrate information before forming a conclusion -- checking "
           u"claims, "
           u"asking for citations, and weighing evidence rather than accepting first answers."),
         {t(u"Asking where an answer comes from before acting on it"),
          t(u"Challenging a confident claim instead of taking it as given"),
          t(u"Comparing across sources rather than trusting the first one"),
          t(u"Layering context across a thread instead of restarting cold"),
          t(u"Flagging when an answer feels too clean to trust"),
          t(u"Asking the model to separate what it knows from what it's inferring")},
         {t(u"Next prompt: ask the model where its answer comes from, and what evidence would change it."),
          t(u"Next prompt: ask it to flag which parts it's confident about and which are guesses."),
          t(u"Next prompt: give it two sources and ask where they disagree.")},
         t(u"Making a model show its work -- and say where an answer came from -- is one of the clearest "
           u"habits "
           u"of people who think well with AI.")},
        {QStringLiteral("task_management"),
         QStringLiteral("Task management"),
         t(u"Turns work into structured progress -- scoping before acting, breaking tasks into ordered "
           u"steps, "
           u"batching related asks, and keeping a session coherent rather than dribbling fragments."),
         {t(u"Naming the outcome and constraints before asking for help"),
          t(u"Sequencing sub-tasks so the model can't jump ahead"),
          t(u"Batching related asks into one prompt instead of dribbling fragments"),
          t(u"Returning to an earlier thread with context rather than restarting"),
          t(u"Setting a checkpoint before the work compounds")},
         {t(u"Next prompt: name the outcome you want and the constraints, then pick the first concrete "
            u"step."),
          t(u"Next prompt: lay out the steps in order and tell the model not to skip ahead."),
          t(u"Next prompt: group the things you were going to ask separately into one structured request.")},
         t(u"Setting structure and clear objectives before delegating is how the strongest AI users turn a "
           u"model "
           u"into real progress.")},
        {QStringLiteral("breadth_of_approach"),
         QStringLiteral("Breadth of approach"),
         t(u"How widely you consider alternatives before committing -- generating multiple framings, "
           u"stress-testing assumptions, and resisting the pull of the first workable answer."),
         {t(u"Asking for several approaches before picking one"),
          t(u"Reframing the problem from a different vantage point partway through"),
          t(u"Naming who would push back on the suggested answer"),
          t(u"Pulling an analogy from a different field"),
          t(u"Asking \"what else?\" and \"who else?\" before calling it solved")},
         {t(u"Next prompt: ask for three different approaches before picking one, and name what each "
            u"optimises "
            u"for."),
          t(u"Next prompt: ask the model to argue the opposite of what you expect."),
          t(u"Next prompt: ask who would be affected by this that you haven't considered.")},
         t(u"Framing a problem from more than one angle before committing is what separates exploring with a "
           u"model from settling for its first answer.")},
        {QStringLiteral("quantitative"),
         QStringLiteral("Strategic quantitative reasoning"),
         t(u"Using numbers, estimates, and orders of magnitude to pressure-test decisions -- asking how big, "
           u"how "
           u"often, how much it costs, and whether the math supports the claim."),
         {t(u"Estimating orders of magnitude to sanity-check a proposal"),
          t(u"Asking for a range -- low, base, high -- not a single number"),
          t(u"Probing the assumption that moves the answer most"),
          t(u"Checking a figure against a benchmark you already trust"),
          t(u"Flagging a number asserted without a basis")},
         {t(u"Next prompt: before acting on a recommendation, ask what the numbers would need to be for it "
            u"to be "
            u"wrong."),
          t(u"Next prompt: ask for a low / base / high estimate and the assumption that moves it most."),
          t(u"Next prompt: ask the model to sanity-check its own figure against a known benchmark.")},
         t(u"It runs underneath the other three -- the rigour of pressure-testing a model's numbers and "
           u"problem-solving with tools and models -- so Quorrin tracks it as its own lens.")},
    };

    const auto& all = MeasureGuideCatalog::all();
    ASSERT_EQ(all.size(), golden.size());
    for (std::size_t i = 0; i < golden.size(); ++i) {
        SCOPED_TRACE(golden[i].key.toStdString());
        const auto& guide = all[i];
        EXPECT_EQ(guide.key, golden[i].key);
        EXPECT_EQ(guide.displayName, golden[i].displayName);
        EXPECT_EQ(guide.definition, golden[i].definition);
        EXPECT_EQ(guide.signalTexts, golden[i].signalTexts);
        EXPECT_EQ(guide.practicePrompts, golden[i].practicePrompts);
        EXPECT_EQ(guide.researchBasis, golden[i].researchBasis);
        EXPECT_EQ(guide.practicePrompts.size(), 3);
    }
    EXPECT_EQ(all[0].signalTexts.size(), 6);
    EXPECT_EQ(all[1].signalTexts.size(), 5);
    EXPECT_EQ(all[2].signalTexts.size(), 5);
    EXPECT_EQ(all[3].signalTexts.size(), 5);
    EXPECT_EQ(all[0], MeasureGuideCatalog::information());
    EXPECT_EQ(all[1], MeasureGuideCatalog::task());
    EXPECT_EQ(all[2], MeasureGuideCatalog::breadth());
    EXPECT_EQ(all[3], MeasureGuideCatalog::quantitative());
    // Made once: every call answers the same list.
    EXPECT_EQ(&MeasureGuideCatalog::all(), &all);
}

TEST(MeasureGuideCatalog, DashesAreSpacedEmDashesAndQuotesArePlainAscii) {
    const QRegularExpression typographic(QStringLiteral("[\u2018\u2019\u201C\u201D\u2013]"));
    const QRegularExpression looseDash(QStringLiteral("(?<! )\u2014|\u2014(?! )|--"));
    for (const auto& guide : MeasureGuideCatalog::all()) {
        QStringList texts{guide.displayName, guide.definition, guide.researchBasis};
        texts << guide.signalTexts << guide.practicePrompts;
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(text.contains(typographic));
            EXPECT_FALSE(text.contains(looseDash));
        }
    }
}

} // namespace
