#pragma once

#include <QLayout>
#include <QList>

// Items left to right in rows of at most `maxPerRow`, a row ending early when the next item would
// not fit the width; each item at its own size. Its height follows its width.
class LabFlowLayout final : public QLayout {
    Q_OBJECT
public:
    LabFlowLayout(QWidget* parent, int maxPerRow, int spacing);
    ~LabFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Rows of `maxPerRow` with room enough.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (when `apply`) and returns the height they take.
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int maxPerRow_;
    int spacing_;
};
