#pragma once

#include "ui/design/PaintedTexts.h"

#include <QStyledItemDelegate>

class TodayLogModel;

// Paints the log's rows from its model (headers, prompts, the empty message); sizes are the model's
// row heights. The live row under the pointer covers the row it shows, so that row is painted
// without its text.
class TodayLogDelegate : public QStyledItemDelegate, public PaintedItemTextSource {
    Q_OBJECT
public:
    explicit TodayLogDelegate(const TodayLogModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    std::vector<PaintedText> paintedTexts(const QWidget* view, const QRect& rect,
                                          const QModelIndex& index) const override;

private:
    const TodayLogModel& model_;
};
