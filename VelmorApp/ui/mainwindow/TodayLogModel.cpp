#include "ui/mainwindow/TodayLogModel.h"

#include "ui/mainwindow/LogPromptText.h"

#include <QLocale>

#include <algorithm>
#include <map>

TodayLogModel::TodayLogModel(QObject* parent)
    : QAbstractListModel(parent), fonts_(LogRowPainter::Fonts::current()) {}

void TodayLogModel::reset(std::vector<TodayLogEntry> entries, std::vector<std::uint8_t> lineCounts,
                          int textWidth, const QDate& today) {
    std::vector<LogItem> items = buildItems(entries, today);
    reset(std::move(entries), std::move(items), std::move(lineCounts), textWidth);
}

void TodayLogModel::reset(std::vector<TodayLogEntry> entries, std::vector<LogItem> items,
                          std::vector<std::uint8_t> lineCounts, int textWidth) {
    beginResetModel();
    entries_ = std::move(entries);
    lineCounts_ = std::move(lineCounts);
    lineCounts_.resize(entries_.size(), 0);
    textWidth_ = textWidth;
    items_ = std::move(items);
    rowsCache_.clear();
    endResetModel();
}

void TodayLogModel::setLineCounts(std::vector<std::uint8_t> lineCounts, int textWidth) {
    if (lineCounts.size() != entries_.size())
        return;
    emit layoutAboutToBeChanged();
    lineCounts_ = std::move(lineCounts);
    textWidth_ = textWidth;
    rowsCache_.clear();
    emit layoutChanged();
}

void TodayLogModel::setFonts(const LogRowPainter::Fonts& fonts) {
    fonts_ = fonts;
    rowsCache_.clear();
}

TodayLogModel::RowKind TodayLogModel::kind(int row) const {
    if (items_.empty())
        return RowKind::message;
    if (row < 0 || row >= int(items_.size()))
        return RowKind::message;
    return items_[size_t(row)].kind == LogItem::Kind::header ? RowKind::header : RowKind::prompt;
}

const TodayLogEntry* TodayLogModel::entryAt(int row) const {
    if (kind(row) != RowKind::prompt)
        return nullptr;
    return &entries_[size_t(items_[size_t(row)].entry)];
}

int TodayLogModel::lineCountAt(int row) const {
    if (kind(row) != RowKind::prompt)
        return 0;
    return lineCounts_[size_t(items_[size_t(row)].entry)];
}

int TodayLogModel::rowHeight(int row) const {
    switch (kind(row)) {
    case RowKind::message:
        return LogRowPainter::messageRowHeight;
    case RowKind::header:
        return items_[size_t(row)].isFirst ? LogRowPainter::firstHeaderHeight : LogRowPainter::headerHeight;
    case RowKind::prompt:
        return LogRowPainter::rowHeight(lineCountAt(row), fonts_);
    }
    return 0;
}

QStringList TodayLogModel::displayedRows(int row) const {
    const TodayLogEntry* entry = entryAt(row);
    if (!entry)
        return {};
    if (const auto found = rowsCache_.find(entry->id); found != rowsCache_.end())
        return found->second;
    // Only what is painted is cached: a screenful at a time, dropped wholesale when it grows.
    if (rowsCache_.size() > 512)
        rowsCache_.clear();
    QStringList rows = LogPromptText::displayedRows(entry->promptText, fonts_.prompt, textWidth_);
    while (rows.size() > lineCountAt(row))
        rows.removeLast();
    rowsCache_.emplace(entry->id, rows);
    return rows;
}

int TodayLogModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return std::max<int>(1, int(items_.size()));
}

QVariant TodayLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (kind(row)) {
        case RowKind::message:
            return LogRowPainter::emptyMessage;
        case RowKind::header:
            return items_[size_t(row)].title;
        case RowKind::prompt: {
            const TodayLogEntry* entry = entryAt(row);
            return entry->displayTime() + QStringLiteral("  ") + displayedRows(row).join(QLatin1Char(' ')) +
                   QStringLiteral("  ") + LogRowPainter::pillLabel(*entry);
        }
        }
        return {};
    case RowKindRole:
        return int(kind(row));
    case PromptIdRole:
        if (const TodayLogEntry* entry = entryAt(row))
            return QVariant::fromValue<qlonglong>(entry->id);
        return {};
    case RowHeightRole:
        return rowHeight(row);
    default:
        return {};
    }
}

std::vector<TodayLogModel::LogItem> TodayLogModel::buildItems(const std::vector<TodayLogEntry>& entries,
                                                              const QDate& today) {
    std::vector<LogItem> items;
    if (entries.empty())
        return items;
    // Days in the order their first entry appears (the list is by id, not by time).
    std::vector<QDate> days;
    std::map<QDate, std::vector<int>> groups;
    // Neighbours mostly share a day: the last day's bounds answer them without a time-zone lookup.
    QDate known;
    qint64 knownStart = 0, knownEnd = 0;
    for (int i = 0; i < int(entries.size()); ++i) {
        const qint64 at = entries[size_t(i)].timestamp.toMSecsSinceEpoch();
        if (!known.isValid() || at < knownStart || at >= knownEnd) {
            known = entries[size_t(i)].timestamp.toLocalTime().date();
            knownStart = known.startOfDay().toMSecsSinceEpoch();
            knownEnd = known.addDays(1).startOfDay().toMSecsSinceEpoch();
        }
        const QDate day = known;
        auto [group, added] = groups.try_emplace(day);
        if (added)
            days.push_back(day);
        group->second.push_back(i);
    }
    items.reserve(entries.size() + days.size());
    for (size_t d = 0; d < days.size(); ++d) {
        const std::vector<int>& group = groups[days[d]];
        items.push_back(
            {LogItem::Kind::header, dayHeaderTitle(days[d], today, int(group.size())), d == 0, -1});
        for (const int entry : group)
            items.push_back({LogItem::Kind::row, {}, false, entry});
    }
    return items;
}

QString TodayLogModel::dayHeaderTitle(const QDate& day, const QDate& today, int count) {
    QString dayPart;
    if (day == today)
        dayPart = QStringLiteral("TODAY");
    else if (day == today.addDays(-1))
        dayPart = QStringLiteral("YESTERDAY");
    else
        dayPart = QLocale().toUpper(QLocale().toString(day, QStringLiteral("ddd MMM d")));
    const QString countPart =
        count == 1 ? QStringLiteral("1 PROMPT") : QString::number(count) + QStringLiteral(" PROMPTS");
    return dayPart + QStringLiteral("  \u00B7  ") + countPart;
}
