#pragma once

#include "ui/design/BrandColor.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class BrandLabel;
class MeasureRowTappableView;

// A compact list of the four measures under "YOUR FOUR MEASURES": each row a colour swatch, the
// measure's name, a ribbon of seven bars and a trend arrow. A click anywhere on a row reports the
// row's measure key. The bars and arrows are neutral: nothing feeds them yet.
class TrendArrowsPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowWidth = 320;
    static constexpr int nameWidth = 205;
    static constexpr int barsPerRibbon = 7;

    struct DimRow {
        QString key;
        QString label;
        BrandColor color;
    };
    // The four rows in the canonical measure order.
    static const std::vector<DimRow>& dims();

    explicit TrendArrowsPanel(QWidget* parent = nullptr);

    // Called with the row's measure key on a click on the row; nothing while unset.
    std::function<void(const QString& key)> onMeasureTap;

    BrandLabel* eyebrow() const { return eyebrow_; }
    const std::vector<MeasureRowTappableView*>& rows() const { return rows_; }
    BrandLabel* nameLabel(const QString& key) const { return nameLabels_.value(key); }
    BrandLabel* arrowLabel(const QString& key) const { return arrowLabels_.value(key); }
    QWidget* ribbon(const QString& key) const { return ribbonStacks_.value(key); }

private:
    MeasureRowTappableView* makeRow(const DimRow& dim);

    BrandLabel* eyebrow_ = nullptr;
    std::vector<MeasureRowTappableView*> rows_;
    QMap<QString, BrandLabel*> nameLabels_;
    QMap<QString, BrandLabel*> arrowLabels_;
    QMap<QString, QWidget*> ribbonStacks_;
};
