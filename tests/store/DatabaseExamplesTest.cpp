#include "Platform/tagging/testing/ScriptedNameTagger.h"
#include "StoreFixtures.h"
#include "store/Database.h"

#include <gtest/gtest.h>

using namespace StoreFixtures;

namespace {

// Forty characters and more of plain text, so only the case under test can fail the gate.
const QString plain = QStringLiteral("please break this release plan into ordered steps with owners");

class ExamplesTest : public OpenStoreTest {
protected:
    ExamplesTest() {
        tagger->tag("Priya", NameTagger::Tag::PersonalName);
        tagger->tag("Lisbon", NameTagger::Tag::PlaceName);
        tagger->tag("Acme", NameTagger::Tag::OrganizationName);
        NameTagger::setShared(tagger);
    }
    ~ExamplesTest() override { NameTagger::setShared(nullptr); }

    // A prompt scored on `dimension` with a rationale, at 09:`minute`.
    std::int64_t didWell(const QString& text, int minute, const QString& dimension = "task_management") {
        const std::int64_t id = prompt(QString("2025-03-14 09:%1").arg(minute, 2, 10, QChar('0')), text);
        EXPECT_TRUE(db.setTopDimension(id, dimension, "because " + text.left(10), std::nullopt));
        return id;
    }
    std::int64_t couldGrow(const QString& text, int minute) {
        const std::int64_t id = prompt("2025-03-14 08:00", text);
        setNow(QString("2025-03-14 10:%1").arg(minute, 2, 10, QChar('0')));
        db.setGrowthRewrite(id, "task_management", "rewrite of " + QString::number(id), "explained");
        return id;
    }

    std::shared_ptr<ScriptedNameTagger> tagger = std::make_shared<ScriptedNameTagger>();
};

} // namespace

TEST_F(ExamplesTest, DidWellSkipsEveryTextThatIsShortPersonalOrOpaque) {
    struct Case {
        QString text;
        bool shown;
    };
    const QString base64 = "dGhpcyBpcyBhIGxvbmcgdG9rZW4gdGhhdCBsb29rcw==";
    const std::vector<Case> cases{
        {plain + " for Acme", true}, // organisations may be named
        {"short but clean text, 39 characters....", false},
        {plain + " and send it to ana.silva@example.com", false},
        {plain + " or call 415-555-0134", false},
        {plain + " for Priya", false},
        {plain + " before the trip to Lisbon", false},
        {plain + " " + base64, false},
        {plain + " and check the SHA256 of the build", false},
    };
    for (const Case& c : cases) {
        RawDb(path(), QString::fromLatin1(Database::testKey))
            .exec("DELETE FROM prompts; DELETE FROM prompt_top_dimensions;");
        const std::int64_t id = didWell(c.text, 0);
        const auto example = db.recentDidWellExample("task_management", 30);
        EXPECT_EQ(example.has_value(), c.shown) << c.text.toStdString();
        if (example) {
            EXPECT_EQ(example->promptId, id);
            EXPECT_EQ(example->promptText, c.text);
            EXPECT_EQ(example->rationale, "because " + c.text.left(10));
            EXPECT_EQ(example->source, "com.openai.chat");
        }
    }
}

TEST_F(ExamplesTest, DidWellTakesTheNewestPassingPromptWithinTheLookBack) {
    const std::int64_t third = didWell(plain, 1);
    didWell("thirty-nine characters long, no more!!!", 2);
    didWell(plain + " to me@example.com", 3); // newest
    const std::int64_t noRationale = prompt("2025-03-14 09:59", plain);
    ASSERT_TRUE(db.setTopDimension(noRationale, "task_management", std::nullopt, std::nullopt));
    restoredTile("2025-03-14", "task_management");
    didWell(plain, 4, "quantitative");
    EXPECT_EQ(db.recentDidWellExample("task_management", 30)->promptId, third);
    EXPECT_EQ(db.recentDidWellExample("task_management", 2), std::nullopt)
        << "rows beyond the look-back never count";
    EXPECT_EQ(db.recentDidWellExample("Task management", 30), std::nullopt);
    EXPECT_EQ(db.recentDidWellExample("", 30), std::nullopt);
}

TEST_F(ExamplesTest, ThirtyFailingRowsHideAnOlderPassingOne) {
    didWell(plain, 0);
    for (int minute = 1; minute <= 30; ++minute)
        didWell(plain + " for Priya", minute);
    EXPECT_EQ(db.recentDidWellExample("task_management", 30), std::nullopt);
    EXPECT_TRUE(db.recentDidWellExample("task_management", 31));
}

TEST_F(ExamplesTest, CouldGrowTakesTheNewestRewriteAndAllowsOpaqueText) {
    const std::int64_t opaque = couldGrow(plain + " dGhpcyBpcyBhIGxvbmcgdG9rZW4gdGhhdCBsb29rcw==", 1);
    couldGrow(plain + " for Priya", 2);
    auto example = db.recentCouldGrowExample("task_management", 30);
    ASSERT_TRUE(example);
    EXPECT_EQ(example->promptId, opaque);
    EXPECT_EQ(example->originalPrompt, plain + " dGhpcyBpcyBhIGxvbmcgdG9rZW4gdGhhdCBsb29rcw==");
    EXPECT_EQ(example->rewrittenPrompt, "rewrite of " + QString::number(opaque));
    EXPECT_EQ(example->explanation, "explained");
    EXPECT_EQ(db.recentCouldGrowExample("task_management", 1), std::nullopt);
    EXPECT_EQ(db.recentCouldGrowExample("quantitative", 30), std::nullopt);
    EXPECT_EQ(db.recentCouldGrowExample("Task", 30), std::nullopt);

    // A later rewrite of the same prompt and measure replaces the first.
    setNow("2025-03-14 11:00");
    db.setGrowthRewrite(opaque, "task_management", "second", "again");
    db.setGrowthRewrite(opaque, "quantitative", "numbers", "why");
    EXPECT_EQ(
        rows("SELECT dimension, rewritten_text, created_at FROM prompt_growth_rewrites WHERE prompt_id = " +
             QByteArray::number(static_cast<qlonglong>(opaque)) + " ORDER BY dimension;"),
        (QStringList{"quantitative|numbers|2025-03-14T15:00:00.000Z",
                     "task_management|second|2025-03-14T15:00:00.000Z"}));
    EXPECT_EQ(db.recentCouldGrowExample("task_management", 30)->rewrittenPrompt, "second");

    db.deletePrompt(opaque);
    EXPECT_EQ(db.recentCouldGrowExample("task_management", 30), std::nullopt) << "its rewrites went with it";
}
