#pragma once

#include "ui/design/CloseOnCommandWWindow.h"

#include "Platform/foundation/Bundle.h"

#include <functional>

class BrandButton;
class BrandLabel;
class BrandSwitch;
class QTextEdit;

// The gate of changed terms for an onboarded user: both documents in one plain text, read to the
// end and agreed to before "Accept and Continue" records the acceptance. Declining or closing the
// window asks the application to quit. Main thread only.
class LegalAcceptanceWindowController final : public CloseOnCommandWWindow {
    Q_OBJECT
public:
    // The text is read at most this many pixels short of its end counts as read.
    static constexpr int endTolerance = 8;

    explicit LegalAcceptanceWindowController(const Bundle& bundle = Bundle::main(),
                                             QWidget* parent = nullptr);

    std::function<void()> onAccept;    // after the acceptance is recorded
    std::function<void()> onDecline;   // before the quit on "Decline and Quit"
    std::function<void()> requestQuit; // the application's quit

    // The document text: terms, a separator, privacy and the versions' footer.
    static QString documentText(const Bundle& bundle);

    void checkboxChanged();
    void agreeLabelClicked();
    void acceptTapped();
    void declineTapped();
    // The end-of-text check; also run on every move of the visible region.
    void checkScrolledToBottom();

    bool scrolledToBottom() const { return scrolledToBottom_; }
    bool hasAgreed() const { return hasAgreed_; }
    QTextEdit* documentView() const { return text_; }
    BrandSwitch* agreeSwitch() const { return agree_; }
    BrandLabel* agreeLabel() const { return agreeLabel_; }
    BrandLabel* progressLabel() const { return progress_; }
    BrandButton* acceptButton() const { return accept_; }
    BrandButton* declineButton() const { return decline_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshState();

    bool scrolledToBottom_ = false;
    bool hasAgreed_ = false;
    bool shownOnce_ = false;
    QTextEdit* text_ = nullptr;
    BrandSwitch* agree_ = nullptr;
    BrandLabel* agreeLabel_ = nullptr;
    BrandLabel* progress_ = nullptr;
    BrandButton* accept_ = nullptr;
    BrandButton* decline_ = nullptr;
};
