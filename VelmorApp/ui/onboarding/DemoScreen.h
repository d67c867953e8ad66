#pragma once

#include "ui/onboarding/OnboardingContent.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class BrandButton;
class BrandLabel;
class DemoChipButton;
class OnboardingDemoRewrite;
class QPlainTextEdit;

// The second screen: a weak sample prompt for the chosen lens that the chord sharpens on the spot,
// four chips that compare the sample's rewrites through each lens, and, once the user has typed a
// prompt of their own, a live rewrite through the shared service. The chord itself comes from the
// window's key monitor (handleChordFired).
class DemoScreen final : public QWidget {
    Q_OBJECT
public:
    // `chord` is how the texts name the rewrite chord ("Ctrl+Shift+M"); `rewrite` outlives the screen.
    DemoScreen(OnboardingLens selectedLens, const QString& chord, OnboardingDemoRewrite* rewrite,
               QWidget* parent = nullptr);

    void handleChordFired();
    // Called for the user's edits only; edits made in code are not.
    void handlePromptEdited();
    bool isPromptPersonalized() const;
    void chipTapped(DemoChipButton* chip);
    void acceptRewrite();
    void renderPrebuiltRewrite(OnboardingLens lens);
    void applyLensSelectionVisuals(OnboardingLens lens);

    // The live rewrite's reports (the window routes them to the screen showing when they arrive).
    void showLiveMeasure(const QString& measure);
    void showLiveRewrite(const QString& rewritten);
    void showLiveFailure();

    QPlainTextEdit* promptBox() const { return promptBox_; }
    BrandLabel* suggestionLine() const { return suggestion_; }
    const std::vector<DemoChipButton*>& chips() const { return chips_; }
    QWidget* rewriteCard() const { return card_; }
    BrandLabel* lensLabel() const { return lensLabel_; }
    BrandLabel* rewriteLabel() const { return rewriteLabel_; }
    BrandButton* acceptButton() const { return accept_; }
    BrandLabel* statusLine() const { return status_; }
    OnboardingLens pickedLens() const { return picked_; }
    OnboardingLens suggestedLens() const { return demo_.suggestedLens; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString withChord(QString text) const;
    void setPromptInCode(const QString& text);
    void fitPromptBox();
    void setStatus(const QString& text);

    OnboardingLens selected_;
    QString chord_;
    QPointer<OnboardingDemoRewrite> rewrite_;
    OnboardingContent::Demo demo_;
    OnboardingLens picked_;
    bool editingInCode_ = false;

    QPlainTextEdit* promptBox_ = nullptr;
    BrandLabel* suggestion_ = nullptr;
    std::vector<DemoChipButton*> chips_;
    QWidget* card_ = nullptr;
    BrandLabel* lensLabel_ = nullptr;
    BrandLabel* rewriteLabel_ = nullptr;
    BrandButton* accept_ = nullptr;
    BrandLabel* status_ = nullptr;
};
