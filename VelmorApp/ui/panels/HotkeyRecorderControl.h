#pragma once

#include "ui/design/FocusableWidget.h"

#include <QString>

#include <functional>

class BrandLabel;
class QKeyEvent;

// Shows the mentor's hot key in a pill and records a new one: a click (or Space or Return while
// idle) starts recording; the next press holding Ctrl, Alt or Meta becomes the hot key, Escape (with
// any modifiers) or a second click cancels. While recording the control watches every key of the
// application, so no shortcut fires and no other widget sees the keys. Keys are read by their
// position (the X keycode) and stored as the other platform's key code and modifier mask.
// Main thread only.
class HotkeyRecorderControl final : public FocusableWidget {
    Q_OBJECT
public:
    static inline const QString recordingPrompt = QStringLiteral("Type a shortcut\u2026 (Esc to cancel)");
    static inline const QString refusalHint = QStringLiteral("Add Ctrl, Alt, or Meta\u2026");
    static inline const QString takenSuffix = QStringLiteral(" \u2014 taken");
    static inline const QString keyCodeKey = QStringLiteral("mentorHotkey.keyCode");
    static inline const QString modifierFlagsKey = QStringLiteral("mentorHotkey.modifierFlags");

    explicit HotkeyRecorderControl(QWidget* parent = nullptr);
    ~HotkeyRecorderControl() override;

    // Called whenever recording ends: a stored key, a cancel or a second click.
    std::function<void()> onChange;

    // The recording prompt, or the stored key (with " — taken" while its registration failed).
    void refresh();
    bool isRecording() const { return recording_; }

    BrandLabel* label() const { return label_; }
    QWidget* pill() const { return pill_; }

    // Starts recording when idle; while recording the keys are the shortcut's, not a press.
    bool accessibilityPerformPress() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleRecording();
    void beginRecording();
    void endRecording();
    // True when the press was taken (it then goes no further).
    bool handleKeyPress(const QKeyEvent* event);
    void teardownMonitor();
    void showText(const QString& text, bool danger);

    QWidget* pill_ = nullptr;
    BrandLabel* label_ = nullptr;
    bool recording_ = false;
    bool monitoring_ = false;
};
