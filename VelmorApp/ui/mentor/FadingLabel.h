#pragma once

#include <QLabel>
#include <QPointer>

#include <functional>

#include <QVariantAnimation>

// A plain-text label whose text fades in and out: it paints its text at its own opacity (no graphics
// effect, so it composes with the window's translucency and costs nothing at rest).
class FadingLabel final : public QLabel {
    Q_OBJECT
public:
    explicit FadingLabel(QWidget* parent = nullptr);

    double opacity() const { return opacity_; }
    // Stops a running fade.
    void setOpacity(double opacity);

    // Fades from the current opacity to `target` over `seconds` with the brand's ease-in-out;
    // `done` runs once it arrives (not when a later fade replaces it).
    void fadeTo(double target, double seconds, std::function<void()> done = {});
    // The running fade, if any (tests step it to its end).
    QVariantAnimation* fade() const { return fade_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double opacity_ = 1;
    QPointer<QVariantAnimation> fade_;
};
