#include "ui/onboarding/OnboardingContent.h"

namespace OnboardingContent {

namespace {

using L = OnboardingLens;

QString str(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

Demo demo(OnboardingLens lens) {
    switch (lens) {
    case L::breadth:
        return {
            str("Take a look at a prompt that could be improved by bringing in more angles. Press ⌘⇧M to "
                "sharpen it."),
            str("Our onboarding conversion dropped last month. Write me a new onboarding flow."),
            L::breadth,
            {{L::breadth,
              str("Our onboarding conversion dropped last month. Before proposing a new flow, give "
                  "me 4–5 hypotheses for why it dropped — acquisition source, the flow itself, "
                  "pricing, seasonality — and what evidence would confirm or kill each.")},
             {L::information,
              str("Our onboarding conversion dropped last month. First: what data should I pull to find "
                  "where "
                  "it dropped — funnel-stage drop-offs, cohort by source, time-on-step — and what would each "
                  "tell me? Then propose changes grounded in that.")},
             {L::tasks, str("Our onboarding conversion dropped last month. Break this into a sequence: (1) "
                            "diagnose the drop, (2) rank the likeliest causes, (3) design fixes, (4) decide "
                            "how I'll measure recovery. Start with step one.")},
             {L::quant,
              str("Our onboarding conversion dropped last month. Quantify it first: how much did it "
                  "drop, at which step, and what's the revenue impact? Set a recovery target before "
                  "we design anything.")}}};
    case L::information:
        return {
            str("Take a look at a prompt that could be improved by connecting it to real sources. Press ⌘⇧M "
                "to sharpen it."),
            str("Summarize the key trends in the EV market."),
            L::information,
            {{L::information,
              str("Summarize the key trends in the EV market — drawing only on sources from the last 18 "
                  "months, and give me each trend with the evidence behind it and a date, so I can check it "
                  "before I rely on it.")},
             {L::breadth,
              str("Before summarizing the EV market, widen the frame: what adjacent forces — "
                  "charging infrastructure, battery supply, policy, used EVs — are shaping the main "
                  "trends? Then summarize with those in view.")},
             {L::quant, str("Summarize the key trends in the EV market, and for each give me the numbers — "
                            "growth rate, market share, unit volume — and how they've moved, so I'm reading "
                            "magnitude, not just direction.")},
             {L::tasks, str("Lay out the steps to build a reliable read on the EV market: which sources to "
                            "scan, in what order, then how to group and summarize them.")}}};
    case L::tasks:
        return {
            str("Take a look at a prompt that could be improved with some structure. Press ⌘⇧M to sharpen "
                "it."),
            str("Help me plan our product roadmap for next quarter."),
            L::tasks,
            {{L::tasks,
              str("Help me plan our product roadmap for next quarter. Break it into stages: what has "
                  "to ship first, what depends on it, and what's the one thing to start this week? "
                  "Sequence before wishlist.")},
             {L::breadth, str("Before we lock next quarter's roadmap, widen it: what are the 3–4 distinct "
                              "directions we could take, and what does each win us and cost us? Then we'll "
                              "choose.")},
             {L::information, str("Ground next quarter's roadmap in evidence: what did last quarter's usage "
                                  "data and customer feedback actually tell us to build next? Start there, "
                                  "then plan.")},
             {L::quant, str("Help me plan next quarter's roadmap by scoring each candidate on impact and "
                            "effort, then ranking them — so the order reflects priority, not gut.")}}};
    case L::quant:
        return {
            str("Take a look at a prompt that could be improved by putting numbers behind it. Press ⌘⇧M to "
                "sharpen it."),
            str("Make this database query faster."),
            L::quant,
            {{L::quant, str("Make this database query faster — but first, how slow is it now and how fast "
                            "does it need to be? Show me where the time goes (scan, join, sort), then "
                            "optimize the part that dominates.")},
             {L::breadth,
              str("Before optimizing this query, list the candidate causes — missing index, query "
                  "shape, data volume, locking — and which is most likely here, so I fix the right "
                  "one.")},
             {L::information,
              str("What do I actually know about this query — its execution plan, the table "
                  "sizes, the existing indexes? Pull that first so I'm not optimizing blind.")},
             {L::tasks, str("Sequence the optimization: profile the query, find the slowest step, change one "
                            "thing, re-measure. One variable at a time.")}}};
    }
    return {};
}

std::vector<OnboardingLens> chipOrder(OnboardingLens suggested) {
    std::vector<OnboardingLens> order{suggested};
    for (OnboardingLens lens : OnboardingLenses::all)
        if (lens != suggested)
            order.push_back(lens);
    return order;
}

const std::vector<AspirationOption>& aspirationOptions() {
    static const std::vector<AspirationOption> options{
        {L::breadth, str("See more angles"), str("consider what else, and who else, before you narrow in")},
        {L::information, str("Connect the dots"),
         str("pull scattered sources into one clear picture you can use")},
        {L::tasks, str("Turn plans into action"),
         str("bring order to chaos: what's first, what depends on what")},
        {L::quant, str("Reason with the numbers"),
         str("find the signal in the noise, and the magnitude that matters")},
    };
    return options;
}

CloseCopy closeCopy(OnboardingLens lens) {
    switch (lens) {
    case L::breadth:
        return {str("see more angles"), str("breadth"), str("FOREST-OVER-TREES"),
                str("a breadth-leaning day")};
    case L::information:
        return {str("connect the dots"), str("synthesis"), str("SYNTHESIS DAY"),
                str("a synthesis-leaning day")};
    case L::tasks:
        return {str("turn plans into action"), str("structure"), str("ORDER FROM CHAOS"),
                str("a task-leaning day")};
    case L::quant:
        return {str("reason with the numbers"), str("quantitative reasoning"), str("SIGNAL IN NOISE"),
                str("a quant-leaning day")};
    }
    return {};
}

std::array<std::array<WallTile, 16>, 2> closeWall(OnboardingLens chosen) {
    static constexpr int indices[2][16] = {{0, 1, 0, 0, 0, 2, 0, 0, 3, 0, 0, 1, 0, 0, 0, 2},
                                           {0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}};
    static constexpr double alphas[6] = {0.95, 0.78, 0.62, 0.85, 0.70, 0.92};
    const std::vector<OnboardingLens> palette = chipOrder(chosen);
    std::array<std::array<WallTile, 16>, 2> wall{};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 16; ++c)
            wall[r][c] = {palette[indices[r][c]], alphas[(16 * r + c) % 6]};
    return wall;
}

} // namespace OnboardingContent
