#pragma once

#include <QLayout>
#include <QList>
#include <QPointer>

// A row of items that continues on a new line when the width runs out (a legend too wide for a
// narrow card or a large text size), each line's items centred on it. It has a height for its
// width, so the host grows by the lines it needs.
class WrappingRowLayout : public QLayout {
public:
    WrappingRowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing);
    ~WrappingRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // How many lines the items take at `width` (margins included).
    int lineCountForWidth(int width) const;

    // `separator`, an item of this row, stands between the item before it and the one after it
    // while both are on one line; where the one after it starts a line (or is hidden) it is hidden
    // and takes no room. It goes to a new line only together with the item after it.
    void setSeparator(QWidget* separator) { separator_ = separator; }

private:
    // Lays the items out in `rect` (or only measures); answers the height used and the line count.
    std::pair<int, int> arrange(const QRect& rect, bool apply) const;

    bool isSeparator(const QLayoutItem* item) const { return separator_ && item->widget() == separator_; }

    QList<QLayoutItem*> items_;
    QPointer<QWidget> separator_;
    int horizontalSpacing_;
    int verticalSpacing_;
};
