#pragma once

#include "lab/ThinkingLabComputer.h"
#include "lab/ThinkingLabState.h"
#include "ui/lab/LabStepText.h"
#include "ui/lab/ThinkingLabMixControl.h"

#include <QList>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class Analytics;
class BrandLabel;
class Database;
class LabButton;
class LabCard;
class LabProgressView;
class QScrollArea;
class QVBoxLayout;
class ThinkingLabChartView;
class UserDefaults;

// The main window's Thinking Lab section: the gate below 10 scored prompts, then one page per step of
// a round and the finish page, in one scrolling column. Every move, guess and skip goes through the
// lab's state, which saves the round. Made once; `reload()` on each visit of the section. GUI thread.
class ThinkingLabView final : public QWidget {
    Q_OBJECT
public:
    using Clock = ThinkingLabState::Clock;
    using Page = ThinkingLabState::Page;

    // The standard preferences, the wall clock, the system time zone, the shared store and analytics.
    explicit ThinkingLabView(QWidget* parent = nullptr);
    ThinkingLabView(UserDefaults& defaults, Clock clock, QTimeZone zone, Database& database,
                    Analytics& analytics, QWidget* parent = nullptr);
    ~ThinkingLabView() override;

    // Reads the store's scored prompts, sends "thinking_lab_viewed", loads or starts the round and
    // draws its page.
    void reload();
    // The same from a given list, without the store or the event.
    void reload(const QList<ThinkingLabComputer::Prompt>& prompts);

    // Shows page `index` (0-6 the steps, 7 the finish page) when navigation allows; else nothing.
    void showPage(std::int64_t index);
    bool canShow(std::int64_t index) const { return state_.canShow(index); }

    const ThinkingLabState& state() const { return state_; }
    const Page& page() const { return page_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* column() const { return doc_; }
    // The page's content below its frame (a card, or the finish page's stack).
    QWidget* content() const { return content_; }
    BrandLabel* eyebrowLabel() const { return eyebrow_; }
    BrandLabel* titleLabel() const { return title_; }
    BrandLabel* subtitleLabel() const { return subtitle_; }
    BrandLabel* metaLabel() const { return meta_; }
    LabButton* backButton() const { return back_; }
    LabButton* forwardButton() const { return forward_; }
    LabProgressView* progress() const { return progress_; }
    ThinkingLabMixControl* mixControl() const { return mixControl_; }

private:
    void build();
    void draw(const Page& page);
    void setHeader(const QString& title, const QString& subtitle, const QString& meta);
    // Replaces the column's content with the frame and `content`, scrolled to the top.
    void reset(QWidget* content, bool showNav);
    void updateStrip();
    // Lays the column out now, so the scroll height takes in what was just added.
    void layOutNow();

    void renderEntryGate(const Page& page);
    void renderStep(const Page& page);
    void renderLocked(const Page& page);
    void renderFinish(const Page& page);

    // Step pages.
    QWidget* options(const QList<LabStepText::Choice>& choices,
                     const std::optional<ThinkingLabComputer::Answer>& picked, int columns,
                     std::function<void(const ThinkingLabComputer::Answer&)> onPick);
    void commit(ThinkingLabComputer::Step step, const ThinkingLabComputer::Answer& answer, LabCard* card);
    void appendReveal(ThinkingLabComputer::Step step, const ThinkingLabComputer::Answer& answer, bool hit,
                      LabCard* card);
    ThinkingLabChartView* chartView(ThinkingLabComputer::Step step,
                                    const ThinkingLabComputer::Answer& answer) const;
    LabButton* nextButton(const QString& title);
    void skip(ThinkingLabComputer::Step step);

    // Finish page.
    LabCard* sinceCard(const Page& page);
    LabCard* leanCard(const Page& page);
    QWidget* leanRow();
    QWidget* chips(const Page& page);
    void playAgain();

    ThinkingLabState state_;
    Database& database_;
    Analytics& analytics_;
    QTimeZone zone_;
    Page page_;

    QScrollArea* scroll_ = nullptr;
    QWidget* doc_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    BrandLabel* eyebrow_ = nullptr;
    BrandLabel* title_ = nullptr;
    BrandLabel* subtitle_ = nullptr;
    BrandLabel* meta_ = nullptr;
    QWidget* navRow_ = nullptr;
    LabButton* back_ = nullptr;
    LabButton* forward_ = nullptr;
    LabProgressView* progress_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<ThinkingLabMixControl> mixControl_;
};
