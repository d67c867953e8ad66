#pragma once

#include "ui/mainwindow/MainWindowSection.h"
#include "ui/mainwindow/TintedSymbol.h"

#include <QAbstractButton>

class BrandLabel;

// One section row of the sidebar, 32 high: its symbol 20 in, its title 10 after it and, while
// selected, the pill and the accent bar behind them. Selected rows draw the title semibold in
// slate navy and the symbol in the brand's primary; others are regular and dimmed.
class SidebarItemCell : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 32;

    SidebarItemCell(MainWindowSection section, const QString& symbolName, QWidget* parent = nullptr);

    MainWindowSection section() const { return section_; }
    bool isSelectedState() const { return selected_; }
    void setSelectedState(bool selected);
    // Re-reads the text size and the tints.
    void applyTints();

    BrandLabel* label() const { return label_; }
    const TintedSymbol& icon() const { return icon_; }
    // The selection pill's fill alpha in the cell's appearance (0.24 dark, 0.1 light).
    double pillAlpha() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MainWindowSection section_;
    TintedSymbol icon_;
    BrandLabel* label_;
    bool selected_ = false;
};
