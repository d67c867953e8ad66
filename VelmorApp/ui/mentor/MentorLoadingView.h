#pragma once

#include "Platform/foundation/Clock.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class FadingLabel;
class LoadingShimmerBar;
class QLabel;

// The panel while the rewrite is on its way: the kicker, a pill naming the lens once it is known,
// three step texts that take turns every 1.4 s (stopping on the last) and a shimmering bar.
class MentorLoadingView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double stepSeconds = 1.4;
    static constexpr double fadeInSeconds = 0.18;
    static constexpr double fadeOutSeconds = 0.14;

    // The step timer runs on `clock`.
    MentorLoadingView(const std::optional<QString>& measure, std::shared_ptr<Clock> clock,
                      QWidget* parent = nullptr);
    ~MentorLoadingView() override;

    // "Reading your prompt…", the lens step, "Drafting your rewrite…".
    static QStringList steps(const std::optional<QString>& measure);

    // Names the lens: steps, pill and bar; the label changes at once only while step 2 shows.
    void setMeasure(const QString& measure);

    const QStringList& stepTexts() const { return steps_; }
    int stepIndex() const { return stepIndex_; }
    FadingLabel* stepLabel() const { return stepLabel_; }
    LoadingShimmerBar* shimmerBar() const { return shimmerBar_; }
    QWidget* pillRow() const { return pillRow_; }
    QWidget* dot() const { return dot_; }
    QLabel* lensLabel() const { return lensLabel_; }
    QLabel* kicker() const { return kicker_; }
    // Whether the lens pill is shown.
    bool pillShown() const;

private:
    void applyMeasure(const std::optional<QString>& measure);
    void advanceStep();
    void stopTimer();

    std::shared_ptr<Clock> clock_;
    QLabel* kicker_ = nullptr;
    FadingLabel* stepLabel_ = nullptr;
    LoadingShimmerBar* shimmerBar_ = nullptr;
    QStringList steps_;
    int stepIndex_ = 0;
    std::optional<Clock::Token> stepTimer_;
    QWidget* dot_ = nullptr;
    QLabel* lensLabel_ = nullptr;
    QWidget* pillRow_ = nullptr;
    QWidget* pillSlot_ = nullptr; // the pill with the extra space after it
};
