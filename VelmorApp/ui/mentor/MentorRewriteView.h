#pragma once

#include "services/RewritePrompts.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class BrandButton;
class MentorLensChip;
class QLabel;
class QPlainTextEdit;

// The panel with a rewrite: the kicker and AI pill, one chip per lens (the shown one current), the
// editable rewrite, a hint, why this lens, and "Use this rewrite" / "Dismiss".
class MentorRewriteView final : public QWidget {
    Q_OBJECT
public:
    // Accepted: the text to use (trimmed) and whether it differs from the rewrite.
    using AcceptAction = std::function<void(const QString& text, bool edited)>;
    using LensSwitchAction = std::function<void(const QString& measure)>;

    static constexpr int rewriteBoxHeight = 140;
    static inline const QString rewriteAccessibleName =
        QStringLiteral("Rewritten prompt. Edit it before you use it, if you like.");

    MentorRewriteView(const QString& measure, const RewritePrompts::RewriteResult& result,
                      AcceptAction onAccept, LensSwitchAction onLensSwitch, std::function<void()> onDismiss,
                      QWidget* parent = nullptr);

    // The mentor's names of the measures ("Quantitative reasoning", "Quant"); any other key unchanged.
    static QString prettyName(const QString& measure);
    static QString chipName(const QString& measure);

    // A press in the rewrite text, before the text sees it (the panel takes the keyboard).
    std::function<void()> onTextPressed;

    const QString& measure() const { return measure_; }
    const RewritePrompts::RewriteResult& result() const { return result_; }
    QPlainTextEdit* rewriteTextView() const { return rewriteTextView_; }
    const std::vector<MentorLensChip*>& chips() const { return chips_; }
    QWidget* rewriteBox() const { return rewriteBox_; }
    QLabel* kicker() const { return kicker_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* explanationLabel() const { return explanation_; }
    BrandButton* acceptButton() const { return accept_; }
    BrandButton* dismissButton() const { return dismiss_; }

    // The buttons' actions.
    void acceptTapped();
    void dismissTapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup();

    QString measure_;
    RewritePrompts::RewriteResult result_;
    AcceptAction onAccept_;
    LensSwitchAction onLensSwitch_;
    std::function<void()> onDismiss_;
    QPlainTextEdit* rewriteTextView_ = nullptr;

    std::vector<MentorLensChip*> chips_;
    QWidget* rewriteBox_ = nullptr;
    QLabel* kicker_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* explanation_ = nullptr;
    BrandButton* accept_ = nullptr;
    BrandButton* dismiss_ = nullptr;
};
