#pragma once

#include <QStyledItemDelegate>

class TodayLogModel;

// Paints the log's rows from its model (headers, prompts, the empty message); sizes are the model's
// row heights. The live row under the pointer covers the row it shows, so that row is painted
// without its text.
class TodayLogDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TodayLogDelegate(const TodayLogModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TodayLogModel& model_;
};
