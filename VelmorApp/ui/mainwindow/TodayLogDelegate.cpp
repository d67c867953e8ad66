#include "ui/mainwindow/TodayLogDelegate.h"

#include "ui/design/AppAppearance.h"
#include "ui/mainwindow/LogRowPainter.h"
#include "ui/mainwindow/TodayLogModel.h"

#include <QPainter>

TodayLogDelegate::TodayLogDelegate(const TodayLogModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void TodayLogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(option.widget);
    const int row = index.row();
    switch (model_.kind(row)) {
    case TodayLogModel::RowKind::message:
        LogRowPainter::paintMessage(*painter, option.rect, model_.fonts(), appearance);
        return;
    case TodayLogModel::RowKind::header:
        LogRowPainter::paintHeader(*painter, option.rect, model_.items()[size_t(row)].title,
                                   model_.items()[size_t(row)].isFirst, model_.fonts(), appearance);
        return;
    case TodayLogModel::RowKind::prompt:
        LogRowPainter::paintPrompt(*painter, option.rect, *model_.entryAt(row), model_.displayedRows(row),
                                   model_.fonts(), appearance, false, true);
        return;
    }
}

std::vector<PaintedText> TodayLogDelegate::paintedTexts(const QWidget* view, const QRect& rect,
                                                        const QModelIndex& index) const {
    const EffectiveAppearance appearance = AppAppearance::effectiveAppearance(view);
    const int row = index.row();
    switch (model_.kind(row)) {
    case TodayLogModel::RowKind::message:
        return LogRowPainter::messageTexts(rect, model_.fonts(), appearance);
    case TodayLogModel::RowKind::header:
        return LogRowPainter::headerTexts(rect, model_.items()[size_t(row)].title,
                                          model_.items()[size_t(row)].isFirst, model_.fonts(), appearance);
    case TodayLogModel::RowKind::prompt:
        return LogRowPainter::promptTexts(rect, *model_.entryAt(row), model_.displayedRows(row),
                                          model_.fonts(), appearance, true);
    }
    return {};
}

QSize TodayLogDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(option.rect.width(), model_.rowHeight(index.row()));
}
