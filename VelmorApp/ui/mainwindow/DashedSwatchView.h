#pragma once

#include <QWidget>

// The legend's swatch of the pending look: a pale blue rounded square with a dashed blue outline.
// Fixed colours (they are the legend's, not the canvas's tokens); any size the host gives it.
class DashedSwatchView : public QWidget {
    Q_OBJECT
public:
    explicit DashedSwatchView(QWidget* parent = nullptr);

    static QColor fillColor();
    static QColor strokeColor();

    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
