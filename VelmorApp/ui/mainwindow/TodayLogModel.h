#pragma once

#include "ui/mainwindow/LogRowPainter.h"
#include "ui/mainwindow/TodayLogEntry.h"

#include <QAbstractListModel>
#include <QDate>
#include <QFont>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The prompt log's rows: a day header before each local day's prompts, newest id first; one message
// row while the log is empty. Row heights are lookups: each prompt's line count (0...2) was measured
// off the main thread when it was loaded.
class TodayLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    // One row of the log.
    struct LogItem {
        enum class Kind { header, row };
        Kind kind = Kind::row;
        QString title;        // a header's
        bool isFirst = false; // the log's first header
        int entry = -1;       // a row's index into the entries
        bool operator==(const LogItem&) const = default;
    };
    enum class RowKind { message, header, prompt };
    enum Role { RowKindRole = Qt::UserRole + 1, PromptIdRole, RowHeightRole };

    explicit TodayLogModel(QObject* parent = nullptr);

    // Replaces everything: the entries, their line counts at the text width they were measured for,
    // and the rows cut into days around `today`.
    void reset(std::vector<TodayLogEntry> entries, std::vector<std::uint8_t> lineCounts, int textWidth,
               const QDate& today);
    // The same with the days already cut (buildItems, run by the loader off the main thread).
    void reset(std::vector<TodayLogEntry> entries, std::vector<LogItem> items,
               std::vector<std::uint8_t> lineCounts, int textWidth);
    // New line counts for a new text width; heights change, rows stay.
    void setLineCounts(std::vector<std::uint8_t> lineCounts, int textWidth);
    // The fonts are read again (after a text-size change, at the next reset).
    void setFonts(const LogRowPainter::Fonts& fonts);

    const std::vector<TodayLogEntry>& entries() const { return entries_; }
    const std::vector<LogItem>& items() const { return items_; }
    int measuredTextWidth() const { return textWidth_; }
    const LogRowPainter::Fonts& fonts() const { return fonts_; }

    RowKind kind(int row) const;
    // The prompt of a prompt row, else none.
    const TodayLogEntry* entryAt(int row) const;
    int lineCountAt(int row) const;
    int rowHeight(int row) const;
    // A prompt row's shown rows of text at the measured width (cached per prompt).
    QStringList displayedRows(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The days of `entries` in the order their first entry appears, each with its header.
    static std::vector<LogItem> buildItems(const std::vector<TodayLogEntry>& entries, const QDate& today);
    // "TODAY", "YESTERDAY" or the upper-case "ddd MMM d" date, then "  ·  " and "1 PROMPT" or "N PROMPTS".
    static QString dayHeaderTitle(const QDate& day, const QDate& today, int count);

private:
    std::vector<TodayLogEntry> entries_;
    std::vector<std::uint8_t> lineCounts_;
    std::vector<LogItem> items_;
    int textWidth_ = 120;
    LogRowPainter::Fonts fonts_;
    mutable std::unordered_map<std::int64_t, QStringList> rowsCache_;
};
