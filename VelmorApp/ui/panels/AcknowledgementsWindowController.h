#pragma once

#include "ui/design/CloseOnCommandWWindow.h"

class BrandButton;
class BrandLabel;
class QPlainTextEdit;

// The open-source acknowledgements: a short introduction, the document as written (its Markdown
// unrendered, in one monospaced font) in a scrolling frame, and a "Close" button. Return or keypad
// Enter anywhere in the window closes it, as Ctrl+W does. Built hidden; the opener shows it.
class AcknowledgementsWindowController final : public CloseOnCommandWWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 620;
    static constexpr int defaultHeight = 600;
    static constexpr int minimumWidth = 480;
    static constexpr int minimumHeight = 360;

    explicit AcknowledgementsWindowController(QWidget* parent = nullptr);
    ~AcknowledgementsWindowController() override;

    // The window to show (this one).
    QWidget* window() { return this; }

    void closeTapped();

    BrandLabel* introLabel() const { return intro_; }
    QPlainTextEdit* textView() const { return textView_; }
    QWidget* documentFrame() const { return frame_; }
    BrandButton* closeButton() const { return close_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BrandLabel* intro_ = nullptr;
    QWidget* frame_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    BrandButton* close_ = nullptr;
};
