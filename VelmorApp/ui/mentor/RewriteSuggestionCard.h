#pragma once

#include "Platform/foundation/Clock.h"
#include "core/RewriteSuggestion.h"

#include <QWidget>

#include <memory>
#include <optional>

class AILabelPill;
class BrandButton;
class BrandLabel;
class FadingLabel;
class QLabel;

// "Show me a better version": the user's prompt, an arrow and the better version with why, and a
// button that copies the better version, confirmed by a brief "✓ Copied". The host sets the
// suggestion and fills the three texts; the card is 320 points wide and as tall as its text.
class RewriteSuggestionCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 320;
    static constexpr double toastInSeconds = 0.15;
    static constexpr double toastHoldSeconds = 1.2;
    static constexpr double toastOutSeconds = 0.25;

    // The toast's hold runs on `clock` (Clock::system() when empty).
    explicit RewriteSuggestionCard(QWidget* parent = nullptr, std::shared_ptr<Clock> clock = {});

    const std::optional<RewriteSuggestion>& suggestion() const { return suggestion_; }
    void setSuggestion(std::optional<RewriteSuggestion> suggestion) { suggestion_ = std::move(suggestion); }

    // What the host puts in: the labels keep their fonts and colours.
    void setOriginalText(const QString& text);
    void setRewrittenText(const QString& text);
    void setExplanationText(const QString& text);

    QLabel* headerLabel() const { return header_; }
    AILabelPill* aiPill() const { return aiPill_; }
    BrandLabel* originalLabel() const { return original_; }
    QLabel* arrowLabel() const { return arrow_; }
    BrandLabel* rewrittenLabel() const { return rewritten_; }
    BrandLabel* explanationLabel() const { return explanation_; }
    BrandButton* copyButton() const { return copyButton_; }
    FadingLabel* toastLabel() const { return toast_; }

    // The copy button's action: the better version onto the clipboard, then the toast; a clipboard
    // that refuses it shows no toast.
    void copyToClipboard();
    void showCopiedToast();

    static QString headerText();
    static QString copyButtonTitle();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    std::shared_ptr<Clock> clock_;
    QLabel* header_ = nullptr;
    AILabelPill* aiPill_ = nullptr;
    BrandLabel* original_ = nullptr;
    QLabel* arrow_ = nullptr;
    BrandLabel* rewritten_ = nullptr;
    BrandLabel* explanation_ = nullptr;
    BrandButton* copyButton_ = nullptr;
    FadingLabel* toast_ = nullptr;
    std::optional<RewriteSuggestion> suggestion_;
    bool laying_ = false;
};
