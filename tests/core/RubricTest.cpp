#include "core/Rubric.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace {

TEST(Rubric, MeasuresComeInTheirCanonicalOrder) {
    EXPECT_EQ(Rubric::dimensions(), (QStringList{"information_management", "task_management",
                                                 "breadth_of_approach", "quantitative"}));
}

TEST(Rubric, AggregateIsTheRoundedMeanOfThePositiveScoresPerMeasure) {
    const QString info = "information_management", task = "task_management", breadth = "breadth_of_approach",
                  quant = "quantitative";
    struct Case {
        const char* name;
        Analyzer::PromptScores prompts;
        QMap<QString, int> expected;
    };
    const Case cases[] = {
        {"empty input gives four zeros", {}, {{info, 0}, {task, 0}, {breadth, 0}, {quant, 0}}},
        {"halves round away from zero; thirds round to nearest",
         {{0, {{info, 3}, {task, 2}, {breadth, 1}}},
          {1, {{info, 4}, {task, 2}, {breadth, 2}}},
          {2, {{task, 3}}}},
         {{info, 4}, {task, 2}, {breadth, 2}, {quant, 0}}},
        {"a measure every prompt scored 0 stays 0, not 1",
         {{0, {{info, 0}, {quant, 5}}}, {1, {{info, 0}, {quant, 5}}}},
         {{info, 0}, {task, 0}, {breadth, 0}, {quant, 5}}},
        {"missing keys and zeros do not lower the mean of the others",
         {{0, {{task, 5}}}, {1, {{task, 0}, {info, 2}}}, {2, {}}, {3, {{task, 4}}}},
         {{info, 2}, {task, 5}, {breadth, 0}, {quant, 0}}},
        {"out-of-range scores are clamped; negatives count as no score",
         {{0, {{info, 9}, {task, -3}, {quant, 1}}}, {1, {{info, 7}, {task, -1}, {quant, -4}}}},
         {{info, 5}, {task, 0}, {breadth, 0}, {quant, 1}}},
        {"unknown and case-different keys are ignored; positions need not be dense",
         {{4, {{"Quantitative", 5}, {"creativity", 5}, {quant, 2}}}, {17, {{quant, 3}}}},
         {{info, 0}, {task, 0}, {breadth, 0}, {quant, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, int> got = Analyzer::aggregateScores(c.prompts);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(got.keys(), QStringList({breadth, info, quant, task})); // exactly the four keys
    }
}

} // namespace
