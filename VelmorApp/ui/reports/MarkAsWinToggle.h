#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class BrandButton;
class BrandLabel;

// "Was today a good thinking day?" with a Yes and a No pill. An answer is recorded for the toggle's
// day and highlights the chosen pill (checked, Return as its shortcut). Without a day a click changes
// nothing. The toggle never reads a stored answer back: it starts unanswered.
class MarkAsWinToggle final : public QWidget {
    Q_OBJECT
public:
    // Records a day's answer; the store's own by default.
    using DayWinWriter = std::function<void(const QString& dayKey, bool isWin)>;

    explicit MarkAsWinToggle(DayWinWriter writer = {}, QWidget* parent = nullptr);

    // The day answers are recorded for: a Gregorian day key "yyyy-MM-dd" in ASCII digits. Anything
    // else leaves the toggle without a day.
    void setDay(const QString& dayKey);
    const QString& day() const { return date_; }
    // The answer shown: none until the first click with a day.
    std::optional<bool> answer() const { return answer_; }

    void markYes();
    void markNo();

    BrandLabel* questionLabel() const { return question_; }
    BrandButton* yesButton() const { return yes_; }
    BrandButton* noButton() const { return no_; }

private:
    void mark(bool isWin);
    void showAnswerChecks();
    void updateButtonStyle(std::optional<bool> isWin);
    static void applyButtonStyle(BrandButton* button, bool selected);

    DayWinWriter writer_;
    BrandLabel* question_ = nullptr;
    BrandButton* yes_ = nullptr;
    BrandButton* no_ = nullptr;
    QString date_;
    std::optional<bool> answer_;
};
