// The main window's Thinking Lab page: one view for every visit, each visit a reload from the store.
#include "LabViewFixture.h"
#include "support/TempRoot.h"

#include "ui/lab/ThinkingLabPage.h"

using namespace LabViewFixture;

namespace {

class LabPageTest : public UiTest {
protected:
    LabPageTest() {
        db.setClockForTesting([this] { return now; });
        db.open();
    }

    void addScoredPrompts(int count) {
        for (int i = 0; i < count; ++i) {
            const QString ts = now.addSecs(-3600 * (count - i)).toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
            const std::int64_t id = db.insertPrompt(ts, "com.openai.chat", "a prompt", "a prompt", "none");
            ASSERT_TRUE(db.setTopDimension(id, "task_management", QStringLiteral("why"),
                                           QMap<QString, int>{{"information_management", 1 + i % 4},
                                                              {"task_management", 5},
                                                              {"breadth_of_approach", 2},
                                                              {"quantitative", i % 3}}));
        }
    }

    TempRoot root;
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(16, 0), Qt::UTC);
    Database db{root.path() + "/store.db"};
    UserDefaults defaults;
    std::shared_ptr<RecordingAnalyticsClient> client = std::make_shared<RecordingAnalyticsClient>();
    Config config{withProjectKey()};
    Analytics analytics{client, config};
};

} // namespace

TEST_F(LabPageTest, MadeOnceAndReloadedOnEveryVisit) {
    int made = 0;
    auto page = makeThinkingLabPage([&] {
        ++made;
        return new ThinkingLabView(
            defaults, [this] { return now; }, QTimeZone::utc(), db, analytics);
    });
    QWidget* first = page->view();
    EXPECT_EQ(page->view(), first);
    EXPECT_EQ(made, 1);
    auto* lab = qobject_cast<ThinkingLabView*>(first);
    ASSERT_TRUE(lab);
    EXPECT_FALSE(lab->content()) << "nothing before the first visit";

    page->visit("2025-03-14", "2025-03-09");
    EXPECT_EQ(lab->titleLabel()->text(), "Thinking Lab opens at 10 prompts");
    addScoredPrompts(12);
    page->visit("2025-03-14", "2025-03-09");
    EXPECT_EQ(lab->titleLabel()->text(), "Which lenses lead your prompts")
        << "the visit read the store again";
    EXPECT_EQ(page->view(), first);
    EXPECT_EQ(made, 1);

    // The window embeds (and owns) the view; a page whose view was never embedded deletes it.
    QWidget window;
    first->setParent(&window);
    page.reset();
    EXPECT_EQ(window.findChildren<ThinkingLabView*>().size(), 1);
}
