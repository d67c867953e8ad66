#include "core/PracticeStreak.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(PracticeStreak, RawValuesAreTheCaseNamesInOrder) {
    const QStringList raw = {"verifyBeforeAct", "clarifyingOpening", "quantitativePressure", "breadthFirst",
                             "informationGathering"};
    ASSERT_EQ(allPracticeStreaks.size(), size_t(raw.size()));
    for (int i = 0; i < raw.size(); ++i) {
        SCOPED_TRACE(raw[i].toStdString());
        EXPECT_EQ(toString(allPracticeStreaks[i]), raw[i]);
        EXPECT_EQ(practiceStreakFromString(raw[i]), allPracticeStreaks[i]);
    }
    EXPECT_EQ(allPracticeStreaks.front(), PracticeStreak::verifyBeforeAct);
}

TEST(PracticeStreak, OnlyTheExactRawValueNamesAPractice) {
    EXPECT_EQ(practiceStreakFromString("breadthFirst"), PracticeStreak::breadthFirst);
    for (const char* text : {"BreadthFirst", "breadth_first", " breadthFirst", "breadthFirst ",
                             "breadthfirst", "", "3", "verify"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(practiceStreakFromString(text), std::nullopt);
    }
}

} // namespace
