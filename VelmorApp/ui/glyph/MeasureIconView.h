#pragma once

#include "ui/design/BrandColor.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <vector>

// One measure's stroked icon, 34 × 34, centred and scaled to 80 % of the smaller side. A measure
// without an icon leaves the view empty. The cards show it beside a measure's name.
class MeasureIconView : public QWidget {
    Q_OBJECT
public:
    MeasureIconView(const QString& dimension, const QColor& color, QWidget* parent = nullptr);
    // The colour as a light/dark pair, resolved at paint in the view's appearance.
    MeasureIconView(const QString& dimension, const BrandColor& color, QWidget* parent = nullptr);

    bool hasIcon() const { return !strokes_.empty(); }
    // The icon's scale from its 100-unit box to the view (0.272 at 34 × 34).
    double iconScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QPainterPath> strokes_;
    double lineWidth_ = 0;
    BrandColor color_;
};
