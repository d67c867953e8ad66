#include "MeasureGuideCatalog.h"

// Dashes are em dashes (U+2014) with a space on each side; quotes and apostrophes are ASCII.

namespace MeasureGuideCatalog {

const Guide& information() {
    static const Guide guide{
        QStringLiteral("information_management"),
        QStringLiteral("Information management"),
        QStringLiteral(
            "How you source, verify, and integrate information before forming a conclusion — checking "
            "claims, asking for citations, and weighing evidence rather than accepting first answers."),
        {
            QStringLiteral("Asking where an answer comes from before acting on it"),
            QStringLiteral("Challenging a confident claim instead of taking it as given"),
            QStringLiteral("Comparing across sources rather than trusting the first one"),
            QStringLiteral("Layering context across a thread instead of restarting cold"),
            QStringLiteral("Flagging when an answer feels too clean to trust"),
            QStringLiteral("Asking the model to separate what it knows from what it's inferring"),
        },
        {
            QStringLiteral(
                "Next prompt: ask the model where its answer comes from, and what evidence would change it."),
            QStringLiteral(
                "Next prompt: ask it to flag which parts it's confident about and which are guesses."),
            QStringLiteral("Next prompt: give it two sources and ask where they disagree."),
        },
        QStringLiteral(
            "Making a model show its work — and say where an answer came from — is one of the clearest "
            "habits of people who think well with AI."),
    };
    return guide;
}

const Guide& task() {
    static const Guide guide{
        QStringLiteral("task_management"),
        QStringLiteral("Task management"),
        QStringLiteral(
            "Turns work into structured progress — scoping before acting, breaking tasks into ordered "
            "steps, batching related asks, and keeping a session coherent rather than dribbling "
            "fragments."),
        {
            QStringLiteral("Naming the outcome and constraints before asking for help"),
            QStringLiteral("Sequencing sub-tasks so the model can't jump ahead"),
            QStringLiteral("Batching related asks into one prompt instead of dribbling fragments"),
            QStringLiteral("Returning to an earlier thread with context rather than restarting"),
            QStringLiteral("Setting a checkpoint before the work compounds"),
        },
        {
            QStringLiteral(
                "Next prompt: name the outcome you want and the constraints, then pick the first concrete "
                "step."),
            QStringLiteral("Next prompt: lay out the steps in order and tell the model not to skip ahead."),
            QStringLiteral(
                "Next prompt: group the things you were going to ask separately into one structured "
                "request."),
        },
        QStringLiteral(
            "Setting structure and clear objectives before delegating is how the strongest AI users turn a "
            "model into real progress."),
    };
    return guide;
}

const Guide& breadth() {
    static const Guide guide{
        QStringLiteral("breadth_of_approach"),
        QStringLiteral("Breadth of approach"),
        QStringLiteral(
            "How widely you consider alternatives before committing — generating multiple framings, "
            "stress-testing assumptions, and resisting the pull of the first workable answer."),
        {
            QStringLiteral("Asking for several approaches before picking one"),
            QStringLiteral("Reframing the problem from a different vantage point partway through"),
            QStringLiteral("Naming who would push back on the suggested answer"),
            QStringLiteral("Pulling an analogy from a different field"),
            QStringLiteral("Asking \"what else?\" and \"who else?\" before calling it solved"),
        },
        {
            QStringLiteral(
                "Next prompt: ask for three different approaches before picking one, and name what each "
                "optimises for."),
            QStringLiteral("Next prompt: ask the model to argue the opposite of what you expect."),
            QStringLiteral("Next prompt: ask who would be affected by this that you haven't considered."),
        },
        QStringLiteral(
            "Framing a problem from more than one angle before committing is what separates exploring "
            "with a model from settling for its first answer."),
    };
    return guide;
}

const Guide& quantitative() {
    static const Guide guide{
        QStringLiteral("quantitative"),
        QStringLiteral("Strategic quantitative reasoning"),
        QStringLiteral(
            "Using numbers, estimates, and orders of magnitude to pressure-test decisions — asking how "
            "big, how often, how much it costs, and whether the math supports the claim."),
        {
            QStringLiteral("Estimating orders of magnitude to sanity-check a proposal"),
            QStringLiteral("Asking for a range — low, base, high — not a single number"),
            QStringLiteral("Probing the assumption that moves the answer most"),
            QStringLiteral("Checking a figure against a benchmark you already trust"),
            QStringLiteral("Flagging a number asserted without a basis"),
        },
        {
            QStringLiteral(
                "Next prompt: before acting on a recommendation, ask what the numbers would need to be for "
                "it to be wrong."),
            QStringLiteral(
                "Next prompt: ask for a low / base / high estimate and the assumption that moves it most."),
            QStringLiteral(
                "Next prompt: ask the model to sanity-check its own figure against a known benchmark."),
        },
        QStringLiteral(
            "It runs underneath the other three — the rigour of pressure-testing a model's numbers and "
            "problem-solving with tools and models — so Quorrin tracks it as its own lens."),
    };
    return guide;
}

const std::vector<Guide>& all() {
    static const std::vector<Guide> guides{information(), task(), breadth(), quantitative()};
    return guides;
}

} // namespace MeasureGuideCatalog
