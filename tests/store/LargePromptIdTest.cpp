#include "StoreFixtures.h"

#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {
class LargePromptIdTest : public OpenStoreTest {};
} // namespace

// Row ids are 64-bit: one past 2^31 must reach its own row, not a truncated one.
TEST_F(LargePromptIdTest, IdsBeyondThirtyTwoBitsAreBoundWhole) {
    const std::int64_t small = prompt("2025-03-14 09:00");
    const std::int64_t moved = prompt("2025-03-14 10:00");
    const std::int64_t large = 3'000'000'000LL;
    ASSERT_TRUE(RawDb(path(), QString::fromLatin1(Database::testKey))
                    .exec(QStringLiteral("UPDATE prompts SET id = %1 WHERE id = %2;").arg(large).arg(moved).toUtf8().constData()));

    const QMap<QString, int> scores{{"information_management", 2}, {"task_management", 4},
                                    {"breadth_of_approach", 1}, {"quantitative", 1}};
    ASSERT_TRUE(db.setTopDimension(large, "task_management", QString("why"), scores));
    EXPECT_EQ(db.topDimension(large), QString("task_management"));
    EXPECT_EQ(db.topDimension(small), std::nullopt);
    EXPECT_EQ(rows("SELECT prompt_id FROM prompt_top_dimensions;"), QStringList{"3000000000"});
}
