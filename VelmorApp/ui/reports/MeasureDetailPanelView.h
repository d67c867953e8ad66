#pragma once

#include "ui/reports/MeasureReadout.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ArrangedStack;
class BrandButton;
class BrandLabel;
class QScrollArea;

// The popover's page that explains one measure: its name and colour, what it means, what it looks
// like in a prompt, how to practise it, what we see in the user's prompts (its readout) and, on
// request, one example from the user's own history. The popover keeps one, hidden behind its main
// column, and fills it each time it opens a measure. Long texts scroll within the page.
class MeasureDetailPanelView : public QWidget {
    Q_OBJECT
public:
    explicit MeasureDetailPanelView(QWidget* parent = nullptr);

    // A measure key's display name ("quantitative" -> "Strategic quantitative reasoning"); any other
    // text is returned unchanged. The one such table: the recap texts use the same.
    static QString displayName(const QString& key);

    // Fills the page for a measure; without a readout there is no readout and no example button.
    // Closes the example card.
    void render(const QString& dimensionKey, const std::optional<MeasureReadout::Readout>& readout);
    // Open the example card with one of its three contents (the example button hides meanwhile).
    void showDidWellExample(const QString& promptText, const QString& rationale);
    void showCouldGrowExample(const QString& originalPrompt, const QString& rewrittenPrompt,
                              const QString& explanation);
    void showNoExampleAvailable();
    // Closes the example card; the example button comes back when the last render had a readout.
    void hideExample();

    std::function<void(const QString& dimensionKey)> onExampleRequested;
    std::function<void()> onBack;
    const std::optional<QString>& currentDimensionKey() const { return currentDimensionKey_; }

    // The parts, in order.
    BrandButton* backButton() const { return backButton_; }
    QWidget* dot() const { return dot_; }
    BrandLabel* titleLabel() const { return titleLabel_; }
    BrandLabel* definitionLabel() const { return definitionLabel_; }
    BrandLabel* signalsEyebrow() const { return signalsEyebrow_; }
    BrandLabel* signalsLabel() const { return signalsLabel_; }
    BrandLabel* practiceEyebrow() const { return practiceEyebrow_; }
    BrandLabel* practiceLabel() const { return practiceLabel_; }
    BrandLabel* readoutEyebrow() const { return readoutEyebrow_; }
    BrandLabel* readoutLabel() const { return readoutLabel_; }
    BrandButton* exampleButton() const { return exampleButton_; }
    BrandLabel* exampleButtonTitle() const { return exampleButtonTitle_; }
    QWidget* exampleContainer() const { return exampleContainer_; }
    BrandLabel* examplePromptLabel() const { return examplePromptLabel_; }
    BrandLabel* exampleEyebrow() const { return exampleEyebrow_; }
    BrandLabel* exampleBodyLabel() const { return exampleBodyLabel_; }
    BrandButton* exampleCloseButton() const { return exampleCloseButton_; }
    QScrollArea* scrollArea() const { return scroll_; }
    ArrangedStack* stack() const { return stack_; }

public slots:
    void handleBack();
    void handleExampleRequest();

private:
    void build();
    QWidget* buildExampleContainer();
    void setExampleButtonTitle(const QString& title);
    void openExample(const QString& prompt, const QString& eyebrow, const QString& body);

    // The panel's own texts per measure (empty for any other key).
    static QString definition(const QString& key);
    static QString signalsText(const QString& key);
    static QString practice(const QString& key);

    std::optional<QString> currentDimensionKey_;
    QScrollArea* scroll_ = nullptr;
    ArrangedStack* stack_ = nullptr;
    BrandButton* backButton_ = nullptr;
    QWidget* dot_ = nullptr;
    BrandLabel* titleLabel_ = nullptr;
    BrandLabel* definitionLabel_ = nullptr;
    BrandLabel* signalsEyebrow_ = nullptr;
    BrandLabel* signalsLabel_ = nullptr;
    BrandLabel* practiceEyebrow_ = nullptr;
    BrandLabel* practiceLabel_ = nullptr;
    BrandLabel* readoutEyebrow_ = nullptr;
    BrandLabel* readoutLabel_ = nullptr;
    BrandButton* exampleButton_ = nullptr;
    BrandLabel* exampleButtonTitle_ = nullptr;
    QWidget* exampleContainer_ = nullptr;
    BrandLabel* examplePromptLabel_ = nullptr;
    BrandLabel* exampleEyebrow_ = nullptr;
    BrandLabel* exampleBodyLabel_ = nullptr;
    BrandButton* exampleCloseButton_ = nullptr;
};
