#pragma once

#include "ui/design/BrandColor.h"
#include "ui/design/PaintedTexts.h"
#include "ui/mainwindow/TodayLogEntry.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

// How one row of the prompt log looks, painted the same by the list's delegate (every row) and by
// the live row under the pointer. Geometry in the row's own coordinates.
namespace LogRowPainter {

// The fonts of the log, at the text size read when they are made.
struct Fonts {
    QFont time;    // monospaced 11 semibold
    QFont prompt;  // 13 regular
    QFont pill;    // 13 regular
    QFont header;  // 11 medium
    QFont message; // 13 regular
    int promptLineHeight = 0;
    int pillHeight = 0; // 2 + the pill label's line + 2
    static Fonts current();
};

// Row layout: the time 4 in and 11 down, 42 wide; the prompt 8 right of it and 10 down; the delete
// button 14 square, 4 in from the trailing edge, 10 right of the prompt.
inline constexpr int timeLeft = 4, timeTop = 11, timeWidth = 42;
inline constexpr int textLeft = timeLeft + timeWidth + 8, textTop = 10;
inline constexpr int deleteSize = 14, deleteTrailing = 4;
inline constexpr int textTrailing = 10 + deleteSize + deleteTrailing;
inline constexpr int pillGap = 6, bottomInset = 10;
inline constexpr int messageRowHeight = 80, firstHeaderHeight = 26, headerHeight = 34;

// The width a row's prompt is laid out at in a log `viewWidth` wide (never below 120).
int textWidth(int viewWidth);
// A prompt row `lines` (0...2) lines high.
int rowHeight(int lines, const Fonts& fonts);

// The source's dot colour: Claude's orange, Conductor's brand blue, else gray.
BrandColor sourceColor(const QString& sourceApp);
// The pill's label: the entry's URL label when it has one, else the source's display name.
QString pillLabel(const TodayLogEntry& entry);
// The pill in a row of a prompt `lines` high.
QRect pillRect(const TodayLogEntry& entry, int lines, const Fonts& fonts);
QRect deleteButtonRect(const QRect& row);
QRect textRect(const QRect& row, int lines, const Fonts& fonts);

// A prompt row: hover fill, hairline, time, the prompt's rows (unless `withText` is off, when a live
// label shows them) and the source pill.
void paintPrompt(QPainter& painter, const QRect& row, const TodayLogEntry& entry, const QStringList& rows,
                 const Fonts& fonts, const EffectiveAppearance& appearance, bool hovered, bool withText);
void paintHeader(QPainter& painter, const QRect& row, const QString& title, bool isFirst, const Fonts& fonts,
                 const EffectiveAppearance& appearance);
// The empty log's message row.
void paintMessage(QPainter& painter, const QRect& row, const Fonts& fonts,
                  const EffectiveAppearance& appearance);

// The texts those paints place, where they place them: a prompt row's time, its prompt (its rows as
// one text, cut where the prompt goes on) and its pill's label; a header's title; the message.
std::vector<PaintedText> promptTexts(const QRect& row, const TodayLogEntry& entry, const QStringList& rows,
                                     const Fonts& fonts, const EffectiveAppearance& appearance,
                                     bool withText);
std::vector<PaintedText> headerTexts(const QRect& row, const QString& title, bool isFirst, const Fonts& fonts,
                                     const EffectiveAppearance& appearance);
std::vector<PaintedText> messageTexts(const QRect& row, const Fonts& fonts,
                                      const EffectiveAppearance& appearance);

inline const QString emptyMessage =
    QStringLiteral("Nothing captured yet. Your prompts across apps will appear here as you work.");

} // namespace LogRowPainter
